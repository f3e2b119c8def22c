// The merge-parameters walker over tagged stories with the plug-ins loaded and the active
// definition loaded as start-up loads it: the counts and flags it fills, the run's list of used
// sequence numbers, the stop at a link whose extraction record the definition lacks, and the
// action frames of the stories it walks.
#include "model/DataTagAttrTestSupport.h"

#include "ActionFrames.h"
#include "EngineHooks.h"
#include "EngineRegistration.h"
#include "CurrentDefinitionState.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "LinkRecordForm.h"
#include "MergeParamsCallback.h"
#include "MergeRunState.h"
#include "ModuleRequest.h"
#include "RecordDefinition.h"
#include "TextUtils.h"
#include "TagTestSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;

// The boss class TaggedStory uses for its tags, so the stories it builds carry their links in one
// kind of text attribute.
constexpr ClassID kMerge = kTGPXDataTagTextAttrBoss;

// Every extraction record the tests look up successfully is named here. "Nope" is left out because
// one test needs a lookup that fails, so adding it would break the stop case. Several names differ
// only in a setting that SetUp adds after loading.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n"
    "\t\"_CONSECUTIVE_NUM\" extractionRecord;\r\n"
    "\t\"Counter\" extractionRecord;\r\n"
    "\t\"CounterPic\" extractionRecord;\r\n"
    "\t\"Qr\" extractionRecord;\r\n"
    "\t\"_BARCODE_POSTNET_ZIP\" extractionRecord;\r\n"
    "\t\"Mail\" extractionRecord;\r\n"
    "\t\"_VRQ_BARCODE_EAN13\" extractionRecord;\r\n"
    "\t\"X_BARCODE_\" extractionRecord;\r\n"
    "\t\"Pic\" extractionRecord;\r\n"
    "\t\"Pic2\" extractionRecord;\r\n"
    "\t\"Tagged\" extractionRecord;\r\n"
    "\t\"TaggedPic\" extractionRecord;\r\n";

// Both members are plain C strings, and Copy turns them into length-prefixed ones. The key stays
// text even where it is a number, so a case can also use a key such as "x" that is no number.
struct Link {
    const char* key;
    const char* extraction;
};

// What the walker filled.
struct Params {
    // The walker is handed the addresses of these members and fills them while it walks, so a
    // Params has to outlive its walker. They start at zero and empty, which is what a case expects
    // where its links touch nothing.
    int32 links = 0, highest = 0, type2 = 0, actionFrames = 0, filtered = 0;
    int16 consecutive = 0, barcode = 0;
    PMString type2Name, filteredName;
};

// Gives each test a freshly loaded definition and emptied run state. TaggedStory builds the input,
// Walker ties a callback to a Params, and Walk runs that callback over one story.
class MergeParamsCallbackTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        InitTagStamps();
        // The used sequence numbers live outside the walker and survive from one walk to the next.
        // Without this reset a test that compares the whole list would also see the numbers of the
        // test before it.
        ResetMergeRunState();
        ClearActionFrameLists();
        ClearCurrentDefinition();
        RecordDefinition* definition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_NE(definition, nullptr);
        // The settings the definition text does not spell.
        Set(definition, "Counter", [](ExtractionRecord& e) { Copy(e.dataFunction, "_CONSECUTIVE_NUM"); });
        // Has the same data function as "Counter" but type 2, so the two differ only in type. That
        // shows the consecutive flag depends on the type as well as on the function.
        Set(definition, "CounterPic", [](ExtractionRecord& e) {
            e.type = 2;
            Copy(e.dataFunction, "_CONSECUTIVE_NUM");
        });
        Set(definition, "Qr", [](ExtractionRecord& e) { Copy(e.dataFormat, "_BARCODE_QR"); });
        Set(definition, "Mail", [](ExtractionRecord& e) { Copy(e.dataFormat, "_BARCODE_USPS_IM"); });
        Set(definition, "Pic", [](ExtractionRecord& e) { e.type = 2; });
        Set(definition, "Pic2", [](ExtractionRecord& e) { e.type = 2; });
        Set(definition, "Tagged", [](ExtractionRecord& e) { e.importFilter = kImportFilterTaggedText; });
        // Has the import filter of "Tagged" but type 2, so its link must be counted under type 2
        // and not among the filtered ones.
        Set(definition, "TaggedPic", [](ExtractionRecord& e) {
            e.type = 2;
            e.importFilter = kImportFilterTaggedText;
        });
    }
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        ClearActionFrameLists();
        ResetMergeRunState();
        gEngineState.RunStatus = 0;
        DataTagFixture::TearDown();
    }

    // The first byte of P(text) is the length, so length + 1 bytes are copied: "Pic" takes 4. The
    // field must have room for that many.
    static void Copy(unsigned char* field, const char* text) { std::memcpy(field, P(text), P(text)[0] + 1); }

    // Passes the record found in the loaded definition to `change` by reference. An ASSERT leaves
    // only this function, so SetUp goes on to its next call, but the recorded fatal failure still
    // keeps the test body from running.
    template <class F>
    static void Set(RecordDefinition* definition, const char* name, F change) {
        ExtractionRecord* record = nullptr;
        ASSERT_EQ(FindExtractionRecord(definition, P(name), &record, 0), 0);
        ASSERT_NE(record, nullptr) << name;
        change(*record);
    }

    // A story of one two-letter word per link, each word tagged with its link.
    UIDRef TaggedStory(const std::vector<Link>& links) const {
        std::string text;
        for (size_t i = 0; i < links.size(); ++i) text += "ab ";
        const UIDRef story = NewStory(text.c_str());
        for (size_t i = 0; i < links.size(); ++i) {
            dbLinkRec link;
            // Zeroing leaves the link kind at 0, a kind whose key and extraction record are
            // serialised. Kind 1 would drop both, and the walker would have nothing to look up.
            std::memset(&link, 0, sizeof link);
            Copy(link.searchKey, links[i].key);
            Copy(link.extractionRecord, links[i].extraction);
            void* block = nullptr;
            EXPECT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
            InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", static_cast<int32>(i + 1));
            tag->SetBlock(block);
            // Each link owns three characters, "ab" and a space, so link i covers 2 characters
            // from 3 * i: three links start at 0, 3 and 6. The untagged space keeps neighbouring
            // tags apart.
            EXPECT_EQ(TextAttrUtils::ApplyAttribute(story, static_cast<int32>(3 * i), 2, tag), kSuccess);
        }
        return story;
    }

    // Hands the whole story to the callback directly, with no document or page item walk around
    // it. The callback's own result comes back: 0 after a full walk, 1 when it stopped at an
    // unknown extraction record.
    static int32 Walk(TGPXGetPxTextParamsCallback& walker, const UIDRef& story) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        int32 start = 0, length = TextUtils::GetTotalLength(story);
        return walker.ProcessStory(text, &start, &length, UIDRef(), nullptr);
    }

    // Readiness is already settled when the constructor returns, so the definition has to be
    // loaded before this is called.
    static std::unique_ptr<TGPXGetPxTextParamsCallback> Walker(Params& p) {
        return std::make_unique<TGPXGetPxTextParamsCallback>(0, &p.links, &p.highest, &p.consecutive, &p.barcode,
                                                             PMString(), &p.type2, &p.actionFrames, &p.filtered,
                                                             &p.type2Name, &p.filteredName);
    }
};

TEST_F(MergeParamsCallbackTest, CountsFlagsAndFirstNamesOfTheLinks) {
    struct Case {
        const char* name;
        std::vector<Link> links;
        int32 links_, highest;
        int16 consecutive, barcode;
        int32 type2;
        const char* type2Name;
        int32 filtered;
        const char* filteredName;
    };
    // In the first case the keys "5", "12" and "x" give 3 links and a highest of 12: keys compare
    // as numbers, not as text, and "x" is counted without raising the highest.
    const Case cases[] = {
        {"plain links", {{"5", "Name"}, {"12", "Name"}, {"x", "Name"}}, 3, 12, 0, 0, 0, "", 0, ""},
        {"consecutive number by name", {{"1", "_CONSECUTIVE_NUM"}}, 1, 1, 1, 0, 0, "", 0, ""},
        {"consecutive number by data function", {{"1", "Counter"}}, 1, 1, 1, 0, 0, "", 0, ""},
        {"a data function counts for type 0 only", {{"1", "CounterPic"}}, 1, 1, 0, 0, 1, "CounterPic", 0, ""},
        {"barcode by data format", {{"1", "Qr"}}, 1, 1, 0, 1, 0, "", 0, ""},
        {"barcode by the product's prefix", {{"1", "_VRQ_BARCODE_EAN13"}}, 1, 1, 0, 1, 0, "", 0, ""},
        {"PostNet and USPS Intelligent Mail are no module barcodes",
         {{"1", "_BARCODE_POSTNET_ZIP"}, {"2", "Mail"}}, 2, 2, 0, 0, 0, "", 0, ""},
        {"the prefix must open the name", {{"1", "X_BARCODE_"}}, 1, 1, 0, 0, 0, "", 0, ""},
        {"type 2 counted, the first named", {{"1", "Name"}, {"2", "Pic2"}, {"3", "Pic"}}, 3, 3, 0, 0, 2, "Pic2", 0, ""},
        {"import filters of type 0 only", {{"1", "TaggedPic"}, {"2", "Tagged"}, {"3", "Tagged"}}, 3, 3, 0, 0, 1,
         "TaggedPic", 2, "Tagged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params p;
        // A new walker and Params for each case, so counts and first names do not run on from the
        // case before.
        auto walker = Walker(p);
        ASSERT_EQ(walker->GetStatus(), 0);
        EXPECT_EQ(Walk(*walker, TaggedStory(c.links)), 0);
        EXPECT_EQ(p.links, c.links_);
        EXPECT_EQ(p.highest, c.highest);
        EXPECT_EQ(p.consecutive, c.consecutive);
        EXPECT_EQ(p.barcode, c.barcode);
        EXPECT_EQ(p.type2, c.type2);
        EXPECT_EQ(p.type2Name.GetUTF8String(), c.type2Name);
        // In the last case "TaggedPic" goes to the type 2 count, which leaves the two "Tagged"
        // links: 2 filtered, with "Tagged" as the first name.
        EXPECT_EQ(p.filtered, c.filtered);
        EXPECT_EQ(p.filteredName.GetUTF8String(), c.filteredName);
        // No action frame record is written in this test, so any count here would be wrong.
        EXPECT_EQ(p.actionFrames, 0);
    }
}

TEST_F(MergeParamsCallbackTest, DistinctSequenceNumbersAreKeptAscendingAndTheWalkStopsAtAnUnknownRecord) {
    Params p;
    auto walker = Walker(p);
    EXPECT_EQ(Walk(*walker, TaggedStory({{"7", "Name"}, {"3", "Name"}, {"0", "Name"}, {"7", "Name"}})), 0);
    // The keys come in as 7, 3, 0, 7: the second 7 adds nothing, and 3 is placed before 7 although
    // it came later.
    EXPECT_EQ(GetUsedSequenceNumbers(), (std::vector<int32>{3, 7})) << "0 is no sequence number";

    // The unknown record's link is counted before its lookup fails; the link after it is not seen.
    Params q;
    auto stopped = Walker(q);
    EXPECT_EQ(Walk(*stopped, TaggedStory({{"4", "Name"}, {"9", "Nope"}, {"20", "Name"}})), 1);
    EXPECT_EQ(q.links, 2);
    EXPECT_EQ(q.highest, 9);
    // The 3 and 7 of the first walk are still there, since nothing reset the run state in between.
    // 9 raised the highest number but is missing here, so a number joins the list only once its
    // extraction record is found.
    EXPECT_EQ(GetUsedSequenceNumbers(), (std::vector<int32>{3, 4, 7}));

    // Every pointer may be null.
    TGPXGetPxTextParamsCallback bare(0, nullptr, nullptr, nullptr, nullptr, PMString(), nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
    // The three links reach the barcode, type 2 and import filter cases, each with a null pointer
    // to fill. The list still grows by 2 and 11, while 3 was in it already.
    EXPECT_EQ(Walk(bare, TaggedStory({{"11", "Qr"}, {"2", "Pic"}, {"3", "Tagged"}})), 0);
    EXPECT_EQ(GetUsedSequenceNumbers(), (std::vector<int32>{2, 3, 4, 7, 11}));
}

TEST_F(MergeParamsCallbackTest, TheSequenceListHoldsItsSlotsAndNoMore) {
    // Filled from the top down, so that every number goes in at the front.
    for (int32 n = kUsedSequenceNumberSlots; n >= 1; --n) AddUsedSequenceNumber(n);
    ASSERT_EQ(static_cast<int32>(GetUsedSequenceNumbers().size()), kUsedSequenceNumberSlots);
    EXPECT_EQ(GetUsedSequenceNumbers().front(), 1);
    EXPECT_EQ(GetUsedSequenceNumbers().back(), kUsedSequenceNumberSlots);
    // If kept, -4 would become the new front and the number past the last slot the new back.
    // Checking size, front and back therefore shows that both were turned away.
    AddUsedSequenceNumber(-4);
    AddUsedSequenceNumber(kUsedSequenceNumberSlots + 1);
    AddUsedSequenceNumber(17);
    EXPECT_EQ(static_cast<int32>(GetUsedSequenceNumbers().size()), kUsedSequenceNumberSlots);
    EXPECT_EQ(GetUsedSequenceNumbers().front(), 1);
    EXPECT_EQ(GetUsedSequenceNumbers().back(), kUsedSequenceNumberSlots);
    ResetMergeRunState();
    EXPECT_TRUE(GetUsedSequenceNumbers().empty()) << "a new run starts an empty list";
}

TEST_F(MergeParamsCallbackTest, TheActionFramesOfEveryWalkedStoryAreCounted) {
    // Two stories: one through two frames of which one carries a record, one frame with a record.
    ActionFrameAttrRec record;
    record.critList.resize(1);
    record.critList[0].item = 1;
    record.actionList.resize(1);
    record.actionList[0].item = 2;
    const UIDRef page = LayoutUtils::GetNthPage(fDB, 0);
    const UIDRef threaded = TaggedStory({{"1", "Name"}});
    const UIDRef single = TaggedStory({{"2", "Name"}});
    const UIDRef a = LayoutUtils::CreateFrame(page, PMRect(0, 0, 100, 100));
    const UIDRef b = LayoutUtils::CreateFrame(page, PMRect(0, 200, 100, 300));
    const UIDRef c = LayoutUtils::CreateFrame(page, PMRect(200, 0, 300, 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(a, threaded).IsValid());
    ASSERT_TRUE(TextUtils::CreateTextFrame(b, threaded).IsValid());
    ASSERT_TRUE(TextUtils::CreateTextFrame(c, single).IsValid());
    // Frame a shares its story with b but gets no record, so the threaded story must add one
    // action frame, not two.
    ASSERT_EQ(WriteActionFrameAttr(b, &record), 0);
    ASSERT_EQ(WriteActionFrameAttr(c, &record), 0);

    Params p;
    auto walker = Walker(p);
    // One walker serves both stories and its counts add up across them: one link and one action
    // frame from each.
    EXPECT_EQ(ForEachStory(fDB->GetDocument(), walker.get()), 0);
    EXPECT_EQ(p.links, 2);
    EXPECT_EQ(p.actionFrames, 2);
    EXPECT_EQ(GetStoryActionFrameCount(), 0) << "the walker counts and collects nothing";

    // One page item at a time, as the merge's set-up walks a selection.
    Params one;
    auto itemWalker = Walker(one);
    // Frame c shows only the single story, so the threaded story's link and action frame must stay
    // out of these counts.
    EXPECT_EQ(itemWalker->WalkPageItem(fDB, c.GetUID(), itemWalker.get(), nullptr, kPxTextParamsWalkOptions), 0);
    EXPECT_EQ(one.links, 1);
    EXPECT_EQ(one.actionFrames, 1);
}

TEST_F(MergeParamsCallbackTest, WithoutTheEngineTheWalkSaysTheActionFramesWereNotCounted) {
    const UIDRef story = TaggedStory({{"1", "Name"}});
    // The hooks are global, and this fixture's own SetUp and TearDown do not put them back. The
    // checks up to RegisterMergeEngine are EXPECTs, which do not leave the test early, so the
    // hooks are registered again even when one fails.
    ClearEngineHooks();
    Params p;
    auto walker = Walker(p);
    EXPECT_EQ(Walk(*walker, story), kModuleAbsentResult) << "no count of none passes for a count";
    // The link is still counted although the walk reports the absent module, so a caller has to
    // look at the result and not only at the counts.
    EXPECT_EQ(p.links, 1);
    RegisterMergeEngine();
    Params again;
    auto registered = Walker(again);
    EXPECT_EQ(Walk(*registered, story), 0);
}

TEST_F(MergeParamsCallbackTest, WithoutAnActiveDefinitionTheWalkerIsNotReady) {
    (void)FreeRecordDefinitions(0);
    ClearCurrentDefinition();
    Params p;
    // No story is walked: the status is 1 straight after construction, so a caller can check it
    // before starting a walk.
    EXPECT_EQ(Walker(p)->GetStatus(), 1);
}

}  // namespace
