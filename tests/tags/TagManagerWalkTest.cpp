// The data tag manager running walkers inside command sequences, through the session's manager
// on documents with the real plug-ins loaded: a story walker over a range widened to whole tag
// runs and a frame walker on one page item. A finished walk is one undo step named by its key; a
// walker that fails, or whose commands fail, leaves nothing behind; a sequence the host refuses
// is told and the walker does not run.
#include "model/DataTagAttrTestSupport.h"

#include "CAlert.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "FrameTagData.h"
#include "FrameCallback.h"
#include "ICommand.h"
#include "ISession.h"
#include "ItemDataBlocks.h"
#include "StoryCallback.h"
#include "TagBlocks.h"

#include <string>
#include <vector>

namespace {

constexpr ClassID kMerge = kTGPXDataTagTextAttrBoss;
constexpr const char* kSequenceKey = "0x1B9B00kTGPXPriceRangeStringKey";

tagDataRec Names() {
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
    return names;
}

// A story walker that re-tags every tag run it is handed with a 'Z' block through the manager
// (commands inside the walk), and answers `result` from its last tag run. With `breakCommand`
// set it also tries to tag a range the text does not have, so a command of the walk fails.
class RetaggingCallback : public TGPXStoryCallback {
public:
    explicit RetaggingCallback(const ITGPXDataTagManager* manager) : fManager(manager) {}
    std::vector<std::string> calls;
    int32 result = 0;
    bool breakCommand = false;

    int16 CanProcess(ITextModel*, int32* start, int32* length) override {
        calls.push_back("can " + std::to_string(*start) + " " + std::to_string(*length));
        return 1;
    }
    int16 OnTagRun(ITextModel*, ITGPXDataTagTextAttr*) override { return 1; }
    int32 ProcessTagRange(ITextModel* story) override {
        calls.push_back("range " + std::to_string(tagStart) + " " + std::to_string(tagLength));
        const char letter = 'Z';
        void* block = AllocateMemoryBlock(1);
        *static_cast<char*>(block) = letter;
        (void)fManager->ApplyTagToText(story, Names(), block, tagStart, tagLength);
        if (breakCommand) {
            void* more = AllocateMemoryBlock(1);
            *static_cast<char*>(more) = letter;
            (void)fManager->ApplyTagToText(story, Names(), more, tagStart, 999);
        }
        currentPos = tagStart + tagLength;
        return 0;
    }
    int32 OnStoryDone(ITextModel*) override { return result; }

private:
    const ITGPXDataTagManager* fManager;
};

// A frame walker that stores a link record on the item it is handed, then answers `result`.
class RecordingFrameCallback : public TGPXFrameCallback {
public:
    explicit RecordingFrameCallback(const ITGPXDataTagManager* manager) : fManager(manager) {}
    int32 result = 0;
    int visits = 0;

    int32 OnFrameDone() override {
        ++visits;
        void* block = AllocateMemoryBlock(2);
        static_cast<char*>(block)[0] = 'o';
        static_cast<char*>(block)[1] = 'k';
        (void)fManager->SetLinkRecordBlock(item, block);
        return result;
    }

private:
    const ITGPXDataTagManager* fManager;
};

class TagManagerWalkTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
        fManager.reset(InterfacePtr<ITGPXDataTagManager>(GetExecutionContextSession(), UseDefaultIID()).forget());
        ASSERT_TRUE(fManager);
    }
    void TearDown() override {
        fManager.reset();
        gEngineState.ProductMode = kProductModeMerge;
        DataTagFixture::TearDown();
    }

    void Tag(const UIDRef& story, int32 start, int32 length, char letter) const {
        void* block = AllocateMemoryBlock(1);
        *static_cast<char*>(block) = letter;
        ASSERT_EQ(fManager->ApplyTagToText(Model(story), Names(), block, start, length), kSuccess);
    }

    // One character per text character: the letter of the merge tag on it, '.' for none.
    std::string TagMap(const UIDRef& story) const {
        std::string map;
        for (int32 i = 0; i < TextUtils::GetTotalLength(story); ++i) {
            InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, i, kMerge);
            map += tag && tag->GetBlock() ? *static_cast<const char*>(tag->GetBlock()) : '.';
        }
        return map;
    }

    // "AAA..." story: A on [2, 5), B on [6, 10), the text 12 characters and its closing return.
    UIDRef TwoTagStory() const {
        const UIDRef story = NewStory("abcdefghijkl");
        Tag(story, 2, 3, 'A');
        Tag(story, 6, 4, 'B');
        EXPECT_EQ(TagMap(story), "..AAA.BBBB...");
        return story;
    }

    InterfacePtr<ITGPXDataTagManager> fManager;
};

TEST_F(TagManagerWalkTest, TheRangeIsWidenedToWholeTagRunsAndTheRunAtItsStartWrittenBack) {
    struct Case {
        int32 start, length;
        const char* calls;  // what the walker was handed
        int32 outStart, outLength;
        const char* after;
    };
    const Case cases[] = {
        // Both ends inside runs: from A's start to B's end.
        {3, 4, "can 2 8|range 2 3|range 6 4|", 2, 3, "..ZZZ.ZZZZ..."},
        // Ending exactly at a run's end: the next run is not taken.
        {0, 5, "can 0 5|range 2 3|", 0, 5, "..ZZZ.BBBB..."},
        // Length 0 inside a run: that run; outside any: nothing is walked.
        {8, 0, "can 6 4|range 6 4|", 6, 4, "..AAA.ZZZZ..."},
        {5, 0, "can 5 0|", 5, 0, "..AAA.BBBB..."},
        // A range past the text is kept to it.
        {-3, 100, "can 0 13|range 2 3|range 6 4|", 0, 13, "..ZZZ.ZZZZ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.length));
        const UIDRef story = TwoTagStory();
        RetaggingCallback walker(fManager.get());
        int32 start = c.start, length = c.length;
        EXPECT_EQ(fManager->ProcessTagRuns(Model(story), &walker, kSequenceKey, start, length), 0);
        std::string calls;
        for (const std::string& call : walker.calls) calls += call + "|";
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(start, c.outStart);
        EXPECT_EQ(length, c.outLength);
        EXPECT_EQ(TagMap(story), c.after);
    }
}

TEST_F(TagManagerWalkTest, AFinishedWalkIsOneNamedUndoStep) {
    const UIDRef story = TwoTagStory();
    const size_t steps = UndoManager::UndoNames(fDB).size();
    RetaggingCallback walker(fManager.get());
    int32 start = 0, length = 12;
    ASSERT_EQ(fManager->ProcessTagRuns(Model(story), &walker, kSequenceKey, start, length), 0);
    EXPECT_EQ(TagMap(story), "..ZZZ.ZZZZ...");
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    EXPECT_EQ(UndoManager::UndoNames(fDB).front().GetUTF8String(), kSequenceKey);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TagMap(story), "..AAA.BBBB...");
}

TEST_F(TagManagerWalkTest, AFailingWalkOrAFailingCommandOfItLeavesNothingBehind) {
    const UIDRef story = TwoTagStory();
    const size_t steps = UndoManager::UndoNames(fDB).size();

    // The walker answers non-zero after re-tagging both runs: its result comes back and the
    // re-tagging is rolled back.
    RetaggingCallback failing(fManager.get());
    failing.result = 3;
    int32 start = 3, length = 9;
    EXPECT_EQ(fManager->ProcessTagRuns(Model(story), &failing, kSequenceKey, start, length), 3);
    EXPECT_EQ(failing.calls.size(), 3u);
    EXPECT_EQ(TagMap(story), "..AAA.BBBB...");
    EXPECT_EQ(start, 2);  // the tag run at the start, as it is after the roll-back
    EXPECT_EQ(length, 3);

    // The walker answers 0 but one of its commands failed: the sequence's failure comes back.
    RetaggingCallback breaking(fManager.get());
    breaking.breakCommand = true;
    start = 0, length = 12;
    EXPECT_NE(fManager->ProcessTagRuns(Model(story), &breaking, kSequenceKey, start, length), 0);
    EXPECT_EQ(TagMap(story), "..AAA.BBBB...");

    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(TagManagerWalkTest, ARefusedSequenceIsToldAndNoWalkerRuns) {
    const UIDRef story = TwoTagStory();
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(10, 10, 100, 100),
                                                  FrameContent::kGraphic);
    RetaggingCallback walker(fManager.get());
    RecordingFrameCallback frameWalker(fManager.get());
    AlertLog::Clear();
    // While an operation is failing the host begins no sequence.
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    int32 start = 3, length = 0;
    const int32 walked = fManager->ProcessTagRuns(Model(story), &walker, kSequenceKey, start, length);
    const int32 framed = fManager->RunInCommandSequence(frame, &frameWalker, kSequenceKey);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);

    EXPECT_EQ(walked, 0);
    EXPECT_EQ(framed, 0);
    EXPECT_TRUE(walker.calls.empty());
    EXPECT_EQ(frameWalker.visits, 0);
    EXPECT_EQ(TagMap(story), "..AAA.BBBB...");
    ASSERT_EQ(AlertLog::Entries().size(), 2u);
    for (const AlertRecord& alert : AlertLog::Entries()) {
        EXPECT_EQ(alert.kind, CAlert::Kind::kError);
        EXPECT_EQ(alert.text, "The changes to the tagged text could not be started.");
    }
}

TEST_F(TagManagerWalkTest, AFrameWalkerRunsInOneUndoStepOrIsRolledBack) {
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(10, 10, 100, 100),
                                                  FrameContent::kGraphic);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    void* record = nullptr;

    RecordingFrameCallback failing(fManager.get());
    failing.result = 7;
    EXPECT_EQ(fManager->RunInCommandSequence(frame, &failing, kSequenceKey), 7);
    EXPECT_EQ(failing.visits, 1);
    EXPECT_EQ(fManager->GetLinkRecordBlock(frame, &record), 1);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);

    RecordingFrameCallback walker(fManager.get());
    EXPECT_EQ(fManager->RunInCommandSequence(frame, &walker, kSequenceKey), 0);
    ASSERT_EQ(fManager->GetLinkRecordBlock(frame, &record), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(record), 2), "ok");
    FreeMemoryBlock(record);
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    EXPECT_EQ(UndoManager::UndoNames(fDB).front().GetUTF8String(), kSequenceKey);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(fManager->GetLinkRecordBlock(frame, &record), 1);
}

}  // namespace
