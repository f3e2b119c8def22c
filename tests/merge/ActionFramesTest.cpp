// Action frames of a document as the host holds it with the plug-ins loaded: the frames of a story
// found and counted, the pages of passing frames left out of the build page table and the pages
// after them renumbered, and the failures that must not pass silently (a frame whose text cannot
// be read, a page that cannot be left out). Also the services the evaluation stands on: leaving a
// build page out, composing the document and copying a story's text.
#include "model/DataTagAttrTestSupport.h"

#include "ActionFrames.h"
#include "BuildTableRows.h"
#include "DataTagManager.h"
#include "DocumentUtilities.h"
#include "EngineState.h"
#include "ErrorFile.h"
#include "ITextFrame.h"
#include "MainPrefsBlock.h"
#include "RunCounters.h"
#include "TextComposer.h"

#include <string>
#include <vector>

namespace {

AttrItemRec Item(int32 code, const char* arg = "") {
    AttrItemRec item;
    item.item = code;
    item.arg = PMString(arg, PMString::kDontTranslateDuringCall);
    return item;
}

class ActionFramesTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
        ClearActionFrameLists();
        // Four pages, one record set each of two pages: pages 0 and 1 are set 0, 2 and 3 set 1.
        for (int32 i = 0; i < 3; ++i) ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
        ASSERT_EQ(LayoutUtils::GetPageCount(fDB), 4);
        ScopedBuildTables::Install({0, 0, 1, 1}, 2);
        MainPrefs.Set(kPrefMergeOption8630, uint8(1));  // a new preferences block's value
        AlertLog::Clear();
    }
    void TearDown() override {
        ClearActionFrameLists();
        (void)FreeBuildDocumentTables(0);  // answers the status it is given
        MainPrefs.Set(kPrefMergeOption8630, uint8(1));
        DataTagFixture::TearDown();
    }

    UIDRef Document() const { return ::GetUIDRef(fDoc); }

    // A text frame on page `page` showing a new story of `text`, with an action-frame record of
    // one criterion and one first action (criterion 0: no record).
    UIDRef ActionFrame(int32 page, const char* text, AttrItemRec criterion, int32 action,
                       PMRect bounds = PMRect(36, 36, 300, 300)) {
        const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, page), bounds);
        const UIDRef story = NewStory(text);
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
        if (criterion.item != 0) {
            ActionFrameAttrRec record;
            record.critList = {criterion};
            record.actionList = {Item(action)};
            EXPECT_EQ(WriteActionFrameAttr(frame, &record), 0);
        }
        return frame;
    }

    // What a text pass does with each story it merged: collect its action frames and keep them.
    int32 CollectAndKeep(const UIDRef& frame) {
        int32 count = 0;
        EXPECT_EQ(EvaluateActionFrames(TextUtils::GetStoryOfFrame(frame), 1, &count), 0);
        EXPECT_EQ(KeepEvaluatedActionFrames(), 0);
        return count;
    }

    // "o" for each omitted row of the build page table, "-" for each other.
    static std::string Omitted() {
        std::string rows;
        for (int32 i = 0; i < 4; ++i) {
            int32 position = 0;
            GetPageSetPosition(i, &position, nullptr);
            rows += position == -2 ? 'o' : '-';
        }
        return rows;
    }

    std::string PageNames() const {
        std::string names;
        for (int32 i = 0; i < LayoutUtils::GetPageCount(fDB); ++i)
            names += (i ? " " : "") + LayoutUtils::GetPageName(LayoutUtils::GetNthPage(fDB, i)).GetUTF8String();
        return names;
    }

    static std::vector<std::string> Alerts() {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries()) texts.push_back(alert.text);
        AlertLog::Clear();
        return texts;
    }
};

struct PassFrame {
    const char* text;
    AttrItemRec criterion;
    int32 action;
};
struct PassCase {
    const char* name;
    std::vector<PassFrame> onPageOne;  // the frames of the first page, in story order
    const char* omitted;
    const char* names;
};

void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class ActionFramePassTest : public ActionFramesTest, public testing::WithParamInterface<PassCase> {};

TEST_P(ActionFramePassTest, PassingFramesLeaveTheirPageOutOnlyWithFirstActionOne) {
    const PassCase& c = GetParam();
    int32 counted = 0;
    for (const PassFrame& f : c.onPageOne) counted += CollectAndKeep(ActionFrame(0, f.text, f.criterion, f.action));
    EXPECT_EQ(counted, static_cast<int32>(c.onPageOne.size())) << "every frame with a record is counted";
    EXPECT_EQ(GetDocumentActionFrameCount(), counted);

    EXPECT_EQ(ApplyActionFrames(Document()), 0);
    EXPECT_EQ(Omitted(), c.omitted);
    EXPECT_EQ(PageNames(), c.names);
    EXPECT_EQ(GetDocumentActionFrameCount(), 0);
    EXPECT_EQ(GetStoryActionFrameCount(), 0);
    EXPECT_TRUE(Alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionFramePassTest,
    testing::Values(
        PassCase{"EitherOfTwoPassing", {{"nothing here", Item(2, "SOLD"), 1}, {"SOLD OUT", Item(2, "SOLD"), 1}},
                 "o---", "1 1 2 3"},
        PassCase{"NeitherPassing", {{"nothing here", Item(2, "SOLD"), 1}, {"left", Item(2, "SOLD"), 1}}, "----",
                 "1 2 3 4"},
        PassCase{"EmptyTextCriterion1", {{"", Item(1), 1}}, "o---", "1 1 2 3"},
        PassCase{"WhiteSpaceOnlyCriterion3", {{" \t\xE2\x80\x83", Item(3), 1}}, "o---", "1 1 2 3"},
        PassCase{"TextLeftCriterion1", {{"x", Item(1), 1}}, "----", "1 2 3 4"},
        PassCase{"FirstAction2OmitsNothing", {{"", Item(1), 2}}, "----", "1 2 3 4"},
        PassCase{"PassingAction2BesideFailingAction1", {{"", Item(1), 2}, {"x", Item(1), 1}}, "----", "1 2 3 4"}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST_F(ActionFramesTest, AFrameIsTestedOnWhatItShowsIncludingItsTablesCells) {
    // The frame shows "ab" and a table whose cell holds the compare text.
    const UIDRef first = ActionFrame(0, "ab", Item(2, "SOLD"), 1, PMRect(36, 36, 300, 300));
    const UIDRef story = TextUtils::GetStoryOfFrame(first);
    const UIDRef table = TextUtils::InsertTable(story, 2, 1, 1);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("SOLD")), kSuccess);
    bool passed = false;
    ASSERT_EQ(RecomposeDocument(Document(), 0), 0);
    EXPECT_EQ(MatchActionFrameText(first, {Item(2, "SOLD")}, &passed), 0);
    EXPECT_TRUE(passed);
    EXPECT_EQ(MatchActionFrameText(first, {Item(0), Item(9), Item(2, "ab")}, &passed), 0);
    EXPECT_TRUE(passed) << "any criterion passing will do";

    const UIDRef plain = ActionFrame(0, "ab", Item(0), 0, PMRect(36, 400, 300, 500));
    EXPECT_EQ(MatchActionFrameText(plain, {Item(2, "ab\r")}, &passed), 0);
    EXPECT_FALSE(passed) << "the story's closing return is no text of the frame";
    EXPECT_EQ(MatchActionFrameText(plain, {Item(2, "ab")}, &passed), 0);
    EXPECT_TRUE(passed);

    // Not a text frame: status 1.
    const UIDRef empty = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(0, 0, 10, 10));
    EXPECT_EQ(MatchActionFrameText(empty, {Item(1)}, &passed), 1);
    EXPECT_FALSE(passed);
    EXPECT_EQ(MatchActionFrameText(kInvalidUIDRef, {Item(1)}, &passed), 1);
}

// The second frame of a thread whose text all fits the first shows nothing: its text is empty, so
// it passes criterion 1 and leaves its page out; a frame with text left does not.
TEST_F(ActionFramesTest, AThreadsFrameThatShowsNoTextPassesTheEmptyTextCriterion) {
    const UIDRef first = ActionFrame(0, "all text here", Item(1), 1);
    const UIDRef second = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 2), PMRect(36, 36, 300, 300));
    ASSERT_TRUE(TextUtils::CreateTextFrame(second, TextUtils::GetStoryOfFrame(first)).IsValid());
    ActionFrameAttrRec record;
    record.critList = {Item(1)};
    record.actionList = {Item(1)};
    ASSERT_EQ(WriteActionFrameAttr(second, &record), 0);
    ASSERT_EQ(RecomposeDocument(Document(), 0), 0);
    bool passed = false;
    EXPECT_EQ(MatchActionFrameText(second, {Item(1)}, &passed), 0);
    EXPECT_TRUE(passed);

    EXPECT_EQ(CollectAndKeep(first), 2);
    EXPECT_EQ(ApplyActionFrames(Document()), 0);
    EXPECT_EQ(Omitted(), "--o-");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ActionFramesTest, FramesOfAStoryAreCollectedOnceEachInFrameOrderAndOnlyRecordsCount) {
    const UIDRef one = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 2), PMRect(36, 36, 300, 300));
    const UIDRef two = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(36, 36, 300, 300));
    const UIDRef story = NewStory("threaded text");
    ASSERT_TRUE(TextUtils::CreateTextFrame(one, story, 3).IsValid());  // three columns: one item
    ASSERT_TRUE(TextUtils::CreateTextFrame(two, story).IsValid());
    std::vector<UIDRef> items;
    ASSERT_EQ(CollectStoryFrames(story, &items), 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], one);
    EXPECT_EQ(items[1], two);

    ActionFrameAttrRec record;
    record.critList = {Item(1)};
    record.actionList = {Item(1)};
    ASSERT_EQ(WriteActionFrameAttr(two, &record), 0);
    int32 counter = 5;
    EXPECT_EQ(EvaluateActionFrames(story, 0, &counter), 0);
    EXPECT_EQ(counter, 6) << "the count is added to";
    EXPECT_EQ(GetStoryActionFrameCount(), 0) << "without collecting nothing is kept";
    EXPECT_EQ(EvaluateActionFrames(story, 1, nullptr), 0);
    EXPECT_EQ(GetStoryActionFrameCount(), 1);
    EXPECT_EQ(EvaluateActionFrames(NewStory("no frames"), 1, &counter), 0);
    EXPECT_EQ(GetStoryActionFrameCount(), 0) << "every call starts the story's list again";
    EXPECT_EQ(counter, 6);

    items.clear();
    EXPECT_EQ(CollectStoryFrames(one, &items), 1) << "a frame is no story";
    EXPECT_EQ(EvaluateActionFrames(one, 1, &counter), 1);
}

TEST_F(ActionFramesTest, WithoutActionFramesNothingHappens) {
    (void)ActionFrame(1, "", Item(0), 1);  // a text frame without a record
    EXPECT_EQ(CollectAndKeep(ActionFrame(1, "", Item(0), 1)), 0);
    const UIDRef frame = ActionFrame(1, "x", Item(0), 1);
    ASSERT_EQ(TextUtils::InsertText(TextUtils::GetStoryOfFrame(frame), 0, WideString("changed ")), kSuccess);
    EXPECT_EQ(ApplyActionFrames(Document()), 0);
    EXPECT_TRUE(TextComposer::NeedsRecompose(TextUtils::GetMultiColumnItem(frame)))
        << "an empty list does not even compose the document";
    EXPECT_EQ(Omitted(), "----");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ActionFramesTest, FramesKeptFromAnotherDocumentAreNotItsToTest) {
    (void)CollectAndKeep(ActionFrame(0, "", Item(1), 1));
    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ApplyActionFrames(::GetUIDRef(other)), 0);
    EXPECT_EQ(Omitted(), "----");
    EXPECT_EQ(GetDocumentActionFrameCount(), 0);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ActionFramesTest, AFrameWhoseTextCannotBeReadStopsEveryOmissionAndIsReported) {
    // The first frame passes; the second is gone before the evaluation.
    (void)CollectAndKeep(ActionFrame(0, "", Item(1), 1));
    const UIDRef gone = ActionFrame(2, "", Item(1), 1);
    (void)CollectAndKeep(gone);
    UIDList items(fDB);
    items.Append(gone.GetUID());
    ASSERT_EQ(LayoutUtils::DeleteItems(items), kSuccess);

    EXPECT_EQ(ApplyActionFrames(Document()), 1);
    EXPECT_EQ(Omitted(), "----");
    EXPECT_EQ(PageNames(), "1 2 3 4");
    EXPECT_EQ(Alerts(), std::vector<std::string>{
                            "The text of an action frame could not be read: no page was left out of the output."});
    EXPECT_EQ(GetDocumentActionFrameCount(), 0) << "the lists are emptied whatever happened";
}

TEST_F(ActionFramesTest, InARequestedRunTheFailureGoesToItsErrorFileWithoutAnAlert) {
    const std::string path = (fRoot / "requester-errors.txt").string();
    ASSERT_EQ(SetErrorFilePath(path.c_str()), 0);
    gEngineState.RequestRunActive = 1;
    gEngineState.RequesterWantsAlerts = 0;
    ScopedBuildTables::Install({0}, 1);
    (void)CollectAndKeep(ActionFrame(2, "", Item(1), 1));
    EXPECT_EQ(ApplyActionFrames(Document()), 1);
    EXPECT_EQ(testing_helpers::ReadFile(path), "Page 3 could not be left out of the output.\r\n");
    size_t shown = 0;
    for (const AlertRecord& alert : AlertLog::Entries()) shown += alert.shown ? 1 : 0;
    EXPECT_EQ(shown, 0u);
    AlertLog::Clear();
    gEngineState.RequestRunActive = 0;
    EXPECT_EQ(SetErrorFilePath(nullptr), 0);
}

TEST_F(ActionFramesTest, APageThatCannotBeLeftOutIsReportedAndStopsTheOmissions) {
    // The table knows three of five pages only: the fourth and fifth pages' omissions are refused.
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
    ScopedBuildTables::Install({0, 1, 2}, 1);
    (void)CollectAndKeep(ActionFrame(4, "", Item(1), 1));
    (void)CollectAndKeep(ActionFrame(3, "", Item(1), 1));
    (void)CollectAndKeep(ActionFrame(0, "", Item(1), 1));
    EXPECT_EQ(ApplyActionFrames(Document()), 1);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Page 4 could not be left out of the output."})
        << "the fifth page, after the refused one, is not tried";
    int32 position = 0;
    GetPageSetPosition(0, &position, nullptr);
    EXPECT_EQ(position, -2) << "the page before the refused one is left out";
}

TEST_F(ActionFramesTest, PagesAreLeftOutInPageOrderSoNumberingRunsOnAcrossEveryGap) {
    // Frames of facing pages are kept in the spread's item order: here the later page's first.
    MainPrefs.Set(kPrefMergeOption8630, uint8(0));
    (void)CollectAndKeep(ActionFrame(2, "", Item(1), 1));
    (void)CollectAndKeep(ActionFrame(1, "", Item(1), 1));
    EXPECT_EQ(ApplyActionFrames(Document()), 0);
    EXPECT_EQ(Omitted(), "-oo-");
    EXPECT_EQ(PageNames(), "1 2 2 2") << "the page after both gaps follows the first page";
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ActionFramesTest, OmitBuildPageMarksItsRowAndRenumbersWithinTheRecordSet) {
    // Edges of the table: its row count is the first index refused.
    EXPECT_EQ(OmitBuildPage(Document(), 4, 1, 1), kOmitBuildPageRefused);
    EXPECT_EQ(OmitBuildPage(Document(), -1, 1, 1), kOmitBuildPageRefused);
    EXPECT_EQ(Omitted(), "----");

    // Without renumbering only the row is marked; mark 0 marks nothing.
    EXPECT_EQ(OmitBuildPage(Document(), 3, 1, 0), kOmitBuildPageDone);
    EXPECT_EQ(OmitBuildPage(Document(), 2, 0, 1), kOmitBuildPageDone);
    EXPECT_EQ(Omitted(), "---o");
    EXPECT_EQ(PageNames(), "1 2 3 4");

    // Page 1 ends record set 0: with the option at 8630 on, the next set keeps its numbers.
    EXPECT_EQ(OmitBuildPage(Document(), 1, 1, 1), kOmitBuildPageDone);
    EXPECT_EQ(PageNames(), "1 2 3 4");
    // Page 0 has page 1 of its own set after it: numbering runs on across the gap.
    EXPECT_EQ(OmitBuildPage(Document(), 0, 1, 1), kOmitBuildPageDone);
    EXPECT_EQ(Omitted(), "oo-o");
    EXPECT_EQ(PageNames(), "1 1 2 3");

    // With the option off, across record sets too; the last page has nothing after it.
    MainPrefs.Set(kPrefMergeOption8630, uint8(0));
    EXPECT_EQ(OmitBuildPage(Document(), 2, 1, 1), kOmitBuildPageDone);
    EXPECT_EQ(PageNames(), "1 1 2 2");
    EXPECT_EQ(OmitBuildPage(Document(), 3, 1, 1), kOmitBuildPageDone);
    EXPECT_EQ(PageNames(), "1 1 2 2");

    ScopedBuildTables::Install({}, 0);
    EXPECT_EQ(OmitBuildPage(Document(), 0, 1, 1), kOmitBuildPageRefused) << "no table, no rows";
}

TEST_F(ActionFramesTest, RenumberingKeepsTheSectionsLookAndLeavesARestartedSectionAlone) {
    MainPrefs.Set(kPrefMergeOption8630, uint8(0));
    // Pages 1 to 3 are a section "A-" in lower roman from 5; page 3 starts its own numbering.
    ASSERT_TRUE(LayoutUtils::AddSection(LayoutUtils::GetNthPage(fDB, 1), PMString("A-"), 5, false,
                                        SectionNumbering::kLowerRoman)
                    .IsValid());
    ASSERT_TRUE(LayoutUtils::AddSection(LayoutUtils::GetNthPage(fDB, 3), PMString(), 20).IsValid());
    ASSERT_EQ(PageNames(), "1 A-v A-vi 20");
    EXPECT_EQ(OmitBuildPage(Document(), 1, 1, 1), kOmitBuildPageDone);
    EXPECT_EQ(PageNames(), "1 A-v A-v 20");
    EXPECT_EQ(OmitBuildPage(Document(), 2, 1, 1), kOmitBuildPageDone);
    EXPECT_EQ(PageNames(), "1 A-v A-v 20") << "a section that sets its own number is the user's";

    // A section that continues the numbering is given the omitted page's number.
    ASSERT_TRUE(LayoutUtils::AddSection(LayoutUtils::GetNthPage(fDB, 3), PMString("B-"), 1, true).IsValid());
    ASSERT_EQ(PageNames(), "1 A-v A-v B-6");
    EXPECT_EQ(OmitBuildPage(Document(), 2, 1, 1), kOmitBuildPageDone);
    EXPECT_EQ(PageNames(), "1 A-v A-v B-5");
}

TEST_F(ActionFramesTest, RecomposingComposesEveryStoryOfAnOpenDocument) {
    const UIDRef frame = ActionFrame(0, "some text", Item(0), 0);
    const UIDRef columns = TextUtils::GetMultiColumnItem(frame);
    ASSERT_EQ(TextUtils::InsertText(TextUtils::GetStoryOfFrame(frame), 0, WideString("more ")), kSuccess);
    ASSERT_TRUE(TextComposer::NeedsRecompose(columns));
    EXPECT_EQ(RecomposeDocument(UIDRef(), 1), 0);
    EXPECT_TRUE(TextComposer::NeedsRecompose(columns));
    EXPECT_EQ(RecomposeDocument(Document(), 1), 0);
    EXPECT_FALSE(TextComposer::NeedsRecompose(columns));
}

// Without marking, only stories that changed compose again; marking all composes every story.
TEST_F(ActionFramesTest, RecomposingWithEveryStoryMarkedComposesEvenUnchangedOnes) {
    const UIDRef changed = TextUtils::GetStoryOfFrame(ActionFrame(0, "some text", Item(0), 0));
    const UIDRef unchanged = TextUtils::GetStoryOfFrame(ActionFrame(0, "other text", Item(0), 0));
    EXPECT_EQ(RecomposeDocument(Document(), 0), 0);
    const uint64 changedCount = TextComposer::GetCompositionCount(changed);
    const uint64 unchangedCount = TextComposer::GetCompositionCount(unchanged);
    ASSERT_EQ(TextUtils::InsertText(changed, 0, WideString("more ")), kSuccess);
    EXPECT_EQ(RecomposeDocument(Document(), 0), 0);
    EXPECT_EQ(TextComposer::GetCompositionCount(changed), changedCount + 1);
    EXPECT_EQ(TextComposer::GetCompositionCount(unchanged), unchangedCount);
    EXPECT_EQ(RecomposeDocument(Document(), 1), 0);
    EXPECT_EQ(TextComposer::GetCompositionCount(changed), changedCount + 2);
    EXPECT_EQ(TextComposer::GetCompositionCount(unchanged), unchangedCount + 1);
}

}  // namespace
