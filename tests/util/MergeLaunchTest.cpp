// The merge launch helpers: undoing a run's changes by the name of its undo step, the result
// options and their pop-up texts, the icon and crop tables, and the redraw of document views.
#include "MergeLaunch.h"

#include "CommandSequences.h"
#include "HostFixture.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ILayoutView.h"
#include "LayoutUtils.h"
#include "MainPrefsBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MergeLaunchTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }

    // A document with one undo step per name, the last name the newest step.
    IDocument* DocumentWithSteps(const std::vector<std::string>& names) {
        IDocument* doc = DocumentManager::NewDocument(PMString("Steps"));
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        for (const std::string& name : names) {
            ICommandSequence* sequence = BeginCommandSequenceForString(PMString(name), 1);
            EXPECT_NE(sequence, nullptr);
            LayoutUtils::AddSpread(doc->GetDocDataBase());
            EXPECT_EQ(EndCommandSequenceIfAny(sequence), kSuccess);
        }
        return doc;
    }
    static std::vector<std::string> Names(IDocument* doc) {
        std::vector<std::string> names;
        for (const PMString& name : UndoManager::UndoNames(doc->GetDocDataBase())) names.push_back(name.GetUTF8String());
        return names;
    }
};

// Found at index 2 (newest first): three steps are undone; a name in another case, an unknown name
// or no document: 1 and nothing undone.
TEST_F(MergeLaunchTest, UndoToNamedStepUndoesBackToTheNewestStepOfThatName) {
    IDocument* doc = DocumentWithSteps({"Preview", "Edit", "Preview", "Edit", "Tidy"});
    ASSERT_NE(doc, nullptr);
    const int32 spreads = LayoutUtils::GetSpreadCount(doc->GetDocDataBase());

    for (const char* name : {"preview", "Nothing", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(UndoToNamedStep(PMString(name), doc), 1);
        EXPECT_EQ(Names(doc).size(), 5u);
    }
    EXPECT_EQ(UndoToNamedStep(PMString("Preview"), nullptr), 1);

    EXPECT_EQ(UndoToNamedStep(PMString("Preview"), doc), 0);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Edit", "Preview"}));
    EXPECT_EQ(LayoutUtils::GetSpreadCount(doc->GetDocDataBase()), spreads - 3);
    EXPECT_EQ(UndoManager::RedoNames(doc->GetDocDataBase()).size(), 3u);
}

TEST_F(MergeLaunchTest, ResultOptionsAndTheirTexts) {
    PMString text("left over");
    GetMergeResultsOptionKey(kMergeResultPreflightReport, text);
    EXPECT_EQ(text.GetUTF8String(), "Pre-flight Report");
    GetMergeResultsPopupKey(kMergeResultPreflightReport, text);
    EXPECT_TRUE(text.IsEmpty()) << "a report makes no undo step";
    GetMergeResultsPopupKey(kMergeResultPreview, text);
    EXPECT_EQ(text.GetUTF8String(), "Preview");
    GetMergeResultsOptionKey(kMergeResultTest, text);
    EXPECT_TRUE(text.IsEmpty()) << "the test entry is a pop-up text only";
    GetMergeResultsPopupKey(kMergeResultTest, text);
    EXPECT_EQ(text.GetUTF8String(), "Test");
    GetMergeResultsOptionKey(0x20008, text);
    EXPECT_TRUE(text.IsEmpty());

    // Every option comes back from its own text; the test entry, another case or anything else
    // is an output format.
    for (int32 code : {0x10001, 0x10002, 0x20001, 0x20002, 0x20003, 0x20004, 0x20005, 0x20006, 0x20009}) {
        SCOPED_TRACE(code);
        GetMergeResultsOptionKey(code, text);
        ASSERT_FALSE(text.IsEmpty());
        EXPECT_EQ(GetMergeResultsOptionFromKey(text), code);
    }
    for (const char* other : {"Test", "link report", "PDF", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(GetMergeResultsOptionFromKey(PMString(other)), kMergeResultOutputFormat);
    }
}

TEST_F(MergeLaunchTest, IconAndCropTables) {
    struct Icon {
        int32 type;
        bool format;
        int32 id;
    };
    for (const Icon& c : {Icon{0, true, 20737}, Icon{0, false, 20730}, Icon{1, false, 20729}, Icon{2, true, 20731},
                          Icon{3, false, 20732}, Icon{4, false, 20736}, Icon{5, false, 0}, Icon{-1, true, 0}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GetLinkTypeIconID(c.type, c.format), c.id);
    }
    const int32 crops[][2] = {{0, 0}, {1, 0}, {2, 7}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 0}};
    for (const auto& c : crops) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(MapPdfCropValue(static_cast<uint32>(c[0])), c[1]);
        MainPrefs.Set(kPrefPdfCropKind, static_cast<uint32>(c[0]));
        EXPECT_EQ(MapPdfCropSetting(), c[1]);
    }
    MainPrefs.Set(kPrefPdfCropKind, 0u);
}

// Every open document's view is asked to redraw; a closed one has no window.
TEST_F(MergeLaunchTest, ViewsOfOpenDocumentsRedraw) {
    IDocument* first = DocumentManager::NewDocument(PMString("First"));
    IDocument* second = DocumentManager::NewDocument(PMString("Second"));
    ASSERT_TRUE(first && second);
    (void)LayoutViews::TakeLog();
    RefreshAllDocumentViews();
    EXPECT_EQ(LayoutViews::TakeLog(), (std::vector<std::string>{"First: refresh", "Second: refresh"}));
    RefreshDocumentViews(second);
    RefreshDocumentViews(nullptr);
    EXPECT_EQ(LayoutViews::TakeLog(), std::vector<std::string>{"Second: refresh"});

    EXPECT_TRUE(IsDocumentShownInWindow(first));
    EXPECT_FALSE(IsDocumentShownInWindow(nullptr));
    ASSERT_EQ(DocumentManager::CloseDocument(first), kSuccess);
    (void)LayoutViews::TakeLog();
    RefreshAllDocumentViews();
    EXPECT_EQ(LayoutViews::TakeLog(), std::vector<std::string>{"Second: refresh"});
}

}  // namespace
