// The frame walker base and the document walk that drives it: walkers run over documents of the
// host as the data-merge plug-in runs them, with the model plug-in's page-item tag data, and the
// recorded progress display.
#include "host/document/LayoutFixture.h"

#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameTagData.h"
#include "FrameTagSetDataCmd.h"
#include "FrameCallback.h"
#include "MemoryShims.h"
#include "Progress.h"
#include "TagBlocks.h"
#include "TextUtils.h"

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A fresh walker looks for this key: the first test compares it with the data code the base starts
// out with.
constexpr uint32 kLinkKey = MakeTagKey("AQMp");
constexpr uint32 kChartKey = MakeTagKey("AQMq");

// A walker that writes down what the base hands to each hook.
class LoggingCallback : public TGPXFrameCallback {
public:
    std::vector<std::string> log;
    std::vector<UID> seen;          // items offered to CanProcessFrame
    // The first test expects ProcessFrameData to run for 1 and to be left out for 0 and 2.
    int16 keep = 1;                 // OnFrameData's answer
    UID skip = kInvalidUID;         // CanProcessFrame refuses this item
    UID stopAt = kInvalidUID;       // OnFrameDone answers 7 for this item
    UID stopFlagAt = kInvalidUID;   // ProcessFrameData sets the stop flag for this item
    UID replaceFrom = kInvalidUID;  // CanProcessFrame replaces this item by `replaceBy`
    UIDRef replaceBy;

    // The item is noted before the swap and compared with `skip` after it. So `seen` holds what
    // was offered, not the replacement, and to refuse a replaced item `skip` would have to name
    // the replacement.
    int16 CanProcessFrame(UIDRef* candidate, int16*) override {
        seen.push_back(candidate->GetUID());
        log.push_back("can");
        if (candidate->GetUID() == replaceFrom) *candidate = replaceBy;
        return candidate->GetUID() == skip ? 0 : 1;
    }
    // The records hold bare characters without a closing zero, so the string's length comes from
    // the block's size. A null block is logged as "data:none".
    int16 OnFrameData(void* block) override {
        log.push_back(block ? "data:" + std::string(static_cast<const char*>(block),
                                                    static_cast<size_t>(GetMemoryBlockSize(block)))
                            : "data:none");
        return keep;
    }
    // Reads the base's own fields, so the log shows whether the record was still at hand when this
    // hook ran. `stopFlag` is tested first because several tests pass a null flag to ProcessFrame.
    int32 ProcessFrameData() override {
        log.push_back(hasData == 1 && dataBlock ? "process" : "process-without-block");
        if (item.GetUID() == stopFlagAt && stopFlag) *stopFlag = 1;
        return 5;  // not looked at
    }
    // The 7 stands for any non-zero answer, which ends the walk of the layer; 0 lets it go on.
    int32 OnFrameDone() override {
        log.push_back("done");
        return item.GetUID() == stopAt ? 7 : 0;
    }

    // From here down the methods open the base's progress call and fields to the tests, which work
    // on the walker from outside.
    void Start(int16 show, int32 total) { StartProgress(show, total, PMString("Walking frames")); }
    void SetStatus(int32 value) { status = value; }
    // Overwrites the counts that Start set up, so a test can begin near a chosen percentage
    // without walking millions of items.
    void SetCounts(int32 done, int32 total) {
        doneCount = done;
        totalCount = total;
    }
    int32 Done() const { return doneCount; }
    int32 Percent() const { return percent; }
    int16 HasData() const { return hasData; }
    int32 Code() const { return dataCode; }
};

class FrameCallbackTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel")}; }
    // The engine state is global and one test below switches its mode, so the merge mode is set
    // again before each test. The progress record likewise starts out empty.
    void SetUp() override {
        LayoutFixture::SetUp();
        InitProgressState();
        gEngineState.ProductMode = kProductModeMerge;
    }
    void TearDown() override {
        FreeProgressState();
        LayoutFixture::TearDown();
    }

    // Gives the item tag data of `mode` whose block holds the records, through the mode's
    // set-data command.
    void Tag(const UIDRef& item, int16 mode, const std::vector<std::pair<uint32, std::string>>& records) {
        // Starts as null and is passed by address, so PutTagRecord can build the block up record
        // by record. The ASSERT in the loop ends just this helper when it fails; the calling test
        // runs on.
        void* block = nullptr;
        for (const auto& [key, data] : records)
            ASSERT_TRUE(PutTagRecord(&block, key, data.data(), static_cast<int32>(data.size())));
        // The command class follows `mode`, not the engine's current mode, so a test can write
        // catalog tag data while the engine is in merge mode.
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(FrameTagSetDataCmdClass(mode)));
        ASSERT_TRUE(cmd);
        InterfacePtr<ITGPXFrameTagData> data(cmd, UseDefaultIID());
        data->SetAll(PMString("t"), PMString("k"), PMString("f"), PMString("v"), 0, block);
        cmd->SetItemList(List({item}));
        ASSERT_EQ(CmdUtils::ProcessCommand(cmd), kSuccess);
    }
    // Makes a 50 by 50 frame with its top at 10. Lefts of 10, 100 and 200 give frames that do not
    // overlap: 10 to 60, 100 to 150, 200 to 250.
    UIDRef Frame(const UIDRef& where, PMReal left) {
        UIDRef frame = LayoutUtils::CreateFrame(where, PMRect(left, 10, left + 50, 60), FrameContent::kGraphic);
        EXPECT_TRUE(frame.IsValid());
        return frame;
    }
    // Lists the percentages in the order they were shown. The closing of the display appears as a
    // step of -1.
    static std::vector<int16> Percents() {
        std::vector<int16> percents;
        for (const ProgressStep& step : GetProgressSteps()) percents.push_back(step.percent);
        return percents;
    }
};

using Log = std::vector<std::string>;

TEST_F(FrameCallbackTest, HooksRunInOrderAndSeeTheRecordOfTheDataCode) {
    UIDRef bare = Frame(Page(0), 10);
    UIDRef tagged = Frame(Page(0), 100);
    UIDRef otherKey = Frame(Page(0), 200);
    // The chart record goes in ahead of the link record, so reading "link" shows that the lookup
    // goes by key and not by position.
    Tag(tagged, kProductModeMerge, {{kChartKey, "chart"}, {kLinkKey, "link"}});
    Tag(otherKey, kProductModeMerge, {{kChartKey, "chart"}});

    struct Case {
        const char* name;
        UIDRef item;
        int16 keep;
        Log expected;
    };
    // The second case matters to writers of walkers: an answer of 1 from OnFrameData runs
    // ProcessFrameData even when the item has no record, so a hook that needs the block must check
    // for it.
    const Case cases[] = {
        {"no tag data", bare, 0, {"can", "data:none", "done"}},
        {"no tag data, kept", bare, 1, {"can", "data:none", "process-without-block", "done"}},
        {"record kept", tagged, 1, {"can", "data:link", "process", "done"}},
        {"kept only on exactly 1", tagged, 2, {"can", "data:link", "done"}},
        {"no record of the code", otherKey, 0, {"can", "data:none", "done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingCallback walker;
        EXPECT_EQ(walker.Code(), static_cast<int32>(kLinkKey));
        walker.keep = c.keep;
        // A copy, because ProcessFrame takes a pointer through which CanProcessFrame may put
        // another item in place.
        UIDRef item = c.item;
        int16 stop = 0;
        // ProcessFrameData answers 5 here, yet 0 is expected: the result comes from OnFrameDone.
        EXPECT_EQ(walker.ProcessFrame(&item, &stop), 0);
        EXPECT_EQ(walker.log, c.expected);
        EXPECT_EQ(item, c.item);
        // ProcessFrameData saw `hasData` as 1 for the kept record; after the call it must be 0
        // again, so that nothing carries over to the next item.
        EXPECT_EQ(walker.HasData(), 0);
        EXPECT_EQ(walker.Done(), 1);
    }

    // Another data code reads that record.
    LoggingCallback chart;
    chart.SetDataCode(static_cast<int32>(kChartKey));
    UIDRef item = tagged;
    // A null stop flag is accepted when the caller has no use for one.
    EXPECT_EQ(chart.ProcessFrame(&item, nullptr), 0);
    EXPECT_EQ(chart.log, (Log{"can", "data:chart", "process", "done"}));
}

TEST_F(FrameCallbackTest, TheOtherModesTagDataIsNotSeen) {
    UIDRef merge = Frame(Page(0), 10);
    UIDRef catalog = Frame(Page(0), 100);
    Tag(merge, kProductModeMerge, {{kLinkKey, "merge"}});
    Tag(catalog, kProductModeCatalog, {{kLinkKey, "catalog"}});

    struct Case {
        int16 mode;
        std::string onMerge, onCatalog;
    };
    for (const Case& c : {Case{kProductModeMerge, "data:merge", "data:none"},
                          Case{kProductModeCatalog, "data:none", "data:catalog"}}) {
        SCOPED_TRACE(c.mode);
        gEngineState.ProductMode = c.mode;
        LoggingCallback walker;
        // With 0 the log stays at three entries an item, and the data entry is the one that
        // differs between the modes.
        walker.keep = 0;
        UIDRef item = merge;
        (void)walker.ProcessFrame(&item, nullptr);
        // The same walker goes on to the second item. In merge mode it must log "data:none" here,
        // so the first item's record may not linger.
        item = catalog;
        (void)walker.ProcessFrame(&item, nullptr);
        EXPECT_EQ(walker.log, (Log{"can", c.onMerge, "done", "can", c.onCatalog, "done"}));
    }
}

TEST_F(FrameCallbackTest, ASkippedItemRunsNoHookButCountsForProgress) {
    UIDRef frame = Frame(Page(0), 10);
    Tag(frame, kProductModeMerge, {{kLinkKey, "link"}});
    LoggingCallback walker;
    walker.skip = frame.GetUID();
    // With a total of 10 a single item is worth 10 %, just enough for a new step, so the skipped
    // item's count becomes visible.
    walker.Start(1, 10);
    UIDRef item = frame;
    EXPECT_EQ(walker.ProcessFrame(&item, nullptr), 0);
    EXPECT_EQ(walker.log, Log{"can"});
    EXPECT_EQ(walker.Done(), 1);
    EXPECT_EQ(Percents(), (std::vector<int16>{0, 10}));
}

TEST_F(FrameCallbackTest, ProgressOpensAtZeroStepsByTenAndClosesInTheDestructor) {
    UIDRef frame = Frame(Page(0), 10);
    {
        LoggingCallback walker;
        walker.Start(1, 100);
        EXPECT_EQ(Percents(), std::vector<int16>{0});
        ASSERT_EQ(GetProgressSteps()[0].text, "Walking frames");
        // Nine items of 100 make 9 %, one point short of the 10 by which the display must advance.
        // The tenth item below brings the step.
        for (int i = 0; i < 9; ++i) {
            UIDRef item = frame;
            (void)walker.ProcessFrame(&item, nullptr);
        }
        EXPECT_EQ(walker.Percent(), 9);
        EXPECT_EQ(Percents(), std::vector<int16>{0}) << "9 points are not enough";
        UIDRef item = frame;
        (void)walker.ProcessFrame(&item, nullptr);
        EXPECT_EQ(Percents(), (std::vector<int16>{0, 10}));
        // Takes the count from 10 to 29. The step to 20 comes at the twentieth item; 29 is again 9
        // points past the last one shown, so there is no further step.
        for (int i = 0; i < 19; ++i) {
            item = frame;
            (void)walker.ProcessFrame(&item, nullptr);
        }
        EXPECT_EQ(Percents(), (std::vector<int16>{0, 10, 20}));
        EXPECT_EQ(GetProgressSteps().back().text, "Walking frames");
    }
    // Read after the inner block, because the walker's destructor adds the closing -1.
    EXPECT_EQ(Percents(), (std::vector<int16>{0, 10, 20, -1}));
    EXPECT_FALSE(gProgressState.open);
}

TEST_F(FrameCallbackTest, ProgressEdges) {
    UIDRef frame = Frame(Page(0), 10);
    {
        SCOPED_TRACE("a total of 0 shows 100 % at the first update");
        // Empties the record, so that the steps of an earlier walker, its closing -1 included, do
        // not show up in this block's list.
        InitProgressState();
        LoggingCallback walker;
        walker.Start(1, 0);
        UIDRef item = frame;
        (void)walker.ProcessFrame(&item, nullptr);
        EXPECT_EQ(Percents(), (std::vector<int16>{0, 100}));
    }
    {
        SCOPED_TRACE("counts whose product passes 32 bits");
        InitProgressState();
        LoggingCallback walker;
        walker.Start(1, 40'000'000);
        // The next item makes 30,000,000 done. Times 100 that is 3,000,000,000, past the int32
        // limit of 2,147,483,647, while the right result is 30,000,000 of 40,000,000, or 75 %.
        walker.SetCounts(29'999'999, 40'000'000);
        UIDRef item = frame;
        (void)walker.ProcessFrame(&item, nullptr);
        EXPECT_EQ(walker.Percent(), 75);
        EXPECT_EQ(Percents(), (std::vector<int16>{0, 75}));
    }
    {
        SCOPED_TRACE("without progress nothing is shown or closed");
        InitProgressState();
        LoggingCallback walker;
        // With a total of 1 the single item would reach 100 %, so an empty record shows that the
        // switch, not a small advance, kept the display away.
        walker.Start(0, 1);
        UIDRef item = frame;
        (void)walker.ProcessFrame(&item, nullptr);
    }
    // Checked once the walker is gone, so a closing step from its destructor would be caught too.
    EXPECT_TRUE(GetProgressSteps().empty());
}

// ---- Through the document walk ----------------------------------------------------------------

TEST_F(FrameCallbackTest, TheWalkVisitsSpreadsThenMastersItemsLastToFirstWithTheirChildren) {
    UIDRef first = Frame(Page(0), 10);
    UIDRef member = Frame(Page(0), 100);
    UIDRef group = LayoutUtils::CreateGroup(List({member}));
    ASSERT_TRUE(group.IsValid());
    UIDRef last = Frame(Page(0), 200);
    UIDRef master = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    ASSERT_TRUE(master.IsValid());
    UIDRef onMaster = Frame(master, 10);

    int32 counted = -1;
    // Without a walker the walk just counts, which gives the total for the progress display: two
    // single frames, the group, its member and the master's frame make 5.
    ASSERT_EQ(WalkWholeDocument(fDB, nullptr, nullptr, &counted), 0);
    ASSERT_EQ(counted, 5);
    LoggingCallback walker;
    walker.Start(1, counted);
    EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
    // A group comes before its member, and the page's items run from the last made to the first.
    EXPECT_EQ(walker.seen, (std::vector<UID>{last.GetUID(), group.GetUID(), member.GetUID(), first.GetUID(),
                                             onMaster.GetUID()}));
    // Five items at 20 % each: all of them pass the 10-point threshold, and a count that matches
    // the visits ends at exactly 100.
    EXPECT_EQ(Percents(), (std::vector<int16>{0, 20, 40, 60, 80, 100}));
}

// The group is walked before its member and before `first`, so stopping at it must leave both
// unseen. The walk still answers 0, so its result does not tell a caller that it was cut short.
TEST_F(FrameCallbackTest, TheWalkEndsOnANonZeroAnswerOrTheStopFlag) {
    UIDRef first = Frame(Page(0), 10);
    UIDRef member = Frame(Page(0), 100);
    UIDRef group = LayoutUtils::CreateGroup(List({member}));
    ASSERT_TRUE(group.IsValid());

    {
        SCOPED_TRACE("OnFrameDone answers non-zero for the group");
        LoggingCallback walker;
        walker.stopAt = group.GetUID();
        // The answer ends the layer's visit; only the created-items pass hands it on.
        EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
        EXPECT_EQ(walker.seen, std::vector<UID>{group.GetUID()}) << "neither its member nor the rest";
    }
    {
        SCOPED_TRACE("ProcessFrameData sets the stop flag");
        Tag(group, kProductModeMerge, {{kLinkKey, "link"}});
        LoggingCallback walker;
        walker.stopFlagAt = group.GetUID();
        EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
        EXPECT_EQ(walker.seen, std::vector<UID>{group.GetUID()});
    }
    {
        SCOPED_TRACE("a walker that is not ready walks nothing");
        LoggingCallback walker;
        walker.SetStatus(1);
        // The walker's own status comes back as the walk's result, unlike the two stops above.
        EXPECT_EQ(WalkWholeDocument(fDB, &walker), 1);
        EXPECT_TRUE(walker.seen.empty());
    }
    (void)first;
}

TEST_F(FrameCallbackTest, ItemsAnchoredInAStoryFollowTheFrameWhereTheStoryBegins) {
    UIDRef story = TextUtils::CreateStory(fDB, WideString("Anchor here"));
    UIDRef first = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 200, 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(first, story).IsValid());
    UIDRef next = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 200, 300));
    ASSERT_TRUE(TextUtils::CreateTextFrame(next, story).IsValid());
    UIDRef anchored = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 320, 30), FrameContent::kGraphic);
    // Position 6 lies right after the six letters of "Anchor", inside the text of the story that
    // both frames share.
    ASSERT_TRUE(TextUtils::AnchorItem(story, 6, anchored).IsValid());

    LoggingCallback walker;
    int32 counted = -1;
    EXPECT_EQ(WalkWholeDocument(fDB, &walker, nullptr, &counted), 0);
    EXPECT_EQ(static_cast<int32>(walker.seen.size()), counted);
    // Two frames show the story, but its anchored item must be visited once and not once for each
    // frame.
    EXPECT_EQ(std::count(walker.seen.begin(), walker.seen.end(), anchored.GetUID()), 1);
    // Last to first: the second frame and its columns, then the first frame, its columns and the
    // anchored item.
    ASSERT_FALSE(walker.seen.empty());
    EXPECT_EQ(walker.seen.front(), next.GetUID());
    EXPECT_EQ(walker.seen.back(), anchored.GetUID());
    const auto firstAt = std::find(walker.seen.begin(), walker.seen.end(), first.GetUID());
    // Also fails when `first` was not found, since find then gives end(), which is not below end()
    // - 1.
    EXPECT_LT(firstAt, walker.seen.end() - 1);
}

TEST_F(FrameCallbackTest, AReplacedItemIsTheOneTheWalkGoesOnWith) {
    UIDRef first = Frame(Page(0), 10);
    UIDRef member = Frame(Page(0), 100);
    UIDRef group = LayoutUtils::CreateGroup(List({member}));
    ASSERT_TRUE(group.IsValid());
    UIDRef last = Frame(Page(0), 200);

    LoggingCallback walker;
    // The group itself is not replaced when its own turn comes. Its member is therefore offered
    // twice: once below the replaced `last` and once below the group.
    walker.replaceFrom = last.GetUID();
    walker.replaceBy = group;
    EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
    // The walk took the group's member as the children of the replaced item.
    EXPECT_EQ(walker.seen, (std::vector<UID>{last.GetUID(), member.GetUID(), group.GetUID(), member.GetUID(),
                                             first.GetUID()}));
}

}  // namespace
