// The data tag manager on stories of a document with the real plug-ins loaded (the tag attribute
// classes come from "VRQ Plexora Pro"): tagging and untagging ranges, finding tag runs across
// formatting splits, thread ends and inline items, tag ids on a standing clock, the other mode's
// tags left alone, and the keyed records of page items in each mode's tag data.
#include "model/DataTagAttrTestSupport.h"

#include "CAlert.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "FrameTagData.h"
#include "HostSettings.h"
#include "ICommand.h"
#include "ISession.h"
#include "ItemDataBlocks.h"
#include "RunStateHelpers.h"
#include "LayoutUtils.h"
#include "TagBlocks.h"
#include "TagCommands.h"

#include <string>

namespace {

constexpr ClassID kMerge = kTGPXDataTagTextAttrBoss;
constexpr ClassID kCatalog = kTGDataTagTextAttrBoss;

class DataTagManagerTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
    }
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        DataTagFixture::TearDown();
    }

    static tagDataRec Names(int16 mode = kProductModeMerge) {
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, mode);
        return names;
    }

    // Tags the range with a one-byte block holding `letter`.
    ErrorCode Tag(const UIDRef& story, int32 start, int32 length, char letter) const {
        return fManager.ApplyTagToText(Model(story), Names(gEngineState.ProductMode),
                                       NewBlock(testing_helpers::Hex(reinterpret_cast<const uint8*>(&letter), 1)),
                                       start, length);
    }

    // One character per text character: the letter of the tag of `cls` on it, '.' for none.
    std::string TagMap(const UIDRef& story, ClassID cls = kMerge) const {
        std::string map;
        for (int32 i = 0; i < TextUtils::GetTotalLength(story); ++i) {
            InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, i, cls);
            map += tag && tag->GetBlock() ? *static_cast<const char*>(tag->GetBlock()) : '.';
        }
        return map;
    }

    enum class Find { kAt, kNext, kPrevious };
    // What a find reports: "start length letter" or "none"; the in/out pair must agree with the
    // out pair.
    std::string Found(const UIDRef& story, Find find, int32 start, int32 length) const {
        tagDataRec names;
        void* block = nullptr;
        int32 outStart = 0, outLength = 0;
        InterfacePtr<ITextModel> model = Model(story);
        int16 result = 0;
        switch (find) {
            case Find::kAt: result = fManager.GetTagRunAt(model, names, start, length, &block, &outStart, &outLength); break;
            case Find::kNext: result = fManager.GetNextTagRun(model, names, start, length, &block, &outStart, &outLength); break;
            case Find::kPrevious:
                result = fManager.GetPreviousTagRun(model, names, start, length, &block, &outStart, &outLength);
                break;
        }
        EXPECT_EQ(result, 0);
        if (outStart < 0) {
            EXPECT_EQ(outLength, -1);
            EXPECT_EQ(block, nullptr);
            return "none";
        }
        EXPECT_EQ(start, outStart);
        EXPECT_EQ(length, outLength);
        EXPECT_EQ(names.table.GetUTF8String(), GetProductModeName());
        std::string letter = block ? std::string(1, *static_cast<const char*>(block)) : "?";
        FreeMemoryBlock(block);
        return std::to_string(outStart) + " " + std::to_string(outLength) + " " + letter;
    }

    TGPXDataTagManager fManager{nullptr};  // stateless: used without a boss of its own
};

TEST_F(DataTagManagerTest, TaggingOverHalfOfARunRemovesTheWholeOldRunAndLeavesOtherTagsAlone) {
    const UIDRef story = NewStory("abcdefghijkl");
    // A catalog-mode tag and a merge-class attribute that carries another product word: neither
    // is a merge-mode tag, so neither is touched.
    InterfacePtr<ITGPXDataTagTextAttr> catalog = NewTag(kCatalog, "Tarrigo", 7, "43");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 12, catalog), kSuccess);
    ASSERT_EQ(Tag(story, 2, 4, 'A'), kSuccess);
    EXPECT_EQ(TagMap(story), "..AAAA.......");

    ASSERT_EQ(Tag(story, 4, 4, 'B'), kSuccess);
    EXPECT_EQ(TagMap(story), "....BBBB.....");
    EXPECT_EQ(TagMap(story, kCatalog), "CCCCCCCCCCCC.");

    // Without a block the range is only untagged, and the whole run it touches goes.
    ASSERT_EQ(fManager.ApplyTagToText(Model(story), Names(), nullptr, 7, 2), kSuccess);
    EXPECT_EQ(TagMap(story), ".............");
    EXPECT_EQ(TagMap(story, kCatalog), "CCCCCCCCCCCC.");

    // In catalog mode the merge-mode tags are the other mode's.
    ASSERT_EQ(Tag(story, 0, 2, 'M'), kSuccess);
    gEngineState.ProductMode = kProductModeCatalog;
    ASSERT_EQ(Tag(story, 1, 2, 'T'), kSuccess);
    EXPECT_EQ(TagMap(story), "MM...........");
    EXPECT_EQ(TagMap(story, kCatalog), ".TT..........");
}

TEST_F(DataTagManagerTest, TagRunsFollowIdsAcrossFormattingButNotAcrossInlineItemsOrThreadEnds) {
    const UIDRef story = NewStory("abcdefghij");
    ASSERT_EQ(Tag(story, 0, 6, 'A'), kSuccess);
    ASSERT_EQ(Tag(story, 6, 2, 'B'), kSuccess);
    // Another attribute splits the host's runs inside the first tag.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 2, 2, TestAttr(3, "font")), kSuccess);
    ASSERT_GT(Runs(story).size(), 3u);

    EXPECT_EQ(Found(story, Find::kAt, 3, 0), "0 6 A");
    EXPECT_EQ(Found(story, Find::kAt, 6, 0), "6 2 B");
    EXPECT_EQ(Found(story, Find::kAt, 9, 0), "none");
    // Nothing covers 8, but with a length the first run beginning in the range is found.
    EXPECT_EQ(Found(story, Find::kAt, 8, 0), "none");
    EXPECT_EQ(Found(story, Find::kAt, 5, 3), "0 6 A");

    // At a run's start with length 0 the next run is that run; with a length it is the next one.
    EXPECT_EQ(Found(story, Find::kNext, 0, 0), "0 6 A");
    EXPECT_EQ(Found(story, Find::kNext, 0, 1), "6 2 B");
    EXPECT_EQ(Found(story, Find::kNext, 2, 0), "6 2 B");
    EXPECT_EQ(Found(story, Find::kNext, 7, 0), "none");
    EXPECT_EQ(Found(story, Find::kPrevious, 7, 0), "0 6 A");
    EXPECT_EQ(Found(story, Find::kPrevious, 9, 0), "6 2 B");
    // Before a run at the story's start there is only that run.
    EXPECT_EQ(Found(story, Find::kPrevious, 3, 0), "0 6 A");
}

TEST_F(DataTagManagerTest, TheStorysClosingReturnIsNeverTaggedOrReported) {
    const UIDRef story = NewStory("abcdef");  // 7 characters with the closing return
    // A tag on the last three characters covers the two before the return.
    ASSERT_EQ(Tag(story, 4, 3, 'A'), kSuccess);
    EXPECT_EQ(TagMap(story), "....AA.");
    EXPECT_EQ(Found(story, Find::kAt, 4, 0), "4 2 A");

    // A tag attribute that does reach the return (put there by hand) is reported one shorter,
    // and the return alone with length 0 finds nothing.
    InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", 99, "42");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 7, tag), kSuccess);
    EXPECT_EQ(Found(story, Find::kAt, 2, 0), "0 6 B");
    EXPECT_EQ(Found(story, Find::kAt, 6, 0), "none");
    EXPECT_EQ(Found(story, Find::kNext, 6, 0), "none");
    // Nothing but the return tagged is no tag at all.
    ASSERT_EQ(TextAttrUtils::ClearAttributes(story, 0, 6, {kMerge}), kSuccess);
    EXPECT_EQ(Found(story, Find::kAt, 6, 0), "none");
    EXPECT_EQ(Found(story, Find::kPrevious, 6, 1), "none");
}

TEST_F(DataTagManagerTest, ARunHoldingAnInlineItemIsNeverATagRun) {
    const UIDRef story = NewStory("abcdef");
    ASSERT_EQ(AnchorItemAtTextPosition(story, 2, NewFrame()), kSuccess);
    ASSERT_EQ(Tag(story, 0, 5, 'A'), kSuccess);
    EXPECT_EQ(TagMap(story), "AAAAA...");
    EXPECT_EQ(Found(story, Find::kAt, 0, 0), "none");
    EXPECT_EQ(Found(story, Find::kNext, 0, 6), "none");
    // Tagged around the item instead, the two sides are runs of their own.
    ASSERT_EQ(TextAttrUtils::ClearAttributes(story, 0, 5, {kMerge}), kSuccess);
    ASSERT_EQ(Tag(story, 0, 2, 'A'), kSuccess);
    ASSERT_EQ(Tag(story, 3, 2, 'B'), kSuccess);
    EXPECT_EQ(Found(story, Find::kNext, 0, 1), "3 2 B");
}

// A tag over an inline item, or on nothing but the closing return, is no tag run to report, but it
// is the product's tag all the same (the link checks see it): untagging, or tagging anew, takes it
// off whole.
TEST_F(DataTagManagerTest, UntaggingTakesOffTagsThatAreNoTagRuns) {
    const UIDRef story = NewStory("abcdef");  // "ab", the item, "cdef" and the closing return
    ASSERT_EQ(AnchorItemAtTextPosition(story, 2, NewFrame()), kSuccess);
    ASSERT_EQ(Tag(story, 0, 5, 'A'), kSuccess);
    int32 start = 1, length = 1;
    ASSERT_EQ(fManager.RemoveTagRuns(Model(story), start, length), kSuccess);
    EXPECT_EQ(TagMap(story), "........");
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 1);

    ASSERT_EQ(Tag(story, 0, 5, 'A'), kSuccess);
    start = 3, length = 0;  // the tag that covers the position, whole
    ASSERT_EQ(fManager.RemoveTagRuns(Model(story), start, length), kSuccess);
    EXPECT_EQ(TagMap(story), "........");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 5);

    ASSERT_EQ(Tag(story, 0, 5, 'A'), kSuccess);
    ASSERT_EQ(Tag(story, 4, 2, 'B'), kSuccess);
    EXPECT_EQ(TagMap(story), "....BB..");

    InterfacePtr<ITGPXDataTagTextAttr> closing = NewTag(kMerge, "Plexora", 99, "43");  // by hand
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 7, 1, closing), kSuccess);
    ASSERT_EQ(TagMap(story), "....BB.C");
    start = 6, length = 2;
    ASSERT_EQ(fManager.RemoveTagRuns(Model(story), start, length), kSuccess);
    EXPECT_EQ(TagMap(story), "....BB..");
}

TEST_F(DataTagManagerTest, RemoveTagRunsTakesWholeRunsAndWritesTheRangeBack) {
    const UIDRef story = NewStory("abcdefghij");
    ASSERT_EQ(Tag(story, 0, 3, 'A'), kSuccess);
    ASSERT_EQ(Tag(story, 5, 3, 'B'), kSuccess);
    int32 start = 1, length = 0;
    ASSERT_EQ(fManager.RemoveTagRuns(Model(story), start, length), kSuccess);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(TagMap(story), ".....BBB...");
    start = 3, length = 0;  // no run there: nothing happens
    ASSERT_EQ(fManager.RemoveTagRuns(Model(story), start, length), kSuccess);
    EXPECT_EQ(TagMap(story), ".....BBB...");
    start = 6, length = 4;
    ASSERT_EQ(fManager.RemoveTagRuns(Model(story), start, length), kSuccess);
    EXPECT_EQ(TagMap(story), "...........");
}

TEST_F(DataTagManagerTest, TagIdsDifferOnAStandingClockAndFollowTheTick) {
    ASSERT_TRUE(HostSettings::IsFakeClock());
    const UIDRef story = NewStory("abcdefgh");
    ASSERT_EQ(Tag(story, 0, 2, 'A'), kSuccess);
    ASSERT_EQ(Tag(story, 2, 2, 'B'), kSuccess);
    ASSERT_EQ(Tag(story, 4, 2, 'C'), kSuccess);
    const int32 a = TagAt(story, 0, kMerge)->GetID();
    EXPECT_EQ(TagAt(story, 2, kMerge)->GetID(), a + 1);
    EXPECT_EQ(TagAt(story, 4, kMerge)->GetID(), a + 2);
    // Adjacent tags with different ids are two runs.
    EXPECT_EQ(Found(story, Find::kAt, 1, 0), "0 2 A");

    // Once the clock passes the last stamp, ids are ticks again: 10 s is 600 ticks on.
    const uint32 tick = static_cast<uint32>((HostSettings::GetTickCountMs() + 10000) * 60 / 1000);
    HostSettings::AdvanceFakeClock(10000);
    EXPECT_EQ(static_cast<uint32>(NextTextTagStamp()), tick);
    // Table tags keep a last stamp of their own.
    EXPECT_EQ(static_cast<uint32>(NextTableTagStamp()), tick);
    EXPECT_EQ(static_cast<uint32>(NextTextTagStamp()), tick + 1);
}

TEST_F(DataTagManagerTest, CreateTagRecordMakesTheModesTagAndNothingForAnotherMode) {
    for (int16 mode : {kProductModeMerge, kProductModeCatalog}) {
        SCOPED_TRACE(mode);
        tagDataRec names = Names(mode);
        InterfacePtr<ITGPXDataTagTextAttr> tag(
            CreateTagRecord(names.table, names.key, names.field, names.value, NewBlock("01 02"), mode));
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->GetDescription().GetUTF8String(),
                  mode == kProductModeMerge ? "<Plexora_Highlight_Green_Spare>" : "<Tarrigo_Highlight_Green_Spare>");
        EXPECT_EQ(BlockHex(tag), "01 02");
        EXPECT_EQ(GetClass(tag), mode == kProductModeMerge ? kMerge : kCatalog);
    }
    // Another mode: no tag, and the block is freed (the session end checks nothing leaked).
    EXPECT_EQ(CreateTagRecord(PMString("a"), PMString("b"), PMString("c"), PMString("d"), NewBlock("01"), 2), nullptr);
    PMString table("keep"), key, field, value;
    GetSlugNames(table, key, field, value, 2);
    EXPECT_EQ(table.GetUTF8String(), "keep");
    EXPECT_EQ(value.GetUTF8String(), "Spare");
}

TEST_F(DataTagManagerTest, NoTagIsMadeAndNothingRemovedWhenTheAttributeCannotBeMade) {
    const UIDRef story = NewStory("abcdef");
    gEngineState.ProductMode = kProductModeCatalog;
    ASSERT_EQ(Tag(story, 0, 4, 'A'), kSuccess);
    // A product mode no attribute class belongs to: the old tag stays and the failure is told.
    gEngineState.ProductMode = 2;
    EXPECT_NE(Tag(story, 1, 2, 'B'), kSuccess);
    EXPECT_EQ(TagMap(story, kCatalog), "AAAA...");
    // A range the text does not have: the apply command's failure comes back.
    gEngineState.ProductMode = kProductModeMerge;
    EXPECT_NE(Tag(story, 5, 9, 'C'), kSuccess);
    InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", 1, "01");
    EXPECT_NE(ApplyTagAttributeToRange(Model(story), 5, 9, tag), kSuccess);
    EXPECT_EQ(TagMap(story), ".......");
}

TEST_F(DataTagManagerTest, AFailingRemovalIsToldAndNoTagIsApplied) {
    const UIDRef story = NewStory("abcdef");
    ASSERT_EQ(Tag(story, 0, 4, 'A'), kSuccess);
    AlertLog::Clear();
    // While an operation is failing the host refuses every command, the removal first.
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const ErrorCode applied = Tag(story, 2, 3, 'B');
    int32 start = 1, length = 0;
    const ErrorCode removed = fManager.RemoveTagRuns(Model(story), start, length);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_NE(applied, kSuccess);
    EXPECT_NE(removed, kSuccess);
    EXPECT_EQ(start, 1);  // not written back
    EXPECT_EQ(TagMap(story), "AAAA...");
    ASSERT_EQ(AlertLog::Entries().size(), 2u);
    for (const AlertRecord& alert : AlertLog::Entries()) {
        EXPECT_EQ(alert.kind, CAlert::Kind::kError);
        EXPECT_EQ(alert.text, "The tags could not be removed from the text.");
    }
}

TEST_F(DataTagManagerTest, TheSessionServesTheManager) {
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_TRUE(manager);
    const UIDRef story = NewStory("abcdef");
    ASSERT_EQ(manager->ApplyTagToText(Model(story), Names(), NewBlock("41"), 1, 3), kSuccess);
    EXPECT_EQ(TagMap(story), ".AAA...");
}

}  // namespace
