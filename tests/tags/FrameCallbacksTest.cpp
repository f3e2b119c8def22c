// The frame walkers over documents as the host holds them, with the real plug-ins, the test
// rules module keeping rule records and the scripting-support module keeping item labels: the
// shared frame-kind filter and link parsing, tag frames turned into frame links and rules, the key
// change of frames (link, rule record, label), control boxes, the chart order and the resource
// check of placed graphics.
#include "model/DataTagAttrTestSupport.h"

#include "../host/testplugin/TestPlugInInterfaces.h"
#include "CAlert.h"
#include "ClipboardUtils.h"
#include "ChartTagRecords.h"
#include "ControlBoxes.h"
#include "DataTagManager.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "FrameLinkRecord.h"
#include "GraphicLinks.h"
#include "IHierarchy.h"
#include "ISpreadList.h"
#include "Links.h"
#include "Messages.h"
#include "RulesClient.h"
#include "ItemDataBlocks.h"
#include "ItemMarks.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "ModuleClients.h"
#include "PageItemInfo.h"
#include "PageItemKeys.h"
#include "PlacedFiles.h"
#include "RequestRecords.h"
#include "TagBlocks.h"
#include "TagDisplayCommands.h"
#include "TagDisplayOperations.h"
#include "TagTestSupport.h"
#include "TestHelpers.h"
#include "WorkspaceUtils.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using testing_helpers::P;

std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class FrameCallbacksTest : public DataTagFixture {
protected:
    FrameCallbacksTest() { fFolders = {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR, VRQ_MODULES_DIR}; }
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        InitTagStamps();
        Control()->KeepRuleRecords(true);
        AlertLog::Clear();
    }
    void TearDown() override {
        gEngineState.RunStatus = 0;
        FreeTolveChartLists();
        ResetMergeRunState();
        DataTagFixture::TearDown();
    }

    InterfacePtr<ITestModuleControl> Control() const {
        return InterfacePtr<ITestModuleControl>(GetExecutionContextSession(), UseDefaultIID());
    }

    // A frame at `bounds` of the first page; a text frame shows `text`.
    UIDRef TextFrame(const char* text, const PMRect& bounds, UIDRef* story = nullptr) const {
        const UIDRef made = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = NewFrame(bounds);
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, made).IsValid());
        if (story) *story = made;
        return frame;
    }
    UIDRef GraphicFrame(const PMRect& bounds) const {
        return LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), bounds, FrameContent::kGraphic);
    }
    void SetLink(const UIDRef& item, const char* key, const char* extraction) const {
        const dbLinkRec link = tag_testing::MakeLink(key, extraction);
        ASSERT_EQ(WriteFrameLinkRecord(item, &link, 0), 0);
    }
    std::string FrameKey(const UIDRef& item) const {
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        EXPECT_EQ(ReadFrameLinkRecord(item, &link, 0), 0);
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
        return link.foundFlag == 0 ? Str(link.searchKey) + "/" + Str(link.extractionRecord) : "-";
    }
    // A rule record holding `name` and `key`, kept by the rules module for the frame.
    void SetRule(const UIDRef& frame, const char* name, const char* key) const {
        std::vector<uint8> record(RuleRecord::kSize, 0);
        std::memcpy(record.data() + RuleRecord::kRuleName, P(name), P(name)[0] + 1);
        std::memcpy(record.data() + RuleRecord::kSlotText, P(key), P(key)[0] + 1);
        Control()->SetFrameRuleRecord(fDB, frame.GetUID().Get(), record);
    }
    std::string RuleKey(const UIDRef& frame) const {
        const std::vector<uint8> record = Control()->FrameRuleRecord(fDB, frame.GetUID().Get());
        return record.empty() ? "-" : Str(record.data() + RuleRecord::kSlotText);
    }
    bool Exists(const UIDRef& item) const { return fDB->IsValidUID(item.GetUID()); }
    // Moves the item so that its bounds in spread coordinates begin at (left, top).
    void MoveTo(const UIDRef& item, PMReal left, PMReal top) const {
        const PMRect bounds = LayoutUtils::GetItemBoundsInSpread(item);
        ASSERT_EQ(LayoutUtils::MoveItems(UIDList(item), PMPoint(left - bounds.Left(), top - bounds.Top())), kSuccess);
    }
    std::vector<std::string> Alerts() const {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries()) texts.push_back(alert.text);
        return texts;
    }
    std::string Label(const UIDRef& item) const { return LayoutUtils::GetItemLabel(item).GetUTF8String(); }
};

// ---- The family's filter and parsing -----------------------------------------------------------

// K and P together: the count walker takes text frames, other frames or both, and counts only the
// items whose link record parses; with a name it counts that extraction record's links alone.
TEST_F(FrameCallbacksTest, FrameKindFilterAndLinkParsingChooseWhatIsCounted) {
    const UIDRef text = TextFrame("text", PMRect(36, 36, 200, 100));
    const UIDRef graphic = GraphicFrame(PMRect(36, 200, 200, 300));
    const UIDRef untagged = GraphicFrame(PMRect(36, 400, 200, 500));
    SetLink(text, "1", "Name");
    SetLink(graphic, "2", "Photo");
    (void)untagged;
    const struct {
        int32 kind;
        const char* name;
        int32 counted;
    } cases[] = {
        {TGPXFrameCallback::kPassTextFrames, nullptr, 1}, {TGPXFrameCallback::kPassOtherFrames, nullptr, 1},
        {TGPXFrameCallback::kPassAllFrames, nullptr, 2},  {TGPXFrameCallback::kPassAllFrames, "Photo", 1},
        {TGPXFrameCallback::kPassTextFrames, "Photo", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.name ? c.name : ""));
        int32 count = 0;
        TGPXGetTgFrameLinkCountCallback walker(0, &count, PMString(), c.kind, c.name ? static_cast<const unsigned char*>(P(c.name)) : nullptr);
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
        EXPECT_EQ(count, c.counted);
    }
}

// A link record that does not parse reaches the running status; the walk goes on and the item is
// not counted twice.
TEST_F(FrameCallbacksTest, ADamagedLinkRecordSetsTheRunningStatus) {
    const UIDRef frame = GraphicFrame(PMRect(36, 36, 200, 100));
    void* bad = NewBlock("00 00 00 08 00 01 00 07");
    ASSERT_TRUE(SetItemDataBlock(frame, kItemDataPageItem, kFrameLinkTagKey, bad, 8, kProductModeMerge));
    int16 hasLinks = 0;
    TGPXCheckForFrameLinksCallback walker(0, 0, PMString(), &hasLinks);
    EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
    EXPECT_NE(gEngineState.RunStatus, 0);
    EXPECT_EQ(hasLinks, 1) << "the item had a record, damaged or not";
}

// ---- Tag frames --------------------------------------------------------------------------------

class TagFramesTest : public FrameCallbacksTest {
protected:
    void SetUp() override {
        FrameCallbacksTest::SetUp();
        CMYKValues magenta;
        magenta.magenta = 100;
        fTagSwatch = WorkspaceUtils::CreateProcessSwatch(fDB, magenta);
        ASSERT_EQ(WorkspaceUtils::GetSwatchName(fDB, fTagSwatch), PMString("C=0 M=100 Y=0 K=0"));
    }
    // A tag frame of an imported layout: its text, stroked 10 pt in the tag swatch, non-printing.
    // The link text between `linkFrom` and `linkTo` is tagged with a link of key `key`.
    UIDRef TagFrame(const std::string& text, const PMRect& bounds, int32 linkFrom = -1, int32 linkTo = -1,
                    const char* key = "9") {
        UIDRef story;
        const UIDRef frame = TextFrame(text.c_str(), bounds, &story);
        GraphicAttributes attributes;
        attributes.strokeSwatch = fTagSwatch;
        attributes.strokeWeight = 10;
        attributes.nonPrinting = true;
        EXPECT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(frame), attributes,
                                                    GraphicAttributes::kStroke | GraphicAttributes::kStrokeWeight |
                                                        GraphicAttributes::kNonPrinting),
                  kSuccess);
        if (linkFrom >= 0) {
            const dbLinkRec link = tag_testing::MakeLink(key, "Tagged");
            void* block = nullptr;
            EXPECT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
            tagDataRec names;
            GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
            InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
            EXPECT_EQ(manager->ApplyTagToText(Model(story).get(), names, block, linkFrom, linkTo - linkFrom), kSuccess);
        }
        return frame;
    }
    // Runs the conversion as its driver does: the list of frames first, then the tag frames.
    int32 Convert() {
        UIDList frames(fDB);
        TGPXCreateFrameListCallback list(0, &frames, PMString());
        EXPECT_EQ(WalkWholeDocument(fDB, &list), 0);
        TGPXConvertFrameTagsToLinksCallback convert(0, &frames, PMString());
        EXPECT_EQ(WalkWholeDocument(fDB, &convert), 0);
        return convert.GetUnmatchedCount();
    }
    UID fTagSwatch;
};

// What makes a tag frame: each of its marks taken away in turn leaves an ordinary text frame.
TEST_F(TagFramesTest, ATagFrameNeedsEveryMark) {
    const std::string text = "_VRQTAGGEDTEXT_ <BT>x</BT>";
    EXPECT_EQ(IsTagFrame(TagFrame(text, PMRect(36, 36, 136, 136))), 1);
    EXPECT_EQ(IsTagFrame(TagFrame("<BT>x</BT>", PMRect(36, 36, 136, 136))), 0) << "no marker text";
    const UIDRef locked = TagFrame(text, PMRect(36, 36, 136, 136));
    ASSERT_EQ(LayoutUtils::SetLocked(UIDList(locked), true), kSuccess);
    EXPECT_EQ(IsTagFrame(locked), 0);
    const UIDRef thin = TagFrame(text, PMRect(36, 36, 136, 136));
    GraphicAttributes attributes;
    attributes.strokeWeight = 9;
    ASSERT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(thin), attributes, GraphicAttributes::kStrokeWeight), kSuccess);
    EXPECT_EQ(IsTagFrame(thin), 0);
    EXPECT_EQ(IsTagFrame(GraphicFrame(PMRect(36, 36, 136, 136))), 0);
}

// A tag frame within 1.5 pt on every edge gives the standard frame its link and rule and goes; one
// 2 pt off on a single edge stays and is reported when the walker ends.
TEST_F(TagFramesTest, TagFramesMatchStandardFramesWithinTwoPoints) {
    const struct {
        const char* name;
        PMReal dl, dt, dr, db;
        bool matched;
    } cases[] = {
        {"1.5 off every edge", 1.5, -1.5, 1.5, -1.5, true},
        {"2 off the right edge", 0, 0, 2, 0, false},
        {"2 off the top edge", 0, 2, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlertLog::Clear();
        const UIDRef standard = GraphicFrame(PMRect(100, 100, 200, 200));
        MoveTo(standard, 100, 100);
        const std::string text = "_VRQTAGGEDTEXT_<BT>link</BT><BR> Rule A</BR>";
        const UIDRef tag = TagFrame(text, PMRect(100 + c.dl, 100 + c.dt, 200 + c.dr, 200 + c.db), 19, 23);
        MoveTo(tag, 100 + c.dl, 100 + c.dt);
        const int32 unmatched = Convert();
        EXPECT_EQ(unmatched, c.matched ? 0 : 1);
        EXPECT_EQ(Exists(tag), !c.matched);
        EXPECT_EQ(FrameKey(standard), c.matched ? "9/Tagged" : "-");
        const std::vector<uint8> rule = Control()->FrameRuleRecord(fDB, standard.GetUID().Get());
        if (c.matched) {
            // 332 bytes: the name five characters after "<BR>" at byte 5, every other byte zero.
            ASSERT_EQ(rule.size(), RuleRecord::kSize);
            EXPECT_EQ(Str(rule.data() + RuleRecord::kRuleName), "Rule A");
            std::vector<uint8> rest = rule;
            std::fill(rest.begin() + RuleRecord::kRuleName, rest.begin() + RuleRecord::kRuleName + 7, 0);
            EXPECT_EQ(rest, std::vector<uint8>(RuleRecord::kSize, 0));
            EXPECT_TRUE(Alerts().empty());
        } else {
            EXPECT_TRUE(rule.empty());
            EXPECT_EQ(Alerts(), std::vector<std::string>{
                                    "This document contains 1 VRQ Tag frame(s) with no corresponding standard frame."});
        }
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(standard)), kSuccess);
        if (Exists(tag)) {
            ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(tag)), kSuccess);
        }
    }
}

// The tag menu's conversion gives a tag frame's link to the standard frame under it and deletes the
// tag frame, in the conversion's one undo step; a document of tag frames only lists no standard
// frame and leaves them.
TEST_F(TagFramesTest, TheTagMenusConversionTurnsTagFramesIntoLinks) {
    const UIDRef standard = GraphicFrame(PMRect(100, 100, 200, 200));
    MoveTo(standard, 100, 100);
    const UIDRef tag = TagFrame("_VRQTAGGEDTEXT_<BT>link</BT>", PMRect(101, 101, 201, 201), 19, 23);
    MoveTo(tag, 101, 101);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    EXPECT_EQ(ConvertTextTagsToVarLinks(fDoc), 0);
    EXPECT_FALSE(Exists(tag));
    EXPECT_EQ(FrameKey(standard), "9/Tagged");
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(Exists(tag));
    EXPECT_EQ(FrameKey(standard), "-");

    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(standard)), kSuccess);
    AlertLog::Clear();
    EXPECT_EQ(ConvertTextTagsToVarLinks(fDoc), 0);
    EXPECT_TRUE(Exists(tag)) << "no standard frame listed: the tag frames are not walked";
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Which text gives the link and the rule: "<BT>" before "<PT>" (a "<BT>" that is there decides,
// closed or not), and nothing from a marker whose closing marker is missing or comes before it.
TEST_F(TagFramesTest, MarkersChooseTheLinkAndTheRule) {
    const struct {
        const char* name;
        std::string text;
        int32 bt, pt;  // where the link "9" and the link "8" are tagged (-1: not)
        const char* link;
        const char* rule;
    } cases[] = {
        {"<BT> wins", "_VRQTAGGEDTEXT_<PT>pp</PT><BT>bb</BT>", 30, 19, "9/Tagged", "-"},
        {"<PT> alone", "_VRQTAGGEDTEXT_<PT>pp</PT>", -1, 19, "8/Tagged", "-"},
        {"</BT> missing", "_VRQTAGGEDTEXT_<BT>bb", 19, -1, "-", "-"},
        {"</BT> before <BT>", "_VRQTAGGEDTEXT_</BT>xx<BT>bb", 26, -1, "-", "-"},
        {"<BT> unclosed, <PT> closed", "_VRQTAGGEDTEXT_<BT>bb<PT>pp</PT>", 19, 25, "-", "-"},
        {"</BR> missing", "_VRQTAGGEDTEXT_<BR> R1", -1, -1, "-", "-"},
        {"</BR> before <BR>", "_VRQTAGGEDTEXT_</BR><BR> R1", -1, -1, "-", "-"},
        {"</BR> right after", "_VRQTAGGEDTEXT_<BR></BR>", -1, -1, "-", "-"},
        {"a one-letter rule", "_VRQTAGGEDTEXT_<BR>xR</BR>", -1, -1, "-", "R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UIDRef standard = GraphicFrame(PMRect(100, 100, 200, 200));
        UIDRef story;
        const UIDRef tag = TagFrame(c.text, PMRect(100, 100, 200, 200), c.bt, c.bt < 0 ? -1 : c.bt + 2, "9");
        if (c.pt >= 0) {
            const dbLinkRec link = tag_testing::MakeLink("8", "Tagged");
            void* block = nullptr;
            ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
            tagDataRec names;
            GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
            InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
            InterfacePtr<ITextModel> model(TextUtils::GetStoryOfFrame(tag), UseDefaultIID());
            ASSERT_EQ(manager->ApplyTagToText(model.get(), names, block, c.pt, 2), kSuccess);
        }
        EXPECT_EQ(Convert(), 0);
        EXPECT_FALSE(Exists(tag));
        EXPECT_EQ(FrameKey(standard), c.link);
        const std::vector<uint8> rule = Control()->FrameRuleRecord(fDB, standard.GetUID().Get());
        EXPECT_EQ(rule.empty() ? "-" : Str(rule.data() + RuleRecord::kRuleName), c.rule);
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(standard)), kSuccess);
    }
}

// A 72 x 72 tag frame at (0, 0) is a page-rule frame: deleted, with or without "<PR>"; its rule
// goes to its page.
TEST_F(TagFramesTest, APageRuleFrameGoesWithOrWithoutItsRule) {
    for (const bool withRule : {false, true}) {
        SCOPED_TRACE(withRule);
        const UIDRef frame =
            TagFrame(withRule ? "_VRQTAGGEDTEXT_<PR> Page B</PR>" : "_VRQTAGGEDTEXT_", PMRect(0, 0, 72, 72));
        MoveTo(frame, 0, 0);
        const int32 page = PageIndexOfItem(frame);
        EXPECT_EQ(Convert(), 0);
        EXPECT_FALSE(Exists(frame));
        const std::vector<uint8> rule = Control()->PageRuleRecord(fDoc, page + 1);
        EXPECT_EQ(rule.empty() ? "-" : Str(rule.data() + RuleRecord::kRuleName), withRule ? "Page B" : "-");
    }
}

// Spread coordinates repeat from spread to spread: a standard frame at the same place on another
// spread, or on a master spread, is not the frame under the tag frame. The tag frame stays and is
// reported; the other frame gets no link.
TEST_F(TagFramesTest, ATagFrameMatchesOnlyFramesOfItsOwnSpread) {
    const UIDRef master = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Other"));
    const UIDRef spread = LayoutUtils::AddSpread(fDB, 1);
    ASSERT_TRUE(master.IsValid());
    ASSERT_TRUE(spread.IsValid());
    for (const UIDRef& elsewhere : {spread, master}) {
        SCOPED_TRACE(elsewhere == spread ? "another spread" : "a master spread");
        AlertLog::Clear();
        InterfacePtr<ISpread> other(elsewhere, UseDefaultIID());
        ASSERT_NE(other, nullptr);
        const UIDRef standard = LayoutUtils::CreateFrame(UIDRef(fDB, other->GetNthPageUID(0)),
                                                         PMRect(100, 100, 200, 200), FrameContent::kGraphic);
        MoveTo(standard, 100, 100);
        const UIDRef tag = TagFrame("_VRQTAGGEDTEXT_<BT>link</BT>", PMRect(100, 100, 200, 200), 19, 23);
        MoveTo(tag, 100, 100);
        ASSERT_NE(LayoutUtils::GetSpread(tag), LayoutUtils::GetSpread(standard));
        EXPECT_EQ(Convert(), 1);
        EXPECT_TRUE(Exists(tag));
        EXPECT_EQ(FrameKey(standard), "-");
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(standard)), kSuccess);
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(tag)), kSuccess);
    }
}

// ---- Key change --------------------------------------------------------------------------------

// The frame's link, its rule record and a "SEQ-" label take the key; a label that is not a
// sequence label stays. One undo step (the caller's sequence) takes all of it back.
TEST_F(FrameCallbacksTest, AKeyChangeReachesTheLinkTheRuleAndTheSequenceLabel) {
    const UIDRef frame = GraphicFrame(PMRect(36, 36, 200, 200));
    const UIDRef other = GraphicFrame(PMRect(236, 36, 400, 200));
    SetLink(frame, "12", "Photo");
    SetRule(frame, "Rule", "12");
    ASSERT_EQ(LayoutUtils::SetItemLabel(UIDList(frame), PMString("SEQ-12")), kSuccess);
    ASSERT_EQ(LayoutUtils::SetItemLabel(UIDList(other), PMString("Logo")), kSuccess);
    SetLink(other, "12", "Logo");

    ASSERT_EQ(InSequence([&] {
                  EXPECT_EQ(ChangeKeysInPageItem(frame, P("77"), kChangeKeysAll), 0);
                  EXPECT_EQ(ChangeKeysInPageItem(other, P("77"), kChangeKeysAll), 0);
              }),
              kSuccess);
    EXPECT_EQ(FrameKey(frame), "77/Photo");
    EXPECT_EQ(RuleKey(frame), "77");
    EXPECT_EQ(Label(frame), "SEQ-77");
    EXPECT_EQ(Label(other), "Logo");
    EXPECT_EQ(RuleKey(other), "-") << "a frame without a rule record gets none";

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(FrameKey(frame), "12/Photo");
    EXPECT_EQ(Label(frame), "SEQ-12");
}

// Whether a rule record takes the key is decided per item: a frame without one, walked first
// (children go last to first), leaves the next frame's rule record to change.
TEST_F(FrameCallbacksTest, AFrameWithoutARuleRecordLeavesTheNextOnesRuleToChange) {
    const UIDRef withRule = GraphicFrame(PMRect(36, 36, 200, 200));
    const UIDRef without = GraphicFrame(PMRect(236, 36, 400, 200));
    SetLink(withRule, "1", "A");
    SetLink(without, "1", "B");
    SetRule(withRule, "Rule", "1");
    UIDList both(fDB);
    both.Append(withRule.GetUID());
    both.Append(without.GetUID());
    const UIDRef group = LayoutUtils::CreateGroup(both);
    ASSERT_TRUE(group.IsValid());
    EXPECT_EQ(ChangeKeysInPageItem(group, P("5"), kChangeKeysAll), 0);
    EXPECT_EQ(RuleKey(withRule), "5");
    EXPECT_EQ(FrameKey(withRule), "5/A");
    EXPECT_EQ(FrameKey(without), "5/B");
}

// The same holds within one walk of the document: the frame walked first (the last made) has no
// rule record, the next one's still takes the key.
TEST_F(FrameCallbacksTest, OneKeyChangeWalkDecidesTheRuleRecordPerFrame) {
    const UIDRef withRule = GraphicFrame(PMRect(36, 36, 200, 200));
    const UIDRef without = GraphicFrame(PMRect(236, 36, 400, 200));
    SetLink(withRule, "1", "A");
    SetLink(without, "1", "B");
    SetRule(withRule, "Rule", "1");
    TGPXChangeKeysFrameCallback walker(0, 0, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    walker.SetNewKey(P("5"));
    EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_EQ(FrameKey(without), "5/B");
    EXPECT_EQ(FrameKey(withRule), "5/A");
    EXPECT_EQ(RuleKey(withRule), "5");
    EXPECT_EQ(RuleKey(without), "-");
}

// A rule record the rules module refuses to take back is 335; a sequence label with a key of 255
// characters is cut to 255 bytes, never inside a character.
TEST_F(FrameCallbacksTest, LongKeysAndRefusedRuleRecords) {
    unsigned char label[256] = {};
    std::string key;
    for (int32 i = 0; i < 127; ++i) key += "\xC3\xA9";  // 127 times U+00E9: 254 bytes
    std::vector<unsigned char> pkey(1 + key.size());
    pkey[0] = static_cast<unsigned char>(key.size());
    std::memcpy(pkey.data() + 1, key.data(), key.size());
    TGPXChangeKeysFrameCallback::MakeSequenceLabel(pkey.data(), label);
    EXPECT_EQ(label[0], 254) << "255 would end inside the last whole character";
    EXPECT_EQ(Str(label), "SEQ-" + key.substr(0, 250));

    const UIDRef frame = GraphicFrame(PMRect(36, 36, 200, 200));
    ASSERT_EQ(LayoutUtils::SetItemLabel(UIDList(frame), PMString("SEQ-1")), kSuccess);
    SetRule(frame, "Rule", "1");
    Control()->SetRulesAnswer(kRulesSetFrameRuleRecordOp, 9);
    EXPECT_EQ(ChangeKeysInPageItem(frame, pkey.data(), kChangeKeysAll), kRuleRecordNotStored);
    EXPECT_EQ(Label(frame), "SEQ-" + key.substr(0, 250));
    EXPECT_EQ(RuleKey(frame).size(), static_cast<size_t>(kRuleRecordKeyLimit)) << "kept, cut to its field";
}

// ---- Control boxes -----------------------------------------------------------------------------

std::string BoxKind(const UIDRef& item) {
    int32 kind = -1;
    return GetControlBoxKind(item, &kind) ? std::to_string(kind) : "-";
}

// A control box is coloured by its kind, non-printing, adorned and named through the scripting
// module; removing it leaves an ordinary frame (the name stays).
TEST_F(FrameCallbacksTest, AControlBoxIsMarkedAndUnmarked) {
    for (const auto& [kind, swatch, name] : {std::tuple<int32, const char*, const char*>{0, "Magenta", "File Name"},
                                             {1, "Cyan", "Number of Copies"},
                                             {5, "Yellow", "Insert PostScript At Page End"},
                                             {7, "Magenta", ""}}) {
        SCOPED_TRACE(kind);
        const UIDRef frame = GraphicFrame(PMRect(36, 36, 200, 200));
        ASSERT_EQ(MakeControlBox(frame, static_cast<uint32>(kind)), 0);
        EXPECT_EQ(BoxKind(frame), std::to_string(kind));
        InterfacePtr<IGraphicStyle> style(frame, UseDefaultIID());
        const GraphicAttributes attributes = style->GetAttributes();
        EXPECT_EQ(attributes.strokeSwatch, WorkspaceUtils::FindSwatch(fDB, PMString(swatch)));
        EXPECT_EQ(attributes.strokeWeight, 5);
        EXPECT_EQ(attributes.fillTint, 20);
        EXPECT_EQ(attributes.strokeType, kDashedPathStrokerBoss);
        EXPECT_TRUE(attributes.nonPrinting);
        EXPECT_TRUE(LayoutUtils::HasAdornment(frame, kControlBoxAdornmentClass));
        EXPECT_EQ(Label(frame), name);

        ASSERT_EQ(RemoveControlBox(frame), 0);
        EXPECT_EQ(BoxKind(frame), "-");
        EXPECT_FALSE(LayoutUtils::HasAdornment(frame, kControlBoxAdornmentClass));
        const GraphicAttributes unmarked = style->GetAttributes();
        EXPECT_FALSE(unmarked.nonPrinting);
        EXPECT_EQ(unmarked.fillSwatch, WorkspaceUtils::FindSwatch(fDB, PMString(kNoneSwatchName)));
        EXPECT_EQ(unmarked.strokeWeight, 0);
        EXPECT_EQ(unmarked.strokeType, kSolidPathStrokerBoss);
        EXPECT_EQ(Label(frame), name);
    }
}

// Kinds 0 and 1 exist once: setting one that another frame has asks message 117 first. Abort
// changes nothing, not even the item's own old mark; Continue moves the kind. Kind 2 never asks.
TEST_F(FrameCallbacksTest, SettingAUniqueKindAsksBeforeAnythingChanges) {
    const UIDRef first = GraphicFrame(PMRect(36, 36, 200, 200));
    const UIDRef second = GraphicFrame(PMRect(236, 36, 400, 200));
    ASSERT_EQ(SetControlBoxType(first, kControlBoxPostScriptDocumentStart), 0);
    ASSERT_EQ(SetControlBoxType(second, kControlBoxPostScriptDocumentStart), 0);
    EXPECT_TRUE(AlertLog::Entries().empty()) << "kind 2 never asks";

    ASSERT_EQ(SetControlBoxType(first, kControlBoxFileName), 0);
    EXPECT_TRUE(AlertLog::Entries().empty()) << "no other frame is kind 0";
    AlertLog::QueueAnswer(2);  // Abort
    EXPECT_EQ(SetControlBoxType(second, kControlBoxFileName), kControlBoxAborted);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    unsigned char message[256] = {};
    GetMessagePStr(message, kControlBoxReplaceMessage);
    EXPECT_EQ(AlertLog::Entries()[0].text, Str(message));
    EXPECT_EQ(BoxKind(first), "0");
    EXPECT_EQ(BoxKind(second), "2") << "Abort keeps the old mark";

    AlertLog::QueueAnswer(1);  // Continue
    EXPECT_EQ(SetControlBoxType(second, kControlBoxFileName), 0);
    EXPECT_EQ(BoxKind(first), "-");
    EXPECT_EQ(BoxKind(second), "0");

    // The mark lives in the merge mode's tag data whatever the mode: in catalog mode the other
    // kind-0 box is found and asked about all the same.
    gEngineState.ProductMode = kProductModeCatalog;
    AlertLog::Clear();
    AlertLog::QueueAnswer(2);  // Abort
    EXPECT_EQ(SetControlBoxType(first, kControlBoxFileName), kControlBoxAborted);
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(BoxKind(first), "-");
    gEngineState.ProductMode = kProductModeMerge;
}

// Before a merge: one box of a kind is found (also alone in the document); two of kind 0 are
// error 334 and stop; with the option off nothing is looked for.
TEST_F(FrameCallbacksTest, FindingControlBoxesCountsFromOneBox) {
    MainPrefs.Set(kPrefHonourControlBoxes, uint8(1));
    const UIDRef copies = GraphicFrame(PMRect(36, 36, 200, 200));
    ASSERT_EQ(MakeControlBox(copies, kControlBoxCopies), 0);
    int16 stop = 0;
    UIDRef fileName, copiesBox;
    EXPECT_EQ(FindControlBoxes(fDB, &stop, &fileName, &copiesBox), 1);
    EXPECT_EQ(copiesBox, copies);
    EXPECT_FALSE(fileName.IsValid());
    EXPECT_EQ(stop, 0);

    const UIDRef a = GraphicFrame(PMRect(236, 36, 400, 200));
    const UIDRef b = GraphicFrame(PMRect(36, 236, 200, 400));
    ASSERT_EQ(MakeControlBox(a, kControlBoxFileName), 0);
    ASSERT_EQ(MakeControlBox(b, kControlBoxFileName), 0);
    AlertLog::Clear();
    EXPECT_EQ(FindControlBoxes(fDB, &stop, &fileName, &copiesBox), 0);
    EXPECT_EQ(stop, 1);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    unsigned char error[256] = {};
    GetErrorMessagePStr(error, kControlBoxDuplicateError);
    EXPECT_EQ(AlertLog::Entries()[0].text, Str(error));

    MainPrefs.Set(kPrefHonourControlBoxes, uint8(0));
    stop = 0;
    EXPECT_EQ(FindControlBoxes(fDB, &stop, &fileName, &copiesBox), 0);
    EXPECT_EQ(stop, 0);
}

// Boxes found first on a master page ask message 118 before the merge goes on: Continue goes on
// (answer 0, no stop), Abort sets the stop flag.
TEST_F(FrameCallbacksTest, ControlBoxesOnAMasterPageAskFirst) {
    MainPrefs.Set(kPrefHonourControlBoxes, uint8(1));
    const UIDRef master = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Boxes"));
    InterfacePtr<ISpread> spread(master, UseDefaultIID());
    ASSERT_NE(spread, nullptr);
    const UIDRef box = LayoutUtils::CreateFrame(UIDRef(fDB, spread->GetNthPageUID(0)), PMRect(36, 36, 100, 100),
                                                FrameContent::kGraphic);
    ASSERT_EQ(MakeControlBox(box, kControlBoxFileName), 0);
    unsigned char question[256] = {};
    GetMessagePStr(question, kControlBoxMasterPageMessage);
    for (const int32 answer : {1, 2}) {
        SCOPED_TRACE(answer);
        AlertLog::Clear();
        AlertLog::QueueAnswer(answer);
        int16 stop = 0;
        UIDRef fileName;
        EXPECT_EQ(FindControlBoxes(fDB, &stop, &fileName, nullptr), 0);
        EXPECT_EQ(fileName, box);
        EXPECT_EQ(stop, answer == 2 ? 1 : 0);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].text, Str(question));
    }
    MainPrefs.Set(kPrefHonourControlBoxes, uint8(0));
}

// ---- Chart order -------------------------------------------------------------------------------

// Chart tags without a name go into the frame list by page, top, then left; numbered ones into the
// number list ("007" is 7, "0000000012" 12, "A7" and a number past int32 no number).
TEST_F(FrameCallbacksTest, TheChartSortOrdersFramesAndNumbers) {
    ASSERT_TRUE(LayoutUtils::AddPage(LayoutUtils::GetNthSpread(fDB, 0), -1, PMPoint(612, 792)).IsValid());
    auto chart = [&](const UIDRef& item, const char* name) {
        void* block = AllocateClearedMemoryBlock(static_cast<int32>(ChartTagRecord::kSize));
        std::memcpy(static_cast<uint8*>(block) + ChartTagRecord::kName, P(name), P(name)[0] + 1);
        ASSERT_TRUE(SetItemDataBlock(item, kItemDataPageItem, kChartTagKey, block,
                                     static_cast<int32>(ChartTagRecord::kSize), kProductModeMerge));
    };
    const UIDRef page2 = LayoutUtils::GetNthPage(fDB, 1);
    const UIDRef onPage2 = LayoutUtils::CreateFrame(page2, PMRect(10, 10, 50, 50), FrameContent::kGraphic);
    const UIDRef right = GraphicFrame(PMRect(300, 100, 350, 150));
    const UIDRef left = GraphicFrame(PMRect(100, 100, 150, 150));
    const UIDRef lower = GraphicFrame(PMRect(50, 300, 90, 350));
    for (const UIDRef& item : {onPage2, right, left, lower}) chart(item, "");
    chart(GraphicFrame(PMRect(400, 400, 450, 450)), "007");
    chart(GraphicFrame(PMRect(400, 500, 450, 550)), "A7");
    chart(LayoutUtils::CreateFrame(page2, PMRect(100, 10, 150, 50), FrameContent::kGraphic), "3");
    chart(GraphicFrame(PMRect(400, 600, 450, 650)), "7");  // the same pair again
    chart(GraphicFrame(PMRect(460, 400, 500, 450)), "0000000012");
    chart(GraphicFrame(PMRect(460, 500, 500, 550)), "2147483648");  // past int32: no number

    TGPXTolveSortFrameCallback walker(0, 0, PMString());
    walker.SetDataCode(static_cast<int32>(kChartTagKey));
    ASSERT_EQ(WalkWholeDocument(fDB, &walker), 0);
    EXPECT_EQ(GetTolveChartFrameList(), (std::vector<UIDRef>{left, right, lower, onPage2}));
    std::string numbers;
    for (const TolveChartPair& pair : GetTolveChartNumberList())
        numbers += std::to_string(pair.page) + ":" + std::to_string(pair.number) + " ";
    EXPECT_EQ(numbers, "0:7 0:12 1:3 ");
}

// A stored chart tag shorter than its record is not read past its end; a block handed over is
// freed whatever the answer.
TEST_F(FrameCallbacksTest, AShortChartTagIsRefused) {
    unsigned char record[ChartTagRecord::kSize] = {};
    void* shortBlock = AllocateClearedMemoryBlock(static_cast<int32>(ChartTagRecord::kSize) - 1);
    EXPECT_EQ(CopyChartTagRecord(shortBlock, 1, record, 0), kChartTagRecordDamaged);
    void* whole = AllocateClearedMemoryBlock(static_cast<int32>(ChartTagRecord::kSize));
    static_cast<uint8*>(whole)[ChartTagRecord::kName] = 3;
    EXPECT_EQ(CopyChartTagRecord(whole, 1, record, 0), 0);
    EXPECT_EQ(record[ChartTagRecord::kName], 3);
    EXPECT_EQ(CopyChartTagRecord(nullptr, 1, record, 7), 7);
    // A block handed over to be freed is freed also when a pending status stops the copy.
    void* handedOver = AllocateClearedMemoryBlock(static_cast<int32>(ChartTagRecord::kSize));
    static_cast<uint8*>(handedOver)[ChartTagRecord::kName] = 9;
    EXPECT_EQ(CopyChartTagRecord(handedOver, 1, record, 7), 7);
    EXPECT_EQ(record[ChartTagRecord::kName], 3) << "nothing copied";
}

// ---- Resources and linked files ----------------------------------------------------------------

// An unlinked graphic frame whose file went missing is a link problem with its file and page; a
// placed EPS naming a font the application lacks adds it to the missing fonts. PostScript names
// join the style's words ("BoldOblique"): the application has those faces.
TEST_F(FrameCallbacksTest, TheResourceCheckListsMissingFilesAndFonts) {
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                            "%%DocumentFonts: Helvetica\n%%+ NoSuchFamily-Bold\n%%+ Helvetica-BoldOblique\n"
                            "%%+ Times-BoldItalic\n%%+ Courier-Oblique\n%%EndComments\nshowpage\n";
    const std::string epsPath = placedfiles::Make(fRoot.string(), "fonts.eps", eps);
    const std::string pngPath = placedfiles::Make(fRoot.string(), "gone.png", placedfiles::PNG(4, 4));
    const UIDRef withFonts = GraphicFrame(PMRect(36, 36, 200, 200));
    const UIDRef missing = GraphicFrame(PMRect(236, 36, 400, 200));
    const UIDRef linked = GraphicFrame(PMRect(36, 236, 200, 400));
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(withFonts, PMString(epsPath.c_str())).IsValid());
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(missing, PMString(pngPath.c_str())).IsValid());
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(linked, PMString(pngPath.c_str())).IsValid());
    SetLink(linked, "1", "Photo");
    std::filesystem::remove(pngPath);

    int16 hasLinks = 0;
    TGPXCheckRsrcsFrameCallback walker(0, 0, PMString(), &hasLinks);
    ASSERT_EQ(WalkWholeDocument(fDB, &walker), 0);
    int32 problems = 0, fonts = 0;
    GetLinkProblemCount(&problems);
    GetMissingFontCount(&fonts);
    ASSERT_EQ(problems, 1) << "the linked frame is the merge's to fill";
    unsigned char name[256] = {}, page[256] = {};
    int32 value = -1, kind = -1;
    ASSERT_TRUE(GetLinkProblemEntry(0, name, page, &value, &kind));
    EXPECT_EQ(Str(name), "gone.png");
    EXPECT_EQ(Str(page), "1");
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(fonts, 1);
    InterfacePtr<IHierarchy> placed(withFonts, UseDefaultIID());
    EXPECT_EQ(LinkUtils::GetUsedFonts(UIDRef(fDB, placed->GetChildUID(0))),
              (std::vector<PMString>{PMString("Helvetica"), PMString("NoSuchFamily-Bold"),
                                     PMString("Helvetica-BoldOblique"), PMString("Times-BoldItalic"),
                                     PMString("Courier-Oblique")}));
}

// ---- Item labels through the scripting-support module ------------------------------------------

// 1236 reads the label (an item without one is unknown to the module), 1259 sets it as one undo
// step; the label is saved with the document.
TEST_F(FrameCallbacksTest, TheScriptingModuleReadsAndSetsLabels) {
    const UIDRef frame = GraphicFrame(PMRect(36, 36, 200, 200));
    unsigned char label[256] = {};
    void* data = reinterpret_cast<void*>(1);
    ScriptItemValues out;
    out.label = label;
    out.data = &data;
    EXPECT_NE(ScriptModuleQueryItem(frame, out), 0);
    ASSERT_EQ(ScriptModuleSetItemText(frame, P("SEQ-3"), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ScriptModuleQueryItem(frame, out), 0);
    EXPECT_EQ(Str(label), "SEQ-3");
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(ScriptModuleSetItemText(frame, P("\xFF"), nullptr, nullptr, nullptr), 0) << "not UTF-8";
    EXPECT_EQ(Label(frame), "SEQ-3");
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Label(frame), "");
    ASSERT_EQ(ScriptModuleSetItemText(frame, P("SEQ-3"), nullptr, nullptr, nullptr), 0);

    // A label longer than the request's 255 bytes comes out cut, never inside a character.
    const struct {
        std::string label;
        size_t read;
    } bounds[] = {
        {std::string(255, 'a'), 255},
        {std::string(256, 'a'), 255},
        {std::string(254, 'a') + "\xC3\xA9", 254},
        {std::string(253, 'a') + "\xC3\xA9", 255},
    };
    for (const auto& b : bounds) {
        SCOPED_TRACE(b.label.size());
        ASSERT_EQ(LayoutUtils::SetItemLabel(UIDList(frame), PMString(b.label)), kSuccess);
        EXPECT_EQ(ScriptModuleQueryItem(frame, out), 0);
        EXPECT_EQ(Str(label), b.label.substr(0, b.read));
    }
    ASSERT_EQ(ScriptModuleSetItemText(frame, P("SEQ-3"), nullptr, nullptr, nullptr), 0);

    const std::string path = (fRoot / "labels.indd").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    const UID uid = frame.GetUID();
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    EXPECT_EQ(Label(UIDRef(fDB, uid)), "SEQ-3");
}

// An unlinked frame whose graphic went missing is relinked to the file of that name in the
// document's folder; a frame whose file is there, or a linked frame, is left as it is.
TEST_F(FrameCallbacksTest, AMissingGraphicIsRelinkedToTheFileTheAssetSearchFinds) {
    std::filesystem::create_directories(fRoot / "old");
    const std::string moved = placedfiles::Make((fRoot / "old").string(), "moved.png", placedfiles::PNG(4, 4));
    const std::string here = placedfiles::Make(fRoot.string(), "here.png", placedfiles::PNG(4, 4));
    const UIDRef missing = GraphicFrame(PMRect(36, 36, 200, 200));
    const UIDRef fine = GraphicFrame(PMRect(236, 36, 400, 200));
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(missing, PMString(moved.c_str())).IsValid());
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(fine, PMString(here.c_str())).IsValid());
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "doc.indd").string()), kSuccess);
    std::filesystem::rename(moved, fRoot / "moved.png");
    const uint8 searchDocumentFolder = MainPrefs.Get(kPrefAssetPathOption8793);
    MainPrefs.Set(kPrefAssetPathOption8793, uint8(1));

    int16 status = -1;
    unsigned char name[256] = {};
    ASSERT_EQ(GetGraphicLinkStatus(missing, &status, name), 0);
    EXPECT_EQ(status, kGraphicLinkMissing);
    EXPECT_EQ(Str(name), "moved.png");
    TGPXUpdtLnkdFilesFrameCallback walker(0, 0, PMString(), 0);
    EXPECT_EQ(WalkWholeDocument(fDB, &walker), 0);
    MainPrefs.Set(kPrefAssetPathOption8793, searchDocumentFolder);
    ASSERT_EQ(GetGraphicLinkStatus(missing, &status, name), 0);
    EXPECT_EQ(status, kGraphicLinkNormal);
    InterfacePtr<IHierarchy> graphic(missing, UseDefaultIID());
    InterfacePtr<IPlacedGraphicData> placed(UIDRef(fDB, graphic->GetChildUID(0)), UseDefaultIID());
    EXPECT_EQ(placed->GetLinkPath().GetUTF8String(), (fRoot / "moved.png").string());
    EXPECT_EQ(GetGraphicLinkStatus(GraphicFrame(PMRect(36, 236, 200, 400)), &status, name), 1)
        << "an empty frame names no file";

    // A picture kept in the document has no link to relink: it stays embedded.
    const std::string tiff = placedfiles::TIFFHeader(4, 4, 72);
    ASSERT_EQ(ClipboardUtils::SetTIFF(std::vector<uint8>(tiff.begin(), tiff.end())), kSuccess);
    const UIDRef embedded = GraphicFrame(PMRect(236, 236, 400, 400));
    const UIDRef picture = ClipboardUtils::PasteInto(embedded);
    ASSERT_TRUE(picture.IsValid());
    EXPECT_EQ(RelinkGraphicToFile(embedded, here.c_str()), 0);
    EXPECT_EQ(LinkUtils::GetStatus(picture), LinkStatus::kEmbedded);
}

// The collecting walkers: control boxes, named objects (version 1 and the name only), threaded
// frames (their mark cleared when asked).
TEST_F(FrameCallbacksTest, CollectingWalkersListTheItemsOfTheirRecord) {
    const UIDRef box = GraphicFrame(PMRect(36, 36, 100, 100));
    const UIDRef named = GraphicFrame(PMRect(136, 36, 200, 100));
    const UIDRef otherVersion = GraphicFrame(PMRect(236, 36, 300, 100));
    const UIDRef threaded = GraphicFrame(PMRect(336, 36, 400, 100));
    ASSERT_EQ(MakeControlBox(box, kControlBoxCopies), 0);
    auto put = [&](const UIDRef& item, uint32 key, const std::string& hex) {
        void* block = NewBlock(hex);
        ASSERT_TRUE(SetItemDataBlock(item, kItemDataPageItem, key, block, GetMemoryBlockSize(block), kProductModeMerge));
    };
    put(named, kObjectNameTagKey, "00 00 00 01 03 4C 6F 67");         // version 1, "Log"
    put(otherVersion, kObjectNameTagKey, "00 00 00 02 03 4C 6F 67");  // version 2
    put(threaded, kThreadedFrameTagKey, "00 00 00 00");

    UIDList boxes(fDB), names(fDB), threads(fDB);
    TGPXNameBoxCallback boxWalker(0, &boxes, PMString());
    TGPXNamedObjectCallback nameWalker(0, P("Log"), &names, PMString());
    TGPXThreadedTextFramesCallback threadWalker(&threads, 1, 0, PMString());
    for (IFrameCallback* walker : std::initializer_list<IFrameCallback*>{&boxWalker, &nameWalker, &threadWalker})
        ASSERT_EQ(WalkWholeDocument(fDB, walker), 0);
    EXPECT_EQ(boxes, UIDList(box));
    EXPECT_EQ(names, UIDList(named));
    EXPECT_EQ(threads, UIDList(threaded));
    EXPECT_FALSE(GetItemDataBlock(threaded, kItemDataPageItem, kThreadedFrameTagKey, nullptr, nullptr,
                                  kProductModeMerge))
        << "the mark is cleared";
}

// The rule-code queries read the action codes the rules plug-in hands back with a frame's rule
// record; a frame without one (or a refused request) has none.
TEST_F(FrameCallbacksTest, RuleCodesOfAFrame) {
    const UIDRef frame = GraphicFrame(PMRect(36, 36, 200, 200));
    const UIDRef other = GraphicFrame(PMRect(236, 36, 400, 200));
    SetRule(frame, "Rule", "1");
    SetRule(other, "Rule", "1");
    Control()->SetFrameRuleCodes(fDB, frame.GetUID().Get(), {3, 29});
    Control()->SetFrameRuleCodes(fDB, other.GetUID().Get(), {13, 18});
    EXPECT_TRUE(FrameRulesHaveCode29(frame));
    EXPECT_FALSE(FrameRulesHaveCodes14To18(frame));
    EXPECT_FALSE(FrameRulesHaveCode29(other));
    EXPECT_TRUE(FrameRulesHaveCodes14To18(other));
    EXPECT_FALSE(FrameRulesHaveCode29(GraphicFrame(PMRect(36, 236, 200, 400))));
    EXPECT_TRUE(IsFrameRuleStatusOk(frame));
    Control()->SetRulesAnswer(kRulesGetFrameRuleRecordOp, 4);
    EXPECT_FALSE(FrameRulesHaveCode29(frame));
    EXPECT_FALSE(IsFrameRuleStatusOk(frame));
}

}  // namespace
