// The document drivers with both walkers: the story walker handed each story once, whole, at its
// first frame (anchored text frames in their turn), the answers and stop flag that end a walk,
// and every story of the story list through ForEachStory.
#include "host/document/LayoutFixture.h"

#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallback.h"
#include "Progress.h"
#include "StoryCallback.h"
#include "DataTagTextAttr.h"
#include "TextUtils.h"

#include <map>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Names the items and stories of a test; anything unnamed (a frame's columns) is left out of the log.
using Names = std::map<UID, std::string>;

class NamingFrameCallback : public TGPXFrameCallback {
public:
    NamingFrameCallback(Log& log, const Names& names) : log(log), names(names) {}
    UID stopFlagAt = kInvalidUID;  // sets the driver's stop flag at this item

    int16 CanProcessFrame(UIDRef* candidate, int16* stop) override {
        if (auto it = names.find(candidate->GetUID()); it != names.end()) log.push_back("frame " + it->second);
        if (candidate->GetUID() == stopFlagAt && stop) *stop = 1;
        return 1;
    }
    void SetStatus(int32 value) { status = value; }

private:
    Log& log;
    const Names& names;
};

class NamingStoryCallback : public TGPXStoryCallback {
public:
    NamingStoryCallback(Log& log, const Names& names) : log(log), names(names) {}
    UID answerAt = kInvalidUID;  // ProcessStory answers 9 for this story

    int32 ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef& frame,
                       const int16* stop) override {
        const UID uid = ::GetUID(story);
        log.push_back("story " + Name(uid) + " at " + (frame.IsValid() ? Name(frame.GetUID()) : "none") + " " +
                      std::to_string(*start) + "+" + std::to_string(*length) + (stop ? "" : " no flag"));
        const int32 answer = TGPXStoryCallback::ProcessStory(story, start, length, frame, stop);
        return uid == answerAt ? 9 : answer;
    }
    int32 OnStoryDone(ITextModel* story) override {
        log.push_back("done " + Name(::GetUID(story)));
        return 0;
    }
    void SetStatus(int32 value) { status = value; }

private:
    std::string Name(UID uid) const {
        auto it = names.find(uid);
        return it == names.end() ? "?" : it->second;
    }
    Log& log;
    const Names& names;
};

class DocumentWalkTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel")}; }
    void SetUp() override {
        LayoutFixture::SetUp();
        InitProgressState();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;

        // "threaded" runs through frame A and then frame B on page 1; the text frame C, with a
        // story of its own, is anchored in it; a text frame M sits on the master; "loose" has no
        // frame.
        threaded = Story("Threaded text that runs on");
        a = TextFrame(Page(0), 10, threaded, 10);  // holds the first ten characters
        b = TextFrame(Page(0), 200, threaded);
        anchoredStory = Story("Inline");
        c = TextFrame(Page(0), 400, anchoredStory);
        ASSERT_TRUE(TextUtils::AnchorItem(threaded, 4, c).IsValid());
        UIDRef master = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
        ASSERT_TRUE(master.IsValid());
        masterStory = Story("On the master");
        m = TextFrame(master, 10, masterStory);
        loose = Story("No frame");
        names = {{threaded.GetUID(), "T"},      {a.GetUID(), "A"}, {b.GetUID(), "B"},
                 {anchoredStory.GetUID(), "I"}, {c.GetUID(), "C"}, {masterStory.GetUID(), "S"},
                 {m.GetUID(), "M"},             {loose.GetUID(), "L"}};
        // The story walker is handed the text-column item of the frame where the story begins.
        for (const auto& [frame, name] : {std::pair{a, "A"}, {c, "C"}, {m, "M"}})
            names[TextUtils::GetMultiColumnItem(frame).GetUID()] = std::string(name) + " cols";
    }
    void TearDown() override {
        FreeProgressState();
        LayoutFixture::TearDown();
    }

    UIDRef Story(const char* text) {
        UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        EXPECT_TRUE(story.IsValid());
        return story;
    }
    UIDRef TextFrame(const UIDRef& where, PMReal left, const UIDRef& story,
                     int32 capacity = kComposedCapacity) {
        UIDRef frame = LayoutUtils::CreateFrame(where, PMRect(left, 10, left + 150, 100));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, capacity).IsValid());
        return frame;
    }
    std::string Whole(const UIDRef& story) const { return "0+" + std::to_string(TextUtils::GetTotalLength(story)); }
    // What the document walk hands over: the story without its closing return.
    std::string Walked(const UIDRef& story) const {
        return "0+" + std::to_string(TextUtils::GetTotalLength(story) - 1);
    }

    UIDRef threaded, a, b, anchoredStory, c, masterStory, m, loose;
    Names names;
};

TEST_F(DocumentWalkTest, EachStoryIsWalkedOnceWholeAtItsFirstFrameAnchoredItemsInTheirTurn) {
    Log log;
    NamingFrameCallback frames(log, names);
    NamingStoryCallback stories(log, names);
    EXPECT_EQ(WalkWholeDocument(fDB, &frames, &stories), 0);
    EXPECT_EQ(log, (Log{"frame B", "frame A", "story T at A cols " + Walked(threaded), "done T", "frame C",
                        "story I at C cols " + Walked(anchoredStory), "done I", "frame M",
                        "story S at M cols " + Walked(masterStory), "done S"}));

    SCOPED_TRACE("without a story walker the frames alone");
    log.clear();
    EXPECT_EQ(WalkWholeDocument(fDB, &frames), 0);
    EXPECT_EQ(log, (Log{"frame B", "frame A", "frame C", "frame M"}));
}

// Counts the tag runs of the walk and names the frame each one begins in.
class TagRunCallback : public TGPXStoryCallback {
public:
    std::vector<std::string> runs;
    int16 OnTagRun(ITextModel*, ITGPXDataTagTextAttr*) override { return 1; }
    int32 ProcessTagRange(ITextModel*) override {
        runs.push_back(std::to_string(tagStart) + "+" + std::to_string(tagLength) + " in " +
                       std::to_string(tagFrame.GetUID().Get()));
        currentPos = tagStart + tagLength;
        return 0;
    }
};

TEST_F(DocumentWalkTest, ATagThreadedThroughTwoFramesIsOneTagRunOfTheFirst) {
    ASSERT_EQ(TextUtils::GetFrameShowing(threaded, 15), b) << "the tag must cross into frame B";
    InterfacePtr<ITGPXDataTagTextAttr> tag(CreateObject2<ITGPXDataTagTextAttr>(kTGPXDataTagTextAttrBoss));
    ASSERT_TRUE(tag);
    tag->SetID(5);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(threaded, 2, 16, tag), kSuccess);

    Log log;
    NamingFrameCallback frames(log, names);
    TagRunCallback stories;
    EXPECT_EQ(WalkWholeDocument(fDB, &frames, &stories), 0);
    // The base names a tag run's frame by the multi-column item that shows its first character.
    EXPECT_EQ(stories.runs,
              std::vector<std::string>{"2+16 in " + std::to_string(TextUtils::GetMultiColumnItem(a).GetUID().Get())});
}

TEST_F(DocumentWalkTest, TheStopFlagOrAWalkerNotReadyEndsTheWalkAStoryAnswerDoesNot) {
    struct Case {
        const char* name;
        UID storyAnswerAt;
        UID stopFlagAt;
        int32 frameStatus;
        int32 storyStatus;
        int32 result;
        Log log;
    };
    const Case cases[] = {
        {"a story walker's answer does not end the walk", threaded.GetUID(), kInvalidUID, 0, 0, 0,
         {"frame B", "frame A", "story T at A cols " + Walked(threaded), "done T", "frame C",
          "story I at C cols " + Walked(anchoredStory), "done I", "frame M", "story S at M cols " + Walked(masterStory),
          "done S"}},
        {"the stop flag set at the first frame keeps its story unwalked", kInvalidUID, a.GetUID(), 0, 0, 0,
         {"frame B", "frame A"}},
        {"a story walker that is not ready", kInvalidUID, kInvalidUID, 0, 4, 4, {}},
        {"a frame walker that is not ready", kInvalidUID, kInvalidUID, 3, 0, 3, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Log log;
        NamingFrameCallback frames(log, names);
        NamingStoryCallback stories(log, names);
        stories.answerAt = test.storyAnswerAt;
        frames.stopFlagAt = test.stopFlagAt;
        frames.SetStatus(test.frameStatus);
        stories.SetStatus(test.storyStatus);
        EXPECT_EQ(WalkWholeDocument(fDB, &frames, &stories), test.result);
        EXPECT_EQ(log, test.log);
    }
}

TEST_F(DocumentWalkTest, ForEachStoryWalksTheStoryListInOrderWithoutFramesUntilAnAnswer) {
    {
        Log log;
        NamingStoryCallback stories(log, names);
        EXPECT_EQ(ForEachStory(fDB->GetDocument(), &stories), 0);
        Log expected;
        for (const UIDRef& story : {threaded, anchoredStory, masterStory, loose}) {
            const std::string name = names.at(story.GetUID());
            expected.push_back("story " + name + " at none " + Whole(story) + " no flag");
            expected.push_back("done " + name);
        }
        EXPECT_EQ(log, expected);
    }
    {
        SCOPED_TRACE("the second story answers 9");
        Log log;
        NamingStoryCallback stories(log, names);
        stories.answerAt = anchoredStory.GetUID();
        EXPECT_EQ(ForEachStory(fDB->GetDocument(), &stories), 9);
        EXPECT_EQ(log, (Log{"story T at none " + Whole(threaded) + " no flag", "done T",
                            "story I at none " + Whole(anchoredStory) + " no flag", "done I"}));
    }
    {
        SCOPED_TRACE("a walker that is not ready");
        Log log;
        NamingStoryCallback stories(log, names);
        stories.SetStatus(2);
        EXPECT_EQ(ForEachStory(fDB->GetDocument(), &stories), 2);
        EXPECT_TRUE(log.empty());
    }
}

}  // namespace
