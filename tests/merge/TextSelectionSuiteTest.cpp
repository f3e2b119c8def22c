// The text selection suite as callers reach it (the abstract suite on the selection manager,
// forwarding to the data-merge plug-in's concrete suite): inserting linked text at a caret and
// over a range, a failed replacement, reading links, removing tags, the panel refresh, the
// caller's status with nothing of the kind selected; and the concrete suite run in this process
// for what the engine's own state decides (the progress display of the range walkers).
#include "host/document/LayoutFixture.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ISelectionManager.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "Progress.h"
#include "TextIDs.h"
#include "TextSelectionSuite.h"
#include "TextUtils.h"
#include "../tags/TagTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class TextSelectionSuiteTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        InitProgressState();
        MainPrefs.Clear();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        fStory = TextUtils::CreateStory(fDB, WideString("Hello world\rSecond"));
        ASSERT_TRUE(fStory.IsValid());
        fLink = tag_testing::MakeLink("K1", "Name");
    }

    static InterfacePtr<ITGPXSuiteText> Suite() {
        return InterfacePtr<ITGPXSuiteText>(GetSelectionManager(), IID_ITGPXSUITETEXT);
    }
    static InterfacePtr<ITGPXDataTagManager> Manager() {
        return InterfacePtr<ITGPXDataTagManager>(GetExecutionContextSession(), UseDefaultIID());
    }
    // The tag run at `position` as the tag manager reports it: start and length, -1 for none.
    std::pair<int32, int32> TagAt(int32 position) const {
        InterfacePtr<ITextModel> model(fStory, UseDefaultIID());
        tagDataRec names;
        int32 start = position, length = 0, outStart = -1, outLength = -1;
        void* block = nullptr;
        (void)Manager()->GetTagRunAt(model.get(), names, start, length, &block, &outStart, &outLength);
        if (block) FreeMemoryBlock(block);
        return {outStart, outLength};
    }
    // Tags [start, start + length) of the story with the test link.
    void Tag(int32 start, int32 length) const {
        InterfacePtr<ITextModel> model(fStory, UseDefaultIID());
        void* blob = nullptr;
        ASSERT_EQ(SerializeLinkRecord(&fLink, &blob, 0), 0);
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
        ASSERT_EQ(Manager()->ApplyTagToText(model.get(), names, blob, start, length), kSuccess);
    }
    static TextTarget Selection() {
        TextTarget target;
        (void)GetSelectionManager()->GetTextSelection(target);
        return target;
    }
    std::string Text() const { return TextUtils::GetText(fStory).GetUTF8String(); }

    UIDRef fStory;
    dbLinkRec fLink{};
};

TEST_F(TextSelectionSuiteTest, InsertLinkedTextAtACaretTagsAllButTheLastCharacterOrTheWholeRange) {
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 6, 0));
    InterfacePtr<ITGPXSuiteText> suite = Suite();
    ASSERT_TRUE(suite);

    // At a caret with wholeLength 0: the text goes in, all but its last character is tagged,
    // and the selection is left alone.
    const PMString text("big ");
    int32 tagStart = -1, tagLength = -1;
    EXPECT_EQ(suite->InsertLinkedText(6, 0, &text, 0, &fLink, tagStart, tagLength, 0), 0);
    EXPECT_EQ(Text(), "Hello big world\rSecond\r");
    EXPECT_EQ(tagStart, 6);
    EXPECT_EQ(tagLength, 3);
    EXPECT_EQ(TagAt(6), std::make_pair(6, 3));
    EXPECT_EQ(TagAt(9), std::make_pair(-1, -1));  // the space after "big" stays plain
    EXPECT_EQ(Selection().length, 0);

    // wholeLength 1 and no text: exactly the range is tagged and selected.
    EXPECT_EQ(suite->InsertLinkedText(10, 5, nullptr, 1, &fLink, tagStart, tagLength, 0), 0);
    EXPECT_EQ(Text(), "Hello big world\rSecond\r");
    EXPECT_EQ(TagAt(10), std::make_pair(10, 5));
    EXPECT_EQ(Selection().start, 10);
    EXPECT_EQ(Selection().length, 5);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);

    // Nothing to insert and nothing to tag: nothing happens.
    const PMString empty;
    tagStart = tagLength = -7;
    EXPECT_EQ(suite->InsertLinkedText(2, 0, &empty, 1, &fLink, tagStart, tagLength, 0), 0);
    EXPECT_EQ(tagStart, -7);
    EXPECT_EQ(TagAt(2), std::make_pair(-1, -1));
}

TEST_F(TextSelectionSuiteTest, InsertLinkedTextTagsTheInsertedLengthInStoryCharacters) {
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 0, 0));
    // Two characters outside the 8-bit encoding, one of them a surrogate pair: 3 story units.
    const PMString text(std::string("\xE2\x82\xAC\xF0\x9F\x98\x80").c_str());
    int32 tagStart = -1, tagLength = -1;
    EXPECT_EQ(Suite()->InsertLinkedText(0, 0, &text, 1, &fLink, tagStart, tagLength, 0), 0);
    EXPECT_EQ(tagLength, 3);
    EXPECT_EQ(TagAt(0), std::make_pair(0, 3));
    EXPECT_EQ(TagAt(3), std::make_pair(-1, -1));  // "Hello" is not tagged
}

TEST_F(TextSelectionSuiteTest, InsertLinkedTextStopsWithAFailedReplacementAndTagsNothing) {
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 0, 5));
    tag_testing::FailNthCommand failReplace(kReplaceTextCmdBoss, 1);
    const PMString text("Howdy");
    int32 tagStart = -1, tagLength = -1;
    EXPECT_NE(Suite()->InsertLinkedText(0, 5, &text, 1, &fLink, tagStart, tagLength, 0), 0);
    EXPECT_EQ(Text(), "Hello world\rSecond\r");
    EXPECT_EQ(TagAt(0), std::make_pair(-1, -1));
    EXPECT_EQ(tagStart, -1);
    EXPECT_EQ(tagLength, -1);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(TextSelectionSuiteTest, GetLinkAtReadsTheTagOrReportsNothingInPlainText) {
    Tag(6, 5);
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 1, 2));
    dbLinkRec link{};
    int32 runStart = 9, runLength = 9;
    // Plain text: 0, not found, the run -1, the selection as it was.
    EXPECT_EQ(Suite()->GetLinkAt(2, 0, 1, &link, runStart, runLength, 0), 0);
    EXPECT_EQ(link.foundFlag, -1);
    EXPECT_EQ(runStart, -1);
    EXPECT_EQ(runLength, -1);
    EXPECT_EQ(Selection().start, 1);
    EXPECT_EQ(Selection().length, 2);

    // Inside the tag: its link, its run, and the run selected when asked.
    EXPECT_EQ(Suite()->GetLinkAt(8, 0, 1, &link, runStart, runLength, 0), 0);
    EXPECT_EQ(link.foundFlag, 0);
    EXPECT_EQ(std::memcmp(link.searchKey, fLink.searchKey, fLink.searchKey[0] + 1), 0);
    EXPECT_EQ(runStart, 6);
    EXPECT_EQ(runLength, 5);
    EXPECT_EQ(Selection().start, 6);
    EXPECT_EQ(Selection().length, 5);
}

TEST_F(TextSelectionSuiteTest, RemoveLinkAtACaretTakesTheWholeTagClearingARangeOnlyTheRange) {
    Tag(0, 5);
    Tag(6, 5);
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 2, 0));
    EXPECT_EQ(Suite()->RemoveLink(2, 0, 0, 0), 0);
    EXPECT_EQ(TagAt(0), std::make_pair(-1, -1));
    EXPECT_EQ(TagAt(4), std::make_pair(-1, -1));

    EXPECT_EQ(Suite()->ClearTagAttributes(6, 2, 0, 0), 0);
    EXPECT_EQ(TagAt(6), std::make_pair(-1, -1));
    EXPECT_EQ(TagAt(8), std::make_pair(8, 3));
    EXPECT_EQ(Text(), "Hello world\rSecond\r");
}

TEST_F(TextSelectionSuiteTest, TrimSelectionRangeNarrowsPastBlanksAndSelectsWhenAsked) {
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString(" \t ab \r  ")), kSuccess);
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 0, 0));
    struct Case {
        int32 start, length;
        int32 trimmedStart, trimmedLength;
    };
    // "ab" between blanks; only blanks and a return: length 0 at the range's end.
    for (const Case& c : {Case{0, 7, 3, 2}, Case{5, 4, 9, 0}}) {
        SCOPED_TRACE(c.start);
        int32 start = c.start, length = c.length;
        EXPECT_EQ(Suite()->TrimSelectionRange(start, length, 1, 0), 0);
        EXPECT_EQ(start, c.trimmedStart);
        EXPECT_EQ(length, c.trimmedLength);
        EXPECT_EQ(Selection().start, c.trimmedStart);
        EXPECT_EQ(Selection().length, c.trimmedLength);
    }
    EXPECT_EQ(Text(), " \t ab \r  Hello world\rSecond\r");
}

TEST_F(TextSelectionSuiteTest, RefreshPanelSucceedsWithTextSelected) {
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 0, 3));
    EXPECT_EQ(Suite()->RefreshPanel(nullptr), 0);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    GetSelectionManager()->DeselectAll();
    EXPECT_EQ(Suite()->RefreshPanel(nullptr), 0);
}

TEST_F(TextSelectionSuiteTest, CallersStatusComesBackWhateverIsSelected) {
    dbLinkRec link{};
    int32 runStart = 0, runLength = 0;
    // Nothing selected, then page items (no text suite), then text: a failed status is kept.
    EXPECT_EQ(Suite()->GetLinkAt(0, 0, 0, &link, runStart, runLength, 375), 375);
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 90, 90));
    UIDList items(fDB);
    items.Append(frame.GetUID());
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(items));
    EXPECT_EQ(Suite()->PullTextRange(0, 3, 0, 12), 12);
    EXPECT_EQ(Suite()->HasTextFocus(), 0);
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 0, 3));
    EXPECT_EQ(Suite()->RemoveLink(0, 3, 0, 12), 12);
    EXPECT_EQ(Suite()->HasTextFocus(), 1);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

// The concrete suite run in this process, on the host's text selection boss, so that the engine
// state the test sets is the state it reads.
class TextSuiteInProcessTest : public TextSelectionSuiteTest {
protected:
    void SetUp() override {
        TextSelectionSuiteTest::SetUp();
        fBoss = static_cast<BossObject*>(
            GetSelectionManager()->QueryConcreteBoss(SelectionKind::kText, IID_IBOSSOBJECT));
        ASSERT_NE(fBoss, nullptr);
        fSuite = std::make_unique<TGPXSuiteTextCSB>(fBoss);
    }
    void TearDown() override {
        fSuite.reset();
        if (fBoss) fBoss->Release();
        TextSelectionSuiteTest::TearDown();
    }
    BossObject* fBoss = nullptr;
    std::unique_ptr<TGPXSuiteTextCSB> fSuite;
};

TEST_F(TextSuiteInProcessTest, RangeWalkersShowProgressFromTheThresholdWithTheSwitchOn) {
    struct Case {
        int32 length;
        uint8 showSwitch;
        bool shown;
    };
    const Case cases[] = {{1023, 1, false}, {1024, 1, true}, {1024, 0, false}};
    InterfacePtr<ITextModel> model(fStory, UseDefaultIID());
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString(std::string(2000, 'x'))), kSuccess);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        MainPrefs.Set(kPrefShowProgress, c.showSwitch);
        InitProgressState();
        ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 0, c.length));
        EXPECT_EQ(fSuite->ProofTextRange(0, c.length, 0, 0), 0);
        EXPECT_EQ(!GetProgressSteps().empty(), c.shown);
    }
}

// A merge whose walker cannot start (no definition chosen, so no data to merge from) must not
// look like a merge that ran: the slot answers a failure and the tagged text stays as it was.
TEST_F(TextSuiteInProcessTest, PullWithAWalkerThatCannotStartReportsAFailure) {
    Tag(0, 5);
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, 6, 0));
    EXPECT_NE(fSuite->PullTextRange(0, 5, 1, 0), 0);
    EXPECT_EQ(Text(), "Hello world\rSecond\r");
    EXPECT_EQ(TagAt(0), std::make_pair(0, 5));
    EXPECT_EQ(Selection().start, 6);
}

}  // namespace
