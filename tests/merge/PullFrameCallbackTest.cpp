// The frame merge walker over documents as the host holds them, with a record definition loaded as
// start-up loads it, its comma data file open and the stand-ins of the outside modules loaded:
// which frames each filter merges, text frames and frames without content taking the value as
// their story, deletions, locked links, 2D-barcode frames given UTF-8 data, the text-conversion
// module's data, bad UTF-8, the text option of a barcode link, a price style's formatting kept,
// the link report and control boxes; and the small services the walker calls.
#include "BuildTableRows.h"
#include "host/document/LayoutFixture.h"
#include "data/DataEngineFixture.h"

#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "IPageItemData.h"
#include "Links.h"
#include "ITextAttributes.h"
#include "ITextModel.h"
#include "IndexScan.h"
#include "ItemDataBlocks.h"
#include "LinkSteps.h"
#include "LinkDeletion.h"
#include "FrameLinkRecord.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeLaunch.h"
#include "MergeRunState.h"
#include "PageItemCommands.h"
#include "PageItemGeometry.h"
#include "PlacedPictures.h"
#include "PlacedPictureTable.h"
#include "PreflightAssets.h"
#include "PageItemQueries.h"
#include "Progress.h"
#include "PullFrameCallback.h"
#include "FrameSelectionSuite.h"
#include "ISelectionManager.h"
#include "Reports.h"
#include "RequestRecords.h"
#include "RunCounters.h"
#include "RunFlags.h"
#include "TagBlocks.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "ITextStrands.h"
#include "WorkspaceUtils.h"
#include "../host/testplugin/TestOutsideModules.h"
#include "../host/testplugin/TestPlugInInterfaces.h"
#include "RulesClient.h"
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
    "\t1:\"Key\" 2:\"Name\" 3:\"Price\" 4:\"Empty\" 5:\"File\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Price\" field;\r\n"
    "\t\"Gone\" extractionRecord;\r\n\t\t\"Empty\" field;\r\n\t\t2 nodata;\r\n"
    "\t\"Locked\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\tlocked;\r\n"
    "\t\"Picture\" extractionRecord;\r\n\t\t\"File\" field;\r\n\t\t2 type;\r\n"
    "\t\"Converted\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t4 type;\r\n"
    "\t\"Photo\" extractionRecord;\r\n\t\t\"File\" field;\r\n"
    "\t\"Dropped\" extractionRecord;\r\n\t\t\"File\" field;\r\n\t\t2 missingasset;\r\n"
    "\t\"Style\" styleRecord;\r\n";

class PullFrameCallbackTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"),
                TestPlugIn("outside/Test Outside Modules")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        data_engine_testing::InitDataEngineState();
        data_engine_testing::ResetIndexPrefs();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        gEngineState.RequestRunActive = 0;
        ResetMergeRunState();
        ClearLinkReport();
        SetRunMergeKind(kMergeKindCatalog);
        SetUpdateContentFlag(1);
        SetLinkDeletionSettings(LinkDeletionSettings());
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(OpenData(kRows), 0);
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
    }
    void TearDown() override {
        ClearLinkReport();
        SetRunMergeKind(0);
        SetUpdateContentFlag(0);
        ASSERT_EQ(EndAssetCollection(0), 0);
        SetLinkDeletionSettings(LinkDeletionSettings());
        ResetMergeRunState();
        gEngineState.RunStatus = 0;
        gEngineState.RequestRunActive = 0;
        data_engine_testing::FreeDataEngineState();
        LayoutFixture::TearDown();
    }

    ITestOutsideModules* Modules() const {
        InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
        EXPECT_NE(modules, nullptr);
        return modules.get();
    }

    // Makes the definition read `rows` (single-byte text) as its comma data file and opens it.
    int16 OpenData(const std::string& rows) {
        const std::filesystem::path path = fRoot / "Data" / ("shop" + std::to_string(++fFiles) + ".csv");
        return data_engine_testing::OpenCommaDataFile(fDefinition, path, rows, &fSource);
    }

    // A text frame on page 0 showing a new story of `text`.
    UIDRef TextFrame(const char* text) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 300, 200));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
        return frame;
    }
    // A frame on page 0 of `content` (kUnassigned: a frame whose content is not decided yet).
    UIDRef Frame(FrameContent content) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 300, 200));
        if (content != FrameContent::kUnassigned) {
            EXPECT_EQ(LayoutUtils::SetFrameContent(UIDList(frame), content), kSuccess);
        }
        return frame;
    }
    // Gives the frame a link of key `key` to extraction record `extraction` (naming the price
    // style when `styled`).
    void Link(const UIDRef& frame, const char* key, const char* extraction, bool styled = false) {
        dbLinkRec link = tag_testing::MakeLink(key, extraction);
        if (styled) std::memcpy(link.styleRecord, P("Style"), 6);
        ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
    }

    // Merges one frame as a driver does; answers the pass flag, *stop the driver's stop flag.
    int16 Merge(const UIDRef& frame, int32 filter = TGPXFrameCallback::kPassAllFrames, int16 utf8 = 0,
                int16* stop = nullptr) {
        int16 passFlag = -1;
        TGPXPullFrameCallback walker(0, 0, PMString(), filter, &passFlag, nullptr, nullptr, fDefinition, fSource, 0,
                                     nullptr, utf8);
        EXPECT_EQ(walker.GetStatus(), 0);
        UIDRef item = frame;
        int16 stopFlag = 0;
        EXPECT_EQ(walker.ProcessFrame(&item, &stopFlag), 0);
        if (stop) *stop = stopFlag;
        return passFlag;
    }

    static std::string StoryText(const UIDRef& frame) {
        return TextUtils::GetMainText(TextUtils::GetStoryOfFrame(frame));
    }
    bool Exists(const UIDRef& item) const { return fDB->IsValidUID(item.GetUID()); }
    // The frame's placed content (its first child), or an invalid reference.
    UIDRef ContentOf(const UIDRef& frame) const {
        const std::vector<UID> children = ChildrenOf(frame);
        return children.empty() ? UIDRef() : Ref(children[0]);
    }
    std::string LinkPathOf(const UIDRef& frame) const {
        InterfacePtr<IPlacedGraphicData> data(ContentOf(frame), UseDefaultIID());
        return data ? data->GetLinkPath().GetUTF8String() : std::string();
    }

    static constexpr const char* kRows = "k1,Bob,12.99,,/nowhere/picture.png\nk2,Ann,0.99,,\n";

    RecordDefinition* fDefinition = nullptr;
    OpenDataSource* fSource = nullptr;
    int32 fFiles = 0;
};

// Which frames each filter merges: text frames (0), other frames (1) or all (2). A merged frame
// sets the pass flag and is reported; a text frame takes its value as its whole story.
TEST_F(PullFrameCallbackTest, TheFilterChoosesTheFramesAndTextFramesTakeTheirValue) {
    struct Case {
        int32 filter;
        bool textFrame;
        bool merged;
    };
    const Case cases[] = {
        {TGPXFrameCallback::kPassTextFrames, true, true},   {TGPXFrameCallback::kPassTextFrames, false, false},
        {TGPXFrameCallback::kPassOtherFrames, true, false}, {TGPXFrameCallback::kPassOtherFrames, false, true},
        {TGPXFrameCallback::kPassAllFrames, true, true},    {TGPXFrameCallback::kPassAllFrames, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + (c.textFrame ? " text frame" : " graphic frame"));
        ClearLinkReport();
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
        const UIDRef frame = c.textFrame ? TextFrame("Old text\rsecond line") : Frame(FrameContent::kGraphic);
        Link(frame, "k1", c.textFrame ? "Name" : "Picture");
        EXPECT_EQ(Merge(frame, c.filter), c.merged ? 1 : 0);
        EXPECT_EQ(GetFrameLinkReportEntries().size(), c.merged ? 1u : 0u);
        if (c.textFrame) {
            EXPECT_EQ(StoryText(frame), c.merged ? "Bob" : "Old text\rsecond line");
        }
        // A graphic frame never takes its value as text.
        if (!c.textFrame) {
            EXPECT_FALSE(TextUtils::GetStoryOfFrame(frame).IsValid());
        }
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }
    const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].extractionRecord, "Picture");
    EXPECT_EQ(entries[0].pageName, "1");
}

// A frame without content is made a text frame for a plain data link (type 0), and left as it is
// for a link that names a file.
TEST_F(PullFrameCallbackTest, AFrameWithoutContentBecomesATextFrameForAPlainLink) {
    const UIDRef plain = Frame(FrameContent::kUnassigned);
    Link(plain, "k2", "Name");
    EXPECT_EQ(Merge(plain), 1);
    EXPECT_EQ(StoryText(plain), "Ann");
    InterfacePtr<IGraphicFrameData> content(plain, UseDefaultIID());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->GetContentType(), FrameContent::kText);

    const UIDRef file = Frame(FrameContent::kUnassigned);
    Link(file, "k1", "Picture");
    EXPECT_EQ(Merge(file), 1);
    EXPECT_FALSE(TextUtils::GetStoryOfFrame(file).IsValid());
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

// A link without data whose extraction record asks for its deletion: the frame goes, or keeps its
// text, or shows the link-deleted text, as the deletion question is answered; without a data block
// (no no-data default) the frame is left alone. A locked link is reported, its frame unchanged, and
// so is every link while assets are collected.
TEST_F(PullFrameCallbackTest, DeletionsAndLockedLinks) {
    struct Case {
        const char* what;
        bool noDataDefault;
        bool confirm;
        int16 answer;
        bool exists;
        const char* text;
    };
    const Case cases[] = {
        {"deleted", true, false, 0, false, ""},
        {"kept", true, true, kLinkDeletionKeep, true, "Old"},
        {"replaced", true, true, kLinkDeletionReplace, true, "<link deleted>"},
        {"no data block", false, false, 0, true, "Old"},
        {"deleted again", true, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A frame link's no-data default is the picture links' one.
        const uint8 used = c.noDataDefault ? 1 : 0;
        MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupPicture, kDefaultTextNoData), used);
        MainPrefs.SetText(DefaultText(kDefaultTextGroupPicture, kDefaultTextNoData), P("NODATA"));
        LinkDeletionSettings settings;
        settings.confirm = c.confirm;
        settings.rememberedAnswer = c.answer;
        SetLinkDeletionSettings(settings);
        const UIDRef frame = TextFrame("Old");
        Link(frame, "k1", "Gone");
        ClearLinkReport();
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
        EXPECT_EQ(Merge(frame), 1);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        ASSERT_EQ(Exists(frame), c.exists);
        if (c.exists) {
            EXPECT_EQ(StoryText(frame), c.text);
        }
        // The report names the page the frame stood on, also when the frame is gone.
        const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].pageName, "1");
    }
    // A 2D-barcode frame's deletion: the replacement goes to the module as a fixed text.
    MainPrefs.Set(kPrefModuleFlagTwoDBarcode, uint8(1));
    for (const int16 answer : {kLinkDeletionReplace, kLinkDeletionDelete}) {
        SCOPED_TRACE(answer);
        LinkDeletionSettings settings;
        settings.confirm = true;
        settings.rememberedAnswer = answer;
        SetLinkDeletionSettings(settings);
        const UIDRef barcode = TextFrame("Old");
        Link(barcode, "k1", "Gone");
        Modules()->MarkTwoDBarcodeFrame(barcode.GetUID(), 0);
        Modules()->Log().clear();
        EXPECT_EQ(Merge(barcode), 1);
        EXPECT_EQ(Exists(barcode), answer == kLinkDeletionReplace);
        std::vector<std::string> data;
        for (const std::string& line : Modules()->Log())
            if (line.rfind("Zaz6 frame data", 0) == 0) data.push_back(line);
        if (answer == kLinkDeletionReplace) {
            // "<link deleted>", a fixed text.
            EXPECT_EQ(data, std::vector<std::string>{"Zaz6 frame data 3C6C696E6B2064656C657465643E record 0 option 0"});
        } else {
            EXPECT_TRUE(data.empty());
        }
    }
    MainPrefs.Set(kPrefModuleFlagTwoDBarcode, uint8(0));

    const UIDRef locked = TextFrame("Old");
    Link(locked, "k1", "Locked");
    ClearLinkReport();
    ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
    EXPECT_EQ(Merge(locked), 1);
    EXPECT_EQ(StoryText(locked), "Old");
    const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].locked);
    EXPECT_EQ(entries[0].changeCode, kLinkReportUnchanged);

    // While assets are collected nothing changes, the link is reported all the same.
    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    const UIDRef collected = TextFrame("Old");
    Link(collected, "k1", "Name");
    EXPECT_EQ(Merge(collected), 1);
    EXPECT_EQ(StoryText(collected), "Old");
    EXPECT_EQ(GetFrameLinkReportEntries().size(), 2u);
    ASSERT_EQ(EndAssetCollection(0), 0);
}

// A barcode frame of the 2D-barcode module gets the value as UTF-8 through request 1334, also from
// a source of platform text and for a link that names a file; its data tags go first. The flag
// tells the module whether the run makes the document.
TEST_F(PullFrameCallbackTest, TwoDBarcodeFramesGetTheirValueAsUtf8) {
    ScopedBuildTables tables;
    ASSERT_EQ(OpenData("k1,B\xE9,,,\n1,B\xE9,,,\n"), 0);
    MainPrefs.Set(kPrefModuleFlagTwoDBarcode, uint8(1));
    struct Case {
        const char* what;
        int16 mergeKind;
        int32 jobCode;
        const char* key;
        const char* extraction;
        const char* option;
    };
    const Case cases[] = {
        {"catalog", kMergeKindCatalog, 0, "k1", "Name", "1"},
        {"a link to a file", kMergeKindCatalog, 0, "k1", "Picture", "1"},
        {"building documents", kMergeKindMerge, kMergeResultBuildDocument, "1", "Name", "1"},
        {"pre-flight report", kMergeKindMerge, kMergeResultPreflightReport, "1", "Name", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMergeRunState();
        ScopedBuildTables::Install({0}, 1);
        UsePageLayout(1, 0);
        SetRunMergeKind(c.mergeKind);
        SetRunJobCode(c.jobCode);
        const UIDRef frame = TextFrame("Old");
        const UIDRef story = TextUtils::GetStoryOfFrame(frame);
        ASSERT_TRUE(
            tag_testing::TagStoryRange(story, 0, 3, tag_testing::MakeLink("k1", "Name"), gEngineState.ProductMode));
        Modules()->MarkTwoDBarcodeFrame(frame.GetUID(), 0);
        Modules()->Log().clear();
        Link(frame, c.key, c.extraction);
        if (std::strcmp(c.extraction, "Picture") == 0) {
            ASSERT_EQ(OpenData("k1,,,,B\xE9\n"), 0);
        }
        EXPECT_EQ(Merge(frame), 1);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        std::vector<std::string> data;
        for (const std::string& line : Modules()->Log())
            if (line.rfind("Zaz6 frame data", 0) == 0) data.push_back(line);
        // "B" and e-acute in UTF-8.
        EXPECT_EQ(data, std::vector<std::string>{"Zaz6 frame data 42C3A9 record 1 option " + std::string(c.option)});
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        tagDataRec names;
        int32 at = 0, span = 1, start = -1, length = -1;
        (void)manager->GetTagRunAt(model, names, at, span, nullptr, &start, &length);  // none: start -1
        EXPECT_EQ(start, -1) << "the frame's data tags are cleared";
        if (std::strcmp(c.extraction, "Picture") == 0) {
            ASSERT_EQ(OpenData("k1,B\xE9,,,\n1,B\xE9,,,\n"), 0);
        }
    }
}

// Data of a UTF-8 source is checked: a sequence that is no UTF-8, or one cut off at the data's end,
// becomes U+FFFD and nothing past the data is read.
TEST_F(PullFrameCallbackTest, BadUtf8DataBecomesReplacementCharacters) {
    ASSERT_EQ(OpenData("k1,B\xC3\xA9" "a\xFF" "b\xE2\x82\n"), 0);
    const UIDRef frame = TextFrame("X");
    Link(frame, "k1", "Name");
    EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassAllFrames, 1), 1);
    EXPECT_EQ(TextUtils::GetText(TextUtils::GetStoryOfFrame(frame), 0, -1).GetUTF16String(),
              u"B\u00E9a\uFFFDb\uFFFD\r");
}

// A link of type 4 takes the text-conversion module's three pieces (request 1320). A piece length
// at its block's edge joins; one byte past it, or a negative length, makes the link a no-data link
// that leaves the frame alone.
TEST_F(PullFrameCallbackTest, ConvertedDataComesFromTheTextConversionModule) {
    struct Case {
        int32 delta;  // added to the second piece's length ("body", 4 bytes)
        const char* text;
        int16 fetchStatus;
    };
    for (const Case& c : {Case{0, "headbodytail", kFetchFound}, Case{-4, "headtail", kFetchFound},
                          Case{-5, "Old", kFetchNoData}, Case{1, "Old", kFetchNoData}}) {
        SCOPED_TRACE(c.delta);
        ClearLinkReport();
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
        Modules()->SetReturnedLengthDelta(c.delta);
        const UIDRef frame = TextFrame("Old");
        Link(frame, "k1", "Converted");
        EXPECT_EQ(Merge(frame), 1);
        EXPECT_EQ(StoryText(frame), c.text);
        const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].fetchStatus, c.fetchStatus);
    }
    Modules()->SetReturnedLengthDelta(0);
}

// A barcode link switches the text option for its own frame only.
TEST_F(PullFrameCallbackTest, OnlyTheBarcodeFrameItselfSwitchesTheTextOption) {
    class Probe : public TGPXPullFrameCallback {
    public:
        using TGPXPullFrameCallback::TGPXPullFrameCallback;
        int32 ProcessFrameData() override {
            const int32 result = TGPXPullFrameCallback::ProcessFrameData();
            options.push_back(textOption);
            return result;
        }
        std::vector<int16> options;
    };
    ExtractionRecord* price = nullptr;
    ASSERT_EQ(FindExtractionRecord(fDefinition, P("Price"), &price, 0), 0);
    std::memcpy(price->dataFormat, P("_BARCODE_POSTNET_ZIP"), 21);
    ASSERT_EQ(OpenData("k1,Bob,12345,,\n"), 0);
    const UIDRef barcode = TextFrame("X");
    Link(barcode, "k1", "Price");
    const UIDRef plain = TextFrame("Y");
    Link(plain, "k1", "Name");
    Probe walker(0, 0, PMString(), TGPXFrameCallback::kPassAllFrames, nullptr, nullptr, nullptr, fDefinition, fSource,
                 0, nullptr, 0);
    ASSERT_EQ(walker.GetStatus(), 0);
    for (UIDRef item : {barcode, plain}) EXPECT_EQ(walker.ProcessFrame(&item, nullptr), 0);
    EXPECT_EQ(walker.options, (std::vector<int16>{1, 0}));
    EXPECT_NE(StoryText(barcode), "X");
    EXPECT_EQ(StoryText(plain), "Bob");
}

// Under a price style the new value keeps the point size, baseline shift and kerning of the old
// value's first digit (the first character when it has none).
TEST_F(PullFrameCallbackTest, APriceStyleKeepsTheOldValuesFormatting) {
    struct Case {
        const char* old;
        int32 formattedAt;
    };
    for (const Case& c : {Case{"$7", 1}, Case{"X", 0}}) {
        SCOPED_TRACE(c.old);
        const UIDRef frame = TextFrame(c.old);
        const UIDRef story = TextUtils::GetStoryOfFrame(frame);
        AttributeBossList formatting;
        (void)TextAttrUtils::AddReal(formatting, kTextAttrPointSizeBoss, 20);
        (void)TextAttrUtils::AddReal(formatting, kTextAttrBaselineShiftBoss, 3);
        (void)TextAttrUtils::AddReal(formatting, kTextAttrKerningBoss, 40);
        ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, c.formattedAt, 1, formatting), kSuccess);
        Link(frame, "k1", "Price", true);
        EXPECT_EQ(Merge(frame), 1);
        ASSERT_EQ(StoryText(frame), "12.99");
        for (int32 i : {0, 4}) {
            AttributeBossList overrides;
            ASSERT_GE(TextAttrUtils::GetRunAt(story, i, nullptr, nullptr, &overrides), 0);
            PMReal size = 0, shift = 0, kern = 0;
            EXPECT_TRUE(TextAttrUtils::GetReal(overrides, kTextAttrPointSizeBoss, &size));
            EXPECT_TRUE(TextAttrUtils::GetReal(overrides, kTextAttrBaselineShiftBoss, &shift));
            EXPECT_TRUE(TextAttrUtils::GetReal(overrides, kTextAttrKerningBoss, &kern));
            EXPECT_EQ(size, 20) << i;
            EXPECT_EQ(shift, 3) << i;
            EXPECT_EQ(kern, 40) << i;
        }
    }
}

// The report's texts are cut to 255 bytes of UTF-8 on a character boundary.
TEST_F(PullFrameCallbackTest, ReportTextsEndOnACharacterBoundary) {
    struct Case {
        size_t letters;  // before an e-acute, two bytes in UTF-8
        size_t reported;
    };
    for (const Case& c : {Case{253, 255}, Case{254, 254}}) {
        SCOPED_TRACE(c.letters);
        ClearLinkReport();
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
        ASSERT_EQ(OpenData("k1," + std::string(c.letters, 'x') + "\xE9,,,\n"), 0);
        const UIDRef frame = TextFrame("Old");
        Link(frame, "k1", "Name");
        EXPECT_EQ(Merge(frame), 1);
        const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].oldText, "Old");
        EXPECT_EQ(entries[0].changeCode, kLinkReportChanged);
        EXPECT_EQ(entries[0].newText.size(), c.reported);
        EXPECT_EQ(entries[0].newText.substr(0, c.letters), std::string(c.letters, 'x'));
    }
}

// A control box merged in a run whose control boxes were found is stored on its page's record set
// by its kind (the file-name box first, the copies box second); a frame a placement changed the
// content kind of is not merged again.
TEST_F(PullFrameCallbackTest, ControlBoxesAreStoredAndChangedFramesSkipped) {
    const UIDRef box = TextFrame("Old");
    Link(box, "k1", "Name");
    int32 kind = 1;
    void* block = AllocateMemoryBlock(sizeof kind);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, &kind, sizeof kind);
    ASSERT_TRUE(SetItemDataBlock(box, kItemDataPageItem, kControlBoxTagKey, block, sizeof kind, kProductModeMerge));
    UIDRef stored;
    ScopedBuildTables tables({0}, 1);
    EXPECT_EQ(Merge(box), 1);
    EXPECT_FALSE(GetLinkUsageItem(0, 1, &stored)) << "no control boxes were found";
    SetControlBoxesFound(true);
    EXPECT_EQ(Merge(box), 1);
    EXPECT_FALSE(GetLinkUsageItem(0, 1, &stored)) << "no run set up";
    SetRunState(kMergeRunRecordSets);
    EXPECT_EQ(Merge(box), 1);
    ASSERT_TRUE(GetLinkUsageItem(0, 1, &stored));
    EXPECT_EQ(stored, box);
    EXPECT_FALSE(GetLinkUsageItem(0, 0, &stored));
    SetRunState(kMergeRunIdle);

    const UIDRef changed = TextFrame("Old");
    Link(changed, "k1", "Name");
    KeepContentChangedFrames(true);
    AddContentChangedFrame(changed);
    EXPECT_EQ(Merge(changed), 0);
    EXPECT_EQ(StoryText(changed), "Old");
}

// A walker given no definition finds the active one, opens its source and loads its translation
// tables: a table that cannot be loaded leaves it not ready (262 import, 264 export).
TEST_F(PullFrameCallbackTest, AWalkerThatOpensItsOwnSourceNeedsItsTables) {
    struct Case {
        bool importTable;
        int16 status;
    };
    for (const Case& c : {Case{true, kTransTablesNotLoaded}, Case{false, kExportTransTableFailed}}) {
        SCOPED_TRACE(c.status);
        gEngineState.RunStatus = 0;
        RecordDefinition* active = RefreshCurrentDefinition();
        ASSERT_NE(active, nullptr);
        active->Set(c.importTable ? kDefTransTableFlag1 : kDefTransTableFlag2, uint8(1));
        active->SetText(c.importTable ? kDefTransTableName1 : kDefTransTableName2, P("Missing table"));
        {
            TGPXPullFrameCallback walker(0, 0, PMString(), TGPXFrameCallback::kPassAllFrames, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, 0, nullptr, 0);
            EXPECT_EQ(walker.GetStatus(), 1);
            EXPECT_EQ(gEngineState.RunStatus, c.status);
        }
        active->Set(c.importTable ? kDefTransTableFlag1 : kDefTransTableFlag2, uint8(0));
    }
    gEngineState.RunStatus = 0;
    TGPXPullFrameCallback ready(0, 0, PMString(), TGPXFrameCallback::kPassAllFrames, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ready.GetStatus(), 0);
    const UIDRef frame = TextFrame("Old");
    Link(frame, "k2", "Name");
    UIDRef item = frame;
    EXPECT_EQ(ready.ProcessFrame(&item, nullptr), 0);
    EXPECT_EQ(StoryText(frame), "Ann");
}

// ---- Frames that take their value as an asset ------------------------------------------------

// A graphic frame's value names a picture: the walker places it with a link to the file, and the
// report tells the frame changed to that file.
TEST_F(PullFrameCallbackTest, AGraphicFrameTakesItsValueAsAPlacedPicture) {
    const std::string png = Placeable("photo.png");
    ASSERT_EQ(OpenData("k1,Bob,,," + png + "\n"), 0);
    const UIDRef frame = Frame(FrameContent::kGraphic);
    Link(frame, "k1", "Photo");
    EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassOtherFrames), 1);
    EXPECT_EQ(gEngineState.RunStatus, 0);
    ASSERT_TRUE(ContentOf(frame).IsValid());
    EXPECT_EQ(LinkPathOf(frame), png);
    EXPECT_EQ(LinkUtils::GetStatus(ContentOf(frame)), LinkStatus::kNormal);
    EXPECT_FALSE(TextUtils::GetStoryOfFrame(frame).IsValid());
    const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].resultCode, kFrameAssetPlaced);
    EXPECT_EQ(entries[0].changeCode, kLinkReportChanged);
    EXPECT_EQ(entries[0].oldText, "");
    EXPECT_EQ(entries[0].newText, png);
}

// With reuse of repeated content on, the same picture, position and PDF page in a second frame of
// the same geometry is not imported again: the frame carries the first entry's index, flag 0.
TEST_F(PullFrameCallbackTest, TheSamePictureInTwoFramesIsImportedOnce) {
    EmptyPlacedPictureTable();
    SetPlacedPictureReuse(true);
    const std::string png = Placeable("logo.png");
    ASSERT_EQ(OpenData("k1,Bob,,," + png + "\n"), 0);
    const UIDRef first = Frame(FrameContent::kGraphic);
    const UIDRef second = Frame(FrameContent::kGraphic);
    for (const UIDRef& frame : {first, second}) {
        Link(frame, "k1", "Photo");
        EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassOtherFrames), 1);
    }
    EXPECT_EQ(gEngineState.RunStatus, 0);
    ASSERT_EQ(GetPlacedPictureCount(), 1);
    int32 index = -1;
    int16 flag = -1;
    ASSERT_TRUE(GetPlacedPictureIndex(first, &index, &flag));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(flag, kPlacedPictureRecorded);
    EXPECT_EQ(LinkPathOf(first), png);
    ASSERT_TRUE(GetPlacedPictureIndex(second, &index, &flag));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(flag, kPlacedPictureReused);
    EXPECT_FALSE(ContentOf(second).IsValid()) << "the second frame is only linked to the entry";
    EmptyPlacedPictureTable();
}

// In a merge-mode job a missing asset (20000) or a damaged file (1001) is recorded, with marking on,
// for the frame's page (a frame on the pasteboard counts for the first) and the record merged; a
// frame its link deletes for the missing asset counts for the page it stood on.
TEST_F(PullFrameCallbackTest, AMergeJobRecordsMissingAndDamagedAssetsForThePageAndRecord) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
    const std::string broken = placedfiles::Make(Root(), "broken.png", "not a picture at all");
    ASSERT_EQ(OpenData("1,Bob,,,/nowhere/gone.png\n2,Ann,,," + broken + "\n"), 0);
    ScopedBuildTables tables;
    struct Case {
        const char* what;
        bool onPasteboard;
        const char* slot;
        uint8 marking;
        int16 result;
        int32 page;  // the page counted; -1: nothing recorded
        const char* extraction = "Photo";
    };
    const Case cases[] = {
        {"missing, page 2", false, "1", 1, kFrameAssetMissing, 1},
        {"damaged, page 2", false, "2", 1, kFrameAssetDamaged, 1},
        {"missing, pasteboard", true, "1", 1, kFrameAssetMissing, 0},
        {"damaged, pasteboard", true, "2", 1, kFrameAssetDamaged, 0},
        {"missing, marking off", false, "1", 0, kFrameAssetMissing, -1},
        {"missing, frame deleted on page 2", false, "1", 1, kFrameAssetMissing, 1, "Dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMergeRunState();
        ResetRunCounters();
        ScopedBuildTables::Install({0, 0}, 2);
        UsePageLayout(1, 0);
        SetRunMergeKind(kMergeKindMerge);
        SetRunJobCode(kMergeResultBuildDocument);
        MainPrefs.Set(kPrefPicturePlacementOption, c.marking);
        const UIDRef frame = c.onPasteboard ? LayoutUtils::CreateFrame(Spread(1), PMRect(-3000, 0, -2800, 100))
                                            : LayoutUtils::CreateFrame(Page(1), PMRect(10, 10, 300, 200));
        ASSERT_EQ(LayoutUtils::SetFrameContent(UIDList(frame), FrameContent::kGraphic), kSuccess);
        Link(frame, c.slot, c.extraction);
        ClearLinkReport();
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
        EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassOtherFrames), 1);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].resultCode, c.result);
        const bool damaged = c.result == kFrameAssetDamaged;
        const std::vector<RunAssetProblem>& list = GetRunAssetProblems();
        if (c.page < 0) {
            EXPECT_TRUE(list.empty());
            EXPECT_EQ(GetPageMissingAssetCount(1), 0);
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].pageIndex, c.page);
        EXPECT_EQ(list[0].item, frame);
        EXPECT_EQ(Exists(frame), std::strcmp(c.extraction, "Dropped") != 0);
        EXPECT_EQ(list[0].recordNumber, damaged ? 1 : 0);
        EXPECT_EQ(list[0].damaged, damaged);
        EXPECT_EQ(list[0].path, damaged ? broken : "/nowhere/gone.png");
        EXPECT_EQ(GetPageMissingAssetCount(c.page), damaged ? 0 : 1);
        EXPECT_EQ(GetPageDamagedAssetCount(c.page), damaged ? 1 : 0);
    }
    (void)FreeBuildDocumentTables(0);  // answers the status it is given

    // Outside merge jobs a missing asset is listed for its frame, with the page the frame stood on
    // also when its link deleted it.
    ResetMergeRunState();
    ResetRunCounters();
    SetRunMergeKind(kMergeKindCatalog);
    ASSERT_EQ(OpenData("k1,Bob,,,/nowhere/gone.png\n"), 0);
    const UIDRef dropped = LayoutUtils::CreateFrame(Page(1), PMRect(10, 10, 300, 200));
    ASSERT_EQ(LayoutUtils::SetFrameContent(UIDList(dropped), FrameContent::kGraphic), kSuccess);
    Link(dropped, "k1", "Dropped");
    EXPECT_EQ(Merge(dropped, TGPXFrameCallback::kPassOtherFrames), 1);
    EXPECT_FALSE(Exists(dropped));
    const std::vector<RunAssetProblem>& list = GetRunAssetProblems();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].pageIndex, 1);
    EXPECT_FALSE(list[0].damaged);
    EXPECT_EQ(list[0].path, "/nowhere/gone.png");
}

// While assets are collected no frame is changed, and each frame's uses are counted per asset
// index and PDF options: a second merge of the same frame raises the count, a missing file is an
// asset of its own.
TEST_F(PullFrameCallbackTest, WhileAssetsAreCollectedNothingIsPlacedAndUsesAreCounted) {
    const std::string png = Placeable("shot.png");
    ASSERT_EQ(OpenData("k1,Bob,,," + png + "\nk2,Ann,,,/nowhere/gone.png\n"), 0);
    ClearPreflightFrameAssets();
    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    const UIDRef found = Frame(FrameContent::kGraphic);
    Link(found, "k1", "Photo");
    const UIDRef missing = Frame(FrameContent::kGraphic);
    Link(missing, "k2", "Photo");
    for (const UIDRef& frame : {found, found, missing}) EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassOtherFrames), 1);
    // The pre-flight list names each asset once for its link, however often the link met it.
    std::vector<std::string> rows;
    PreflightRowTexts row;
    for (int32 i = 0; GetPreflightRowTexts(i, 0, &row) != 0; ++i)
        rows.push_back(row.fileName.GetUTF8String() + "|" + row.linkName.GetUTF8String() + "|" +
                       row.status.GetUTF8String() + "|" + row.resolvedPath.GetUTF8String());
    EXPECT_EQ(rows, (std::vector<std::string>{png + "|Photo|OK|" + png, "/nowhere/gone.png|Photo|Missing|"}));
    ASSERT_EQ(EndAssetCollection(0), 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_FALSE(ContentOf(found).IsValid());
    EXPECT_FALSE(ContentOf(missing).IsValid());
    EXPECT_EQ(GetFrameLinkReportEntries().size(), 3u) << "each link is reported all the same";

    const std::vector<PreflightFrameAssets>& frames = GetPreflightFrameAssets();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame, found.GetUID());
    ASSERT_EQ(frames[0].uses.size(), 1u);
    EXPECT_EQ(frames[0].uses[0].useCount, 2);
    EXPECT_EQ(frames[0].uses[0].pdfPage, 1);
    EXPECT_EQ(frames[1].frame, missing.GetUID());
    ASSERT_EQ(frames[1].uses.size(), 1u);
    EXPECT_EQ(frames[1].uses[0].useCount, 1);
    EXPECT_NE(frames[1].uses[0].assetIndex, frames[0].uses[0].assetIndex);
    ClearPreflightFrameAssets();
}

// A run that looks keys up without updating content has a walker that finds its definition open
// the definition's source too when the preference asks for it, as the text walker does: the link
// is fetched and reported, the frame unchanged.
TEST_F(PullFrameCallbackTest, AKeySearchOpensTheSourceWhenThePreferenceAsks) {
    SetUpdateContentFlag(0);
    ASSERT_NE(RefreshCurrentDefinition(), nullptr);
    struct Case {
        bool keySearch, preference, opened;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.keySearch << c.preference);
        SetKeySearchFlag(c.keySearch ? 1 : 0);
        MainPrefs.Set(kPrefReportUnassignedKeys, uint8(c.preference ? 1 : 0));
        ClearLinkReport();
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
        ASSERT_EQ(CloseAllDataSources(0), 0);
        TGPXPullFrameCallback walker(0, 0, PMString(), TGPXFrameCallback::kPassAllFrames, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, nullptr, 0);
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(CountOpenDataSources(), c.opened ? 1 : 0);
        const UIDRef frame = TextFrame("Old");
        Link(frame, "k2", "Name");
        UIDRef item = frame;
        EXPECT_EQ(walker.ProcessFrame(&item, nullptr), 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        EXPECT_EQ(StoryText(frame), "Old");
        const std::vector<FrameLinkReportEntry> entries = GetFrameLinkReportEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].fetchStatus, kFetchFound);
    }
    SetKeySearchFlag(0);
}

// With the rules plug-in's route answered by the test plug-in's module.
class PullFrameRulesTest : public PullFrameCallbackTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = PullFrameCallbackTest::PlugInFiles();
        files.push_back(TestPlugIn("Test PlugIn"));
        return files;
    }
    void Answer(int32 opcode, int32 answer) {
        InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
        ASSERT_TRUE(control);
        control->SetRulesAnswer(opcode, answer);
    }
    size_t FrameRuleRequests() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        size_t count = 0;
        for (const std::string& line : service->Log())
            if (line.rfind("AQMw request " + std::to_string(kRulesEvaluateFrameRuleOp) + " ", 0) == 0) ++count;
        return count;
    }
};

// With rules on, a frame's rule is evaluated before it is merged: a rule that asks to stop (a
// negative answer) sets the driver's stop flag, the frame is merged all the same. Without rules,
// or in a walk that does not update content, no rule is asked.
TEST_F(PullFrameRulesTest, AFrameRuleThatAsksToStopSetsTheStopFlag) {
    Answer(kRulesGetFrameRuleRecordOp, 0);
    struct Case {
        const char* what;
        bool rulesOn;
        int16 update;
        int32 answer;
        size_t asked;
        int16 stop;
        const char* text;
    };
    const Case cases[] = {
        {"the rule goes on", true, 1, 0, 1, 0, "Bob"},
        {"the rule stops", true, 1, -2000, 1, 1, "Bob"},
        {"rules off", false, 1, -2000, 0, 0, "Bob"},
        {"no content update", true, 0, -2000, 0, 0, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainPrefs.Set(kPrefRulesOn, uint8(c.rulesOn ? 1 : 0));
        SetUpdateContentFlag(c.update);
        Answer(kRulesEvaluateFrameRuleOp, c.answer);
        const size_t before = FrameRuleRequests();
        const UIDRef frame = TextFrame("Old");
        Link(frame, "k1", "Name");
        int16 stop = -1;
        EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassAllFrames, 0, &stop), 1);
        EXPECT_EQ(FrameRuleRequests() - before, c.asked);
        EXPECT_EQ(stop, c.stop);
        EXPECT_EQ(StoryText(frame), c.text);
    }
}

// A frame rule's action 30 names the PDF page of the frame while assets are collected (its use is
// counted for page 3); in a merge that places, the frame places its own page.
TEST_F(PullFrameRulesTest, AFrameRulesPdfPageActionCountsWhileAssetsAreCollected) {
    Answer(kRulesGetFrameRuleRecordOp, 0);
    Answer(kRulesEvaluateFrameRuleOp, 0);
    MainPrefs.Set(kPrefRulesOn, uint8(1));
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    ASSERT_TRUE(control);
    control->SetFrameRuleActions({{10, "Heading"}, {RuleActionBlock::kActionPdfPage, "3"}});
    const std::string pdf = Placeable("pages.pdf");
    ASSERT_EQ(OpenData("k1,Bob,,," + pdf + "\n"), 0);
    ClearPreflightFrameAssets();

    const UIDRef frame = Frame(FrameContent::kGraphic);
    Link(frame, "k1", "Photo");
    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassOtherFrames), 1);
    ASSERT_EQ(EndAssetCollection(0), 0);
    EXPECT_EQ(FrameRuleRequests(), 1u);
    const std::vector<PreflightFrameAssets>& frames = GetPreflightFrameAssets();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].uses.size(), 1u);
    EXPECT_EQ(frames[0].uses[0].pdfPage, 3);
    EXPECT_FALSE(ContentOf(frame).IsValid());

    EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassOtherFrames), 1);
    InterfacePtr<IPlacedGraphicData> placed(ContentOf(frame), UseDefaultIID());
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->GetPageNumber(), 1);
    ClearPreflightFrameAssets();
}

// A link rule's style actions style a text frame's new story whole, with the link's record index,
// rule name and frame; a failing one sets the driver's stop flag; while assets are collected
// nothing is styled.
TEST_F(PullFrameRulesTest, ALinkRulesStyleActionsStyleTheFramesNewText) {
    Answer(kRulesGetFrameRuleRecordOp, -1004);
    Answer(kRulesEvaluateLinkRuleOp, 0);
    MainPrefs.Set(kPrefRulesOn, uint8(1));
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    ASSERT_TRUE(control);
    const UID heading = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Heading"));
    const UID strong = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Strong"));
    ASSERT_TRUE(heading.IsValid() && strong.IsValid());
    const auto StyleAt = [](const UIDRef& frame, ClassID strand, int32 index) {
        InterfacePtr<ITextModel> model(TextUtils::GetStoryOfFrame(frame), UseDefaultIID());
        InterfacePtr<IAttributeStrand> runs(static_cast<IAttributeStrand*>(model->QueryStrand(strand, IID_IATTRIBUTESTRAND)));
        return runs ? runs->GetStyleUID(index) : kInvalidUID;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<int16, std::string>> actions;
        bool collecting;
        size_t requests;
        bool styled;
        int16 stop;
        const char* text;
    };
    const Case cases[] = {
        {"styled", {{10, "Heading"}, {5, "Strong"}, {11, "Strong"}}, false, 2, true, 0, "Bob"},
        {"a failing action", {{11, "Missing"}}, false, 1, false, 1, "Bob"},
        {"collecting assets", {{10, "Heading"}, {11, "Strong"}}, true, 0, false, 0, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        service->Log().clear();
        control->SetLinkRuleActions(c.actions);
        const UIDRef frame = TextFrame("Old");
        dbLinkRec link = tag_testing::MakeLink("k1", "Name");
        std::memcpy(link.ruleName, P("Emphasis"), P("Emphasis")[0] + 1);
        ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        ASSERT_EQ(c.collecting ? BeginAssetCollection(nullptr, 0) : EndAssetCollection(0), 0);
        int16 stop = -1;
        EXPECT_EQ(Merge(frame, TGPXFrameCallback::kPassAllFrames, 0, &stop), 1);
        ASSERT_EQ(EndAssetCollection(0), 0);
        EXPECT_EQ(stop, c.stop);
        EXPECT_EQ(StoryText(frame), c.text);
        std::vector<std::string> requests;
        for (const std::string& line : service->Log())
            if (line.rfind("AQMw style ", 0) == 0) requests.push_back(line);
        ASSERT_EQ(requests.size(), c.requests);
        if (c.styled) {
            // The record as the fetch left it: a key lookup of catalog processing names none (-1).
            const std::string tail = " 0 3 record -1 rule Emphasis item " + std::to_string(frame.GetUID().Get());
            EXPECT_EQ(requests[0], "AQMw style 2023 Heading" + tail);
            EXPECT_EQ(requests[1], "AQMw style 2022 Strong" + tail);
        }
        EXPECT_EQ(StyleAt(frame, kParaAttrStrandBoss, 0) == heading, c.styled);
        EXPECT_EQ(StyleAt(frame, kCharAttrStrandBoss, 0) == strong, c.styled);
        EXPECT_EQ(StyleAt(frame, kCharAttrStrandBoss, 2) == strong, c.styled);
    }
}

// The PDF page a frame rule names: the last action 30 whose argument reads as a number; the count
// the rules plug-in wrote is held to the block's 32 entries and an argument to its field.
TEST(FindRulePdfPage, TheLastNumericAction30Wins) {
    std::vector<unsigned char> block(RuleActionBlock::kSize, 0);
    const auto Put = [&](int32 index, int16 code, const std::string& argument) {
        unsigned char* entry = block.data() + RuleActionBlock::EntryOffset(index);
        std::memcpy(entry + RuleActionBlock::kEntryCode, &code, sizeof code);
        std::memset(entry + RuleActionBlock::kEntryArgument, 0, RuleActionBlock::kArgumentSize);
        std::memcpy(entry + RuleActionBlock::kEntryArgument, argument.data(),
                    std::min(argument.size(), RuleActionBlock::kArgumentSize));
    };
    const auto Count = [&](int16 count) { std::memcpy(block.data(), &count, sizeof count); };
    struct Case {
        const char* what;
        std::vector<std::pair<int16, std::string>> actions;
        int16 count;
        bool found;
        int32 page;
    };
    const Case cases[] = {
        {"one", {{30, "3"}}, 1, true, 3},
        {"the last wins", {{30, "3"}, {10, "Style"}, {30, " 7 "}}, 3, true, 7},
        {"not a number", {{30, "3"}, {30, "page 4"}}, 2, true, 3},
        {"another code", {{11, "3"}}, 1, false, -1},
        {"none counted", {{30, "3"}}, 0, false, -1},
        {"a negative count", {{30, "3"}}, -1, false, -1},
        {"past int32", {{30, "2147483648"}}, 1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(block.begin(), block.end(), 0);
        for (size_t i = 0; i < c.actions.size(); ++i)
            Put(static_cast<int32>(i), c.actions[i].first, c.actions[i].second);
        Count(c.count);
        int32 page = -1;
        EXPECT_EQ(FindRulePdfPage(block.data(), &page), c.found);
        EXPECT_EQ(page, c.page);
    }
    // A count past the 32 entries reads the 32 and no further; an argument that fills its field
    // without a zero is read within it.
    std::fill(block.begin(), block.end(), 0);
    Put(RuleActionBlock::kMaxEntries - 1, 30, "5");
    Count(1000);
    int32 page = -1;
    EXPECT_TRUE(FindRulePdfPage(block.data(), &page));
    EXPECT_EQ(page, 5);
    Put(0, 30, std::string(RuleActionBlock::kArgumentSize, '9'));
    Count(1);
    page = -1;
    EXPECT_FALSE(FindRulePdfPage(block.data(), &page)) << "2,050 nines are no int32";
}

// The small services: a control box's kind, deleting a page item, clearing a frame's data tags.
TEST_F(PullFrameCallbackTest, ControlBoxKindDeleteAndClearServices) {
    const UIDRef frame = TextFrame("Old");
    int32 kind = -7;
    EXPECT_FALSE(GetControlBoxKind(frame, &kind));
    EXPECT_EQ(kind, -7);
    int32 three = 3;
    void* block = AllocateMemoryBlock(sizeof three);
    std::memcpy(block, &three, sizeof three);
    ASSERT_TRUE(SetItemDataBlock(frame, kItemDataPageItem, kControlBoxTagKey, block, sizeof three, kProductModeMerge));
    EXPECT_TRUE(GetControlBoxKind(frame, &kind));
    EXPECT_EQ(kind, 3);
    EXPECT_TRUE(GetControlBoxKind(frame, nullptr));
    // A record of three bytes holds no kind and marks nothing, with or without a kind asked for;
    // four bytes are a kind.
    for (const int32 size : {3, 4}) {
        SCOPED_TRACE(size);
        const UIDRef marked = TextFrame("Old");
        block = AllocateMemoryBlock(size);
        std::memset(block, 0, static_cast<std::size_t>(size));
        ASSERT_TRUE(SetItemDataBlock(marked, kItemDataPageItem, kControlBoxTagKey, block, size, kProductModeMerge));
        kind = -7;
        EXPECT_EQ(GetControlBoxKind(marked, &kind), size == 4);
        EXPECT_EQ(kind, size == 4 ? 0 : -7);
        EXPECT_EQ(GetControlBoxKind(marked, nullptr), size == 4);
    }

    EXPECT_EQ(ClearFrameTextDataTags(Frame(FrameContent::kGraphic)), kSuccess) << "no story, nothing to clear";
    EXPECT_EQ(DeletePageItem(UIDRef()), kPageItemCommandUnavailable);
    EXPECT_EQ(DeletePageItem(frame), kSuccess);
    EXPECT_FALSE(Exists(frame));
}


// ---- The frame selection suite's merge -------------------------------------------------------

// The selection merged through the frame suite: progress from ten frames on when the switch is on,
// and a link that takes the key of the first link on its page merged in a second pass.
class FrameSuitePullTest : public PullFrameCallbackTest {
protected:
    void SetUp() override {
        PullFrameCallbackTest::SetUp();
        static const std::string withFirstOn =
            std::string(kDefinitions) + "\t\"Top\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t1 0 0 \"\" magicKey;\r\n";
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, withFirstOn.c_str());
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(OpenData(kRows), 0);
    }
    // The layout suite run in this process, so that the switch the test sets is the one it reads.
    static int16 PullSelected(int16 select = 1) {
        auto* boss = static_cast<BossObject*>(
            GetSelectionManager()->QueryConcreteBoss(SelectionKind::kLayout, IID_IBOSSOBJECT));
        EXPECT_NE(boss, nullptr);
        std::unique_ptr<ITGPXSuiteFrame> suite = MakeLayoutFrameSuite(boss);
        UIDList frames;
        EXPECT_EQ(suite->GetSelectedFrameList(frames, 1), kSuccess);
        const int16 result = suite->PullFrames(frames, select, 0);
        suite.reset();
        boss->Release();
        return result;
    }
};

TEST_F(FrameSuitePullTest, ProgressShowsFromTenFramesWithTheSwitchOn) {
    struct Case {
        int32 frames;
        uint8 showProgress;
        bool shown;
    } const cases[] = {{9, 1, false}, {10, 1, true}, {10, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, switch " + std::to_string(c.showProgress));
        MainPrefs.Set(kPrefShowProgress, c.showProgress);
        UIDList frames(fDB);
        for (int32 i = 0; i < c.frames; ++i) {
            const UIDRef frame = TextFrame("Old");
            Link(frame, "k2", "Name");
            frames.Append(frame.GetUID());
        }
        ASSERT_TRUE(GetSelectionManager()->SelectPageItems(frames));
        InitProgressState();
        EXPECT_EQ(PullSelected(), 0);
        EXPECT_EQ(!GetProgressSteps().empty(), c.shown);
        EXPECT_EQ(StoryText(UIDRef(fDB, frames[c.frames - 1])), "Ann");
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }
}


TEST_F(FrameSuitePullTest, AFirstOnLinkIsMergedInASecondPass) {
    const UIDRef top = TextFrame("Old");
    Link(top, "k2", "Name");
    const UIDRef follower = LayoutUtils::CreateFrame(Page(0), PMRect(10, 300, 300, 400));
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Old"));
    ASSERT_TRUE(TextUtils::CreateTextFrame(follower, story, 1, kUnlimitedCapacity).IsValid());
    Link(follower, "", "Top");
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({follower, top})));
    EXPECT_EQ(PullSelected(), 0);
    EXPECT_EQ(StoryText(top), "Ann");
    EXPECT_EQ(StoryText(follower), "Ann");  // the page's first link's key, taken in the second pass
    EXPECT_EQ(GetSecondPassFlag(), 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

}  // namespace
