// Run preparation of frame links in catalog processing, over a document as the host holds it:
// which pass merges a link, and the first link's key on the page taken and written back.
#include "host/document/LayoutFixture.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "DataTagManager.h"
#include "FrameLinkRecord.h"
#include "ISession.h"
#include "LinkRecordForm.h"
#include "TextUtils.h"
#include "LinkKeySteps.h"
#include "ITextStrands.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "RunStateHelpers.h"
#include "RunFlags.h"
#include "TestHelpers.h"
#include "tags/TagTestSupport.h"

#include <cstring>
#include <string>

namespace {

using testing_helpers::P;

// "Top" takes the key of the first link on its page, "Spread" of the first on its spread.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Top\" extractionRecord;\r\n\t\t1 0 0 \"\" magicKey;\r\n"
    "\t\"Spread\" extractionRecord;\r\n\t\t2 0 0 \"\" magicKey;\r\n"
    "\t\"Prev\" extractionRecord;\r\n\t\t3 0 0 \"\" magicKey;\r\n"
    "\t\"PrevName\" extractionRecord;\r\n\t\t3 0 0 \"Name\" magicKey;\r\n"
    "\t\"Next\" extractionRecord;\r\n\t\t4 0 0 \"\" magicKey;\r\n"
    "\t\"Self\" extractionRecord;\r\n\t\t5 0 0 \"\" magicKey;\r\n"
    "\t\"NextKey\" extractionRecord;\r\n\t\t7 0 0 \"\" magicKey;\r\n"
    "\t\"PrevKey\" extractionRecord;\r\n\t\t6 0 0 \"\" magicKey;\r\n"
    "\t\"Nowhere\" extractionRecord;\r\n\t\t8 0 0 \"\" magicKey;\r\n"
    "\t\"File\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t2 type;\r\n";

class LinkKeyStepsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        ClearCurrentDefinition();
        gEngineState.ProductMode = kProductModeMerge;
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        SetSecondPassFlag(0);
        SetFirstOnLinkCount(0);
        fSmartTagsOption = MainPrefs.Get(kPrefTaggingOption);
        fAssetLinksOption = MainPrefs.Get(kPrefPullWalkerOption22141);
    }
    void TearDown() override {
        SetSecondPassFlag(0);
        SetFirstOnLinkCount(0);
        SetSmartTagsFlag(0);
        ASSERT_EQ(EndAssetCollection(0), 0);
        MainPrefs.Set(kPrefTaggingOption, fSmartTagsOption);
        MainPrefs.Set(kPrefPullWalkerOption22141, fAssetLinksOption);
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        LayoutFixture::TearDown();
    }

    UIDRef Linked(const UIDRef& where, const PMRect& bounds, const char* key, const char* extraction) {
        const UIDRef frame = LayoutUtils::CreateFrame(where, bounds, FrameContent::kGraphic);
        dbLinkRec link = tag_testing::MakeLink(key, extraction);
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }

    // Prepares the frame's link as the frame walker does; the key the frame holds afterwards.
    std::pair<bool, std::string> Prepare(FirstOnLinkTracker& tracker, const UIDRef& frame, int16 mergeKind) {
        dbLinkRec link{};
        EXPECT_EQ(ReadFrameLinkRecord(frame, &link, 0), 0);
        LinkStepState state;
        state.definition = fDefinition;
        state.linkRecord = &link;
        state.item = frame;
        state.mergeKind = mergeKind;
        bool process = false;
        EXPECT_EQ(PrepareFrameLinkRun(state, tracker, &process, 0), 0);
        dbLinkRec stored{};
        EXPECT_EQ(ReadFrameLinkRecord(frame, &stored, 0), 0);
        EXPECT_EQ(std::memcmp(stored.searchKey, link.searchKey, size_t(link.searchKey[0]) + 1), 0)
            << "the key is written back";
        return {process, std::string(reinterpret_cast<const char*>(stored.searchKey + 1), stored.searchKey[0])};
    }

    void TagText(const UIDRef& story, int32 start, int32 length, const char* key, const char* extraction) {
        dbLinkRec link = tag_testing::MakeLink(key, extraction);
        void* block = nullptr;
        ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        ASSERT_NE(manager, nullptr);
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        ASSERT_EQ(manager->ApplyTagToText(text, names, block, start, length), kSuccess);
    }

    // The link record of the tag run that holds `start`, as the story holds it; its range goes to
    // *runStart and *runLength when given.
    static dbLinkRec LinkOfRun(ITextModel* text, int32 start, int32 length, int32* runStart = nullptr,
                               int32* runLength = nullptr) {
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        tagDataRec names;
        void* block = nullptr;
        int32 s = start, l = length;
        (void)manager->GetTagRunAt(text, names, s, l, &block, nullptr, nullptr);
        dbLinkRec link{};
        EXPECT_EQ(ParseLinkRecord(block, true, &link, 0), 0);
        if (runStart) *runStart = s;
        if (runLength) *runLength = l;
        return link;
    }

    // The key of the tag run at [start, start + length) after its preparation in the first pass,
    // as the story holds it.
    std::string PrepareRun(FirstOnLinkTracker& tracker, const UIDRef& story, const UIDRef& frame, int32 start,
                           int32 length) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        dbLinkRec link = LinkOfRun(text, start, length);
        LinkStepState state;
        state.definition = fDefinition;
        state.linkRecord = &link;
        state.item = frame;
        state.mergeKind = kMergeKindCatalog;
        bool process = false;
        TextLinkRun run;
        run.start = start;
        run.length = length;
        EXPECT_EQ(PrepareTextLinkRun(state, text, run, tracker, &process, 0), 0);
        EXPECT_TRUE(process);
        int32 s = 0, l = 0;
        const dbLinkRec stored = LinkOfRun(text, start, length, &s, &l);
        EXPECT_EQ(s, start);
        EXPECT_EQ(l, length) << "the tag keeps its range";
        return std::string(reinterpret_cast<const char*>(stored.searchKey + 1), stored.searchKey[0]);
    }

    // The tag object on the character at `index` (null for none).
    static InterfacePtr<ITGPXDataTagTextAttr> TagObjectAt(const UIDRef& story, int32 index) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        InterfacePtr<IAttributeStrand> strand(
            static_cast<IAttributeStrand*>(text->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
        int32 runStart = 0, runLength = 0;
        const AttributeBossList* overrides = strand->GetLocalOverrides(index, &runStart, &runLength);
        if (!overrides) return InterfacePtr<ITGPXDataTagTextAttr>();
        return InterfacePtr<ITGPXDataTagTextAttr>(static_cast<ITGPXDataTagTextAttr*>(
            overrides->QueryByClassID(GetTagAttributeClass(nullptr), IID_ITGPXDATATAGTEXTATTR)));
    }
    // One character a position: '1' where a tag lies, '-' where none does.
    static std::string TagMap(const UIDRef& story) {
        std::string map;
        for (int32 i = 0; i < TextUtils::GetTotalLength(story); ++i) map += TagObjectAt(story, i) ? '1' : '-';
        return map;
    }

    // Prepares the text link over [start, start + length) as a merge walker of `mergeKind` does
    // (first pass); the run as the preparation left it.
    TextLinkRun PrepareRunOfKind(const UIDRef& story, int32 start, int32 length, int16 mergeKind, bool* process) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        dbLinkRec link = LinkOfRun(text, start, length);
        InterfacePtr<ITGPXDataTagTextAttr> tag = TagObjectAt(story, start);
        EXPECT_NE(tag, nullptr);
        LinkStepState state;
        state.definition = fDefinition;
        state.linkRecord = &link;
        state.mergeKind = mergeKind;
        TextLinkRun run;
        run.start = start;
        run.length = length;
        run.tag = tag.get();
        FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
        *process = false;
        EXPECT_EQ(PrepareTextLinkRun(state, text, run, tracker, process, 0), 0);
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
        return run;
    }

    RecordDefinition* fDefinition = nullptr;
    uint8 fSmartTagsOption = 0;
    uint8 fAssetLinksOption = 1;
};

// Without the smart-tags pass, a merge walker's run loses the breaks at its two ends before it is
// merged; a run of breaks only is not merged at all.
TEST_F(LinkKeyStepsTest, RunPreparationTrimsBreaksUnlessTheSmartTagsPassRan) {
    struct Case {
        const char* name;
        const char* text;
        int32 tagStart, tagLength;
        uint8 option;   // the smart-tags option of the main preferences
        int16 passRan;  // the run's smart-tags flag
        bool process;
        int32 start, length;  // the run afterwards
        const char* map;      // tagged characters afterwards, the story's closing return last
    };
    const Case cases[] = {
        {"tab, text, return: the text only", "a\ttext\rb", 1, 6, 1, 0, true, 2, 4, "--1111---"},
        {"breaks only: skipped, untagged", "a\t\r\tb", 1, 3, 1, 0, false, 1, 0, "------"},
        {"the pass ran: nothing trimmed", "a\ttext\rb", 1, 6, 1, 1, true, 1, 6, "-111111--"},
        {"option off: nothing trimmed", "a\ttext\rb", 1, 6, 0, 0, true, 1, 6, "-111111--"},
        {"no breaks at the ends: as it was", "a\tx\ty\rb", 2, 3, 1, 0, true, 2, 3, "--111---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text;
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(std::u16string(text.begin(), text.end())));
        TagText(story, c.tagStart, c.tagLength, "k", "Name");
        MainPrefs.Set(kPrefTaggingOption, c.option);
        SetSmartTagsFlag(c.passRan);
        bool process = false;
        const TextLinkRun run = PrepareRunOfKind(story, c.tagStart, c.tagLength, kMergeKindMerge, &process);
        EXPECT_EQ(process, c.process);
        if (c.process) {
            EXPECT_EQ(run.start, c.start);
            EXPECT_EQ(run.length, c.length);
        }
        EXPECT_EQ(TagMap(story), c.map);
    }
}

// A merge-mode job that collects its assets with the asset-links-only option on merges only the
// links that bring a file: text runs whose extraction record is of type 2, and frames that take
// their value as an asset.
TEST_F(LinkKeyStepsTest, CollectingAssetsWithTheOptionOnKeepsToLinksThatBringAFile) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("aaa bbb"));
    TagText(story, 0, 3, "1", "Name");
    TagText(story, 4, 3, "2", "File");
    const UIDRef graphic = Linked(Page(0), PMRect(10, 10, 60, 60), "3", "File");
    const UIDRef textFrame = LayoutUtils::CreateFrame(Page(0), PMRect(100, 10, 300, 60));
    ASSERT_TRUE(TextUtils::CreateTextFrame(textFrame, TextUtils::CreateStory(fDB, WideString("text"))).IsValid());
    const UIDRef empty = LayoutUtils::CreateFrame(Page(0), PMRect(10, 100, 60, 160));
    for (const UIDRef& frame : {textFrame, empty}) {
        dbLinkRec link{};
        std::memcpy(link.searchKey, P("5"), 2);
        std::memcpy(link.extractionRecord, P("Name"), 5);
        ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
    }
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));

    struct Case {
        const char* name;
        bool collecting;
        uint8 option;
        int16 mergeKind;
        bool nameRun, fileRun, graphicFrame, textFrame, emptyFrame;
    };
    const Case cases[] = {
        {"collecting, option on", true, 1, kMergeKindMerge, false, true, true, false, false},
        {"option off", true, 0, kMergeKindMerge, true, true, true, true, true},
        {"not collecting", false, 1, kMergeKindMerge, true, true, true, true, true},
        {"catalog processing", true, 1, kMergeKindCatalog, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.collecting ? BeginAssetCollection(nullptr, 0) : EndAssetCollection(0), 0);
        MainPrefs.Set(kPrefPullWalkerOption22141, c.option);
        bool process = false;
        (void)PrepareRunOfKind(story, 0, 3, c.mergeKind, &process);
        EXPECT_EQ(process, c.nameRun) << "a type-0 text link";
        (void)PrepareRunOfKind(story, 4, 3, c.mergeKind, &process);
        EXPECT_EQ(process, c.fileRun) << "a type-2 text link";
        EXPECT_EQ(Prepare(tracker, graphic, c.mergeKind).first, c.graphicFrame) << "a graphic frame";
        EXPECT_EQ(Prepare(tracker, textFrame, c.mergeKind).first, c.textFrame) << "a text frame";
        EXPECT_EQ(Prepare(tracker, empty, c.mergeKind).first, c.emptyFrame) << "an empty frame with a data link";
    }
}

TEST_F(LinkKeyStepsTest, TextLinksTakeTheirNeighboursTextOrKey) {
    // AAA: a first-on link; BBB: previous run's text; CCC: next run's text; DDD: a first-on link;
    // EEE: a plain link; FFF: next run's key; then a run of 70 characters taking its own text.
    const std::string longText(70, 'x');
    const std::string text = "AAA BBB CCC DDD EEE FFF " + longText;
    const UIDRef story = TextUtils::CreateStory(fDB, WideString(std::u16string(text.begin(), text.end())));
    const UIDRef frame =
        TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(0), PMRect(20, 20, 500, 500)), story, 1);
    ASSERT_TRUE(frame.IsValid());
    TagText(story, 0, 3, "a", "Top");
    TagText(story, 4, 3, "b", "Prev");
    TagText(story, 8, 3, "c", "Next");
    TagText(story, 12, 3, "d", "Top");
    TagText(story, 16, 3, "e-key", "Name");
    TagText(story, 20, 3, "f", "NextKey");
    TagText(story, 24, 70, "g", "Self");
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));

    EXPECT_EQ(PrepareRun(tracker, story, frame, 4, 3), "AAA") << "a backward search takes a first-on neighbour";
    EXPECT_EQ(PrepareRun(tracker, story, frame, 8, 3), "EEE") << "a forward search passes over it";
    EXPECT_EQ(PrepareRun(tracker, story, frame, 24, 70), std::string(64, 'x'));
    EXPECT_EQ(PrepareRun(tracker, story, frame, 20, 3), kNoLinkKey) << "nothing qualifies after it: Self's own run "
                                                                       "has a magicKey kind";
}

TEST_F(LinkKeyStepsTest, ALinkTakesThePreviousRunsKeyAndAKindWithoutASourceTakesNone) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("AAA BBB CCC"));
    const UIDRef frame =
        TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(0), PMRect(20, 20, 500, 500)), story, 1);
    ASSERT_TRUE(frame.IsValid());
    TagText(story, 0, 3, "a-key", "Name");
    TagText(story, 4, 3, "b", "PrevKey");
    TagText(story, 8, 3, "c", "Nowhere");
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(PrepareRun(tracker, story, frame, 4, 3), "a-key");
    EXPECT_EQ(PrepareRun(tracker, story, frame, 8, 3), kNoLinkKey);
}

// A backward search ends where the story's tag runs end: a link whose only earlier run is passed
// over (its extraction record is not the one asked for), or that is itself the first run, finds no
// key.
TEST_F(LinkKeyStepsTest, ABackwardSearchEndsAtTheFirstTagRun) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("AAA BBB CCC"));
    const UIDRef frame =
        TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(0), PMRect(20, 20, 500, 500)), story, 1);
    ASSERT_TRUE(frame.IsValid());
    TagText(story, 0, 3, "a", "Prev");
    TagText(story, 4, 3, "b", "PrevName");
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(PrepareRun(tracker, story, frame, 4, 3), kNoLinkKey) << "the run at 0 is passed over";
    EXPECT_EQ(PrepareRun(tracker, story, frame, 0, 3), kNoLinkKey) << "no run lies before the first";
}

TEST_F(LinkKeyStepsTest, FirstOnLinksWaitForTheSecondPassAndTakeThePagesFirstKey) {
    (void)LayoutUtils::AddSpread(fDB, 1);
    ASSERT_GE(LayoutUtils::GetPageCount(fDB), 2);
    const UIDRef name = Linked(Page(0), PMRect(200, 50, 250, 100), "name-key", "Name");
    const UIDRef top = Linked(Page(0), PMRect(10, 10, 60, 60), "own", "Top");
    const UIDRef alone = Linked(Page(1), PMRect(10, 10, 60, 60), "own", "Top");
    const UIDRef unknown = Linked(Page(1), PMRect(300, 300, 360, 360), "mine", "Missing");
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));

    // First pass: first-on links are counted and left out, the others keep their keys.
    using Outcome = std::pair<bool, std::string>;
    EXPECT_EQ(Prepare(tracker, name, kMergeKindCatalog), Outcome(true, "name-key"));
    EXPECT_EQ(Prepare(tracker, top, kMergeKindCatalog), Outcome(false, "own"));
    EXPECT_EQ(Prepare(tracker, alone, kMergeKindCatalog), Outcome(false, "own"));
    EXPECT_EQ(Prepare(tracker, unknown, kMergeKindCatalog), Outcome(true, "mine"));
    EXPECT_EQ(GetFirstOnLinkCount(), 2);

    // Second pass: only first-on links (and links without an extraction record) are merged.
    SetSecondPassFlag(1);
    EXPECT_EQ(Prepare(tracker, name, kMergeKindCatalog), Outcome(false, "name-key"));
    EXPECT_EQ(Prepare(tracker, top, kMergeKindCatalog), Outcome(true, "name-key"));
    EXPECT_EQ(Prepare(tracker, alone, kMergeKindCatalog), Outcome(true, kNoLinkKey)) << "no other link on page 1";
    EXPECT_EQ(Prepare(tracker, unknown, kMergeKindCatalog), Outcome(true, "mine"));

    // Outside catalog processing the kind decides nothing.
    SetSecondPassFlag(0);
    EXPECT_EQ(Prepare(tracker, name, kMergeKindMerge).first, true);
    const UIDRef other = Linked(Page(0), PMRect(400, 400, 460, 460), "own", "Top");
    EXPECT_EQ(Prepare(tracker, other, kMergeKindMerge), Outcome(true, "own"));
}

}  // namespace

namespace {

// A run that fills a table cell, the cell's closing return included, is trimmed of the breaks at
// its two ends before it takes its own text as its key; the key written back leaves them out.
TEST_F(LinkKeyStepsTest, ACellRunTrimmedOfItsBreaksKeepsThemOutWhenItsKeyIsWrittenBack) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString(u"abc"));
    ASSERT_TRUE(TextUtils::InsertTable(story, 3, 1, 1).IsValid());
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    int32 cellStart = 0, cellSpan = 0;
    ASSERT_TRUE(model->GetNthThread(1, &cellStart, &cellSpan));
    ASSERT_EQ(TextUtils::InsertText(story, cellStart, WideString(u"\txy\t")), kSuccess);
    ASSERT_TRUE(model->GetNthThread(1, &cellStart, &cellSpan));
    ASSERT_EQ(cellSpan, 5);
    TagText(story, cellStart, cellSpan, "k", "Self");
    MainPrefs.Set(kPrefTaggingOption, uint8(1));
    SetSmartTagsFlag(0);

    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    tagDataRec names;
    void* block = nullptr;
    int32 s = cellStart, l = cellSpan;
    (void)manager->GetTagRunAt(model, names, s, l, &block, nullptr, nullptr);
    dbLinkRec link{};
    ASSERT_EQ(ParseLinkRecord(block, true, &link, 0), 0);
    InterfacePtr<ITGPXDataTagTextAttr> tag = TagObjectAt(story, cellStart + 1);
    ASSERT_NE(tag, nullptr);
    LinkStepState state;
    state.definition = fDefinition;
    state.linkRecord = &link;
    state.mergeKind = kMergeKindCatalog;
    TextLinkRun run;
    run.start = cellStart;
    run.length = cellSpan;
    run.atThreadEnd = 1;
    run.tag = tag.get();
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    bool process = false;
    EXPECT_EQ(PrepareTextLinkRun(state, model, run, tracker, &process, 0), 0);
    EXPECT_TRUE(process);
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.searchKey + 1), link.searchKey[0]), "xy");
    EXPECT_EQ(TagMap(story).substr(size_t(cellStart), 4), "-11-") << TagMap(story);
}

}  // namespace

namespace {

// A text link that takes the key of the first link on its page waits for the second pass, then
// takes that key, or "<No Link>" on a page without one, into its tag.
TEST_F(LinkKeyStepsTest, TextFirstOnLinksWaitForTheSecondPassAndTakeThePagesFirstKey) {
    (void)LayoutUtils::AddSpread(fDB, 1);
    ASSERT_GE(LayoutUtils::GetPageCount(fDB), 2);
    (void)Linked(Page(0), PMRect(200, 50, 250, 100), "name-key", "Name");
    const auto storyOn = [this](int32 page) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(u"AAA"));
        const UIDRef frame =
            TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(page), PMRect(20, 300, 180, 400)), story, 1);
        EXPECT_TRUE(frame.IsValid());
        TagText(story, 0, 3, "own", "Top");
        return std::make_pair(story, frame);
    };
    const auto [story, frame] = storyOn(0);
    const auto [aloneStory, aloneFrame] = storyOn(1);

    bool process = true;
    (void)PrepareRunOfKind(story, 0, 3, kMergeKindCatalog, &process);
    EXPECT_FALSE(process) << "left for the second pass";
    EXPECT_EQ(GetFirstOnLinkCount(), 1);

    SetSecondPassFlag(1);
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(PrepareRun(tracker, story, frame, 0, 3), "name-key");
    EXPECT_EQ(PrepareRun(tracker, aloneStory, aloneFrame, 0, 3), kNoLinkKey) << "no other link on page 1";
}

}  // namespace
