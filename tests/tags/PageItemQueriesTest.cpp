// Questions about page items asked by the merge set-up and the requests: the marks an item carries,
// whether a link is a keyword link, which items are control boxes of a kind, which extraction
// record an item's link names, and whether anything inside an item carries a link.
#include "model/DataTagAttrTestSupport.h"

#include "../host/testplugin/TestPlugInInterfaces.h"
#include "ControlBoxes.h"
#include "CurrentDefinitionState.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "FrameLinkRecord.h"
#include "ItemDataBlocks.h"
#include "ItemMarks.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "PageItemLinks.h"
#include "PageItemQueries.h"
#include "PlacedFiles.h"
#include "RecordDefinition.h"
#include "RequestRecords.h"
#include "TagBlocks.h"
#include "TagCommands.h"
#include "TagTestSupport.h"
#include "TestHelpers.h"
#include "TextCallbacks.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "ICommand.h"
#include "IWorkspacePrefs.h"
#include "WorkspaceUtils.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;

// "Name" is the one extraction record here, so a link to "Gone" is a lookup that must miss. SetUp
// does not load this text; the link-definition test does so itself, and the other tests run
// without a definition.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n";

class PageItemQueriesTest : public DataTagFixture {
protected:
    // The folders are filled in the constructor because it runs before SetUp, so they are in place
    // when the base set-up starts.
    PageItemQueriesTest() { fFolders = {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR, VRQ_MODULES_DIR}; }
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        Control()->KeepRuleRecords(true);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test at once, so the control-box preference may still be on
        // here. Switching it off in TearDown keeps it from reaching the next test.
        MainPrefs.Set(kPrefHonourControlBoxes, uint8(0));
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        gEngineState.RunStatus = 0;
        DataTagFixture::TearDown();
    }

    InterfacePtr<ITestModuleControl> Control() const {
        return InterfacePtr<ITestModuleControl>(GetExecutionContextSession(), UseDefaultIID());
    }
    // Frames are 64 points wide and 50 high, so `top` alone keeps them apart: 36 covers 36 to 86,
    // and 136 covers 136 to 186.
    UIDRef Frame(int32 page = 0, PMReal top = 36) const {
        return LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, page), PMRect(36, top, 100, top + 50),
                                        FrameContent::kGraphic);
    }
    // The story comes first, then a graphic frame is turned into a text frame showing it. The
    // frame takes the default place of Frame(), so two text frames made this way lie on top of
    // each other.
    UIDRef TextFrame(const char* text, UIDRef* story) const {
        *story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = Frame();
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, *story).IsValid());
        return frame;
    }
    void Mark(const UIDRef& item, uint32 key) const {
        // Four zero bytes are enough, since the variable and pass-through marks go by the presence
        // of a record under the key, not by its contents. The block is handed over and not freed
        // here, unlike one read back with GetItemDataBlock.
        void* block = AllocateClearedMemoryBlock(4);
        ASSERT_TRUE(SetItemDataBlock(item, kItemDataPageItem, key, block, 4, kProductModeMerge));
    }
    // Puts a product tag on part of a story: names for the current product mode, a serialized
    // link, a tag built from both, then the attribute over the range. An ASSERT failing in here
    // ends this helper, not the test that called it.
    void TagText(const UIDRef& story, int32 start, int32 length) const {
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        const dbLinkRec link = tag_testing::MakeLink("1", "Name");
        void* block = nullptr;
        ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        InterfacePtr<ITGPXDataTagTextAttr> tag(
            CreateTagRecord(names.table, names.key, names.field, names.value, block, gEngineState.ProductMode));
        ASSERT_NE(tag, nullptr);
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        ASSERT_EQ(ApplyTagAttributeToRange(text, start, length, tag.get()), kSuccess);
    }
    // Keeps just the UID of an item and takes the database from fDB, so the items passed in must
    // belong to the fixture's document.
    UIDList List(std::initializer_list<UIDRef> items) const {
        UIDList list(fDB);
        for (const UIDRef& item : items) list.Append(item.GetUID());
        return list;
    }
    // The tree question as the merge set-up asks it: fresh link-check walkers sharing one flag.
    int16 HasLinks(const UIDRef& item) const {
        // Both walkers hold the address of this flag, so it is declared before them and outlives
        // them. It starts at 0 on each call; otherwise the answer for a group could carry over to
        // the item asked about next.
        int16 found = 0;
        TGPXCheckForFrameLinksCallback frames(0, 0, PMString(), &found);
        TGPXCheckForTextLinksCallback text(0, 0, PMString(), &found);
        return PageItemTreeHasLinks(item, &frames, &text, &found);
    }
};

// The marks are records of the merge-mode tag data; an item without any record has none of them,
// and a control box's record shorter than a kind marks nothing.
TEST_F(PageItemQueriesTest, MarksAreTheRecordsOfTheItemsTagData) {
    const UIDRef plain = Frame();
    // 77 is a marker value: if it is still there after a failed question, the output was left
    // alone.
    int32 kind = 77;
    EXPECT_FALSE(GetControlBoxKind(plain, &kind));
    EXPECT_EQ(kind, 77);
    EXPECT_FALSE(IsMarkedAsVariable(plain));
    EXPECT_FALSE(IsMarkedAsVariable(UIDRef()));
    EXPECT_FALSE(IsImagePassThrough(plain));
    EXPECT_FALSE(IsImagePassThrough(UIDRef()));

    const UIDRef variable = Frame(0, 136);
    Mark(variable, kVariableMarkTagKey);
    EXPECT_TRUE(IsMarkedAsVariable(variable));
    // This item now has tag data, but under another key, so it is no control box. Passing null for
    // the kind is allowed when just the yes or no matters.
    EXPECT_FALSE(GetControlBoxKind(variable, nullptr));
    // A kind is an int32, four bytes, so this record is one byte short of holding one.
    ASSERT_TRUE(SetItemDataBlock(variable, kItemDataPageItem, kControlBoxTagKey, AllocateClearedMemoryBlock(3), 3,
                                 kProductModeMerge));
    EXPECT_FALSE(GetControlBoxKind(variable, &kind)) << "three bytes mark nothing";
    EXPECT_EQ(kind, 77) << "three bytes hold no kind";
}

// The pass-through mark goes on and off a frame with its icon, each time in one undo step named
// after the menu item; it is the record "zazL" whatever its contents.
TEST_F(PageItemQueriesTest, ThePassThroughMarkIsToggledWithItsIcon) {
    const UIDRef picture = Frame();
    // Checks that icon and record agree before answering, so each use of Marked() below tests both
    // at once.
    const auto Marked = [&] {
        const bool icon = LayoutUtils::HasAdornment(picture, kPassThroughAdornmentClass);
        EXPECT_EQ(icon, IsImagePassThrough(picture)) << "the icon goes with the mark";
        return IsImagePassThrough(picture);
    };
    // Making the frame may already have left undo steps, so the test compares with the count
    // before the toggle. One more afterwards means that the record and the icon went into the same
    // step.
    const size_t steps = UndoManager::UndoNames(fDB).size();
    ASSERT_EQ(TogglePassThroughMark(picture), 0);
    EXPECT_TRUE(Marked());
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    // The newest step is at the front of the list.
    EXPECT_EQ(UndoManager::UndoNames(fDB).front(),
              PMString("0x1B9D00kTGPXMarkImageAsPassThruMenuKey", PMString::kTranslateDuringCall));
    void* record = nullptr;
    int32 length = 0;
    ASSERT_TRUE(GetItemDataBlock(picture, kItemDataPageItem, kPassThroughTagKey, &record, &length, kProductModeMerge));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::memcmp(record, "\0\0\0\0", 4), 0) << "four zero bytes";
    // The block read back belongs to the caller, who has to free it.
    FreeMemoryBlock(record);

    ASSERT_EQ(TogglePassThroughMark(picture), 0);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(UndoManager::UndoNames(fDB).front(),
              PMString("0x1B9D00kTGPXUnMarkImageAsPassThruMenuKey", PMString::kTranslateDuringCall));
    // One undo of the unmarking has to bring back the record and the icon together, which Marked()
    // checks.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(Marked());

    const UIDRef other = Frame(0, 136);
    // This writes the record without the icon, so the check below asks IsImagePassThrough
    // directly; Marked() would fail on the missing icon.
    Mark(other, kPassThroughTagKey);  // a mark stored by another writer
    EXPECT_TRUE(IsImagePassThrough(other));
    EXPECT_EQ(TogglePassThroughMark(UIDRef()), kControlBoxNotStored);
}

// Keyword names match the translated keywords of the table exactly; a function link without a
// field is a keyword link whatever its name.
TEST_F(PageItemQueriesTest, KeywordLinkNamesAndRecords) {
    const PMString jobCount("0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey", PMString::kTranslateDuringCall);
    // Without a translation, this string would equal its own key, and the table below would expect
    // both true and false for the same text. The test stops here instead.
    ASSERT_NE(jobCount, PMString("0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey"))
        << "the keywords are translated in this session";
    struct NameCase {
        PMString name;
        bool keyword;
    };
    // The refused names are near misses: an untranslated key, lower case, an extra letter. The
    // year string is translated just like the first two and still is no keyword, so being
    // translated is not enough.
    const std::vector<NameCase> names = {
        {jobCount, true},
        {PMString("0x1B9D00kTGPXKeywordLinksTimeStartKeywordStringKey", PMString::kTranslateDuringCall), true},
        {PMString("0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey"), false},  // the key, untranslated
        {PMString("_job_count"), false},
        {PMString("_JOB_COUNTS"), false},
        {PMString("0x1B9D00kTGPXKeywordLinksYearKeywordStringKey", PMString::kTranslateDuringCall), false},
        {PMString(""), false},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.name.GetUTF8String());
        EXPECT_EQ(IsKeywordLinkName(c.name), c.keyword);
    }

    struct RecordCase {
        const char* name;
        const char* field;
        const char* function;
        bool keyword;
    };
    // The table below stores bare character pointers, so this string must stay alive as long as
    // the table is used.
    const std::string jobCountText = jobCount.GetUTF8String();
    // Row by row: a keyword name is enough even with a field and no function; another name needs
    // an empty field and a function; with neither field nor function it fails; and a filled field
    // cancels the function.
    const RecordCase records[] = {
        {jobCountText.c_str(), "Name", "", true},
        {"Price", "", "_DATE", true},
        {"Price", "", "", false},
        {"Price", "Name", "_DATE", false},
    };
    for (const RecordCase& c : records) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.field + "/" + c.function);
        ExtractionRecord record{};
        // P gives a length byte followed by the text, so length plus one bytes are copied: five
        // for "Name", and for an empty string just the zero length byte.
        std::memcpy(record.name, P(c.name), P(c.name)[0] + 1);
        std::memcpy(record.field, P(c.field), P(c.field)[0] + 1);
        std::memcpy(record.dataFunction, P(c.function), P(c.function)[0] + 1);
        EXPECT_EQ(IsKeywordLinkRecord(&record), c.keyword);
    }
    EXPECT_FALSE(IsKeywordLinkRecord(nullptr));
}

// Control boxes of a kind among a list, by page range; nothing while the preferences do not honour
// them; missing lists are refused.
TEST_F(PageItemQueriesTest, ControlBoxesOfAKindAmongTheItemsOnThePages) {
    // Frames are placed on page index 1 below, so a second page has to exist first.
    ASSERT_TRUE(LayoutUtils::AddPage(LayoutUtils::GetNthSpread(fDB, 0), -1, PMPoint(612, 792)).IsValid());
    const UIDRef first = Frame(0), second = Frame(1), otherKind = Frame(0, 136), plain = Frame(1, 136);
    ASSERT_EQ(MakeControlBox(first, kControlBoxCopies), 0);
    ASSERT_EQ(MakeControlBox(second, kControlBoxCopies), 0);
    ASSERT_EQ(MakeControlBox(otherKind, kControlBoxFileName), 0);
    // The order is deliberately mixed: a search over both pages must give second before first, as
    // in this list and not by page.
    const UIDList items = List({plain, second, otherKind, first});

    UIDList found;  // of no document and not empty: the answer replaces it with items of the list's
    found.Append(UID(999));
    // With the preference off, the search still succeeds with 0, but it empties the list passed
    // in.
    MainPrefs.Set(kPrefHonourControlBoxes, uint8(0));
    EXPECT_EQ(FindItemsWithControlBoxKind(&items, kControlBoxCopies, 0, 1, &found), 0);
    EXPECT_TRUE(found.IsEmpty());

    MainPrefs.Set(kPrefHonourControlBoxes, uint8(1));
    struct Case {
        int32 firstPage, lastPage;
        std::vector<UIDRef> expected;
    };
    // Both ends of the page range count, so {1, 1} finds the box on page index 1. The list `found`
    // is reused, so the last case must also clear out the item left by the {0, 0} case.
    const Case cases[] = {{0, 1, {second, first}}, {1, 1, {second}}, {0, 0, {first}}, {2, 5, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstPage);
        EXPECT_EQ(FindItemsWithControlBoxKind(&items, kControlBoxCopies, c.firstPage, c.lastPage, &found), 0);
        UIDList expected(fDB);
        for (const UIDRef& item : c.expected) expected.Append(item.GetUID());
        EXPECT_EQ(found, expected);
    }
    EXPECT_EQ(FindItemsWithControlBoxKind(nullptr, kControlBoxCopies, 0, 1, &found), -1);
    EXPECT_EQ(FindItemsWithControlBoxKind(&items, kControlBoxCopies, 0, 1, nullptr), -1);

    // The whole document's boxes, master pages and pasteboard included.
    UIDList boxes(first);
    EXPECT_EQ(CollectNameBoxItems(fDoc, nullptr), -1);
    EXPECT_EQ(CollectNameBoxItems(fDoc, &boxes), 0);
    // Boxes of both kinds count here, and the unmarked frame does not. The list already held
    // `first` before the call, yet the total is 3, so that item is not listed twice.
    EXPECT_EQ(boxes.Length(), 3);
    for (const UIDRef& box : {first, second, otherKind}) EXPECT_TRUE(boxes.Contains(box.GetUID()));
    MainPrefs.Set(kPrefHonourControlBoxes, uint8(0));
    // Unlike FindItemsWithControlBoxKind, which empties its list while the preference is off, this
    // function answers 0 and leaves the list as it was.
    UIDList untouched(plain);
    EXPECT_EQ(CollectNameBoxItems(fDoc, &untouched), 0);
    EXPECT_EQ(untouched, UIDList(plain));
}

// The extraction record an item's link names, looked up in the current definition; the link's
// key comes back even when the definition lacks the record.
TEST_F(PageItemQueriesTest, TheLinkDefinitionOfAnItem) {
    ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, kDefinitions), nullptr);
    const UIDRef linked = Frame(), unknown = Frame(0, 136), plain = Frame(0, 236);
    dbLinkRec link = tag_testing::MakeLink("Key7", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(linked, &link, 0), 0);
    link = tag_testing::MakeLink("Key8", "Gone");
    ASSERT_EQ(WriteFrameLinkRecord(unknown, &link, 0), 0);

    ExtractionRecord* record = nullptr;
    PMString key;
    EXPECT_EQ(GetLinkDefinitionOfTag(linked, &record, &key), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->name + 1), record->name[0]), "Name");
    EXPECT_EQ(key.GetUTF8String(), "Key7");

    // The record pointer still holds "Name" from the call before, so the null checked next shows
    // that a miss resets it. The key is delivered all the same.
    EXPECT_EQ(GetLinkDefinitionOfTag(unknown, &record, &key), 1);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(key.GetUTF8String(), "Key8");

    // An item without a link also answers 1 with a null record, but its key output is not touched.
    // The old text tells this case apart from a link whose record is missing.
    key = PMString("before");
    EXPECT_EQ(GetLinkDefinitionOfTag(plain, &record, &key), 1);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(key.GetUTF8String(), "before");

    ClearCurrentDefinition();
    // The same item answered 0 above, so the result depends on the current definition and not on
    // the link alone. The key output may be null.
    EXPECT_EQ(GetLinkDefinitionOfTag(linked, &record, nullptr), 1) << "no current definition";
    EXPECT_EQ(record, nullptr);
}

// Each way an item can carry a link, found through a group nested in a group; an item without
// any answers 0.
TEST_F(PageItemQueriesTest, LinksAreFoundAnywhereInsideAnItem) {
    // The three pictures come from the same PNG call and differ in their file names. Those names
    // must therefore decide that the first two count as generated and the third does not, and the
    // mixed case must not matter.
    const std::string kvz = placedfiles::Make(fRoot.string(), "kvZ1.png", placedfiles::PNG(4, 4));
    const std::string plot = placedfiles::Make(fRoot.string(), "PlotWyrm.png", placedfiles::PNG(4, 4));
    const std::string other = placedfiles::Make(fRoot.string(), "photo.png", placedfiles::PNG(4, 4));
    struct Case {
        const char* what;
        // Held as a function so that the item is made when its case runs, not while the table is
        // being built.
        std::function<UIDRef()> make;  // the inner item
        int16 expected;
    };
    const std::vector<Case> cases = {
        {"tagged text in a text frame",
         [&] {
             UIDRef story;
             const UIDRef frame = TextFrame("plain tagged", &story);
             // "plain " fills positions 0 to 5, so start 6 and length 6 cover exactly "tagged".
             TagText(story, 6, 6);
             return frame;
         },
         1},
        {"plain text frame",
         [&] {
             UIDRef story;
             return TextFrame("plain", &story);
         },
         0},
        {"frame link",
         [&] {
             const UIDRef frame = Frame();
             const dbLinkRec link = tag_testing::MakeLink("1", "Name");
             EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
             return frame;
         },
         1},
        {"variable mark",
         [&] {
             const UIDRef frame = Frame();
             // There is no link record on this frame; the mark by itself has to count.
             Mark(frame, kVariableMarkTagKey);
             return frame;
         },
         1},
        {"frame rule",
         [&] {
             const UIDRef frame = Frame();
             // The record is zeroed to its full size, then the name goes in as a length byte and
             // four letters, hence the 5 bytes copied.
             std::vector<uint8> record(RuleRecord::kSize, 0);
             std::memcpy(record.data() + RuleRecord::kRuleName, P("Rule"), 5);
             Control()->SetFrameRuleRecord(fDB, frame.GetUID().Get(), record);
             return frame;
         },
         1},
        {"generated picture KVZ",
         [&] {
             const UIDRef frame = Frame();
             EXPECT_TRUE(LayoutUtils::PlaceGraphic(frame, PMString(kvz.c_str())).IsValid());
             return frame;
         },
         1},
        {"generated chart PLOTWYRM",
         [&] {
             const UIDRef frame = Frame();
             EXPECT_TRUE(LayoutUtils::PlaceGraphic(frame, PMString(plot.c_str())).IsValid());
             return frame;
         },
         1},
        {"second frame of a thread whose first frame is linked",
         [&] {
             UIDRef story;
             const UIDRef first = TextFrame("threaded", &story);
             const dbLinkRec link = tag_testing::MakeLink("1", "Name");
             EXPECT_EQ(WriteFrameLinkRecord(first, &link, 0), 0);
             // This local hides the outer `other`, which is the path of the ordinary picture.
             UIDRef other;
             const UIDRef second = TextFrame("", &other);
             EXPECT_EQ(TextUtils::ThreadFrames(first, second), kSuccess);
             // The second frame has no link of its own, so the 1 has to come from the first frame
             // of its thread.
             return second;
         },
         1},
        {"tagged text on a path",
         [&] {
             const UIDRef frame = Frame();
             const UIDRef story = TextComposer::CreatePathText(frame, WideString("on a path"));
             EXPECT_TRUE(story.IsValid());
             // The frame itself carries nothing; the tag lies on "on", the first two characters of
             // the path's story.
             TagText(story, 0, 2);
             return frame;
         },
         1},
        {"ordinary picture",
         [&] {
             const UIDRef frame = Frame();
             EXPECT_TRUE(LayoutUtils::PlaceGraphic(frame, PMString(other.c_str())).IsValid());
             return frame;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef inner = c.make();
        // The added frames in both groups carry no link, so the expected answer can come from the
        // inner item alone. Asking first for the outer group and then for the inner item shows
        // that nesting does not change it.
        const UIDRef innerGroup = LayoutUtils::CreateGroup(List({inner, Frame(0, 300)}));
        ASSERT_TRUE(innerGroup.IsValid());
        const UIDRef outer = LayoutUtils::CreateGroup(List({Frame(0, 400), innerGroup}));
        ASSERT_TRUE(outer.IsValid());
        EXPECT_EQ(HasLinks(outer), c.expected);
        EXPECT_EQ(HasLinks(inner), c.expected);
    }
    // A null item is no error here and simply has no links.
    EXPECT_EQ(HasLinks(UIDRef()), 0);
}

}  // namespace

// The document's text setting goes off and on again through the host's command, one undo step
// each, and stays as set in the saved document; without a document nothing is done.
TEST_F(PageItemQueriesTest, TheDocumentTextSettingIsSetByCommand) {
    const auto IsOn = [this] {
        // The setting is looked up anew from the member fDB at each call, so that after an undo or
        // Reopen() the present state is read and not one kept from before.
        InterfacePtr<IWorkspaceTextSetting> setting(WorkspaceUtils::GetDocWorkspace(fDB), UseDefaultIID());
        EXPECT_TRUE(setting);
        return setting && setting->IsOn();
    };
    // The starting value matters: if the setting were already off, switching it off below would
    // prove nothing.
    ASSERT_TRUE(IsOn()) << "on in a new document";
    ASSERT_EQ(SetDocumentTextSetting(fDoc, false), kSuccess);
    EXPECT_FALSE(IsOn());
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(IsOn());
    ASSERT_EQ(SetDocumentTextSetting(fDoc, false), kSuccess);
    // This asks for on while the setting is off, so finding it still off afterwards shows that the
    // refused call changed nothing.
    EXPECT_EQ(SetDocumentTextSetting(nullptr, true), kFailure);
    EXPECT_FALSE(IsOn());
    // Off differs from the value of a new document, so finding it after reopening means that it
    // was stored and not just the default.
    Reopen();
    EXPECT_FALSE(IsOn()) << "saved with the document";
    ASSERT_EQ(SetDocumentTextSetting(fDoc, true), kSuccess);
    EXPECT_TRUE(IsOn());
}
