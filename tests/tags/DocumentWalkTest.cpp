// The document drivers with both walkers: the story walker handed each story once, whole, at its
// first frame (anchored text frames in their turn), the answers and stop flag that end a walk,
// and every story of the story list through ForEachStory.
#include "host/document/LayoutFixture.h"

#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallback.h"
#include "IItemListUtils.h"
#include "ILayerList.h"
#include "ISession.h"
#include "MainPrefsBlock.h"
#include "Progress.h"
#include "StoryCallback.h"
#include "DataTagTextAttr.h"
#include "TextUtils.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Names the items and stories of a test; anything unnamed (a frame's columns) is left out of the log.
using Names = std::map<UID, std::string>;

// Appends "frame <name>" to a log shared with the story walker of the same walk, so the order of
// entries shows how the driver interleaves the two. The four public fields are set before a walk
// and pick the single item at which the walker does something special; left at kInvalidUID they
// are meant to match nothing.
class NamingFrameCallback : public TGPXFrameCallback {
public:
    // Both arguments are kept by reference, so the log and the name map must outlive the walker.
    // Names added to the map after construction still count.
    NamingFrameCallback(Log& log, const Names& names) : log(log), names(names) {}
    UID stopFlagAt = kInvalidUID;  // sets the driver's stop flag at this item
    UID answerAt = kInvalidUID;    // OnFrameDone answers 7 for this item
    UID checkLockAt = kInvalidUID;  // records whether this item's layer was locked when it came
    // Starts as true, so a walk that never reaches the item at checkLockAt reads as "was locked"
    // and fails a test that expects it unlocked.
    bool layerLockedAtVisit = true;

    // Looks at the inherited item rather than at an argument. The value 7 has no meaning beyond
    // being nonzero and easy to recognise when it comes back as the result of a walk.
    int32 OnFrameDone() override { return item.GetUID() == answerAt ? 7 : 0; }

    // The entry is logged before the stop flag is set, so the item that stops a walk is still the
    // last one in the log: with stopFlagAt on frame A the log ends in "frame A". The answer is 1
    // for unnamed items too, which are accepted but leave no trace.
    int16 CanProcessFrame(UIDRef* candidate, int16* stop) override {
        if (auto it = names.find(candidate->GetUID()); it != names.end()) log.push_back("frame " + it->second);
        if (candidate->GetUID() == stopFlagAt && stop) *stop = 1;
        if (candidate->GetUID() == checkLockAt) layerLockedAtVisit = LayoutUtils::IsLocked(*candidate);
        return 1;
    }
    // Sets the inherited status, which a test uses to make the walker "not ready" before the walk
    // starts. A status of 3 is then expected back as the result of the walk, with nothing logged.
    void SetStatus(int32 value) { status = value; }

private:
    Log& log;
    const Names& names;
};

class NamingStoryCallback : public TGPXStoryCallback {
public:
    NamingStoryCallback(Log& log, const Names& names) : log(log), names(names) {}
    UID answerAt = kInvalidUID;  // ProcessStory answers 9 for this story

    // Wraps the base version instead of replacing it. The entry is written first, so that it
    // stands before whatever the base call adds to the log, and it shows start and length as they
    // came in, before the base can change them through the pointers.
    int32 ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef& frame,
                       const int16* stop) override {
        const UID uid = ::GetUID(story);
        log.push_back("story " + Name(uid) + " at " + (frame.IsValid() ? Name(frame.GetUID()) : "none") + " " +
                      std::to_string(*start) + "+" + std::to_string(*length) + (stop ? "" : " no flag"));
        // The base call is made for the story at answerAt as well; only its answer is swapped for
        // 9 afterwards. That is why "done" is still expected after a story that answers 9.
        const int32 answer = TGPXStoryCallback::ProcessStory(story, start, length, frame, stop);
        return uid == answerAt ? 9 : answer;
    }
    // Does not call the base version; it adds the closing entry and answers 0, so a nonzero answer
    // from this walker can come only from ProcessStory.
    int32 OnStoryDone(ITextModel* story) override {
        log.push_back("done " + Name(::GetUID(story)));
        return 0;
    }
    void SetStatus(int32 value) { status = value; }

private:
    // An unknown item becomes "?" instead of being dropped as in the frame walker, so a story
    // handed over at an unexpected frame shows up as a difference in the log.
    std::string Name(UID uid) const {
        auto it = names.find(uid);
        return it == names.end() ? "?" : it->second;
    }
    Log& log;
    const Names& names;
};

// Builds one document with a threaded story, an anchored one, one on a master and one without a
// frame, and names their items. The tests compare whole logs, so adding a named item here changes
// the expected log of several of them.
class DocumentWalkTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel")}; }
    // The base set-up has to come first, since the stories and frames below are made in its
    // database. The engine state is global and is set here so that a value left by an earlier test
    // does not reach the walk.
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
        // Takes the default capacity, so the text from position 10 on lands here. The tag test
        // relies on this when it asserts that position 15 shows in this frame.
        b = TextFrame(Page(0), 200, threaded);
        anchoredStory = Story("Inline");
        c = TextFrame(Page(0), 400, anchoredStory);
        // Position 4 lies within the ten characters of frame A, so C belongs to the text of the
        // threaded story. Its entries are expected after that story is done, not beside those of A
        // and B.
        ASSERT_TRUE(TextUtils::AnchorItem(threaded, 4, c).IsValid());
        UIDRef master = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
        ASSERT_TRUE(master.IsValid());
        masterStory = Story("On the master");
        m = TextFrame(master, 10, masterStory);
        // Without a frame this story is out of reach for the document walk and is missing from its
        // logs; ForEachStory does find it.
        loose = Story("No frame");
        names = {{threaded.GetUID(), "T"},      {a.GetUID(), "A"}, {b.GetUID(), "B"},
                 {anchoredStory.GetUID(), "I"}, {c.GetUID(), "C"}, {masterStory.GetUID(), "S"},
                 {m.GetUID(), "M"},             {loose.GetUID(), "L"}};
        // The story walker is handed the text-column item of the frame where the story begins.
        for (const auto& [frame, name] : {std::pair{a, "A"}, {c, "C"}, {m, "M"}})
            names[TextUtils::GetMultiColumnItem(frame).GetUID()] = std::string(name) + " cols";
    }
    // Undoes the set-up in reverse order, with the progress state freed before the base fixture
    // goes.
    void TearDown() override {
        FreeProgressState();
        LayoutFixture::TearDown();
    }

    // Uses EXPECT and not ASSERT because a fatal assertion can stand only in a function returning
    // void. A failed creation is thus reported, but the invalid reference is still returned.
    UIDRef Story(const char* text) {
        UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        EXPECT_TRUE(story.IsValid());
        return story;
    }
    // The capacity is the number of characters the frame takes, which puts the break between two
    // threaded frames at a known position. Frames of one story are threaded in the order they are
    // made here.
    UIDRef TextFrame(const UIDRef& where, PMReal left, const UIDRef& story,
                     int32 capacity = kComposedCapacity) {
        UIDRef frame = LayoutUtils::CreateFrame(where, PMRect(left, 10, left + 150, 100));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, capacity).IsValid());
        return frame;
    }
    // The range as ForEachStory hands it over, closing return included: "0+7" for "Inline".
    std::string Whole(const UIDRef& story) const { return "0+" + std::to_string(TextUtils::GetTotalLength(story)); }
    // What the document walk hands over: the story without its closing return.
    std::string Walked(const UIDRef& story) const {
        // One less than the total length: "Inline" has 6 characters and the return, so the result
        // is "0+6".
        return "0+" + std::to_string(TextUtils::GetTotalLength(story) - 1);
    }

    UIDRef threaded, a, b, anchoredStory, c, masterStory, m, loose;
    Names names;
};

// Frame B is visited before A although A was made first. The story still has to wait for A, where
// its text begins, and must not be walked at B.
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
    // The order of the frames has to be the same as with a story walker, with C still reached
    // through the text it is anchored in.
    EXPECT_EQ(WalkWholeDocument(fDB, &frames), 0);
    EXPECT_EQ(log, (Log{"frame B", "frame A", "frame C", "frame M"}));
}

// Counts the tag runs of the walk and names the frame each one begins in.
class TagRunCallback : public TGPXStoryCallback {
public:
    std::vector<std::string> runs;
    int16 OnTagRun(ITextModel*, ITGPXDataTagTextAttr*) override { return 1; }
    // Reads the run from the inherited tag fields, so these must be set before the call.
    // Afterwards currentPos is put just behind the run: for a run at 2 with length 16 it becomes
    // 18.
    int32 ProcessTagRange(ITextModel*) override {
        runs.push_back(std::to_string(tagStart) + "+" + std::to_string(tagLength) + " in " +
                       std::to_string(tagFrame.GetUID().Get()));
        currentPos = tagStart + tagLength;
        return 0;
    }
};

TEST_F(DocumentWalkTest, ATagThreadedThroughTwoFramesIsOneTagRunOfTheFirst) {
    // A precondition of the test and not its subject: if position 15 were still in frame A, the
    // tag would not cross a frame break and the test would prove nothing.
    ASSERT_EQ(TextUtils::GetFrameShowing(threaded, 15), b) << "the tag must cross into frame B";
    InterfacePtr<ITGPXDataTagTextAttr> tag(CreateObject2<ITGPXDataTagTextAttr>(kTGPXDataTagTextAttrBoss));
    ASSERT_TRUE(tag);
    tag->SetID(5);
    // Tags positions 2 to 17. With the break at 10, eight of them show in A and eight in B. The
    // range also covers position 4, where C is anchored, and is still expected as one run, unlike
    // in the finds of the tag manager, which report no run that holds an inline item.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(threaded, 2, 16, tag), kSuccess);

    Log log;
    // Passed because the walk goes through frames; its log is not compared here.
    NamingFrameCallback frames(log, names);
    TagRunCallback stories;
    EXPECT_EQ(WalkWholeDocument(fDB, &frames, &stories), 0);
    // The base names a tag run's frame by the multi-column item that shows its first character.
    EXPECT_EQ(stories.runs,
              std::vector<std::string>{"2+16 in " + std::to_string(TextUtils::GetMultiColumnItem(a).GetUID().Get())});
}

// Sets apart three ways to influence a walk: an answer from a story is ignored, the stop flag ends
// the walk with result 0, and a nonzero status keeps it from starting and becomes its result.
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
    // The table is built inside the test because the item ids and story lengths in it exist only
    // once the set-up has run.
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
        // Log and walkers are made anew for each case, since the ids and status set on them would
        // otherwise carry over to the next one.
        Log log;
        NamingFrameCallback frames(log, names);
        NamingStoryCallback stories(log, names);
        stories.answerAt = test.storyAnswerAt;
        frames.stopFlagAt = test.stopFlagAt;
        frames.SetStatus(test.frameStatus);
        stories.SetStatus(test.storyStatus);
        // Result 0 alone does not tell a stopped walk from a complete one; the log does. With the
        // flag set at A, the story that begins there has neither a "story" nor a "done" entry.
        EXPECT_EQ(WalkWholeDocument(fDB, &frames, &stories), test.result);
        EXPECT_EQ(log, test.log);
    }
}

// Differs from the document walk in four ways: no frame is passed, the length includes the closing
// return, no stop flag is passed, and the story without a frame is visited too.
TEST_F(DocumentWalkTest, ForEachStoryWalksTheStoryListInOrderWithoutFramesUntilAnAnswer) {
    {
        Log log;
        NamingStoryCallback stories(log, names);
        EXPECT_EQ(ForEachStory(fDB->GetDocument(), &stories), 0);
        Log expected;
        // The expected order is that in which the set-up created the stories, with the master's
        // story among them and not in a pass of its own.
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
        // Here the answer of a story does end the walk and becomes its result, while
        // WalkWholeDocument goes on past the same kind of answer. The story that answered is still
        // finished, hence "done I".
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

// ---- The drivers' filters, passes and status word, through documents built in the host ----------

// The walk options of a case; the defaults walk everything.
struct WalkOptions {
    // Pages count from 1 and the last one is included; 0 and 0 mean no page range. The cases below
    // fill this struct by position, as in {2, 2, kWalkAllPages, 0, 1}, so reordering the fields
    // would silently change what they test.
    int32 firstPage = 0;
    int32 lastPage = 0;
    int32 scope = kWalkAllPages;
    int16 skipHiddenLayers = 0;
    int16 skipPasteboardItems = 0;
    // Wins over skipHiddenLayers: with both set to 1, frames on hidden layers are walked.
    int16 includeHiddenLayers = 0;
};

// Starts without items of its own; each test builds what it needs through Frame and Group, which
// also enter the names that make a visit show in the log.
class DocumentWalkFiltersTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel")}; }
    void SetUp() override {
        LayoutFixture::SetUp();
        InitProgressState();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        // The preferences are shared beyond this test, so the value found here is kept and put
        // back in TearDown, also after a test that switches it off.
        savedUseRunItemList = MainPrefs.Get(kPrefUseRunItemList);
        MainPrefs.Set(kPrefUseRunItemList, uint8(1));  // the default: created items get a pass of their own
    }
    void TearDown() override {
        MainPrefs.Set(kPrefUseRunItemList, savedUseRunItemList);
        FreeProgressState();
        LayoutFixture::TearDown();
    }

    // A frame named `name` on `where` (a page, a spread or a master spread), on `layer` (none: the
    // active layer).
    UIDRef Frame(const UIDRef& where, PMReal left, const char* name, UID layer = kInvalidUID) {
        // A graphic frame holds no story, so it gives a "frame" entry and no "story" entry.
        UIDRef frame = LayoutUtils::CreateFrame(where, PMRect(left, 10, left + 50, 60), FrameContent::kGraphic, layer);
        EXPECT_TRUE(frame.IsValid()) << name;
        // Needed for the checks that something is left out: the walker skips unnamed items, so a
        // wrongly visited frame without a name would go unnoticed.
        names[frame.GetUID()] = name;
        return frame;
    }
    // The members must exist already. The group gets a name beside theirs, because a walk can
    // visit the group and leave out its members.
    UIDRef Group(std::initializer_list<UIDRef> members, const char* name) {
        UIDRef group = LayoutUtils::CreateGroup(List(members));
        EXPECT_TRUE(group.IsValid()) << name;
        names[group.GetUID()] = name;
        return group;
    }
    // Walks with the options, a naming frame walker and a naming story walker; the log of both.
    // `configure` sets up the frame walker before the walk and may read it afterwards.
    Log Walk(const WalkOptions& options, int32* result = nullptr, int32* frameCount = nullptr,
             int32* textCount = nullptr, const std::function<void(NamingFrameCallback&)>& configure = {},
             const std::function<void(NamingFrameCallback&)>& inspect = {}) {
        Log log;
        NamingFrameCallback walker(log, names);
        NamingStoryCallback stories(log, names);
        // Runs after the walker is made and before the walk, so the ids and status set here are in
        // force from the first item on.
        if (configure) configure(walker);
        int16 status = 0;
        // The count pointers are passed on as they are, null included. The status word starts at 0
        // and is not handed back to the caller; tests see its effect through the log.
        const int32 answer = WalkDocumentWithCallbacks(fDoc, &walker, &stories, options.firstPage, options.lastPage,
                                                       options.scope, options.skipHiddenLayers,
                                                       options.skipPasteboardItems, frameCount, textCount, &status,
                                                       options.includeHiddenLayers);
        if (result) *result = answer;
        // Has to happen before the return, because the walker is local to this function. It also
        // runs when the walk gave a nonzero answer.
        if (inspect) inspect(walker);
        return log;
    }
    // The list belongs to the session and not to the document. A failed ASSERT leaves only this
    // helper, so the calling test would go on without a published list.
    void PublishCreatedItems(std::initializer_list<UIDRef> items) {
        InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
        ASSERT_TRUE(lists);
        lists->SetItemList(List(items));
    }

    Names names;
    uint8 savedUseRunItemList = 0;
};

TEST_F(DocumentWalkFiltersTest, AStoryThreadedThroughThreePagesIsWalkedOnceAtItsFirstFrameWithinThePageRange) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("One story threaded over three pages of text"));
    std::vector<UIDRef> frames;
    for (int32 page = 0; page < 3; ++page) {
        UIDRef frame = LayoutUtils::CreateFrame(Page(page), PMRect(10, 10, 160, 100));
        // The text has 43 characters. Two frames of ten take positions 0 to 19, so the rest has to
        // run on into the third page.
        ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, page < 2 ? 10 : kComposedCapacity).IsValid());
        names[frame.GetUID()] = "F" + std::to_string(page + 1);
        frames.push_back(frame);
    }
    names[story.GetUID()] = "T";
    // The columns of the other two frames stay unnamed, so handing the story over at one of them
    // would be logged as "?".
    names[TextUtils::GetMultiColumnItem(frames[0]).GetUID()] = "F1 cols";
    const int32 length = TextUtils::GetTotalLength(story);
    const std::string walked = "0+" + std::to_string(length - 1);

    struct Case {
        const char* name;
        int32 firstPage, lastPage;
        Log log;
        int32 frameCount;
    };
    // The story counts as walked only if the range includes the page where it begins. It is not
    // handed over at the first frame inside the range, so pages 2 to 3 give frames alone.
    const Case cases[] = {
        {"no page range", 0, 0, {"frame F1", "story T at F1 cols " + walked, "done T", "frame F2", "frame F3"}, 3},
        {"the story's first page", 1, 1, {"frame F1", "story T at F1 cols " + walked, "done T"}, 1},
        {"the middle page: the story begins before it", 2, 2, {"frame F2"}, 1},
        {"pages 2 to 3", 2, 3, {"frame F2", "frame F3"}, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int32 result = -1;
        int32 frameCount = 99;  // set to 0 by the walk
        int32 textCount = 5;    // not reset
        EXPECT_EQ(Walk({test.firstPage, test.lastPage}, &result, &frameCount, &textCount), test.log);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(frameCount, test.frameCount);
        // A walked story comes right after its first frame, so the second entry tells. The size
        // check guards the case with one entry, the middle page.
        const bool storyWalked = test.log.size() > 1 && test.log[1].rfind("story", 0) == 0;
        // The walk adds to the text count: 5 + 43 = 48 when the story is walked, and still 5 when
        // it is not.
        EXPECT_EQ(textCount, 5 + (storyWalked ? length - 1 : 0));
    }
}

TEST_F(DocumentWalkFiltersTest, ADocumentWithoutItemsCountsNothing) {
    int32 result = -1;
    int32 frameCount = 99;
    int32 textCount = 5;
    EXPECT_TRUE(Walk({}, &result, &frameCount, &textCount).empty());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frameCount, 0);
    EXPECT_EQ(textCount, 5);
    int16 status = 0;
    // With no document and no walkers the driver answers 0. The counts are not looked at again
    // after this call.
    EXPECT_EQ(WalkDocumentWithCallbacks(nullptr, nullptr, nullptr, 0, 0, kWalkAllPages, 0, 0, &frameCount, nullptr,
                                        &status, 0),
              0);
}

TEST_F(DocumentWalkFiltersTest, ScopeFiltersFramesByTheirPageWhileGroupsAlwaysReachTheWalker) {
    const UIDRef masterA = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    ASSERT_TRUE(masterA.IsValid());
    // Master A must be in use from the start, or the last scope below would have no master to
    // include.
    ASSERT_EQ(LayoutUtils::GetAppliedMaster(Page(0)), masterA.GetUID());
    // B is based on C; B is applied to no page, so neither is in use.
    const UIDRef masterC = LayoutUtils::CreateMasterSpread(fDB, PMString("C"));
    const UIDRef masterB = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString(), 1, masterC.GetUID());
    ASSERT_TRUE(masterB.IsValid() && masterC.IsValid());
    Frame(Page(0), 10, "P");
    // Lies in a group so that the cases can show the difference: the member follows the scope, its
    // group does not. With document pages alone, AG is logged and AGm is not.
    const UIDRef groupMember = Frame(masterA, 100, "AGm");
    Group({groupMember}, "AG");
    Frame(masterA, 10, "Af");
    Frame(masterB, 10, "Bf");
    Frame(masterC, 10, "Cf");

    struct Case {
        int32 scope;
        Log log;
    };
    const Case cases[] = {
        {kWalkDocumentPages, {"frame P", "frame AG"}},
        {kWalkMasterPages, {"frame AG", "frame AGm", "frame Af", "frame Bf", "frame Cf"}},
        {kWalkAllPages, {"frame P", "frame AG", "frame AGm", "frame Af", "frame Bf", "frame Cf"}},
        {kWalkDocumentAndUsedMasters, {"frame P", "frame AG", "frame AGm", "frame Af"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE("scope " + std::to_string(test.scope));
        WalkOptions options;
        options.scope = test.scope;
        Log log = Walk(options);
        // Both sides are sorted because this test is about which items are visited, not in what
        // order.
        std::sort(log.begin(), log.end());
        Log expected = test.log;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(log, expected);
    }

    SCOPED_TRACE("a master in use through a master based on it");
    // Replaces A on the page, so Af and AGm drop out while the group AG stays. Cf comes in because
    // B, now applied, is based on C.
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(0), masterB.GetUID()), kSuccess);
    WalkOptions options;
    options.scope = kWalkDocumentAndUsedMasters;
    Log log = Walk(options);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"frame AG", "frame Bf", "frame Cf", "frame P"}));
}

TEST_F(DocumentWalkFiltersTest, PasteboardFramesAreLeftOutWhateverThePageRangeTheirGroupsAreNot) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    Frame(Page(0), 10, "P1");
    Frame(Page(1), 10, "P2");
    // A left edge of -300 puts the frame outside the page, on the pasteboard of the first spread.
    Frame(Spread(0), -300, "PB");
    const UIDRef member = Frame(Spread(0), -200, "GBm");
    Group({member}, "GB");

    struct Case {
        const char* name;
        WalkOptions options;
        Log log;
    };
    // A page range does not touch pasteboard items: with page 2 alone P1 goes, but PB and GBm stay
    // although they lie on the first spread. Leaving them out takes the separate option, and even
    // then the group GB is visited.
    const Case cases[] = {
        {"everything", {}, {"frame GB", "frame GBm", "frame PB", "frame P1", "frame P2"}},
        {"pasteboard left out", {0, 0, kWalkAllPages, 0, 1}, {"frame GB", "frame P1", "frame P2"}},
        {"page 2 only: the pasteboard is not in the range", {2, 2}, {"frame GB", "frame GBm", "frame PB", "frame P2"}},
        {"page 2 only, pasteboard left out", {2, 2, kWalkAllPages, 0, 1}, {"frame GB", "frame P2"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Walk(test.options), test.log);
    }
}

TEST_F(DocumentWalkFiltersTest, HiddenLayersAreLeftOutUnlessIncludedAndLockedOnesAreWalkedUnlocked) {
    const UIDRef hidden = LayoutUtils::AddLayer(fDB, PMString("Hidden"));
    const UIDRef locked = LayoutUtils::AddLayer(fDB, PMString("Locked"));
    const UIDRef hiddenLocked = LayoutUtils::AddLayer(fDB, PMString("Hidden locked"));
    Frame(Page(0), 10, "h", hidden.GetUID());
    const UIDRef lockedFrame = Frame(Page(0), 100, "l", locked.GetUID());
    Frame(Page(0), 200, "hl", hiddenLocked.GetUID());
    ASSERT_EQ(LayoutUtils::SetLayerVisible(hidden, false), kSuccess);
    ASSERT_EQ(LayoutUtils::SetLayerVisible(hiddenLocked, false), kSuccess);
    ASSERT_EQ(LayoutUtils::SetLayerLocked(locked, true), kSuccess);
    ASSERT_EQ(LayoutUtils::SetLayerLocked(hiddenLocked, true), kSuccess);
    // The layers and frames made above leave undo steps and a modified document. Both are cleared
    // here so that the checks at the end of each case speak of the walk alone.
    UndoManager::Clear(fDB);
    fDB->SetModified(false);

    // Answers false when the layer has no such interface, so the checks for a locked layer fail in
    // that case too.
    auto layerLocked = [this](const UIDRef& layer) {
        InterfacePtr<IDocumentLayer> docLayer(layer, UseDefaultIID());
        return docLayer && docLayer->IsLocked();
    };
    struct Case {
        const char* name;
        WalkOptions options;
        UID stopAt;
        Log log;
    };
    const Case cases[] = {
        {"hidden layers left out", {0, 0, kWalkAllPages, 1}, kInvalidUID, {"frame l"}},
        {"hidden layers included", {0, 0, kWalkAllPages, 1, 0, 1}, kInvalidUID, {"frame h", "frame l", "frame hl"}},
        {"hidden layers walked when not skipped", {}, kInvalidUID, {"frame h", "frame l", "frame hl"}},
        {"the status word ends the walk inside the locked layer", {}, lockedFrame.GetUID(), {"frame h", "frame l"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // True until a visit proves otherwise, so a case in which the locked frame is never
        // reached fails.
        bool lockedAtVisit = true;
        const Log log = Walk(
            test.options, nullptr, nullptr, nullptr,
            [&](NamingFrameCallback& frames) {
                frames.checkLockAt = lockedFrame.GetUID();
                frames.stopFlagAt = test.stopAt;
            },
            [&](NamingFrameCallback& frames) { lockedAtVisit = frames.layerLockedAtVisit; });
        EXPECT_EQ(log, test.log);
        EXPECT_FALSE(lockedAtVisit) << "the locked layer is unlocked for its visit";
        // Matters most in the last case, where the walk ends inside the layer and the lock must be
        // put back all the same. The cases share one document, so a lock left open would also
        // spoil the next one.
        EXPECT_TRUE(layerLocked(locked)) << "and locked again after it";
        // Must hold whether the layer was skipped as hidden or walked.
        EXPECT_TRUE(layerLocked(hiddenLocked));
        EXPECT_FALSE(UndoManager::CanUndo(fDB)) << "a walk that only reads adds no undo step";
        EXPECT_FALSE(fDB->IsModified()) << "and leaves the document unmodified";
    }
}

TEST_F(DocumentWalkFiltersTest, TheStatusWordEndsTheWalkInTheFirstSpreadBeforeTheMasterAndCreatedItemsPasses) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    const UIDRef first = Frame(Page(0), 10, "P1");
    Frame(Page(1), 10, "P2");
    Frame(LayoutUtils::FindMasterSpread(fDB, PMString("A")), 10, "M");
    const UIDRef created = Frame(Page(1), 100, "X");
    PublishCreatedItems({created});

    // X lies on page 2 but comes last and once: as a published item it is left out of the pass
    // over the pages and gets its turn after the masters.
    EXPECT_EQ(Walk({}), (Log{"frame P1", "frame P2", "frame M", "frame X"}));
    int32 result = -1;
    // Stopping at P1 must also hold back the later passes, so neither M nor X may appear.
    EXPECT_EQ(Walk({}, &result, nullptr, nullptr,
                   [&](NamingFrameCallback& frames) { frames.stopFlagAt = first.GetUID(); }),
              Log{"frame P1"});
    EXPECT_EQ(result, 0);
}

TEST_F(DocumentWalkFiltersTest, CreatedItemsAreVisitedOnceInAPassOfTheirOwnWhenThePreferenceIsOn) {
    const UIDRef before = Frame(Page(0), 10, "P");
    const UIDRef member = Frame(Page(0), 100, "Xm");
    const UIDRef created = Group({member}, "X");
    const UIDRef second = Frame(Page(0), 200, "Y");
    // Publishes Y before X although X was made first, so the log can show that the pass follows
    // the list. Xm is not published itself; it is reached through its group.
    PublishCreatedItems({second, created});

    EXPECT_EQ(Walk({}), (Log{"frame P", "frame Y", "frame X", "frame Xm"}));

    SCOPED_TRACE("a created item's answer ends the pass and is the walk's");
    int32 result = -1;
    // Y answers through OnFrameDone, after its entry was logged, so it is the last one in the log
    // and X is not visited. Unlike the stop flag, which gives 0, this answer becomes the result.
    EXPECT_EQ(Walk({}, &result, nullptr, nullptr,
                   [&](NamingFrameCallback& frames) { frames.answerAt = second.GetUID(); }),
              (Log{"frame P", "frame Y"}));
    EXPECT_EQ(result, 7);

    SCOPED_TRACE("with the preference off the created items are not visited at all");
    // The published list stays in place; the items on it are still kept out of the pass over the
    // pages, but no pass of their own follows.
    MainPrefs.Set(kPrefUseRunItemList, uint8(0));
    EXPECT_EQ(Walk({}), (Log{"frame P"}));
    (void)before;
}

}  // namespace
