// The optimize and variable-link report walkers over documents as the host holds them, with the
// active definition loaded as start-up loads it: which links are cut to one character and which
// are kept whole, a table cell's closing return, the story of a 2D-barcode frame (asked of the
// stand-in module), and the report's entries through the page-item walk, text on a path included.
#include "host/document/LayoutFixture.h"

#include "CurrentDefinitionState.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "FrameCallback.h"
#include "ITextModel.h"
#include "ITextStrands.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "MergePassCallbacks.h"
#include "ModuleClients.h"
#include "Reports.h"
#include "RunStateHelpers.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "../host/testplugin/TestOutsideModules.h"
#include "TagTestSupport.h"
#include "DocumentWalk.h"
#include "FrameCallbacks.h"
#include "FrameLinkRecord.h"
#include "LabelSnapshots.h"
#include "MainPrefsBlock.h"
#include "PlaceholderSearchReplace.h"
#include "Reports.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;

// "Name" and "Data" (nodata 3) may be cut; "Locked" and "Keep" (nodata 1) keep their text.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Data\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t3 nodata;\r\n"
    "\t\"Locked\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\tlocked;\r\n"
    "\t\"Keep\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t1 nodata;\r\n";

class MergePassCallbacksTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        ClearVariableLinkReport();
        ClearCurrentDefinition();
        ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, kDefinitions), nullptr);
    }
    void TearDown() override {
        ClearVariableLinkReport();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        gEngineState.RunStatus = 0;
        LayoutFixture::TearDown();
    }

    // Tags [start, start + length) of the story with a product text link; `lk` sets the link's
    // flag lk. `withClosingCharacter` lets the tag reach a thread's closing character.
    void TagText(const UIDRef& story, int32 start, int32 length, const char* key, const char* extraction,
                 bool lk = false, bool withClosingCharacter = false) {
        dbLinkRec link = tag_testing::MakeLink(key, extraction);
        link.locked = lk ? 1 : 0;
        const InterfacePtr<ITGPXDataTagTextAttr> tag = tag_testing::MakeTextTag(link, gEngineState.ProductMode);
        ASSERT_NE(tag, nullptr);
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        ASSERT_EQ(withClosingCharacter ? ApplyTextAttribute(text, start, length, tag.get())
                                       : ApplyTagAttributeToRange(text, start, length, tag.get()),
                  kSuccess);
    }

    // One character a position: '#' where a product tag lies, '-' where none does.
    static std::string TagMap(const UIDRef& story) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        InterfacePtr<IAttributeStrand> strand(
            static_cast<IAttributeStrand*>(text->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
        std::string map;
        for (int32 i = 0; i < text->TotalLength(); ++i) {
            int32 runStart = 0, runLength = 0;
            const AttributeBossList* overrides = strand->GetLocalOverrides(i, &runStart, &runLength);
            InterfacePtr<ITGPXDataTagTextAttr> tag(
                overrides ? static_cast<ITGPXDataTagTextAttr*>(
                                overrides->QueryByClassID(GetTagAttributeClass(nullptr), IID_ITGPXDATATAGTEXTATTR))
                          : nullptr);
            map += tag ? '#' : '-';
        }
        return map;
    }

    static int32 Walk(IStoryCallback& walker, const UIDRef& story) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        int32 start = 0, length = TextUtils::GetTotalLength(story);
        return walker.ProcessStory(text, &start, &length, UIDRef(), nullptr);
    }

    static std::string Text(const UIDRef& story) { return TextUtils::GetText(story).GetUTF8String(); }

    // A text frame on page `page` showing a new story of `text`; the story into *story.
    UIDRef TextFrame(int32 page, const char* text, UIDRef* story) const {
        *story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(page), PMRect(10, 10, 300, 100));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, *story, 1).IsValid());
        return frame;
    }

    // How the merge passes walk a page item with these walkers: the story less its closing
    // character, the frame and the stop flag handed on.
    static PageItemWalkOptions MergePassWalk() {
        PageItemWalkOptions options;
        options.returnOnNoItem = false;
        options.lengthLessOne = true;
        options.passFrame = true;
        options.passStopFlag = true;
        options.stopFlagToFrameWalker = true;
        return options;
    }
};

// Every link but the kept ones is cut to its first character, which keeps the tag; the walk goes
// on over the shorter story, so a second link after a cut one is reached at its new place.
TEST_F(MergePassCallbacksTest, OptimizeCutsLinksToTheirFirstCharacterUnlessTheyAreKept) {
    struct Case {
        const char* extraction;
        bool lk;
        const char* text;
        const char* map;
    };
    const Case cases[] = {
        {"Name", false, "a t b s c\r", "--#---#---"},
        {"Data", false, "a t b s c\r", "--#---#---"},  // nodata 3 is no reason to keep
        {"Name", true, "a tagged b s c\r", "--######---#---"},
        {"Locked", false, "a tagged b s c\r", "--######---#---"},
        {"Keep", false, "a tagged b s c\r", "--######---#---"},
        {"Nowhere", false, "a tagged b s c\r", "--######---#---"},  // not in the definition
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extraction) + (c.lk ? " lk" : ""));
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("a tagged b second c"));
        TagText(story, 2, 6, "1", c.extraction, c.lk);
        TagText(story, 11, 6, "2", "Name");
        TGPXOptimizeStoryCallback walker(0, 0, PMString());
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(Walk(walker, story), 0);
        EXPECT_EQ(Text(story), c.text);
        EXPECT_EQ(TagMap(story), c.map);
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }
}

// The walked range's end moves with the cut: a link just after the range stays whole.
TEST_F(MergePassCallbacksTest, OptimizeKeepsToTheWalkedRangeAsItShrinks) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("a tagged b second c"));
    TagText(story, 2, 6, "1", "Name");
    TagText(story, 11, 6, "2", "Name");
    TGPXOptimizeStoryCallback walker(0, 0, PMString());
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    int32 start = 0, length = 11;  // "a tagged b "
    EXPECT_EQ(walker.ProcessStory(text, &start, &length, UIDRef(), nullptr), 0);
    EXPECT_EQ(Text(story), "a t b second c\r");
    EXPECT_EQ(length, 6);
}

TEST_F(MergePassCallbacksTest, OptimizeOfATagEndingAtACellsEndKeepsTheCellsClosingReturn) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("x"));
    const UIDRef table = TextUtils::InsertTable(story, 0, 1, 1);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("cell")), kSuccess);
    const size_t at = TextUtils::GetText(story).GetUTF16String().find(u"cell");
    ASSERT_NE(at, std::u16string::npos);
    const int32 cellStart = static_cast<int32>(at);
    const int32 before = TextUtils::GetTotalLength(story);
    // The whole cell thread, its closing character too.
    TagText(story, cellStart, 5, "1", "Name", false, true);
    TGPXOptimizeStoryCallback walker(0, 0, PMString());
    EXPECT_EQ(Walk(walker, story), 0);
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 0), "c");
    EXPECT_EQ(TextUtils::GetTotalLength(story), before - 3);
    EXPECT_EQ(TagMap(story).substr(at, 2), "##");  // the first character and the cell's return
}

// Neither walker takes a tag whose run holds an anchored frame (optimizing would delete the
// frame) or one on nothing but the story's closing return.
TEST_F(MergePassCallbacksTest, AnchoredFramesAndClosingReturnsAloneAreNotTaken) {
    const UIDRef anchored = TextUtils::CreateStory(fDB, WideString("ab cd"));
    const UIDRef item = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    ASSERT_EQ(AnchorItemAtTextPosition(anchored, 1, item), kSuccess);  // "a" U+FFFC "b cd"
    TagText(anchored, 0, 3, "1", "Name");
    const UIDRef closing = TextUtils::CreateStory(fDB, WideString("xy"));
    TagText(closing, 2, 1, "2", "Name", false, true);
    for (const UIDRef& story : {anchored, closing}) {
        const std::u16string before = TextUtils::GetText(story).GetUTF16String();
        TGPXOptimizeStoryCallback optimize(0, 0, PMString());
        TGPXVarLnkRptTextCallback report(0, 0, PMString());
        EXPECT_EQ(Walk(optimize, story), 0);
        EXPECT_EQ(Walk(report, story), 0);
        EXPECT_EQ(TextUtils::GetText(story).GetUTF16String(), before);
    }
    EXPECT_EQ(CountVariableLinkReportEntries(), 0);
}

TEST_F(MergePassCallbacksTest, WalkersNeedAnActiveDefinition) {
    ClearCurrentDefinition();
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    TGPXOptimizeStoryCallback optimize(0, 0, PMString());
    TGPXVarLnkRptTextCallback report(0, 0, PMString());
    EXPECT_EQ(optimize.GetStatus(), 1);
    EXPECT_EQ(report.GetStatus(), 1);
}

// Through the page-item walk of the merge passes: each link of a frame's text and of the text on
// the frame's path gets an entry with its page, start and length; text without a frame of its own
// on a path is walked without its closing character.
TEST_F(MergePassCallbacksTest, ReportRecordsPageStartAndLengthOfEachLinkTextOnAPathIncluded) {
    LayoutUtils::AddPage(Spread(0));
    ASSERT_GE(LayoutUtils::GetPageCount(fDB), 2);
    UIDRef first, second;
    const UIDRef firstFrame = TextFrame(0, "one two three", &first);
    const UIDRef secondFrame = TextFrame(1, "four five", &second);
    TagText(first, 0, 3, "1", "Name");
    TagText(first, 8, 5, "12", "Data");
    TagText(second, 5, 4, "3", "Name");
    const UIDRef path = TextComposer::CreatePathText(secondFrame, WideString("on path"));
    ASSERT_TRUE(path.IsValid());
    TagText(path, 3, 4, "4", "Data");
    // A graphic frame with nothing but text on its path.
    const UIDRef graphic = LayoutUtils::CreateFrame(Page(1), PMRect(10, 200, 100, 300), FrameContent::kGraphic);
    const UIDRef graphicPath = TextComposer::CreatePathText(graphic, WideString("around"));
    ASSERT_TRUE(graphicPath.IsValid());
    TagText(graphicPath, 0, 6, "5", "Name");

    TGPXVarLnkRptTextCallback walker(0, 0, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    for (const UIDRef& item : {firstFrame, secondFrame, graphic})
        EXPECT_EQ(walker.WalkPageItem(fDB, item.GetUID(), &walker, nullptr, MergePassWalk()), 0);

    struct Expected {
        const char* sequence;
        const char* linkName;
        int32 pageIndex, start, length;
    };
    const Expected expected[] = {{"1", "Name", 0, 0, 3}, {"12", "Data", 0, 8, 5}, {"3", "Name", 1, 5, 4},
                                 {"4", "Data", 1, 3, 4}, {"5", "Name", 1, 0, 6}};
    ASSERT_EQ(CountVariableLinkReportEntries(), 5);
    for (int32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        VariableLinkReportEntry entry;
        ASSERT_TRUE(GetVariableLinkReportEntry(i, &entry));
        EXPECT_EQ(entry.sequence, expected[i].sequence);
        EXPECT_EQ(entry.linkName, expected[i].linkName);
        EXPECT_EQ(entry.pageIndex, expected[i].pageIndex);
        EXPECT_EQ(entry.pageName, expected[i].pageIndex == 0 ? "1" : "2");
        EXPECT_EQ(entry.start, expected[i].start);
        EXPECT_EQ(entry.length, expected[i].length);
    }
    VariableLinkReportEntry entry;
    EXPECT_FALSE(GetVariableLinkReportEntry(5, &entry));
    EXPECT_FALSE(GetVariableLinkReportEntry(-1, &entry));
    ClearVariableLinkReport();
    EXPECT_EQ(CountVariableLinkReportEntries(), 0);
}

// Records the items handed to it.
class RecordingFrameCallback : public IFrameCallback {
public:
    int32 ProcessFrame(UIDRef* item, int16*) override {
        items.push_back(item->GetUID());
        return 0;
    }
    int32 GetStatus() override { return 0; }
    void SetTotalCount(int32) override {}
    void SetDataCode(int32) override {}
    std::vector<UID> items;
};

// A group is entered; a frame goes to the frame walker and then has its text and its path text
// walked; what a frame holds (a placed image) is no page item of its own for the walk.
TEST_F(MergePassCallbacksTest, PageItemWalkHandsFramesOnAndWalksPathTextOfAFrameHoldingAnImage) {
    UIDRef story;
    const UIDRef textFrame = TextFrame(0, "one two", &story);
    TagText(story, 0, 3, "1", "Name");
    const UIDRef picture = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 100, 300), FrameContent::kGraphic);
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(picture, PMString(Placeable("a.png"))).IsValid());
    const UIDRef path = TextComposer::CreatePathText(picture, WideString("caption"));
    ASSERT_TRUE(path.IsValid());
    TagText(path, 0, 7, "2", "Name");
    const UIDRef group = LayoutUtils::CreateGroup(List({textFrame, picture}));
    ASSERT_TRUE(group.IsValid());

    RecordingFrameCallback frames;
    TGPXVarLnkRptTextCallback walker(0, 0, PMString());
    EXPECT_EQ(walker.WalkPageItem(fDB, group.GetUID(), &walker, &frames, MergePassWalk()), 0);
    EXPECT_EQ(frames.items, (std::vector<UID>{textFrame.GetUID(), picture.GetUID()}));
    ASSERT_EQ(CountVariableLinkReportEntries(), 2);
    VariableLinkReportEntry entry;
    ASSERT_TRUE(GetVariableLinkReportEntry(1, &entry));
    EXPECT_EQ(entry.sequence, "2");
    EXPECT_EQ(entry.length, 7);
}

// Without a 2D-barcode module nothing is a barcode frame: a framed story is optimized.
TEST_F(MergePassCallbacksTest, WithoutABarcodeModuleAFramedStoryIsOptimized) {
    UIDRef story;
    const UIDRef frame = TextFrame(0, "a tagged b", &story);
    TagText(story, 2, 6, "1", "Name");
    uint8 second = 5;
    EXPECT_FALSE(Is2DBarcodeFrame(frame, 0, &second));
    EXPECT_EQ(second, 0);
    TGPXOptimizeStoryCallback walker(0, 0, PMString());
    EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr, MergePassWalk()), 0);
    EXPECT_EQ(Text(story), "a t b\r");
}

class MergePassCallbacksWithModulesTest : public MergePassCallbacksTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = MergePassCallbacksTest::PlugInFiles();
        files.push_back(TestPlugIn("outside/Test Outside Modules"));
        return files;
    }
};

// The story whose first frame the 2D-barcode module calls its own keeps its links whole; the
// story of another frame is optimized.
TEST_F(MergePassCallbacksWithModulesTest, OptimizeLeavesTheStoryOfA2DBarcodeFrameWhole) {
    UIDRef barcodeStory, plainStory;
    const UIDRef barcodeFrame = TextFrame(0, "a tagged b", &barcodeStory);
    const UIDRef plainFrame = TextFrame(0, "a tagged b", &plainStory);
    TagText(barcodeStory, 2, 6, "1", "Name");
    TagText(plainStory, 2, 6, "1", "Name");
    InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
    ASSERT_NE(modules, nullptr);
    modules->MarkTwoDBarcodeFrame(barcodeFrame.GetUID(), 0);
    TGPXOptimizeStoryCallback walker(0, 0, PMString());
    for (const UIDRef& frame : {barcodeFrame, plainFrame})
        EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr, MergePassWalk()), 0);
    EXPECT_EQ(Text(barcodeStory), "a tagged b\r");
    EXPECT_EQ(Text(plainStory), "a t b\r");
}

// ---- The frame walkers of the merge passes -----------------------------------------------------

class MergePassFrameWalkersTest : public MergePassCallbacksWithModulesTest {
protected:
    UIDRef LinkedFrame(FrameContent content, const PMRect& bounds, const char* extraction, bool lk = false) {
        const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), bounds, content);
        dbLinkRec link = tag_testing::MakeLink("2", extraction);
        link.locked = lk ? 1 : 0;
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }
    std::vector<std::string> GroupPictureDeletions() {
        InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
        std::vector<std::string> deletions;
        for (const std::string& line : modules->Log())
            if (line.rfind("AQME 59 ", 0) == 0) deletions.push_back(line);
        return deletions;
    }
};

// Group pictures of linked frames go; a link of an extraction record that keeps its text where
// there is no data asks first, and a confirmation that is not given (here the dialog cannot be
// shown) deletes nothing and stops the walk. Locked links and links with flag lk are left alone.
TEST_F(MergePassFrameWalkersTest, AGroupPictureIsDeletedOnlyWhenConfirmed) {
    InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
    const UIDRef asks = LinkedFrame(FrameContent::kGraphic, PMRect(36, 400, 136, 500), "Keep");
    const UIDRef lk = LinkedFrame(FrameContent::kGraphic, PMRect(236, 36, 336, 136), "Name", true);
    const UIDRef locked = LinkedFrame(FrameContent::kGraphic, PMRect(236, 236, 336, 336), "Locked");
    const UIDRef plain = LinkedFrame(FrameContent::kGraphic, PMRect(36, 36, 136, 136), "Name");
    for (const UIDRef& frame : {asks, lk, locked, plain}) modules->MarkGroupPictureFrame(frame.GetUID());
    modules->Log().clear();

    TGPXDeleteGroupPictureCallback walker(0, 0, PMString(), TGPXFrameCallback::kPassOtherFrames);
    ASSERT_EQ(walker.GetStatus(), 0);
    EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
    const std::vector<std::string> deleted = GroupPictureDeletions();
    EXPECT_EQ(deleted.size(), 1u) << "only the plain link's picture";
    EXPECT_EQ(GetGroupPictureConfirmation().answer, kGroupPictureAnswerKeep);
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

// The optimize walker keeps a linked text frame's first character; the proof walker shows the
// link's proof as the text of a text frame and as the label of a graphic frame.
TEST_F(MergePassFrameWalkersTest, OptimizeAndProofOfFrames) {
    UIDRef story;
    const UIDRef text = TextFrame(0, "long text", &story);
    dbLinkRec link = tag_testing::MakeLink("2", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(text, &link, 0), 0);
    const UIDRef keep = LinkedFrame(FrameContent::kGraphic, PMRect(300, 300, 400, 400), "Keep");

    TGPXOptimizeTextFrameCallback optimize(0, 0, PMString(), TGPXFrameCallback::kPassAllFrames);
    ASSERT_EQ(optimize.GetStatus(), 0);
    EXPECT_EQ(WalkWholeDocument(fDB, &optimize), 0);
    EXPECT_EQ(Text(story), "l\r");

    ClearLabelSnapshots();
    TGPXProofFrameCallback proof(0, 0, PMString(), TGPXFrameCallback::kPassAllFrames);
    EXPECT_EQ(WalkWholeDocument(fDB, &proof), 0);
    PMString left(kTGPXLeftChevronStringKey), right(kTGPXRightChevronStringKey), box(kTGPXBoxTagProofStringKey);
    left.Translate();
    right.Translate();
    box.Translate();
    EXPECT_EQ(Text(story), (left.GetUTF8String() + "Name(2)" + right.GetUTF8String() + box.GetUTF8String() + "\r"));
    PMString label;
    ASSERT_TRUE(GetLabelSnapshot(keep, &label));
    EXPECT_EQ(label.GetUTF8String(), left.GetUTF8String() + "Keep(2)" + right.GetUTF8String());
    ClearLabelSnapshots();
}

// The merge parameters of frames, the variable-link report, search and replace and removal over
// linked frames: text frames and other frames told apart, names of the definition looked up.
TEST_F(MergePassFrameWalkersTest, ReportParametersSearchReplaceAndRemovalOfFrameLinks) {
    UIDRef story;
    const UIDRef text = TextFrame(0, "text", &story);
    dbLinkRec link = tag_testing::MakeLink("7", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(text, &link, 0), 0);
    const UIDRef graphic = LinkedFrame(FrameContent::kGraphic, PMRect(300, 300, 400, 400), "Keep");

    int32 links = 0, highest = 0;
    FrameParamsOutputs out;
    out.linkCount = &links;
    out.highestSequence = &highest;
    TGPXGetPxFrameParamsCallback params(0, PMString(), TGPXFrameCallback::kPassAllFrames, out);
    ASSERT_EQ(params.GetStatus(), 0);
    EXPECT_EQ(WalkWholeDocument(fDB, &params), 0);
    EXPECT_EQ(links, 2);
    EXPECT_EQ(highest, 7);

    TGPXVarLnkRptFrameCallback report(0, 0, PMString(), TGPXFrameCallback::kPassOtherFrames);
    EXPECT_EQ(WalkWholeDocument(fDB, &report), 0);
    ASSERT_EQ(CountVariableLinkReportEntries(), 1);
    VariableLinkReportEntry entry;
    ASSERT_TRUE(GetVariableLinkReportEntry(0, &entry));
    EXPECT_EQ(entry.item, graphic);
    EXPECT_EQ(entry.linkName, "Keep");

    // Every key becomes "K-" and the key; then a rule that empties the key removes the link.
    MainPrefs.Zero(kPrefSearchReplace);
    MainPrefs.Set(kPrefSearchKeyRuleEnabled, uint8(1));
    MainPrefs.SetText(kPrefSearchKeyRuleFind, "*");
    MainPrefs.Set(kPrefSearchKeyRuleOperation, int16(kEditPrefix));
    MainPrefs.SetText(kPrefSearchKeyRuleReplacement, "K-");
    {
        TGPXSrchRplcPhFrameCallback replace(0, 0, PMString());
        EXPECT_EQ(WalkWholeDocument(fDB, &replace), 0);
    }
    auto key = [&](const UIDRef& item) {
        dbLinkRec read;
        std::memset(&read, 0, sizeof read);
        EXPECT_EQ(ReadFrameLinkRecord(item, &read, 0), 0);
        if (read.auxiliaryKeys) FreeMemoryHandle(read.auxiliaryKeys);
        return read.foundFlag == 0 ? std::string(reinterpret_cast<const char*>(read.searchKey + 1), read.searchKey[0])
                                   : std::string("-");
    };
    EXPECT_EQ(key(text), "K-7");
    EXPECT_EQ(key(graphic), "K-2");
    MainPrefs.Set(kPrefSearchKeyRuleOperation, int16(kEditRemoveChars));
    MainPrefs.SetText(kPrefSearchKeyRuleReplacement, "K-2");
    MainPrefs.Set(kPrefSearchReplaceRemoveEmptied, uint8(1));
    {
        TGPXSrchRplcPhFrameCallback replace(0, 0, PMString());
        EXPECT_EQ(WalkWholeDocument(fDB, &replace), 0);
    }
    EXPECT_EQ(key(text), "7");
    EXPECT_EQ(key(graphic), "-") << "left without a key, the link is removed";
    MainPrefs.Zero(kPrefSearchReplace);

    TGPXRemoveInfoFrameCallback remove(0, 0, PMString());
    EXPECT_EQ(WalkWholeDocument(fDB, &remove), 0);
    EXPECT_EQ(key(text), "-");
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

}  // namespace
