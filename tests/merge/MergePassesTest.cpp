// The merge-mode passes and document utilities over documents as the host holds them, with a
// record definition loaded as start-up loads it and its comma data file open: the scope of the
// merge passes, the text pass that walks twice for text-pass parameters, the optimize pass that
// the frames-only pass order switches off, named objects and their stored record, the overset
// report, and the data preview's navigation over the run's record range.
#include "host/document/LayoutFixture.h"

#include "ActionFrameRecords.h"
#include "BuildTableRows.h"
#include "ActionFrames.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataPreview.h"
#include "DataSource.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "IndexScan.h"
#include "ITextModel.h"
#include "ItemDataBlocks.h"
#include "LayoutUtils.h"
#include "LineLengthTest.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeLaunch.h"
#include "MergePasses.h"
#include "MergeRunState.h"
#include "ObjectNameRecord.h"
#include "RecordDefinition.h"
#include "RunCounters.h"
#include "ReportPasses.h"
#include "Reports.h"
#include "OversetReport.h"
#include "Progress.h"
#include "RunFlags.h"
#include "TagBlocks.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "MergeEngineSetUp.h"
#include "../tags/TagTestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

constexpr const char* kRows = "k1,Bob\nk2,Ann\n";

class MergePassesTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        merge_testing::StartEngine(kProductModeCatalog);
        SetUpdateContentFlag(1);
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(OpenData(), 0);
    }
    void TearDown() override {
        merge_testing::StopEngine();
        gEngineState.ProductMode = kProductModeMerge;
        LayoutFixture::TearDown();
    }

    int16 OpenData() {
        OpenDataSource* source = nullptr;
        return data_engine_testing::OpenCommaDataFile(fDefinition, fRoot / "Data" / "shop.csv", kRows, &source);
    }

    // A story in a text frame on page 0 whose characters [start, start + length) carry a text link.
    UIDRef TaggedStory(const char* text, int32 start, int32 length, const char* key) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 500, 400));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
        const dbLinkRec link = tag_testing::MakeLink(key, "Name");
        void* block = nullptr;
        EXPECT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        InterfacePtr<ITGPXDataTagTextAttr> tag(
            CreateTagRecord(names.table, names.key, names.field, names.value, block, gEngineState.ProductMode));
        EXPECT_NE(tag, nullptr);
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        EXPECT_EQ(ApplyTagAttributeToRange(model, start, length, tag.get()), kSuccess);
        return story;
    }

    RecordDefinition* fDefinition = nullptr;
};

// Several record sets keep the passes to document pages; the proof, report, line-test and
// pre-flight modes walk every page; any other run walks document pages and the masters in use.
TEST(MergePassScopeTest, RecordSetsAndModeChooseTheScope) {
    struct Case {
        int32 recordSets;
        uint32 mode;
        int32 scope;
    };
    const Case cases[] = {
        {2, kMergeResultProofLinks, kWalkDocumentPages},
        {7, kMergeResultBuildDocument, kWalkDocumentPages},
        {1, kMergeResultPreview, kWalkDocumentAndUsedMasters},       // one below the proof mode
        {1, kMergeResultProofLinks, kWalkAllPages},
        {0, kMergeResultPreflightReport, kWalkAllPages},
        {1, kMergeResultTest, kWalkDocumentAndUsedMasters},          // one past the pre-flight report
        {1, kMergeResultBuildDocument, kWalkDocumentAndUsedMasters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetMergeRunState();
        EditMergeRunState().recordSets = c.recordSets;
        MainPrefs.Set(kPrefProcessingMode, static_cast<int32>(c.mode));
        EXPECT_EQ(MergePassScope(), c.scope);
    }
    ResetMergeRunState();
    MainPrefs.Clear();
}

// Text-pass parameters make the text pass walk twice: the first walk merges only stories with
// action frames and keeps those frames, whose page the action-frame step after that walk leaves
// out; a plain story is merged only by the second walk. Without them one walk merges every story
// and keeps no action frames. The counter the walkers read is 0 again afterwards.
TEST_F(MergePassesTest, TextPassParametersMakeTwoTextWalks) {
    for (const int32 params : {0, 1}) {
        SCOPED_TRACE(params);
        ClearActionFrameLists();
        ScopedBuildTables tables({0}, 1);
        EditMergeRunState().textFrameParams = params;
        const UIDRef story = TaggedStory("X", 0, 1, "k2");
        const UIDRef acting = TaggedStory("Y", 0, 1, "k1");
        ActionFrameAttrRec record;
        record.critList.resize(1);
        record.critList[0].item = 2;  // the frame's text contains the compare text
        record.critList[0].arg = PMString("Bob", PMString::kDontTranslateDuringCall);
        record.actionList.resize(1);
        record.actionList[0].item = 1;  // leave the page out
        ASSERT_EQ(WriteActionFrameAttr(TextUtils::GetFirstFrameOfStory(acting), &record), 0);
        int16 outcome = -1;
        unsigned char text[256] = {};
        int16 abort = 0;
        EXPECT_EQ(RunMergeTextPass(fDoc, &outcome, text, 1, &abort), 0);
        EXPECT_EQ(abort, 0);
        EXPECT_EQ(TextUtils::GetMainText(story), "Ann");
        EXPECT_EQ(TextUtils::GetMainText(acting), "Bob");
        int32 position = 0;
        GetPageSetPosition(0, &position, nullptr);
        EXPECT_EQ(position, params ? -2 : 0) << "the page of the passing action frame is left out";
        EXPECT_EQ(GetPassRepeatCount(), 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }
    ClearActionFrameLists();
}

// The frame pass merges the linked frames that are not text frames; without an active definition
// its walker is not ready: the pass sets the abort flag and answers the walker's status.
TEST_F(MergePassesTest, TheFramePassMergesOrAbortsWhenItsWalkerIsNotReady) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(400, 10, 500, 60));
    const dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
    int16 outcome = -1;
    unsigned char text[256] = {};
    int16 abort = 0;
    EXPECT_EQ(RunMergeFramesPass(fDoc, &outcome, text, 1, &abort), 0);
    EXPECT_EQ(abort, 0);
    EXPECT_EQ(TextUtils::GetMainText(TextUtils::GetStoryOfFrame(frame)), "Bob");

    ClearCurrentDefinition();
    EXPECT_NE(RunMergeFramesPass(fDoc, &outcome, text, 1, &abort), 0);
    EXPECT_EQ(abort, 1);
}

// The variable-link report's passes fill the report in the pass order (the text link is k1, the
// frame link k2) and count one report pass of the run; a pending status does neither.
TEST_F(MergePassesTest, AReportPassIsCountedOnce) {
    (void)TaggedStory("a tagged b", 2, 6, "k1");
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(400, 10, 500, 60));
    const dbLinkRec link = tag_testing::MakeLink("k2", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
    struct Case {
        int16 order;
        uint8 framesFirst;
        const char* keys;
    };
    const Case cases[] = {
        {kReportPassBoth, 0, "k1 k2"},
        {kReportPassBoth, 1, "k2 k1"},
        {kReportPassText, 1, "k1"},
        {kReportPassFrames, 0, "k2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.order << " " << int(c.framesFirst));
        MainPrefs.Set(kPrefFramesPassFirst, c.framesFirst);
        ClearVariableLinkReport();
        ResetMergeRunState();
        bool abort = false;
        EXPECT_EQ(CollectVariableLinkUsage(fDoc, c.order, &abort, 0), 0);
        EXPECT_FALSE(abort);
        std::string keys;
        VariableLinkReportEntry entry;
        for (int32 i = 0; GetVariableLinkReportEntry(i, &entry); ++i) keys += (i ? " " : "") + entry.sequence;
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(GetReportPassCount(), 1);
    }
    ClearVariableLinkReport();
    EXPECT_EQ(CollectVariableLinkUsage(fDoc, kReportPassFrames, nullptr, 5), 5);
    EXPECT_EQ(CountVariableLinkReportEntries(), 0);
    EXPECT_EQ(GetReportPassCount(), 1);
}

// The optimize pass cuts linked text to its first character, except when the pass order is the
// frames pass alone: then the document is left as it is.
TEST_F(MergePassesTest, OptimizeDoesNothingForTheFramesPassAlone) {
    for (const int16 order : {int16(0), int16(1), int16(2)}) {
        SCOPED_TRACE(order);
        MainPrefs.Set(kPrefPassOrder, order);
        const UIDRef story = TaggedStory("a tagged b", 2, 6, "k1");
        EXPECT_EQ(OptimizeDocument(fDoc), 0);
        EXPECT_EQ(TextUtils::GetMainText(story), order == 2 ? "a tagged b" : "a t b");
    }
}

// The stored object-name record: 260 bytes, a big-endian version 1 and a 256-byte length-prefixed
// name. Reading checks the record against its block; an empty name removes the record.
TEST_F(MergePassesTest, ObjectNamesAreStoredAndFound) {
    const UIDRef first = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60));
    const UIDRef second = LayoutUtils::CreateFrame(Page(0), PMRect(100, 10, 160, 60));
    ASSERT_FALSE(SetItemObjectName(first, P("Logo")));
    ASSERT_FALSE(SetItemObjectName(second, P("Logo")));
    void* block = nullptr;
    int32 length = 0;
    ASSERT_TRUE(GetItemDataBlock(first, kItemDataPageItem, kObjectNameTagKey, &block, &length,
                                 gEngineState.ProductMode));
    // version 1, then the name "Logo" and zeros to 260 bytes
    const std::string head = "00 00 00 01 04 4C 6F 67 6F 00";
    EXPECT_EQ(length, 260);
    EXPECT_EQ(testing_helpers::Hex(static_cast<const uint8*>(block), 10), head);
    FreeMemoryBlock(block);

    unsigned char name[256] = {};
    EXPECT_EQ(GetItemObjectName(first, name), 0);
    EXPECT_EQ(testing_helpers::Str(name), "Logo");
    UIDRef found;
    EXPECT_EQ(FindNamedObject(fDoc, P("Logo"), 0, &found), 0);
    EXPECT_EQ(found, second) << "the first in walk order: the last child first";
    EXPECT_EQ(FindNamedObject(fDoc, P("Logo"), 2, &found), 0);
    EXPECT_FALSE(found.IsValid()) << "nothing on page 2";
    EXPECT_EQ(FindNamedObject(fDoc, P(""), 0, &found), 1);
    EXPECT_EQ(FindNamedObject(nullptr, P("Logo"), 0, &found), 1);

    // An empty name removes the record, and an item without one has no name.
    EXPECT_FALSE(SetItemObjectName(second, P("")));
    EXPECT_FALSE(GetItemDataBlock(second, kItemDataPageItem, kObjectNameTagKey, nullptr, nullptr,
                                  gEngineState.ProductMode));
    EXPECT_FALSE(SetItemObjectName(second, nullptr)) << "removing what is not there does not fail";
    EXPECT_EQ(GetItemObjectName(second, name), 0);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(FindNamedObject(fDoc, P("Logo"), 0, &found), 0);
    EXPECT_EQ(found, first);
    EXPECT_TRUE(SetItemObjectName(UIDRef(), P("Logo")));
    EXPECT_EQ(GetItemObjectName(UIDRef(), name), 1);
    EXPECT_EQ(GetItemObjectName(first, nullptr), 1);
}

// Stored records that are not whole or of another version name nothing, for the reader and for
// the search alike; each bound at its edge.
TEST_F(MergePassesTest, StoredObjectNamesAreCheckedAgainstTheirBlock) {
    struct Case {
        const char* bytes;
        const char* name;  // what is read; empty for nothing
    };
    const Case cases[] = {
        {"00 00 00 01 03 4C 6F 67", "Log"},  // just long enough for its name
        {"00 00 00 01 04 4C 6F 67", ""},     // one byte short of its name
        {"00 00 00 01 00", ""},              // an empty name
        {"00 00 00 01", ""},                 // no length byte
        {"00 00 01", ""},                    // too short for the version
        {"00 00 00 02 03 4C 6F 67", ""},     // another version
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<uint8> bytes = testing_helpers::FromHex(c.bytes);
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60));
        void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        ASSERT_TRUE(SetItemDataBlock(frame, kItemDataPageItem, kObjectNameTagKey, block,
                                     static_cast<int32>(bytes.size()), gEngineState.ProductMode));
        unsigned char name[256] = {9, 'l', 'e', 'f', 't', 'o', 'v', 'e', 'r', 's'};
        EXPECT_EQ(GetItemObjectName(frame, name), 0);
        EXPECT_EQ(testing_helpers::Str(name), c.name);
        UIDRef found;
        EXPECT_EQ(FindNamedObject(fDoc, P("Log"), 0, &found), 0);
        EXPECT_EQ(found.IsValid(), c.name[0] != 0);
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(frame)), kSuccess);
    }
}

// The overset report lists each text frame whose story runs past it, with the first 72
// characters of its text, its link and its page; a frame that fits is left out, and each pass
// starts the list afresh.
TEST_F(MergePassesTest, TheOversetReportListsOversetFrames) {
    const std::string text(80, 'a');
    const UIDRef story = TextUtils::CreateStory(fDB, WideString(text.c_str()));
    const UIDRef overset = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(overset, story, 1, 5).IsValid());
    const dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(overset, &link, 0), 0);
    const UIDRef fits = LayoutUtils::CreateFrame(Page(0), PMRect(200, 10, 300, 100));
    ASSERT_TRUE(
        TextUtils::CreateTextFrame(fits, TextUtils::CreateStory(fDB, WideString("fits")), 1, kUnlimitedCapacity)
            .IsValid());
    const UIDRef unlinked = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 100, 300));
    ASSERT_TRUE(
        TextUtils::CreateTextFrame(unlinked, TextUtils::CreateStory(fDB, WideString("too long")), 1, 3).IsValid());
    AddOversetReportEntry(OversetReportEntry{fits, PMString("stale"), 0, 0, 9});

    int16 abort = 0;
    EXPECT_EQ(RunOversetReportPass(fDoc, &abort), 0);
    EXPECT_EQ(abort, 0);
    ASSERT_EQ(GetOversetReportEntryCount(), 2);
    // The walk meets the last item of the layer first.
    OversetReportEntry entry;
    ASSERT_TRUE(GetOversetReportEntry(0, &entry));
    EXPECT_EQ(entry.frame, unlinked);
    EXPECT_EQ(entry.text.GetUTF8String(), "too long");
    EXPECT_EQ(entry.linked, 0);
    ASSERT_TRUE(GetOversetReportEntry(1, &entry));
    EXPECT_EQ(entry.frame, overset);
    EXPECT_EQ(entry.text.GetUTF8String(), std::string(72, 'a'));
    EXPECT_EQ(entry.linked, 1);
    EXPECT_EQ(entry.copyFit, 0);
    EXPECT_EQ(entry.pageNumber, 1);
    EXPECT_FALSE(GetOversetReportEntry(2, &entry));
    ClearOversetReportEntries();
    EXPECT_EQ(GetOversetReportEntryCount(), 0);
}

// An entry keeps at most 72 UTF-16 units of its story, and never half of a character of two.
TEST_F(MergePassesTest, TheOversetReportKeepsWholeCharactersUpToItsBound) {
    const std::string face = "\xF0\x9F\x98\x80";  // two UTF-16 units
    struct Case {
        std::string text;
        std::string kept;
    };
    const Case cases[] = {
        {std::string(72, 'a'), std::string(72, 'a')},
        {std::string(73, 'a'), std::string(72, 'a')},
        {std::string(70, 'a') + face + "b", std::string(70, 'a') + face},
        {std::string(71, 'a') + face + "b", std::string(71, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100));
        ASSERT_TRUE(
            TextUtils::CreateTextFrame(frame, TextUtils::CreateStory(fDB, WideString(c.text.c_str())), 1, 5).IsValid());
        int16 abort = 0;
        EXPECT_EQ(RunOversetReportPass(fDoc, &abort), 0);
        OversetReportEntry entry;
        ASSERT_TRUE(GetOversetReportEntry(0, &entry));
        EXPECT_EQ(entry.text.GetUTF8String(), c.kept);
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(frame)), kSuccess);
    }
    ClearOversetReportEntries();
}

// A block of consecutive length-prefixed strings joins into one text; a string that runs past the
// block's end (by one byte at the edge) ends the list before it, and nothing is read past the block.
TEST_F(MergePassesTest, StringListsJoinUpToTheBlocksEnd) {
    struct Case {
        const char* bytes;
        const char* joined;
    };
    const Case cases[] = {
        {"03 4B 65 79 02 49 44", "Key, ID"},
        {"03 4B 65 79 03 49 44", "Key"},  // the second string one byte past the end
        {"03 4B 65 79 00 01 E9", "Key, , \xC3\xA9"},  // an empty string; 0xE9 is the platform's e-acute
        {"00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<uint8> bytes = testing_helpers::FromHex(c.bytes);
        void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, bytes.data(), bytes.size());
        PMString text("left over");
        EXPECT_EQ(JoinPascalStringList(block, &text), 0);
        EXPECT_EQ(text.GetUTF8String(), c.joined);
        FreeMemoryBlock(block);
    }
    PMString text;
    EXPECT_EQ(JoinPascalStringList(nullptr, &text), -1);
}

// A text frame's thread has links when any of its frames has: asking the first frame finds the
// link of the second. A graphic frame is no text frame and has none this way.
TEST_F(MergePassesTest, AThreadHasLinksWhenAnyOfItsFramesHas) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("threaded text"));
    const UIDRef one = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100));
    const UIDRef two = LayoutUtils::CreateFrame(Page(0), PMRect(200, 10, 300, 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(one, story).IsValid());
    ASSERT_TRUE(TextUtils::CreateTextFrame(two, story).IsValid());
    int16 flag = -1;
    EXPECT_EQ(ThreadedFramesHaveLinks(one, &flag), 0);
    EXPECT_EQ(flag, 0);
    const dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(two, &link, 0), 0);
    EXPECT_EQ(ThreadedFramesHaveLinks(one, &flag), 0);
    EXPECT_EQ(flag, 1);

    const UIDRef graphic = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 100, 300));
    ASSERT_EQ(WriteFrameLinkRecord(graphic, &link, 0), 0);
    EXPECT_EQ(ThreadedFramesHaveLinks(graphic, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(PageItemHasLinks(graphic, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(PageItemHasLinks(UIDRef(), &flag), 1);
}

// A frame link's extraction record in the active definition gives its type and name; no link, or
// a link to a record the definition lacks, gives 1 and leaves the outputs alone.
TEST_F(MergePassesTest, AFrameLinksExtractionRecordIsFoundInTheActiveDefinition) {
    const UIDRef linked = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100));
    const dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(linked, &link, 0), 0);
    ExtractionRecord* record = nullptr;
    ASSERT_EQ(FindExtractionRecord(fDefinition, P("Name"), &record, 0), 0);
    record->type = 3;
    int16 kind = -1;
    unsigned char name[256] = {};
    EXPECT_EQ(GetFrameExtractionRecordInfo(linked, &kind, name), 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(testing_helpers::Str(name), "Name");

    const UIDRef elsewhere = LayoutUtils::CreateFrame(Page(0), PMRect(200, 10, 300, 100));
    const dbLinkRec missing = tag_testing::MakeLink("k1", "Nowhere");
    ASSERT_EQ(WriteFrameLinkRecord(elsewhere, &missing, 0), 0);
    for (const UIDRef& item : {elsewhere, LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 100, 300))}) {
        kind = -1;
        name[0] = 0;
        EXPECT_EQ(GetFrameExtractionRecordInfo(item, &kind, name), 1);
        EXPECT_EQ(kind, -1);
        EXPECT_EQ(name[0], 0);
    }
    EXPECT_EQ(GetFrameExtractionRecordInfo(linked, nullptr, name), 1);
}

// The preview's current record moves only inside [range first - 1, range last): at the last
// record it refuses to move forward and changes nothing.
TEST(DataPreviewNavigationTest, TheCurrentRecordStaysInsideTheRange) {
    ResetMergeRunState();
    MergeRunRecord& run = EditMergeRunState();
    run.firstRangeRecord = 3;
    run.lastRangeRecord = 6;
    run.currentRecordIndex = 2;
    EXPECT_FALSE(CanPreviewBack(1));
    EXPECT_FALSE(PreviewPreviousRecord(1));
    EXPECT_TRUE(CanPreviewForward(3));
    EXPECT_FALSE(CanPreviewForward(4));
    EXPECT_TRUE(PreviewNextRecord(3));
    EXPECT_EQ(run.currentRecordIndex, 5);
    EXPECT_FALSE(PreviewNextRecord(1)) << "the last record";
    EXPECT_EQ(run.currentRecordIndex, 5);
    EXPECT_FALSE(PreviewNextRecord(0x7FFFFFFF));
    EXPECT_FALSE(PreviewPreviousRecord(0x7FFFFFFF));
    EXPECT_TRUE(PreviewPreviousRecord(2));
    EXPECT_EQ(run.currentRecordIndex, 3);
    EXPECT_FALSE(SetPreviewRecord(2));
    EXPECT_FALSE(SetPreviewRecord(7));
    EXPECT_TRUE(SetPreviewRecord(6));
    EXPECT_EQ(run.currentRecordIndex, 5);
    EXPECT_TRUE(SetPreviewRecord(3));
    EXPECT_EQ(run.currentRecordIndex, 2);
    ResetMergeRunState();
}

// Starting the page set again: nothing processed, and a page set's records by the layout kind.
TEST(DataPreviewNavigationTest, ResettingThePageSetCountsItsRecords) {
    struct Case {
        int32 layoutKind;
        int32 toProcess;
    };
    const Case cases[] = {{1, 12}, {2, 99}, {3, 1}, {5, 1}, {6, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutKind);
        ResetMergeRunState();
        MergeRunRecord& run = EditMergeRunState();
        run.sequencingMode = c.layoutKind;
        run.recordsPerPage = 4;
        run.recordSets = 3;
        run.runRecordCount = 99;
        run.runProgress = 7;
        ResetPreviewPageSet();
        EXPECT_EQ(run.runProgress, 0);
        EXPECT_EQ(run.runRecordCount, c.toProcess);
    }
    ResetMergeRunState();
}

}  // namespace
