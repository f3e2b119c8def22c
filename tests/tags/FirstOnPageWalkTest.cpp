// The first-on tracker over a document as the host holds it: frame links written to page items,
// the active definition loaded as start-up loads it, and lookups per page.
#include "host/document/LayoutFixture.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "FirstOnLinkTracker.h"
#include "DataTagManager.h"
#include "DocumentWalk.h"
#include "DocumentLayout.h"
#include "PageItemInfo.h"
#include "FrameLinkRecord.h"
#include "ISession.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "Progress.h"
#include "TestHelpers.h"
#include "TagTestSupport.h"

#include <cstring>
#include <string>

namespace {

using testing_helpers::P;

// "Top" and "Spread" are first-on links (kinds 1 and 2): never candidates themselves.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Top\" extractionRecord;\r\n\t\t1 0 0 \"\" magicKey;\r\n"
    "\t\"Item\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Spread\" extractionRecord;\r\n\t\t2 0 0 \"\" magicKey;\r\n";

// Runs the tracker against real page items. The loaded definitions, the product mode and the
// progress state are global, so each test sets them up and clears them again.
class FirstOnPageWalkTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    // The base fixture comes first, and any current definition is cleared before the new text is
    // loaded, so that lookups resolve against kDefinitions alone.
    void SetUp() override {
        LayoutFixture::SetUp();
        InitProgressState();
        ClearCurrentDefinition();
        gEngineState.ProductMode = kProductModeMerge;
        ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, kDefinitions), nullptr);
    }
    // Undoes SetUp from the inside out: the definitions and the progress state go while the base
    // fixture is still up, and the base is torn down last.
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        FreeProgressState();
        LayoutFixture::TearDown();
    }

    static dbLinkRec MakeLink(const char* key, const char* extraction) { return tag_testing::MakeLink(key, extraction); }

    // Tags [start, start + length) of the story with a text link.
    void TagText(const UIDRef& story, int32 start, int32 length, const char* key, const char* extraction) {
        // The link is serialized into a block, and that block becomes the value of the tag, which
        // is the form the tracker later parses back. A failed ASSERT leaves only this helper; the
        // calling test carries on.
        const dbLinkRec link = MakeLink(key, extraction);
        void* block = nullptr;
        ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        ASSERT_NE(manager, nullptr);
        tagDataRec names;
        // The tag names depend on the product mode, so tags must be written under the same mode
        // the lookups run in; SetUp fixes it for the whole test.
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        ASSERT_EQ(manager->ApplyTagToText(text, names, block, start, length), kSuccess);
    }

    // Checks with EXPECT because an ASSERT cannot be used in a function that returns a value. The
    // frame is therefore returned even when writing the link failed.
    UIDRef Linked(const UIDRef& where, const PMRect& bounds, const char* key, const char* extraction) {
        const UIDRef frame = LayoutUtils::CreateFrame(where, bounds, FrameContent::kGraphic);
        dbLinkRec link = MakeLink(key, extraction);
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }

    std::string Find(FirstOnLinkTracker& tracker, int32 page, int32 type, int32 axis, const char* value = nullptr) {
        dbLinkRec out;
        const P pascal(value ? value : "");
        // Only a null value is passed on as null; the converted string is kept in a local so that
        // its pointer stays valid during the call. The out link is read only after a successful
        // lookup.
        if (!tracker.FindFirstOnPageLink(page, type, axis, value ? static_cast<const unsigned char*>(pascal) : nullptr,
                                         &out))
            return "not found";
        return std::string(reinterpret_cast<const char*>(out.searchKey + 1), out.searchKey[0]);
    }
};

TEST_F(FirstOnPageWalkTest, FrameLinksOfAPageAnswerByOrderAndByValue) {
    (void)LayoutUtils::AddSpread(fDB, 1);
    ASSERT_GE(LayoutUtils::GetPageCount(fDB), 2);
    (void)Linked(Page(0), PMRect(300, 400, 350, 450), "price-low", "Price");
    (void)Linked(Page(0), PMRect(200, 50, 250, 100), "name-high", "Name");
    (void)Linked(Page(0), PMRect(10, 10, 60, 60), "top-link", "Top");  // first-on: no candidate
    (void)Linked(Page(0), PMRect(10, 20, 60, 60), "lost", "Missing");  // no such record: no candidate
    (void)Linked(Page(1), PMRect(10, 10, 60, 60), "other-page", "Name");
    // Two links in a group on page 0 still count; the smaller top of the two wins inside "Name".
    const UIDRef a = Linked(Page(0), PMRect(500, 40, 520, 60), "grouped", "Name");
    // The group members have tops 40 and 700, so the pair supplies both the topmost and the lowest
    // candidate on the page.
    const UIDRef b = Linked(Page(0), PMRect(500, 700, 520, 720), "grouped-low", "Name");
    ASSERT_TRUE(LayoutUtils::CreateGroup(List({a, b})).IsValid());

    // One tracker answers for both pages, so positions gathered for page 0 must not show up in the
    // answer for page 1.
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    // The smallest top among the candidates is 40, ahead of 50 and 400. The links "top-link" and
    // "lost" have tops 10 and 20 and would win here if they were not excluded.
    EXPECT_EQ(Find(tracker, 0, 0, 0), "grouped");
    // Axis 1 compares the left edge first: 200 beats 300 and 500. Type 3 with axis 0 below looks
    // for the largest top instead and finds 700.
    EXPECT_EQ(Find(tracker, 0, 0, 1), "name-high");
    EXPECT_EQ(Find(tracker, 0, 3, 0), "grouped-low");
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Price"), "price-low") << "the value's key entry though another comes first";
    // The record "Top" exists but is itself first-on, whereas "Missing" has no record at all; in
    // both cases no key entry is made and the lookup by value fails.
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Top"), "not found");
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Missing"), "not found");
    EXPECT_EQ(Find(tracker, 1, 0, 0), "other-page");
    EXPECT_EQ(Find(tracker, 0, 4, 0), "not found") << "an ordering type past the eight slots";
}

TEST_F(FirstOnPageWalkTest, APageWithoutLinksAndAPageThatIsNotThereFindNothing) {
    (void)LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(Find(tracker, 0, 0, 0), "not found");
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Name"), "not found");
    // Pages are counted from 0, so the page count is the first index past the end.
    EXPECT_EQ(Find(tracker, LayoutUtils::GetPageCount(fDB), 0, 0), "not found");
}

TEST_F(FirstOnPageWalkTest, TextLinksTakeTheirComposedLinesOnThePage) {
    (void)LayoutUtils::AddSpread(fDB, 1);
    ASSERT_GE(LayoutUtils::GetPageCount(fDB), 2);
    // A story threaded from a frame on page 0 (five characters) into one on page 1: the "Name" tag
    // over characters 3 to 8 begins on page 0 and continues on page 1.
    const UIDRef threaded = TextUtils::CreateStory(fDB, WideString("abcdefghijkl"));
    const UIDRef top = TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(0), PMRect(20, 500, 300, 560)),
                                                  threaded, 1, 5);
    const UIDRef next = TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(1), PMRect(20, 20, 300, 300)),
                                                   threaded, 1);
    ASSERT_TRUE(top.IsValid() && next.IsValid());
    ASSERT_EQ(TextUtils::ThreadFrames(top, next), kSuccess);
    // The first frame holds characters 0 to 4, so this tag has characters 3 and 4 on page 0 and 5
    // to 7 on page 1. The next tag, on characters 9 and 10, lies wholly on page 1.
    TagText(threaded, 3, 5, "carried", "Name");
    TagText(threaded, 9, 2, "later", "Price");

    // A text frame on page 0 whose story holds a tag and an anchored frame with a frame link.
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Price: 12 here"));
    const UIDRef frame = TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(0), PMRect(100, 200, 400, 300)),
                                                    story, 1);
    ASSERT_TRUE(frame.IsValid());
    // Characters 7 and 8 are the "12" in "Price: 12 here".
    TagText(story, 7, 2, "text-price", "Price");
    const UIDRef anchored = Linked(Page(0), PMRect(600, 600, 620, 620), "anchored", "Item");
    // The anchor goes in at 10, behind the tagged range, so the tag keeps its offsets 7 to 9 for
    // the bounds check further down.
    ASSERT_TRUE(TextUtils::AnchorItem(story, 10, anchored).IsValid());
    // Text positions are taken from composed lines, so the document has to be composed after the
    // last change to text or anchors and before the first lookup.
    ASSERT_EQ(TextComposer::RecomposeDocument(fDB) >= 0, true);

    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Price"), "text-price");
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Item"), "anchored") << "an anchored frame inside a text frame on the page";
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Name"), "carried") << "the tag begins on page 0";
    EXPECT_EQ(Find(tracker, 1, 0, 0, "Name"), "not found") << "a tag from the previous frame is no candidate";
    // With the carried tag left out, "later" is the only candidate on page 1, even though
    // "carried" has text higher up in the same frame.
    EXPECT_EQ(Find(tracker, 1, 0, 0), "later");

    // The position is the composed lines' bounds, moved from the frame's inner coordinates onto
    // the page.
    LinkPositionEntry entry;
    // For a page collection the key is the page index. Calling the collector directly exposes the
    // stored bounds, which the Find calls do not return.
    entry.key = 0;
    ASSERT_TRUE(tracker.CollectPageLinkPositions(&entry));
    const LinkKeyEntry* price = nullptr;
    for (const LinkKeyEntry& k : entry.keyEntries)
        if (std::string(reinterpret_cast<const char*>(k.key + 1), k.key[0]) == "Price") price = &k;
    ASSERT_NE(price, nullptr);
    PMRect inner, expected;
    // This call takes a start and an end, not a length: 7 to 9 is the same range as the tag's
    // start 7 and length 2.
    ASSERT_EQ(GetTextRangeBounds(story, 7, 9, &inner), 0);
    ASSERT_EQ(TransformItemRect(kItemRectPage, frame, &inner, &expected), 0);
    EXPECT_EQ(price->slots[0].bounds, expected);
    // An independent check against the frame's own place, which runs from top 200 to bottom 300.
    // The comparison above would not notice if the bounds and the expected value were off in the
    // same way.
    EXPECT_GT(expected.Top(), 199.0);
    EXPECT_LT(expected.Top(), 300.0);

    dbLinkRec out;
    // Spreads are also counted from 0. The tag that begins on spread 0 is found there by the same
    // rule as on a page, and is no candidate on spread 1, where it only continues.
    ASSERT_TRUE(tracker.FindFirstOnSpreadLink(0, 0, 0, P("Price"), &out));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.searchKey + 1), out.searchKey[0]), "text-price");
    EXPECT_FALSE(tracker.FindFirstOnSpreadLink(1, 0, 0, P("Name"), &out)) << "the carried tag on spread 1";
    EXPECT_FALSE(tracker.FindFirstOnSpreadLink(LayoutUtils::GetSpreadCount(fDB), 0, 0, nullptr, &out));
}

TEST_F(FirstOnPageWalkTest, ASpreadLookupPlacesTextLinksInSpreadCoordinates) {
    // Page 2 is the second page of a two-page spread, away from the spread's origin.
    (void)LayoutUtils::AddSpread(fDB, 2);
    // The exact count matters: page 0 is alone on spread 0, and pages 1 and 2 form spread 1. The
    // indices used below depend on it.
    ASSERT_EQ(LayoutUtils::GetPageCount(fDB), 3);
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("see far text"));
    const UIDRef frame = TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(2), PMRect(50, 80, 300, 200)),
                                                    story, 1);
    ASSERT_TRUE(frame.IsValid());
    TagText(story, 4, 3, "far", "Item");
    (void)TextComposer::RecomposeDocument(fDB);

    PMRect inner, onPage, inSpread;
    // Characters 4 to 6 are "far"; the end 7 is exclusive.
    ASSERT_EQ(GetTextRangeBounds(story, 4, 7, &inner), 0);
    // The transform takes a non-const pointer to its input, so each call gets a fresh copy and
    // inner stays as measured.
    PMRect rect = inner;
    ASSERT_EQ(TransformItemRect(kItemRectPage, frame, &rect, &onPage), 0);
    rect = inner;
    ASSERT_EQ(TransformItemRect(kItemRectSpread, frame, &rect, &inSpread), 0);
    // If the page and spread rectangles were equal, the cases below would pass even with the two
    // coordinate systems mixed up.
    ASSERT_NE(onPage, inSpread);

    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    dbLinkRec out;
    EXPECT_TRUE(tracker.FindFirstOnSpreadLink(1, 0, 0, P("Item"), &out));
    EXPECT_FALSE(tracker.FindFirstOnSpreadLink(0, 0, 0, P("Item"), &out));
    const struct { int32 kind; PMRect expected; } cases[] = {{kLinkPositionPage, onPage},
                                                            {kLinkPositionSpread, inSpread}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        LinkPositionEntry entry;
        entry.kind = c.kind;
        // The key follows the kind: page index 2 or spread index 1, both of which lead to the same
        // text frame.
        entry.key = c.kind == kLinkPositionPage ? 2 : 1;
        ASSERT_TRUE(c.kind == kLinkPositionPage ? tracker.CollectPageLinkPositions(&entry)
                                                : tracker.CollectSpreadLinkPositions(&entry));
        // The tag is the only link in the document, so a second key entry would mean something
        // else was collected.
        ASSERT_EQ(entry.keyEntries.size(), 1u);
        EXPECT_EQ(entry.keyEntries[0].slots[0].bounds, c.expected);
    }
}

TEST_F(FirstOnPageWalkTest, KeyCollectorsListWholeKeysOfFramesAndText) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two three"));
    const UIDRef textFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 300, 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(textFrame, story, 1).IsValid());
    const dbLinkRec onText = MakeLink("123", "Name");
    // The text frame carries a frame link of its own, separate from any tag in its story. That is
    // what makes it count for the text frame filter.
    ASSERT_EQ(WriteFrameLinkRecord(textFrame, &onText, 0), 0);
    (void)Linked(Page(0), PMRect(10, 200, 60, 260), "12", "Name");
    (void)LayoutUtils::CreateFrame(Page(0), PMRect(100, 200, 160, 260), FrameContent::kGraphic);  // no link

    struct Case {
        int32 kind;
        int32 duplicates;
        const char* expected;  // items are walked last to first
    };
    // The frame with "12" was made after the text frame, so it is visited first and the full list
    // reads "12;123". Since "12" is already listed when "123" arrives, the result also shows that
    // a key containing a listed key is still added. The frame without a link adds neither a key
    // nor an empty piece.
    const Case cases[] = {{TGPXFrameCallback::kPassAllFrames, 0, "12;123"},
                          {TGPXFrameCallback::kPassTextFrames, 0, "123"},
                          {TGPXFrameCallback::kPassOtherFrames, 0, "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PMString list;
        TGPXCollectFrameLinkKeysCallback walker(0, PMString(), c.kind, &list, PMString(";"), c.duplicates);
        // The collector reports a failed construction through its status, so that is checked
        // before it is used for a walk.
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
        EXPECT_EQ(list.GetUTF8String(), c.expected);
    }

    // Text: "12" after "123" is its own key; a repeated "123" is dropped unless duplicates are on.
    TagText(story, 0, 3, "123", "Name");
    TagText(story, 4, 3, "12", "Name");
    TagText(story, 8, 5, "123", "Price");
    for (int32 duplicates : {0, 1}) {
        // The list already holds "123", so existing content counts in the duplicate test. Without
        // duplicates both tags with "123" are dropped and only "12" is added; with them all three
        // are appended in story order, giving four keys.
        PMString list("123");
        TGPXCollectTextLinkKeysCallback walker(0, PMString(), &list, PMString(", "), duplicates);
        ASSERT_EQ(walker.GetStatus(), 0);
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        // The range is handed over by pointer and here covers the whole story.
        int32 start = 0, length = TextUtils::GetTotalLength(story);
        EXPECT_EQ(walker.ProcessStory(text, &start, &length, UIDRef(), nullptr), 0);
        EXPECT_EQ(list.GetUTF8String(), duplicates ? "123, 123, 12, 123" : "123, 12");
    }

    // A link blob that does not parse stops the collection through the running status, as every
    // walker that parses the links it takes does; the keys after it are not collected.
    const UIDRef damaged = TextUtils::CreateStory(fDB, WideString("bad good"));
    // Two bytes, not all zero, stand in for a serialized link that cannot be parsed.
    void* garbage = AllocateClearedMemoryBlock(2);
    ASSERT_NE(garbage, nullptr);
    static_cast<unsigned char*>(garbage)[1] = 1;
    {
        // TagText cannot be used for this tag, because it serializes a valid link; the steps are
        // repeated here with the raw block as the tag's value.
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        InterfacePtr<ITextModel> text(damaged, UseDefaultIID());
        ASSERT_EQ(manager->ApplyTagToText(text, names, garbage, 0, 3), kSuccess);
    }
    // A good tag after the damaged one: if "77" appeared in the list, the walk would have gone on
    // past the error.
    TagText(damaged, 4, 4, "77", "Name");
    // Cleared first, so that a non-zero status after the walk can come only from this walk.
    gEngineState.RunStatus = 0;
    PMString list;
    TGPXCollectTextLinkKeysCallback walker(0, PMString(), &list, PMString(", "), 0);
    ASSERT_EQ(walker.GetStatus(), 0);
    InterfacePtr<ITextModel> text(damaged, UseDefaultIID());
    int32 start = 0, length = TextUtils::GetTotalLength(damaged);
    // The failure has to show in both places, in the return value and in the global run status,
    // and the list must remain empty.
    EXPECT_NE(walker.ProcessStory(text, &start, &length, UIDRef(), nullptr), 0);
    EXPECT_NE(gEngineState.RunStatus, 0);
    EXPECT_EQ(list.GetUTF8String(), "");
    // The run status is global and would otherwise carry the expected error into whatever test
    // runs next.
    gEngineState.RunStatus = 0;
}

}  // namespace
