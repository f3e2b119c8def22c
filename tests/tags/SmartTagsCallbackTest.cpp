// The smart-tags walker over stories of a document with the real plug-ins loaded and the active
// definition loaded as start-up loads it: breaks moved out of tag runs (and nothing done where
// there are none), the counts it fills, a table cell's closing return left alone, and a blob that
// does not parse.
#include "model/DataTagAttrTestSupport.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "LayoutUtils.h"
#include "LinkRecordForm.h"
#include "SmartTagsCallback.h"
#include "TextUtils.h"
#include "TagTestSupport.h"

#include <cstring>
#include <string>

namespace {

using testing_helpers::P;

constexpr ClassID kMerge = kTGPXDataTagTextAttrBoss;

// TagLink builds its links on the name "Name", the name that both the extraction record and its
// field carry here, so the two must be changed together.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

// Holds what the walker needs before it is built: merge mode, a zero running status and a loaded
// definition. With no definition the walker's GetStatus answers 1, as the last test shows.
class SmartTagsCallbackTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        // The current definition lives outside the fixture, so it is cleared before the load; what
        // a test then finds comes from kDefinitions.
        ClearCurrentDefinition();
        ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, kDefinitions), nullptr);
    }
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        // RunStatus outlives a test, and the walk over a blob that does not parse leaves it
        // non-zero, so it is zeroed here as well as in SetUp.
        gEngineState.RunStatus = 0;
        DataTagFixture::TearDown();
    }

    // Tags [start, start + length) with a "Name" link of search key `key` and tag id `id`.
    void TagLink(const UIDRef& story, int32 start, int32 length, const char* key, int32 id = 7) const {
        // The link travels as a serialized block: the record is written out by SerializeLinkRecord
        // and handed to a merge tag, which is then applied over the range. The block must be set
        // before the tag is applied.
        dbLinkRec link = tag_testing::MakeLink(key, "Name");
        void* block = nullptr;
        ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", id);
        ASSERT_NE(tag, nullptr);
        tag->SetBlock(block);
        ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, start, length, tag), kSuccess);
    }

    // One character a position: the id of the merge tag there ('0' + id), or '-' for none.
    std::string TagMap(const UIDRef& story) const {
        // Index i of the map is text position i, closing returns and table cells included, so a
        // test can cut out a cell with substr(cellStart). Ids must stay within 0 to 9 to give one
        // digit each.
        std::string map;
        for (int32 i = 0; i < TextUtils::GetTotalLength(story); ++i) {
            InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, i, kMerge);
            map += tag ? static_cast<char>('0' + tag->GetID()) : '-';
        }
        return map;
    }

    // ProcessStory takes the range by address, so start and length are locals whose values after
    // the walk are dropped. The range covers the closing return; no frame and no stop flag are
    // passed.
    int32 WalkWhole(TGPXSmartTagsCallback& walker, const UIDRef& story) const {
        int32 start = 0, length = TextUtils::GetTotalLength(story);
        return walker.ProcessStory(Model(story), &start, &length, UIDRef(), nullptr);
    }
    // Compared before and after a walk, an equal count shows that the walk left no new undo step.
    size_t UndoSteps() const { return UndoManager::UndoNames(fDB).size(); }
};

TEST_F(SmartTagsCallbackTest, BreaksAtATagRunsEndsLeaveTheTagAndNothingElseChanges) {
    struct Case {
        const char* name;
        const char* text;
        int32 start, length;
        const char* expected;  // TagMap after the walk (the story's closing return last)
        bool changes;          // whether any command is issued
    };
    // TagLink's default id is 7, hence the digit in the maps. In the first case the tag covers
    // positions 1 to 5 of "x\tabc\ry"; the tab at 1 and the return at 5 lose it, leaving 2 to 4
    // tagged. A break between tagged letters stays, as the third case shows.
    const Case cases[] = {
        {"tab, text, return keeps the tag on the text", "x\tabc\ry", 1, 5, "--777---", true},
        {"no breaks at the ends: untouched", "x\tabc\ry", 2, 3, "--777---", false},
        {"breaks inside the text stay tagged", "ab\tc", 0, 4, "7777-", false},
        {"line feeds and several breaks at each end", "\n\t\tab\r\n", 0, 7, "---77---", true},
        {"only breaks: the tag is gone", "a\t\rb", 1, 2, "-----", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIDRef story = NewStory(c.text);
        TagLink(story, c.start, c.length, "1");
        // Taken after TagLink, because applying the tag is itself a command and would otherwise be
        // counted as a change made by the walk.
        const size_t before = UndoSteps();
        TGPXSmartTagsCallback walker(0, nullptr, nullptr, PMString());
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(WalkWhole(walker, story), 0);
        EXPECT_EQ(TagMap(story), c.expected);
        EXPECT_EQ(UndoSteps() != before, c.changes);
        EXPECT_EQ(TextUtils::GetTotalLength(story), static_cast<int32>(std::strlen(c.text)) + 1)
            << "no character is added or removed";
    }
}

TEST_F(SmartTagsCallbackTest, CountsTagRunsAndKeepsTheHighestNumericKey) {
    // Three separate runs give a count of 3. The highest key is 12: neither " 7", with its leading
    // space, nor "A1", which is not a number, lifts it.
    const UIDRef story = NewStory("aa bb cc dd");
    TagLink(story, 0, 2, "12", 1);
    TagLink(story, 3, 2, " 7", 2);
    TagLink(story, 6, 2, "A1", 3);
    {
        int32 count = 0, highest = 0;
        TGPXSmartTagsCallback walker(0, &count, &highest, PMString());
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(ForEachStory(fDB->GetDocument(), &walker), 0);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(highest, 12);
    }
    {
        SCOPED_TRACE("a held value above every key stays; the counter adds to what it held");
        // The counters belong to the caller and are not reset by the walker: 5 held plus 3 runs
        // gives 8, while 40 stays because the story's highest key is 12.
        int32 count = 5, highest = 40;
        TGPXSmartTagsCallback walker(0, &count, &highest, PMString());
        EXPECT_EQ(WalkWhole(walker, story), 0);
        EXPECT_EQ(count, 8);
        EXPECT_EQ(highest, 40);
    }
    {
        SCOPED_TRACE("without counters the walk still runs");
        TGPXSmartTagsCallback walker(0, nullptr, nullptr, PMString());
        EXPECT_EQ(WalkWhole(walker, story), 0);
    }
}

TEST_F(SmartTagsCallbackTest, ATagEndingAtACellsEndIsTrimmedWithoutTouchingTheCellsClosingReturn) {
    const UIDRef story = NewStory("abc");
    ASSERT_TRUE(TextUtils::InsertTable(story, 3, 1, 1).IsValid());
    InterfacePtr<ITextModel> model = Model(story);
    int32 cellStart = 0, cellSpan = 0;
    ASSERT_TRUE(model->GetNthThread(1, &cellStart, &cellSpan));
    ASSERT_EQ(TextUtils::InsertText(story, cellStart, WideString("\txy\t")), kSuccess);
    // The span is read again because the insertion changed it: four inserted characters and the
    // cell's closing return make 5, which puts that return at cellStart + 4.
    ASSERT_TRUE(model->GetNthThread(1, &cellStart, &cellSpan));
    ASSERT_EQ(cellSpan, 5);
    const textchar closing = model->GetChar(cellStart + 4);

    // The tag covers the whole cell, its closing return included.
    TagLink(story, cellStart, cellSpan, "3");
    int32 count = 0;
    TGPXSmartTagsCallback walker(0, &count, nullptr, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    EXPECT_EQ(WalkWhole(walker, story), 0);

    int32 afterStart = 0, afterSpan = 0;
    ASSERT_TRUE(model->GetNthThread(1, &afterStart, &afterSpan));
    EXPECT_EQ(afterStart, cellStart);
    EXPECT_EQ(afterSpan, cellSpan);
    EXPECT_EQ(model->GetChar(cellStart + 4), closing);
    // The cell's five positions are tab, x, y, tab and closing return. Trimming the trailing tab
    // splits the tag in two, and the part left on the return must not raise the count to 2.
    EXPECT_EQ(TagMap(story).substr(static_cast<size_t>(cellStart)), "-77-7")
        << "the tab at each end untagged, the closing return keeps its tag";
    EXPECT_EQ(count, 1) << "the closing return's own tag carries no text and is no tag run";
}

// After a run's trailing break is moved out, the walk goes on from the break: the closing return's
// own tag after it is still nothing but the thread's closing character, and no tag run.
TEST_F(SmartTagsCallbackTest, TheWalkGoesOnFromAMovedBreakAsTheTextNowStands) {
    const UIDRef story = NewStory("abc");
    ASSERT_TRUE(TextUtils::InsertTable(story, 3, 1, 1).IsValid());
    InterfacePtr<ITextModel> model = Model(story);
    int32 cellStart = 0, cellSpan = 0;
    ASSERT_TRUE(model->GetNthThread(1, &cellStart, &cellSpan));
    ASSERT_EQ(TextUtils::InsertText(story, cellStart, WideString("A\t")), kSuccess);
    TagLink(story, cellStart, 2, "5", 5);
    // Key "99" makes a wrong count visible: were the closing return taken for a run, count would
    // be 2 and highest 99 instead of 1 and 5.
    TagLink(story, cellStart + 2, 1, "99", 9);

    int32 count = 0, highest = 0;
    TGPXSmartTagsCallback walker(0, &count, &highest, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    EXPECT_EQ(WalkWhole(walker, story), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(highest, 5);
    EXPECT_EQ(TagMap(story).substr(static_cast<size_t>(cellStart), 3), "5-9");
}

TEST_F(SmartTagsCallbackTest, ABlobThatDoesNotParseStopsTheWalkAndChangesNothing) {
    const UIDRef story = NewStory("\tab\t cd");
    // This run starts and ends with a tab, so with a readable blob it would be trimmed. An
    // unchanged map therefore shows that the blob is parsed before the text is touched.
    InterfacePtr<ITGPXDataTagTextAttr> bad = NewTag(kMerge, "Plexora", 4, "00 01");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 4, bad), kSuccess);
    TagLink(story, 4, 3, "9", 5);
    const std::string before = TagMap(story);

    int32 count = 0, highest = 0;
    TGPXSmartTagsCallback walker(0, &count, &highest, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    EXPECT_NE(WalkWhole(walker, story), 0);
    EXPECT_NE(gEngineState.RunStatus, 0);
    EXPECT_EQ(TagMap(story), before);
    // The unreadable tag is not counted either, and the readable one behind it, with key "9", is
    // not reached.
    EXPECT_EQ(count, 0) << "the walk stopped before the next tag";
}

TEST_F(SmartTagsCallbackTest, AFailingReapplyRollsTheUntaggingBackAndStopsTheWalk) {
    // Stands for a tag that cannot be put back onto the trimmed text.
    struct FailApply : ICommandInterceptor {
        Result InterceptCommand(ICommand* cmd, Phase phase) override {
            // Acts in the phase before the command does its work, and on the apply command alone,
            // so the step that takes the tag off still runs and there is something to roll back.
            if (phase != kBeforeDo || GetClass(cmd) != kApplyTextAttrCmdBoss) return kNotHandled;
            ++failed;
            // The failure is reported through the global error code; kHandled tells the command
            // processor that the interceptor has dealt with the command.
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return kHandled;
        }
        int32 failed = 0;
    } interceptor;
    const UIDRef story = NewStory("\tab\t cd");
    TagLink(story, 0, 4, "1", 4);
    TagLink(story, 5, 2, "2", 5);
    const std::string before = TagMap(story);
    const size_t steps = UndoSteps();

    int32 count = 0;
    TGPXSmartTagsCallback walker(0, &count, nullptr, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    // Installed after both TagLink calls, since they apply attributes too and would be refused. It
    // is removed straight after the walk, before the checks, because the interceptor is a local of
    // this test.
    CmdUtils::InstallInterceptor(&interceptor);
    const int32 result = WalkWhole(walker, story);
    CmdUtils::RemoveInterceptor(&interceptor);

    EXPECT_EQ(interceptor.failed, 1);
    EXPECT_NE(result, 0);
    // The walk reports the failure through its result and leaves the global error code clean,
    // although the interceptor had set it to kFailure.
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(TagMap(story), before) << "the first tag keeps its tab and its tag";
    EXPECT_EQ(UndoSteps(), steps);
    // The run is counted even though its trimming failed; the rollback restores the text's tags
    // but not the caller's counter.
    EXPECT_EQ(count, 1) << "the walk stopped at the first tag";
}

// The page item walk: a group's text frames, each story up to its last character, and nothing
// for the other items of the group or for no item at all.
TEST_F(SmartTagsCallbackTest, APageItemWalkTrimsTheTagsOfEachTextFrameInAGroup) {
    const UIDRef first = NewStory("\tab\r");
    const UIDRef second = NewStory("cd\t");
    const UIDRef firstFrame = NewFrame(PMRect(36, 36, 300, 100));
    const UIDRef secondFrame = NewFrame(PMRect(36, 136, 300, 200));
    ASSERT_TRUE(TextUtils::CreateTextFrame(firstFrame, first).IsValid());
    ASSERT_TRUE(TextUtils::CreateTextFrame(secondFrame, second).IsValid());
    // A graphic frame holds no text, so it must add nothing to the count and must not make the
    // walk of the group fail.
    const UIDRef graphic = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(400, 36, 450, 86),
                                                    FrameContent::kGraphic);
    UIDList items(fDB);
    for (const UIDRef& item : {firstFrame, secondFrame, graphic}) items.Append(item.GetUID());
    const UIDRef group = LayoutUtils::CreateGroup(items);
    ASSERT_TRUE(group.IsValid());
    TagLink(first, 0, 4, "4", 1);
    TagLink(second, 0, 4, "9", 2);  // over the story's closing return, which the walk leaves out

    int32 count = 0, highest = 0;
    TGPXSmartTagsCallback walker(0, &count, &highest, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    // An invalid UID is answered with 0 and no work. The count is checked before the group is
    // walked because both calls use the same walker and counters.
    EXPECT_EQ(walker.WalkPageItem(fDB, kInvalidUID, &walker), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(walker.WalkPageItem(fDB, group.GetUID(), &walker), 0);
    EXPECT_EQ(count, 2);
    // The highest value comes from the keys "4" and "9", not from the tag ids 1 and 2 that the
    // maps show.
    EXPECT_EQ(highest, 9);
    EXPECT_EQ(TagMap(first), "-11--");
    EXPECT_EQ(TagMap(second), "22-2") << "the closing return, outside the walk, keeps its tag";
}

TEST_F(SmartTagsCallbackTest, WithoutAnActiveDefinitionTheWalkerIsNotReady) {
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    // Undoes the fixture's load before the walker is built, as the walker's status is asked for
    // right after construction. TearDown later repeats the same two calls.
    ClearCurrentDefinition();
    int32 count = 0;
    TGPXSmartTagsCallback walker(0, &count, nullptr, PMString());
    EXPECT_EQ(walker.GetStatus(), 1);
    // The walker's status of 1 comes back as the result of the document walk, and the counter
    // stays as the caller set it.
    EXPECT_EQ(ForEachStory(fDB->GetDocument(), &walker), 1);
    EXPECT_EQ(count, 0);
}

}  // namespace
