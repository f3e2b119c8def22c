// The story walker base over stories of a document with the real plug-ins loaded: tag runs joined
// across formatting and split at ids and thread ends, the other mode's tags unseen, the calling
// order of the hooks (a stop flag, a running status, a refusing hook), the frame of a tag run,
// and the recorded progress display.
#include "model/DataTagAttrTestSupport.h"

#include "ICommand.h"
#include "DocDataBlock.h"
#include "EngineState.h"
#include "Progress.h"
#include "StoryCallback.h"
#include "DocumentLayout.h"
#include "WorkspaceUtils.h"

#include <string>
#include <vector>

namespace {

constexpr ClassID kMerge = kTGPXDataTagTextAttrBoss;
constexpr ClassID kCatalog = kTGDataTagTextAttrBoss;

// A walker that writes down every hook call; each hook's answer is set by the test.
class RecordingCallback : public TGPXStoryCallback {
public:
    std::vector<std::string> calls;
    int16 takeTags = 1;              // OnTagRun's answer
    int16 runStatusOnTag = 0;        // the running status OnTagRun leaves
    int32 rangeResult = 0;           // ProcessTagRange's answer
    int32 untagTail = 0;             // ProcessTagRange untags this many characters at the run's end
    bool backToStart = false;        // ProcessTagRange leaves currentPos at the run's start
    int16* stopOnTag = nullptr;      // raised by OnTagRun when set
    std::vector<UIDRef> tagFrames;  // tagFrame at each ProcessTagRange

    RecordingCallback() = default;
    int16 TagsDisplayed() const { return tagsDisplayed; }
    // A walker that owns the progress display, as derived walkers open it.
    RecordingCallback(int32 total, const char* text, int32 done = 0) {
        showProgress = 1;
        totalCount = total;
        doneCount = done;
        progressText = PMString(text);
        OpenProgress();
    }

    int16 CanProcess(ITextModel*, int32* start, int32* length) override {
        calls.push_back("can " + std::to_string(*start) + " " + std::to_string(*length));
        return 1;
    }
    int16 OnTagRun(ITextModel*, ITGPXDataTagTextAttr* tag) override {
        calls.push_back("tag " + std::to_string(tag->GetID()) + " at " + std::to_string(currentPos));
        if (stopOnTag) *stopOnTag = 1;
        gEngineState.RunStatus = runStatusOnTag;
        return takeTags;
    }
    int32 ProcessTagRange(ITextModel* story) override {
        calls.push_back("range " + std::to_string(tagStart) + " " + std::to_string(tagLength) +
                        (tagAtThreadEnd ? " end" : ""));
        tagFrames.push_back(tagFrame);
        if (untagTail > 0) {
            EXPECT_EQ(TextAttrUtils::ClearAttributes(::GetUIDRef(story), tagStart + tagLength - untagTail, untagTail,
                                                     {kMerge}),
                      kSuccess);
        }
        currentPos = backToStart ? tagStart : tagStart + tagLength - untagTail;
        return rangeResult;
    }
    int32 OnStoryDone(ITextModel*) override {
        calls.push_back("done");
        return 0;
    }
};

class StoryCallbackTest : public DataTagFixture {
public:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        InitProgressState();
    }
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        FreeProgressState();
        DataTagFixture::TearDown();
    }

    // Test steps that build stories (public: the case table's builders call them).
    void Tag(const UIDRef& story, int32 start, int32 length, int32 id, ClassID cls = kMerge) const {
        const char* word = cls == kMerge ? "Plexora" : "Tarrigo";
        ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, start, length, NewTag(cls, word, id)), kSuccess);
    }
    void Font(const UIDRef& story, int32 start, int32 length) const {
        ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, start, length, TestAttr(3, "font")), kSuccess);
    }

protected:

    // Walks [start, start + length) and answers the result; the range written back in `start`
    // and `length`.
    int32 Walk(TGPXStoryCallback& walker, const UIDRef& story, int32& start, int32& length,
               const int16* stop = nullptr, const UIDRef& frame = UIDRef()) const {
        return walker.ProcessStory(Model(story), &start, &length, frame, stop);
    }
    int32 WalkWhole(TGPXStoryCallback& walker, const UIDRef& story) const {
        int32 start = 0, length = TextUtils::GetTotalLength(story);
        return Walk(walker, story, start, length);
    }

    static std::vector<int> Percents() {
        std::vector<int> out;
        for (const ProgressStep& step : GetProgressSteps()) out.push_back(step.percent);
        return out;
    }
};

using Calls = std::vector<std::string>;

TEST_F(StoryCallbackTest, TagRunsJoinAcrossFormattingAndSplitAtIdsAndOnlyTheCurrentModeIsSeen) {
    struct Case {
        const char* name;
        int16 mode;
        void (*build)(const StoryCallbackTest&, const UIDRef&);
        Calls expected;
    };
    // Story "abcdefghij" (closing return at 10).
    const std::vector<Case> cases = {
        {"a font change inside one tag", kProductModeMerge,
         [](const StoryCallbackTest& t, const UIDRef& s) {
             t.Tag(s, 1, 6, 5);
             t.Font(s, 3, 2);
         },
         {"can 0 11", "tag 5 at 1", "range 1 6", "done"}},
        // The second tag is offered in the step that closes the first.
        {"adjacent tags of different ids", kProductModeMerge,
         [](const StoryCallbackTest& t, const UIDRef& s) {
             t.Tag(s, 0, 3, 5);
             t.Tag(s, 3, 4, 6);
         },
         {"can 0 11", "tag 5 at 0", "range 0 3", "tag 6 at 3", "range 3 4", "done"}},
        {"catalog tag in merge mode", kProductModeMerge,
         [](const StoryCallbackTest& t, const UIDRef& s) { t.Tag(s, 0, 4, 5, kCatalog); },
         {"can 0 11", "done"}},
        {"merge tag in catalog mode, beside a catalog tag", kProductModeCatalog,
         [](const StoryCallbackTest& t, const UIDRef& s) {
             t.Tag(s, 0, 4, 5);
             t.Tag(s, 4, 2, 8, kCatalog);
         },
         {"can 0 11", "tag 8 at 4", "range 4 2", "done"}},
        {"a tag reaching the closing return", kProductModeMerge,
         [](const StoryCallbackTest& t, const UIDRef& s) { t.Tag(s, 8, 3, 5); },
         {"can 0 11", "tag 5 at 8", "range 8 3 end", "done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gEngineState.ProductMode = kProductModeMerge;
        const UIDRef story = NewStory("abcdefghij");
        c.build(*this, story);
        gEngineState.ProductMode = c.mode;
        RecordingCallback walker;
        EXPECT_EQ(WalkWhole(walker, story), 0);
        EXPECT_EQ(walker.calls, c.expected);
    }
}

// A hook that changed the text leaves currentPos at its run's new end, and the walk reads on from
// there as the text now stands: a character untagged at the run's end is passed, and the next tag
// is offered where it lies. A hook that leaves currentPos at its run's start does not have the same
// run offered again there.
TEST_F(StoryCallbackTest, TheWalkReadsOnFromWhereTheHookLeftIt) {
    const struct {
        const char* name;
        int32 untagTail;
        bool backToStart;
    } cases[] = {{"last character untagged", 1, false}, {"back to the start", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UIDRef story = NewStory("abcdefghij");
        Tag(story, 0, 3, 5);
        Tag(story, 3, 3, 6);
        RecordingCallback walker;
        walker.untagTail = c.untagTail;
        walker.backToStart = c.backToStart;
        EXPECT_EQ(WalkWhole(walker, story), 0);
        EXPECT_EQ(walker.calls, (Calls{"can 0 11", "tag 5 at 0", "range 0 3", "tag 6 at 3", "range 3 3", "done"}));
    }
}

TEST_F(StoryCallbackTest, ATagRunningFromTheMainTextIntoATableCellIsTwoTagRuns) {
    const UIDRef story = NewStory("abc");
    ASSERT_TRUE(TextUtils::InsertTable(story, 3, 1, 1).IsValid());
    InterfacePtr<ITextModel> model = Model(story);
    int32 cellStart = 0, cellSpan = 0;
    ASSERT_TRUE(model->GetNthThread(1, &cellStart, &cellSpan));
    ASSERT_EQ(TextUtils::InsertText(story, cellStart, WideString("xy")), kSuccess);
    ASSERT_TRUE(model->GetNthThread(1, &cellStart, &cellSpan));
    const int32 mainSpan = model->GetPrimaryStoryThreadSpan();
    ASSERT_EQ(cellStart, mainSpan);

    // One tag, one id, from "b" over the main text's end into the cell's "x".
    Tag(story, 1, cellStart + 1 - 1, 5);
    RecordingCallback walker;
    EXPECT_EQ(WalkWhole(walker, story), 0);
    const std::string at = std::to_string(cellStart);
    EXPECT_EQ(walker.calls, (Calls{"can 0 " + std::to_string(model->TotalLength()), "tag 5 at 1",
                                   "range 1 " + std::to_string(mainSpan - 1) + " end", "tag 5 at " + at,
                                   "range " + at + " 1", "done"}));
}

TEST_F(StoryCallbackTest, HookOrderForEmptyRangesStopFlagsRefusalsAndStatuses) {
    const UIDRef story = NewStory("abcdefghij");
    Tag(story, 0, 6, 5);
    Font(story, 2, 2);

    {
        SCOPED_TRACE("a range of length 0 calls only CanProcess and OnStoryDone");
        RecordingCallback walker;
        int32 start = 2, length = 0;
        EXPECT_EQ(Walk(walker, story, start, length), 0);
        EXPECT_EQ(walker.calls, (Calls{"can 2 0", "done"}));
    }
    {
        SCOPED_TRACE("a stop flag raised between runs still closes the open run");
        RecordingCallback walker;
        int16 stop = 0;
        walker.stopOnTag = &stop;
        int32 start = 0, length = 11;
        EXPECT_EQ(Walk(walker, story, start, length, &stop), 0);
        EXPECT_EQ(walker.calls, (Calls{"can 0 11", "tag 5 at 0", "range 0 2", "done"}));
        EXPECT_EQ(start, 0);
        EXPECT_EQ(length, 11);
    }
    {
        SCOPED_TRACE("a refused tag is offered again with each of its runs");
        RecordingCallback walker;
        walker.takeTags = 2;
        EXPECT_EQ(WalkWhole(walker, story), 0);
        EXPECT_EQ(walker.calls, (Calls{"can 0 11", "tag 5 at 0", "tag 5 at 2", "tag 5 at 4", "done"}));
    }
    {
        SCOPED_TRACE("a running status left by OnTagRun ends the walk with it and writes nothing back");
        RecordingCallback walker;
        walker.runStatusOnTag = 262;
        int32 start = 0, length = 11;
        // The tag it opened is let go too: the session's leak check would find it otherwise.
        EXPECT_EQ(Walk(walker, story, start, length), 262);
        EXPECT_EQ(walker.calls, (Calls{"can 0 11", "tag 5 at 0"}));
        gEngineState.RunStatus = 0;
        // The walker stays usable: the next story starts with no tag open.
        walker.calls.clear();
        walker.runStatusOnTag = 0;
        EXPECT_EQ(WalkWhole(walker, story), 0);
        EXPECT_EQ(walker.calls, (Calls{"can 0 11", "tag 5 at 0", "range 0 6", "done"}));
    }
    {
        SCOPED_TRACE("a non-zero ProcessTagRange ends the walk with its value");
        RecordingCallback walker;
        walker.rangeResult = 7;
        EXPECT_EQ(WalkWhole(walker, story), 7);
        EXPECT_EQ(walker.calls, (Calls{"can 0 11", "tag 5 at 0", "range 0 6"}));
    }
}

TEST_F(StoryCallbackTest, ATagRunNamesTheFrameShowingItsFirstCharacter) {
    const UIDRef story = NewStory("abcdefghij");
    Tag(story, 2, 3, 5);
    Tag(story, 7, 2, 6);
    const UIDRef driverFrame(fDB, UID(12345));
    {
        SCOPED_TRACE("a story without frames keeps the driver's frame");
        RecordingCallback walker;
        int32 start = 0, length = 11;
        EXPECT_EQ(Walk(walker, story, start, length, nullptr, driverFrame), 0);
        EXPECT_EQ(walker.tagFrames, (std::vector<UIDRef>{driverFrame, driverFrame}));
    }
    // A frame of four characters: the second tag is overset and keeps the frame of the first.
    const UIDRef multiColumn = TextUtils::CreateTextFrame(NewFrame(), story, 1, 4);
    ASSERT_TRUE(multiColumn.IsValid());
    RecordingCallback walker;
    int32 start = 0, length = 11;
    EXPECT_EQ(Walk(walker, story, start, length, nullptr, driverFrame), 0);
    EXPECT_EQ(walker.tagFrames, (std::vector<UIDRef>{multiColumn, multiColumn}));
}

TEST_F(StoryCallbackTest, AWalkerReadsTheFrontDocumentsTagsDisplayedSettingWhenItIsMade) {
    InterfacePtr<ITGPXDocPrefs> prefs(
        static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(fDB, IID_ITGPXDOCPREFS)));
    ASSERT_TRUE(prefs);
    RecordingCallback before;
    EXPECT_EQ(before.TagsDisplayed(), 0);

    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    prefs->SetTagDisplayValue(1);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    RecordingCallback after;
    EXPECT_EQ(after.TagsDisplayed(), 1);
    EXPECT_EQ(before.TagsDisplayed(), 0);
}

TEST_F(StoryCallbackTest, ProgressIsOpenedUpdatedInStepsOfTenAndClosedByTheWalker) {
    // Runs end at 4, 9, 20, 30 and 41 (the closing return).
    const UIDRef story = NewStory(std::string(40, 'x').c_str());
    Font(story, 4, 5);
    Font(story, 20, 10);
    {
        SCOPED_TRACE("4 % and 9 % are not shown");
        {
            RecordingCallback walker(100, "Proofing");
            EXPECT_EQ(WalkWhole(walker, story), 0);
            EXPECT_TRUE(gProgressState.open);
        }
        EXPECT_EQ(Percents(), (std::vector<int>{0, 20, 30, 41, -1}));
        EXPECT_EQ(GetProgressSteps().front().text, "Proofing");
        EXPECT_EQ(GetProgressSteps()[1].text, "Proofing");
        EXPECT_FALSE(gProgressState.open);
    }
    {
        SCOPED_TRACE("ranges not starting at 0 count their walked length");
        InitProgressState();
        {
            RecordingCallback walker(20, "Counting");
            int32 start = 30, length = 5;
            EXPECT_EQ(Walk(walker, story, start, length), 0);
            start = 35, length = 5;
            EXPECT_EQ(Walk(walker, story, start, length), 0);
        }
        EXPECT_EQ(Percents(), (std::vector<int>{0, 25, 50, -1}));
    }
    {
        SCOPED_TRACE("a total of 0 shows 100 % at the first update");
        InitProgressState();
        { RecordingCallback walker(0, "Counting"); EXPECT_EQ(WalkWhole(walker, story), 0); }
        EXPECT_EQ(Percents(), (std::vector<int>{0, 100, -1}));
    }
    {
        SCOPED_TRACE("past 21 million characters the percentage does not overflow");
        InitProgressState();
        {
            RecordingCallback walker(50'000'000, "Counting", 25'000'000);
            EXPECT_EQ(WalkWhole(walker, story), 0);
        }
        EXPECT_EQ(Percents(), (std::vector<int>{0, 50, -1}));
    }
    {
        SCOPED_TRACE("a string key is shown as its translation, from the opening step on");
        InitProgressState();
        {
            RecordingCallback walker(10, "0x1B9D00kTGPXPlexoraMergeResultsProofLinksKey");
            EXPECT_EQ(WalkWhole(walker, story), 0);
        }
        ASSERT_GE(GetProgressSteps().size(), 2u);
        EXPECT_EQ(GetProgressSteps()[0].text, "Proof Links");
        EXPECT_EQ(GetProgressSteps()[1].text, "Proof Links");
    }
    {
        SCOPED_TRACE("a walker without the display records nothing");
        InitProgressState();
        { RecordingCallback walker; EXPECT_EQ(WalkWhole(walker, story), 0); }
        EXPECT_TRUE(GetProgressSteps().empty());
    }
}

}  // namespace
