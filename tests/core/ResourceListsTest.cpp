// The resource lists as the requesters read them: the check's lists read inside their bounds and
// cleared one by one, the document font list filled from a document's used-font list once per
// name, the asset lists taking a text frame's text area as its frame with the scripting-support
// module's label, and the resource index recording the order of it all.
#include "HostFixture.h"

#include "IDocument.h"
#include "ITextAttributes.h"
#include "LayoutUtils.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "ResourceLists.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_helpers::P;
using testing_helpers::Str;

class ResourceListsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), Module("VRQ Scripting Support Module")};
    }
    void SetUp() override {
        HostFixture::SetUp();
        ClearResourceLists();
        fDoc = DocumentManager::NewDocument(PMString("Fonts"));
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
    }
    void TearDown() override {
        ClearResourceLists();
        HostFixture::TearDown();
    }
    // A text frame on the first page showing `text` in `family` and `style`.
    UIDRef TextIn(const char* text, const char* family, const char* style) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        AttributeBossList attrs;
        EXPECT_TRUE(TextAttrUtils::AddFontFamily(attrs, fDB, PMString(family)));
        TextAttrUtils::AddString(attrs, kTextAttrFontStyleBoss, PMString(style));
        EXPECT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(36, 36, 300, 100));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
        return frame;
    }
    static std::vector<std::pair<int32, int32>> Index() {
        std::vector<std::pair<int32, int32>> pairs;
        int32 kind = 0, index = 0;
        for (int32 i = 0; GetResourceIndexEntry(i, &kind, &index); ++i) pairs.emplace_back(kind, index);
        return pairs;
    }
    std::vector<std::string> DocumentFonts() const {
        std::vector<std::string> fonts;
        PMString name, style;
        for (int32 i = 0; GetDocumentFontEntry(i, &name, &style); ++i)
            fonts.push_back(name.GetUTF8String() + " " + style.GetUTF8String());
        return fonts;
    }

    IDocument* fDoc = nullptr;
    IDataBase* fDB = nullptr;
};

// Both name-and-text lists give their entries back as length-prefixed strings of at most 255
// characters, any output left out; an index of the count or below 0 finds nothing and leaves every
// output as it was.
TEST_F(ResourceListsTest, CheckEntriesAreReadOnlyInsideTheirList) {
    using Reader = bool (*)(int32, unsigned char*, unsigned char*, int32*, int32*);
    const std::string longName(300, 'x');
    AddMissingFontEntry(PMString("Gill Sans"), P("2"), kMissingFontOfDocument, kMissingFontKind);
    AddMissingFontEntry(PMString(longName), nullptr, kMissingFontOfPlacedGraphic, kMissingFontKind);
    AddLinkProblemEntry(P("logo.eps"), P("2"), 0, 2);
    AddLinkProblemEntry(reinterpret_cast<const unsigned char*>(("\xFF" + longName.substr(0, 255)).c_str()), nullptr,
                        0, 3);
    const struct {
        const char* list;
        Reader read;
        const char* firstName;
        int32 firstValue, firstKind;
        int32 secondKind;
    } lists[] = {{"missing fonts", GetMissingFontEntry, "Gill Sans", 0, kMissingFontKind, kMissingFontKind},
                 {"link problems", GetLinkProblemEntry, "logo.eps", 0, 2, 3}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        unsigned char name[256], text[256];
        int32 value = -1, kind = -1;
        ASSERT_TRUE(l.read(0, name, text, &value, &kind));
        EXPECT_EQ(Str(name), l.firstName);
        EXPECT_EQ(Str(text), "2");
        EXPECT_EQ(value, l.firstValue);
        EXPECT_EQ(kind, l.firstKind);
        ASSERT_TRUE(l.read(1, name, text, nullptr, &kind));
        EXPECT_EQ(Str(name), std::string(255, 'x'));
        EXPECT_EQ(Str(text), "");
        EXPECT_EQ(kind, l.secondKind);
        for (int32 index : {2, -1}) {
            SCOPED_TRACE(index);
            std::memset(name, 0xA5, sizeof name);
            value = 11;
            EXPECT_FALSE(l.read(index, name, nullptr, &value, nullptr));
            EXPECT_EQ(std::vector<unsigned char>(name, name + sizeof name), std::vector<unsigned char>(256, 0xA5));
            EXPECT_EQ(value, 11);
        }
    }
    EXPECT_EQ(CountLinkProblemsOfKind(2), 1);
    EXPECT_EQ(CountLinkProblemsOfKind(1), 0);
}

// The requesters clear each list after reading it; each clearer leaves the others alone, and the
// run state's reset empties them all.
TEST_F(ResourceListsTest, ListsAreClearedOneByOne) {
    AddMissingFontEntry(PMString("Gill"), nullptr, kMissingFontOfDocument, kMissingFontKind);
    AddLinkProblemEntry(P("logo.eps"), P("2"), 7, 3);
    AddOversetTextEntry(1, P("2"));
    SetLinkCounts(5, 2);
    int32 fonts = -1, problems = -1, overset = -1, links = -1, linked = -1;
    ClearMissingFontList();
    GetMissingFontCount(&fonts);
    GetLinkProblemCount(&problems);
    EXPECT_EQ(fonts, 0);
    EXPECT_EQ(problems, 1);
    ClearLinkProblemList();
    GetLinkProblemCount(&problems);
    GetOversetTextCount(&overset);
    EXPECT_EQ(problems, 0);
    EXPECT_EQ(overset, 1);
    ClearOversetTextList();
    GetOversetTextCount(&overset);
    GetResourceCheckCounts(&links, &linked);
    EXPECT_EQ(overset, 0);
    EXPECT_EQ(std::make_pair(links, linked), std::make_pair(5, 2));
    ClearLinkCounts();
    GetResourceCheckCounts(&links, &linked);
    EXPECT_EQ(std::make_pair(links, linked), std::make_pair(0, 0));

    AddMissingFontEntry(PMString("Gill"), nullptr, kMissingFontOfDocument, kMissingFontKind);
    AppendResourceIndex(kResourceTextAsset, 0);
    AddSixStringRecord(SixStringRecord());
    ResetMergeRunState();
    GetMissingFontCount(&fonts);
    EXPECT_EQ(fonts, 0);
    EXPECT_EQ(GetResourceIndexCount(), 0);
    EXPECT_EQ(GetSixStringRecordCount(), 0);
}

// A document's fonts join the document font list once per name: the fonts its text is set in,
// then the fonts its styles name that the used-font list flags (missing); each addition is
// recorded in the resource index as kind 1, in the order of the list.
TEST_F(ResourceListsTest, DocumentFontsAreListedOncePerNameInTheResourceIndex) {
    TextIn("Roman", "Times", "Regular");
    TextIn("Bold", "Times", "Bold");
    TextIn("Sans", "Helvetica", "Bold");
    StyleAttributes installed, missing;
    installed.fontFamily = PMString("Courier");
    missing.fontFamily = PMString("Gone Family");
    missing.fontStyle = PMString("Italic");
    ASSERT_TRUE(WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Code"), kInvalidUID, installed).IsValid());
    ASSERT_TRUE(WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Gone"), kInvalidUID, missing).IsValid());

    AddDocumentFontsToList(fDoc);
    EXPECT_EQ(DocumentFonts(), (std::vector<std::string>{"Helvetica Bold", "Times Bold", "Gone Family Italic"}));
    AddDocumentFontsToList(fDoc);
    AddDocumentFontsToList(nullptr);
    EXPECT_EQ(GetDocumentFontCount(), 3);
    EXPECT_EQ(Index(), (std::vector<std::pair<int32, int32>>{{1, 0}, {1, 1}, {1, 2}}));
    ClearDocumentFontList();
    EXPECT_EQ(GetDocumentFontCount(), 0);
    EXPECT_EQ(GetResourceIndexCount(), 3) << "the index is cleared on its own";
}

// An asset entry keeps the item, the scripting-support module's label of it (empty for an item the
// module does not know), the value and the data text; a text frame's text area is entered as its
// frame. The resource index records each list's entries in the order they came.
TEST_F(ResourceListsTest, AssetEntriesTakeTheFrameAndItsModuleLabel) {
    const UIDRef frame = TextIn("Caption", "Times", "Regular");
    const UIDRef textArea = TextUtils::GetMultiColumnItem(frame);
    ASSERT_TRUE(textArea.IsValid());
    ASSERT_EQ(ScriptModuleSetItemText(frame, P("SEQ-1"), nullptr, nullptr, nullptr), 0);
    const UIDRef picture =
        LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(36, 200, 100, 260), FrameContent::kGraphic);

    AddResourceItem(kResourceTextAsset, textArea, 4, PMString("Ann"));
    AddResourceItem(kResourceFrameAsset, picture, 20000, PMString("photo.jpg"));
    AddResourceItem(kResourceTextAsset, frame, 5, PMString());
    AddResourceItem(kResourceDocumentFont, frame, 1, PMString());  // not an asset list: nothing

    EXPECT_EQ(GetResourceItemCount(kResourceTextAsset), 2);
    EXPECT_EQ(GetResourceItemCount(kResourceFrameAsset), 1);
    UIDRef item;
    PMString label, data;
    int32 value = 0;
    ASSERT_TRUE(GetResourceItem(kResourceTextAsset, 0, &item, &label, &value, &data));
    EXPECT_EQ(item, frame);
    EXPECT_EQ(label.GetUTF8String(), "SEQ-1");
    EXPECT_EQ(value, 4);
    EXPECT_EQ(data.GetUTF8String(), "Ann");
    ASSERT_TRUE(GetResourceItem(kResourceFrameAsset, 0, &item, &label, &value, &data));
    EXPECT_EQ(item, picture);
    EXPECT_EQ(label.GetUTF8String(), "");
    EXPECT_EQ(value, 20000);
    EXPECT_FALSE(GetResourceItem(kResourceFrameAsset, 1, &item, nullptr, nullptr, nullptr));
    EXPECT_EQ(Index(), (std::vector<std::pair<int32, int32>>{{2, 0}, {3, 0}, {2, 1}}));
    ClearResourceItems(kResourceTextAsset);
    EXPECT_EQ(GetResourceItemCount(kResourceTextAsset), 0);
    EXPECT_EQ(GetResourceItemCount(kResourceFrameAsset), 1);
}

}  // namespace
