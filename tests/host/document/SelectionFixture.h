// Fixture of the selection tests: a session with the test plug-in (whose extensions on the three
// concrete selection bosses log what they hear), a document with two frames and a story.
#pragma once

#include "HostFixture.h"
#include "IDocument.h"
#include "ISelectionManager.h"
#include "LayoutUtils.h"
#include "TextUtils.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class SelectionTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }

    void SetUp() override {
        HostFixture::SetUp();
        fDB = NewDocument("Layout");
        ASSERT_NE(fDB, nullptr);
        const UIDRef page = LayoutUtils::GetNthPage(fDB, 0);
        fA = LayoutUtils::CreateFrame(page, PMRect(10, 10, 100, 100)).GetUID();
        fB = LayoutUtils::CreateFrame(page, PMRect(120, 10, 200, 100)).GetUID();
        fStory = TextUtils::CreateStory(fDB, WideString("Hello world\rSecond paragraph"));
        ASSERT_TRUE(fA.IsValid() && fB.IsValid() && fStory.IsValid());
    }

    static IDataBase* NewDocument(const char* name) {
        IDocument* doc = DocumentManager::NewDocument(PMString(name));
        return doc ? doc->GetDocDataBase() : nullptr;
    }
    UIDList Items(std::initializer_list<UID> uids) const {
        UIDList list(fDB);
        for (UID uid : uids) list.Append(uid);
        return list;
    }
    static ISelectionManager* Manager() { return GetSelectionManager(); }
    // What the test plug-in's extension on the concrete boss of `kind` heard: "changed <kind now>
    // <items now>" and "attributes ...". The one implementation serves all three bosses; on the
    // text and table bosses it is there only as the extension.
    static std::vector<std::string>& Heard(SelectionKind kind = SelectionKind::kLayout) {
        InterfacePtr<ISelectionExtension> extension(
            static_cast<ISelectionExtension*>(Manager()->QueryConcreteBoss(kind, IID_ISELECTIONEXTENSION)));
        // The manager keeps the concrete boss alive.
        return static_cast<ITestSelectionSuite*>(extension.get())->Notices();
    }
    static std::vector<std::string> TakeHeard(SelectionKind kind = SelectionKind::kLayout) {
        return std::exchange(Heard(kind), {});
    }
    static TextTarget TextSelection() {
        TextTarget target;
        Manager()->GetTextSelection(target);
        return target;
    }

    IDataBase* fDB = nullptr;
    UID fA, fB;
    UIDRef fStory;
};
