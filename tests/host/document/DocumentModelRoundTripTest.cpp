// A document using every part of the model, saved and reopened in a fresh session: every object,
// UID, text run, attribute and plug-in datum comes back equal. Also: plug-in data on page items
// travels with duplicates and undo.
#include "HostFixture.h"
#include "IDocument.h"
#include "ITableModel.h"
#include "LayoutUtils.h"
#include "TextUtils.h"
#include "host/testplugin/TestPlugInInterfaces.h"

namespace {

// Both tests run with the test plug-in loaded, since the data on page items and the text and table
// attributes they follow are its own. The helpers write and read that data and reduce the sharing
// of attribute objects to plain numbers, which can be compared between sessions where pointers
// cannot.
class DocumentModelRoundTrip : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }

    // The change runs through InSequence, because strict mode records document data changed
    // outside a command. The ASSERT leaves only this helper, and the calling test goes on.
    static void SetData(const UIDRef& ref, int32 number, const char* name) {
        InterfacePtr<ITestData> data(ref, UseDefaultIID());
        ASSERT_TRUE(data) << "no plug-in data on UID " << ref.GetUID().Get();
        ITestData::Values v;
        v.number = number;
        v.name = PMString(name);
        EXPECT_EQ(InSequence([&] { data->Set(v); }), kSuccess);
    }
    static std::pair<int32, std::string> GetData(const UIDRef& ref) {
        InterfacePtr<ITestData> data(ref, UseDefaultIID());
        // An object without the plug-in's data gives a value that no test here writes, so a
        // comparison fails with a readable message instead of a null access.
        if (!data) return {-1, "(none)"};
        return {data->Get().number, data->Get().name.GetUTF8String()};
    }
    // The plug-in attribute objects of each run of the story's character strand, as numbers:
    // runs holding the same object get the same number.
    static std::vector<int32> PlugInAttrIdentity(const UIDRef& story) {
        // Objects are numbered from 0 in the order they are first met, and a run without the
        // attribute gets -1. Runs holding tag, the same tag, none and another tag give 0, 0, -1,
        // 1.
        std::vector<int32> result;
        std::vector<const IPMUnknown*> seen;
        const int32 length = TextUtils::GetTotalLength(story);
        for (int32 index = 0; index < length;) {
            int32 start = 0, runLength = 0;
            AttributeBossList overrides;
            TextAttrUtils::GetRunAt(story, index, &start, &runLength, &overrides);
            InterfacePtr<IPMUnknown> attr(overrides.QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR));
            int32 id = -1;
            if (attr) {
                auto it = std::find_if(seen.begin(), seen.end(), [&](const IPMUnknown* p) { return SameBoss(p, attr); });
                // For an object not seen before this is the size of the list, which is the place
                // it takes when pushed next. It is taken first because push_back may invalidate
                // the iterator.
                id = static_cast<int32>(it - seen.begin());
                if (it == seen.end()) seen.push_back(attr.get());
            }
            result.push_back(id);
            // Goes on from the end of the run. Counting an empty run as one character keeps the
            // loop from standing still.
            index = start + std::max(runLength, 1);
        }
        return result;
    }
};

// Builds the document, takes descriptions of it as text and numbers, saves, restarts the session
// and compares the reopened document with them. Single values are then checked by hand, so that
// something the descriptions leave out is still noticed.
TEST_F(DocumentModelRoundTrip, EveryObjectRunAttributeAndDatumReopensEqual) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Catalog"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();

    // Layout: a second spread of two pages, a master applied to a page, a layer, a section.
    const UIDRef spread2 = LayoutUtils::AddSpread(db, 2);
    ASSERT_TRUE(spread2.IsValid());
    // The page indexes below rest on this: page 0 is on the first spread, pages 1 and 2 on the
    // added one.
    ASSERT_EQ(LayoutUtils::GetSpreadCount(db), 2);
    const UIDRef page1 = LayoutUtils::GetNthPage(db, 0);
    const UIDRef page2 = LayoutUtils::GetNthPage(db, 1);
    const UIDRef page3 = LayoutUtils::GetNthPage(db, 2);
    const UIDRef master = LayoutUtils::CreateMasterSpread(db, PMString("B"), PMString("Prices"));
    ASSERT_EQ(LayoutUtils::ApplyMaster(page2, master.GetUID()), kSuccess);
    const UIDRef layer = LayoutUtils::AddLayer(db, PMString("Prices"));
    ASSERT_TRUE(LayoutUtils::AddSection(page2, PMString("S-"), 5).IsValid());

    // A group of two frames on the second spread.
    const UIDRef left = LayoutUtils::CreateFrame(page2, PMRect(36, 36, 200, 200), FrameContent::kGraphic, layer.GetUID());
    const UIDRef right = LayoutUtils::CreateFrame(page3, PMRect(36, 36, 200, 200), FrameContent::kGraphic, layer.GetUID());
    UIDList pair(db);
    pair.Append(left.GetUID());
    pair.Append(right.GetUID());
    const UIDRef group = LayoutUtils::CreateGroup(pair);
    ASSERT_TRUE(group.IsValid());

    // A story threaded through two frames, with a plug-in attribute whose run is split by a
    // local point-size override, an anchored item and a table with a merged cell.
    const UIDRef frame1 = LayoutUtils::CreateFrame(page1, PMRect(36, 36, 300, 300), FrameContent::kText);
    const UIDRef frame2 = LayoutUtils::CreateFrame(page2, PMRect(236, 36, 500, 300), FrameContent::kText);
    // The first paragraph takes 21 characters and its return one more, so the second starts at
    // index 22, where the item is anchored below.
    const UIDRef story = TextUtils::CreateStory(db, WideString("Price list for spring\rSecond paragraph"));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame1, story, 1, 20).IsValid());
    // The second frame shows all the rest, whatever its lines would hold.
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame2, story, 1, kUnlimitedCapacity).IsValid());

    {
        InterfacePtr<ITestTextAttr> tag(CreateObject2<ITestTextAttr>(kTestTextAttrBoss));
        tag->SetNumber(4711);
        tag->SetName(PMString("price tag"));
        // The tag covers [0, 10) and the size override, 10 characters from index 6, covers [6,
        // 16). That leaves runs [0, 6) with the tag, [6, 10) with both and [10, 16) with the size
        // alone.
        ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 10, tag), kSuccess);
        InterfacePtr<IPMUnknown> size(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 14));
        ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 6, 10, size), kSuccess);
    }
    const std::vector<int32> split = PlugInAttrIdentity(story);
    // The tag's run is split in two by the size override but both pieces hold one object.
    ASSERT_GE(split.size(), 3u);
    EXPECT_EQ(split[0], 0);
    // A separate copy of the tag in the second piece would be numbered 1 here.
    EXPECT_EQ(split[1], 0);

    // Made as an ordinary item of the page first; anchoring then ties it to the story.
    const UIDRef anchored = LayoutUtils::CreateFrame(page1, PMRect(0, 0, 20, 20), FrameContent::kGraphic);
    ASSERT_TRUE(TextUtils::AnchorItem(story, 22, anchored).IsValid());

    // Read after anchoring, so that it counts whatever that added to the text. The table goes in
    // before the story's last character.
    const int32 tableAt = TextUtils::GetTotalLength(story) - 1;
    const UIDRef table = TextUtils::InsertTable(story, tableAt, 3, 3, 1, 0);
    ASSERT_TRUE(table.IsValid());
    // The merge starts at cell (1, 0), which is the cell written and read back. Cell (0, 2) stays
    // outside it, so both kinds of cell are checked.
    ASSERT_EQ(TextUtils::MergeCells(table, 1, 0, 2, 2), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 0, WideString("merged")), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 2, WideString("head")), kSuccess);
    {
        InterfacePtr<ITestTextAttr> tableTag(CreateObject2<ITestTextAttr>(kTestTextAttrBoss));
        // A number other than the text tag's 4711, so that mixing up the two attributes would
        // show.
        tableTag->SetNumber(99);
        AttributeBossList tableAttrs;
        tableAttrs.ApplyAttribute(tableTag);
        ASSERT_EQ(TextUtils::ApplyTableAttributes(table, tableAttrs), kSuccess);
    }

    // Plug-in data on the document and on a page item.
    SetData(UIDRef(db, doc->GetDocWorkSpace()), 1, "document block");
    SetData(frame1, 2, "frame tag data");

    // Taken again because the anchored item and the table came after the first count and may have
    // changed the runs.
    const std::vector<int32> identity = PlugInAttrIdentity(story);
    const std::vector<UID> uids = db->GetAllUIDs();
    const std::string layout = LayoutUtils::DescribeLayout(db);
    const std::string text = TextUtils::DescribeStory(story);
    // Only bare UIDs are carried over the restart: a UIDRef also names its database, and that one
    // goes with the session.
    const UID storyUID = story.GetUID(), tableUID = table.GetUID(), frame1UID = frame1.GetUID();
    const UID workspaceUID = doc->GetDocWorkSpace(), anchoredUID = anchored.GetUID();
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, (fRoot / "catalog.pmd").string()), kSuccess);

    // A fresh session has nothing of the old document in memory, so what is compared below must
    // come from the file.
    RestartSession();
    IDocument* reopened = DocumentManager::OpenDocument((fRoot / "catalog.pmd").string());
    // Fatal, since everything after it uses the document; the message gives the host's reason for
    // refusing the file.
    ASSERT_NE(reopened, nullptr) << DocumentManager::GetLastErrorText();
    IDataBase* db2 = reopened->GetDocDataBase();
    EXPECT_EQ(db2->GetAllUIDs(), uids);
    EXPECT_EQ(LayoutUtils::DescribeLayout(db2), layout);
    const UIDRef story2(db2, storyUID);
    EXPECT_EQ(TextUtils::DescribeStory(story2), text);
    // Shows that sharing survives too: if each run came back with a tag of its own, the leading 0,
    // 0 would turn into 0, 1.
    EXPECT_EQ(PlugInAttrIdentity(story2), identity);

    AttributeBossList runAttrs;
    // Index 7 lies in [6, 10), where tag and size override meet, so the tag is read from the piece
    // that was split off.
    TextAttrUtils::GetRunAt(story2, 7, nullptr, nullptr, &runAttrs);
    InterfacePtr<ITestTextAttr> tag2(static_cast<ITestTextAttr*>(runAttrs.QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
    ASSERT_TRUE(tag2);
    EXPECT_EQ(tag2->GetNumber(), 4711);
    EXPECT_EQ(tag2->GetName().GetUTF8String(), "price tag");

    EXPECT_EQ(LayoutUtils::GetAppliedMaster(LayoutUtils::GetNthPage(db2, 1)), master.GetUID());
    // The section begins on this page with the prefix "S-" and the number 5.
    EXPECT_EQ(LayoutUtils::GetPageName(LayoutUtils::GetNthPage(db2, 1)).GetUTF8String(), "S-5");
    EXPECT_TRUE(TextUtils::IsAnchored(UIDRef(db2, anchoredUID)));
    // The story's first character must still show in the first frame of the thread.
    EXPECT_EQ(TextUtils::GetFrameShowing(story2, 0).GetUID(), frame1UID);

    InterfacePtr<ITableModel> table2(db2, tableUID, UseDefaultIID());
    ASSERT_TRUE(table2);
    EXPECT_EQ(TextUtils::GetCellText(UIDRef(db2, tableUID), 1, 0), "merged");
    EXPECT_EQ(TextUtils::GetCellText(UIDRef(db2, tableUID), 0, 2), "head");
    InterfacePtr<ITestTextAttr> tableTag2(
        static_cast<ITestTextAttr*>(table2->GetTableAttributes().QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
    ASSERT_TRUE(tableTag2);
    EXPECT_EQ(tableTag2->GetNumber(), 99);

    // The two data blocks hold different numbers and names, so one landing on the other's object
    // would fail.
    EXPECT_EQ(GetData(UIDRef(db2, workspaceUID)), std::make_pair(1, std::string("document block")));
    EXPECT_EQ(GetData(UIDRef(db2, frame1UID)), std::make_pair(2, std::string("frame tag data")));
}

// Setting the data is a step of its own before the duplication, so the single undo below takes
// back only the copy.
TEST_F(DocumentModelRoundTrip, PlugInDataOnPageItemsTravelsWithDuplicatesAndUndo) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Dup"));
    IDataBase* db = doc->GetDocDataBase();
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 0), PMRect(10, 10, 50, 50));
    SetData(frame, 7, "tagged");
    UIDList one(db);
    one.Append(frame.GetUID());
    const UIDList copies = LayoutUtils::Duplicate(one, PMPoint(20, 0));
    ASSERT_EQ(copies.Length(), 1);
    EXPECT_EQ(GetData(copies.GetRef(0)), std::make_pair(7, std::string("tagged")));

    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    // The copy is gone as an object, not merely off the page.
    EXPECT_FALSE(db->IsValidUID(copies.At(0)));
    ASSERT_EQ(UndoManager::Redo(db), kSuccess);
    // Redo brings the copy back under the same UID, so the list made before the undo still finds
    // it, with its data.
    EXPECT_EQ(GetData(copies.GetRef(0)), std::make_pair(7, std::string("tagged")));
}

}  // namespace
