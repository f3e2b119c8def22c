// Fixture of the text and table tests: a session with the test plug-ins (whose text attribute
// class stands for any plug-in's attribute), a new document, and short ways to build and read
// stories.
#pragma once

#include "ErrorUtils.h"
#include "HostFixture.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "ITextStrands.h"
#include "LayoutUtils.h"
#include "TextUtils.h"
#include "UndoRedoCheck.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <string>
#include <vector>

class TextFixture : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return fFolders; }

    void SetUp() override {
        HostFixture::SetUp();
        fDoc = DocumentManager::NewDocument(PMString("Text"));
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
    }

    UIDRef Ref(UID uid) const { return UIDRef(fDB, uid); }
    UIDRef NewStory(const char* utf8 = "") const { return TextUtils::CreateStory(fDB, WideString(utf8)); }
    // A frame on the first page.
    UIDRef NewFrame(const PMRect& bounds = PMRect(36, 36, 300, 400)) const {
        return LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), bounds);
    }
    InterfacePtr<ITextModel> Model(const UIDRef& story) const {
        return InterfacePtr<ITextModel>(story, UseDefaultIID());
    }
    std::string Text(const UIDRef& story) const { return TextUtils::GetText(story).GetUTF8String(); }
    std::string Describe(const UIDRef& story) const { return TextUtils::DescribeStory(story); }

    // A plug-in attribute object (one reference, kept by the returned pointer).
    static InterfacePtr<ITestTextAttr> TestAttr(int32 number, const char* name) {
        InterfacePtr<ITestTextAttr> attr(CreateObject2<ITestTextAttr>(kTestTextAttrBoss));
        if (attr) {
            attr->SetNumber(number);
            attr->SetName(PMString(name));
        }
        return attr;
    }
    static InterfacePtr<IPMUnknown> Attr(IPMUnknown* adopt) { return InterfacePtr<IPMUnknown>(adopt); }
    // The character run's overrides at `index`.
    AttributeBossList RunAt(const UIDRef& story, int32 index, int32* start = nullptr, int32* length = nullptr,
                            ClassID strand = kCharAttrStrandBoss) const {
        AttributeBossList list;
        TextAttrUtils::GetRunAt(story, index, start, length, &list, strand);
        return list;
    }
    // Runs as "start+length" strings.
    std::vector<std::string> Runs(const UIDRef& story, ClassID strand = kCharAttrStrandBoss) const {
        std::vector<std::string> runs;
        InterfacePtr<IAttributeStrand> s(static_cast<IAttributeStrand*>(
            Model(story)->QueryStrand(strand, IID_IATTRIBUTESTRAND)));
        for (int32 n = 0; s && n < s->GetRunCount(); ++n) {
            int32 start = 0, length = 0;
            s->GetNthRun(n, &start, &length);
            runs.push_back(std::to_string(start) + "+" + std::to_string(length));
        }
        return runs;
    }

    // Undoes every step back to the first state, then redoes them, checking `describe` at each
    // step against what it gave when the step was first made.
    template <class F>
    void ExpectUndoRedoRestores(const std::vector<std::string>& states, F describe) {
        ::ExpectUndoRedoRestores(fDB, states, describe);
    }

    // Saves the document, ends the session, starts a fresh one with `folders` and opens the file.
    void Reopen(std::vector<std::string> folders = {VRQ_TEST_PLUGINS_DIR}) {
        const std::string path = (fRoot / "reopen.doc").string();
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
        fFolders = std::move(folders);
        RestartSession(&fFolders);
        ErrorCode err = kFailure;
        fDoc = DocumentManager::OpenDocument(path, &err);
        ASSERT_EQ(err, kSuccess);
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
    }

    IDocument* fDoc = nullptr;
    IDataBase* fDB = nullptr;
    std::vector<std::string> fFolders{VRQ_TEST_PLUGINS_DIR};
};
