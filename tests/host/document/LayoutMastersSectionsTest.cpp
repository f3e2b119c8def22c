// What plug-ins build on in the layout: page names in every numbering style, master items with
// their overrides, moving items between layers, the duplicate-spread signal and new pages made
// like their neighbour; each through undo, the document file and the command file.
#include "LayoutFixture.h"

#include "CommandFile.h"
#include "IGeometry.h"
#include "ILayerList.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "host/testplugin/TestPlugInInterfaces.h"
#include "TestHelpers.h"

#include <functional>
#include <sstream>

namespace {

using Names = std::vector<std::string>;

// --- Numbering styles ---------------------------------------------------------------------------

struct StyledSection {
    int32 startPage;  // 0-based
    const char* prefix;
    // Zero doubles as the flag for continuing: the test passes start == 0 as AddSection's continue
    // argument, so a row cannot ask for a section that begins at number 0.
    int32 start;  // 0: continue the numbering
    SectionNumbering style;
    bool includePrefix;
};

struct StyleCase {
    const char* what;
    std::vector<StyledSection> sections;
    // One name for each of the document's six pages, in order. A row has to list all six, since
    // the whole list is compared.
    Names names;
};
// Printed by its description in the case listing, not as raw bytes.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.what; }

class LayoutNumbering : public LayoutFixture, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(LayoutNumbering, PageNamesFollowStylePrefixAndContinuation) {
    // The fixture's document starts with one page and each call adds a spread with one more, which
    // makes the six pages the tables count on.
    for (int32 i = 0; i < 5; ++i) ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    for (const StyledSection& s : GetParam().sections) {
        ASSERT_TRUE(LayoutUtils::AddSection(Page(s.startPage), PMString(s.prefix), s.start, s.start == 0, s.style,
                                            PMString(), s.includePrefix)
                        .IsValid());
    }
    // Names are read after all the sections exist, since a continuing section takes its number
    // from the pages before it.
    EXPECT_EQ(PageNames(), GetParam().names);
}

constexpr auto kArabic = SectionNumbering::kArabic;
constexpr auto kUpperRoman = SectionNumbering::kUpperRoman;
constexpr auto kLowerRoman = SectionNumbering::kLowerRoman;
constexpr auto kUpperLetters = SectionNumbering::kUpperLetters;
constexpr auto kLowerLetters = SectionNumbering::kLowerLetters;

// The count runs on under a change of style: after i, ii, iii a continuing arabic section begins
// at 4, and after A, B a continuing upper-roman one with prefix x begins at xIII. Letters past the
// alphabet are repeated and not combined: 25 and 26 are y and z, 27 is aa and 28 is bb. A section
// with its prefix switched off shows the bare number, so v has no y before it.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutNumbering,
    ::testing::Values(
        StyleCase{"roman front matter then arabic continuing",
                  {{0, "", 1, kLowerRoman, true}, {3, "", 0, kArabic, true}},
                  {"i", "ii", "iii", "4", "5", "6"}},
        StyleCase{"upper roman with prefix",
                  {{0, "P-", 1, kUpperRoman, true}},
                  {"P-I", "P-II", "P-III", "P-IV", "P-V", "P-VI"}},
        StyleCase{"upper letters without prefix", {{0, "A-", 1, kUpperLetters, false}}, {"A", "B", "C", "D", "E", "F"}},
        StyleCase{"lower letters past z", {{0, "", 25, kLowerLetters, true}}, {"y", "z", "aa", "bb", "cc", "dd"}},
        StyleCase{"prefixed arabic section", {{2, "A-", 3, kArabic, true}}, {"1", "2", "A-3", "A-4", "A-5", "A-6"}},
        StyleCase{"continuing across styles",
                  {{0, "", 1, kUpperLetters, true}, {2, "x", 0, kUpperRoman, true}, {4, "y", 0, kLowerRoman, false}},
                  {"A", "B", "xIII", "xIV", "v", "vi"}}),
    testing_helpers::CaseName());

TEST(LayoutNumberFormat, EachStyleAtItsEdges) {
    struct Case {
        int32 number;
        SectionNumbering style;
        std::string text;
    };
    // A letter name for n uses letter (n - 1) mod 26, repeated (n - 1) / 26 + 1 times. For 53 that
    // is the first letter three times, and for 2600 it is Z a hundred times. 2601 would need 101
    // letters and falls back to digits, as roman numbers do from 4000 on. Zero gives an empty
    // text.
    const Case cases[] = {
        {0, kArabic, ""},
        {1, kArabic, "1"},
        {4, kUpperRoman, "IV"},
        {1994, kLowerRoman, "mcmxciv"},
        {3999, kUpperRoman, "MMMCMXCIX"},
        {4000, kUpperRoman, "4000"},  // no roman numeral past 3999
        {26, kUpperLetters, "Z"},
        {27, kUpperLetters, "AA"},
        {52, kUpperLetters, "ZZ"},
        {53, kLowerLetters, "aaa"},
        {2600, kUpperLetters, std::string(100, 'Z')},
        {2601, kUpperLetters, "2601"},  // past a hundred letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutUtils::FormatPageNumber(c.number, c.style).GetUTF8String(), c.text)
            << c.number << " style " << static_cast<int32>(c.style);
    }
}

class LayoutMasters : public LayoutFixture {
protected:
    // Returns a reference to the service's own log, so a clear() in a test empties the log itself
    // and not a copy.
    std::vector<std::string>& Log() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        return service->Log();
    }
    // Turns the list into a plain vector so that a whole expected list can be compared, order
    // included, in one expectation.
    std::vector<UID> Uids(const UIDList& list) const {
        std::vector<UID> uids;
        for (int32 i = 0; i < list.Length(); ++i) uids.push_back(list[i]);
        return uids;
    }
    // Gives the items from masters that still show on the page, in order. Overridden ones are
    // missing from it, so the tests use it to see what an override hides.
    std::vector<UID> Shown(const UIDRef& page) const { return Uids(LayoutUtils::GetShownMasterItems(page)); }
    // Saves, ends the session, starts a new one and opens the file again.
    void SaveAndReopen(const char* file) {
        // After this, UIDs are still good but a UIDRef made earlier belongs to the old database.
        // Tests have to wrap the UID again with Ref(), as the checks after each call do. A failed
        // assertion here returns from this helper alone, so the calling test goes on running.
        const std::string path = (fRoot / file).string();
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
        RestartSession();
        ErrorCode err = kFailure;
        fDoc = DocumentManager::OpenDocument(path, &err);
        ASSERT_EQ(err, kSuccess) << DocumentManager::GetLastErrorText();
        fDB = fDoc->GetDocDataBase();
    }
};

TEST_F(LayoutMasters, SectionMarkerStyleAndPrefixSurviveUndoAndTheFile) {
    // Adds a spread with two pages to the one the document starts with. Page indices 0 to 2 then
    // exist, and the section added at index 2 covers the last page alone.
    LayoutUtils::AddSpread(fDB, 2);
    const UIDRef front =
        LayoutUtils::AddSection(Page(0), PMString("F-"), 1, false, kLowerRoman, PMString("Preface"), false);
    ASSERT_TRUE(front.IsValid());
    const std::vector<std::string> states = {Describe()};
    ASSERT_TRUE(LayoutUtils::AddSection(Page(2), PMString("B-"), 0, true, kUpperLetters, PMString("Body")).IsValid());
    EXPECT_EQ(PageNames(), (Names{"i", "ii", "B-C"}));
    // The second page starts no section of its own; it takes the marker of the section that began
    // on the page before.
    EXPECT_EQ(LayoutUtils::GetSectionMarker(Page(1)), PMString("Preface"));
    EXPECT_EQ(LayoutUtils::GetSectionMarker(Page(2)), PMString("Body"));
    // The caller may still ask for the number alone.
    EXPECT_EQ(LayoutUtils::GetPageName(Page(2), false), PMString("C"));
    const std::string described = Describe();
    EXPECT_NE(described.find("prefix \"F-\" start 1 lower-roman marker \"Preface\" prefix off\n"), std::string::npos)
        << described;
    // Adding the section is one undo step, so two descriptions are enough. The document is left in
    // the later of the two states, which the following checks need.
    ExpectUndoRedoRestores({states[0], described});

    // Changing the section keeps its place; a style outside the list is refused.
    EXPECT_FALSE(LayoutUtils::AddSection(Page(2), PMString(), 1, false, static_cast<SectionNumbering>(5)).IsValid());
    EXPECT_EQ(Describe(), described);

    SaveAndReopen("sections.doc");
    EXPECT_EQ(Describe(), described);
    EXPECT_EQ(PageNames(), (Names{"i", "ii", "B-C"}));
    EXPECT_EQ(LayoutUtils::GetSectionMarker(Page(0)), PMString("Preface"));
    // A master spread belongs to no section, so the query gives an empty marker instead of that of
    // the first section.
    EXPECT_TRUE(LayoutUtils::GetSectionMarker(LayoutUtils::FindMasterSpread(fDB, PMString("A"))).IsEmpty());
}

// --- Master items and overrides -----------------------------------------------------------------

TEST_F(LayoutMasters, OverrideDetachAndRemoveThroughUndoAndTheFile) {
    // A-Parent carries two items on its page; B-Wide, based on A, one more. Page 1 uses A, page 2 B.
    const UIDRef a = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    // Walks down from the master spread: its first child is the layer that holds the pages, and
    // the first child of that is the page. The two frames are made on this page, so their bounds
    // are page coordinates.
    const UIDRef aPage = Ref(ChildrenOf(Ref(ChildrenOf(a)[0]))[0]);
    const UIDRef m1 = LayoutUtils::CreateFrame(aPage, PMRect(10, 20, 110, 220), FrameContent::kGraphic);
    const UIDRef m2 = LayoutUtils::CreateFrame(aPage, PMRect(300, 20, 400, 120));
    const UIDRef b = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Wide"), 1, a.GetUID());
    const UIDRef mb = LayoutUtils::CreateFrame(b, PMRect(50, 50, 60, 60));
    LayoutUtils::AddPage(Spread(0));
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(1), b.GetUID()), kSuccess);
    ASSERT_TRUE(m1.IsValid() && m2.IsValid() && mb.IsValid());
    EXPECT_EQ(Shown(Page(0)), (std::vector<UID>{m1.GetUID(), m2.GetUID()}));
    // The master's own item is listed first and then those of the master it is based on. Page 2
    // uses B alone but shows A's two items through it.
    EXPECT_EQ(Shown(Page(1)), (std::vector<UID>{mb.GetUID(), m1.GetUID(), m2.GetUID()}));
    std::vector<std::string> states = {Describe()};

    // The copy sits where the master item sits on its page, now on page 2, and hides it there.
    const UIDList copies = LayoutUtils::OverrideMasterItems(Page(1), List({m1}));
    ASSERT_EQ(copies.Length(), 1);
    const UIDRef copy = copies.GetRef(0);
    // Measured on the page and not on the spread, because the copy is on page 2: its page position
    // equals the master item's, while its spread position is further right by the width of page 1.
    EXPECT_EQ(LayoutUtils::GetItemBoundsOnPage(copy), PMRect(10, 20, 110, 220));
    EXPECT_EQ(LayoutUtils::GetOwnerPage(copy).GetUID(), Page(1).GetUID());
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(copy), m1.GetUID());
    // Asking the master item itself gives no answer; the link runs from the copy to the master
    // item and the query follows it that way.
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(m1), kInvalidUID);
    EXPECT_EQ(Shown(Page(1)), (std::vector<UID>{mb.GetUID(), m2.GetUID()}));
    EXPECT_EQ(Shown(Page(0)), (std::vector<UID>{m1.GetUID(), m2.GetUID()}));
    states.push_back(Describe());

    // Detached, the copy is a plain item and the master item stays hidden on the page.
    ASSERT_EQ(LayoutUtils::DetachOverrides(List({copy})), kSuccess);
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(copy), kInvalidUID);
    // Detaching cuts the link from the copy but not the page's record that m1 is hidden. Were that
    // dropped too, m1 would show again underneath its detached copy.
    EXPECT_EQ(Shown(Page(1)), (std::vector<UID>{mb.GetUID(), m2.GetUID()}));
    states.push_back(Describe());

    const UIDList second = LayoutUtils::OverrideMasterItems(Page(1), List({mb, m2}));
    ASSERT_EQ(second.Length(), 2);
    EXPECT_TRUE(Shown(Page(1)).empty());
    states.push_back(Describe());

    // Removing the page's overrides deletes the override copies, keeps the detached one and shows
    // every master item again.
    ASSERT_EQ(LayoutUtils::RemoveLocalOverrides(List({Page(1)})), kSuccess);
    EXPECT_FALSE(ExistsInDB(second.GetRef(0)));
    EXPECT_FALSE(ExistsInDB(second.GetRef(1)));
    EXPECT_TRUE(ExistsInDB(copy));
    // m1 is back as well, although its detached copy is still on the page, so the two now lie on
    // top of each other.
    EXPECT_EQ(Shown(Page(1)), (std::vector<UID>{mb.GetUID(), m1.GetUID(), m2.GetUID()}));
    states.push_back(Describe());
    ExpectUndoRedoRestores(states);

    // Saved with the document: the overrides of a page come back with their copies.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    // The undo took back the removal, so what is saved has both kinds on page 2: two live
    // overrides and one hidden master item whose copy is detached.
    const std::string overridden = Describe();
    SaveAndReopen("overrides.doc");
    EXPECT_EQ(Describe(), overridden);
    EXPECT_TRUE(Shown(Page(1)).empty());
    // The copies come back in the order the master items were passed in, mb and then m2, so index
    // 1 belongs to m2.
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(Ref(second[1])), m2.GetUID());
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(Ref(copy.GetUID())), kInvalidUID);
}

// The master-item flag keeps an item on its master: the override command refuses it and the
// detach of master items leaves it. Detaching gives the page plain copies in one undo step, keeps
// its master, and refuses pages that are no document pages and arguments it does not know. The
// flag is undone and saved with the document.
TEST_F(LayoutMasters, MasterItemFlagAndDetachingMasterItems) {
    const UIDRef a = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    const UIDRef aPage = Ref(ChildrenOf(Ref(ChildrenOf(a)[0]))[0]);
    const UIDRef kept = LayoutUtils::CreateFrame(aPage, PMRect(10, 20, 110, 220));
    const UIDRef free = LayoutUtils::CreateFrame(aPage, PMRect(300, 20, 400, 120));
    LayoutUtils::AddPage(Spread(0));
    EXPECT_FALSE(LayoutUtils::IsMasterItemFlagSet(kept));
    ASSERT_EQ(LayoutUtils::SetMasterItemFlag(List({kept}), true), kSuccess);
    EXPECT_TRUE(LayoutUtils::IsMasterItemFlagSet(kept));
    // With the flag set, the call gives back an empty list although the page shows the item and
    // uses its master.
    EXPECT_TRUE(LayoutUtils::OverrideMasterItems(Page(0), List({kept})).IsEmpty());
    const std::string before = Describe();
    // Counted before the detach so that the check below can tell one undo step for both pages from
    // one step for each.
    const std::size_t steps = UndoManager::UndoNames(fDB).size();

    const int32 k = LayoutUtils::kDetachAllMasterItemKinds;
    ASSERT_EQ(LayoutUtils::DetachMasterItems(List({Page(0), Page(1)}), LayoutUtils::kDetachMasterItemsDefault, k),
              kSuccess);
    for (int32 page : {0, 1}) {
        SCOPED_TRACE(page);
        // The unflagged item was replaced by a copy on the page and no longer shows as a master
        // item; the flagged one is left on its master.
        EXPECT_EQ(Shown(Page(page)), (std::vector<UID>{kept.GetUID()}));
        EXPECT_EQ(LayoutUtils::GetAppliedMaster(Page(page)), a.GetUID());
    }
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1) << "one step for the detach";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(), before);

    const std::string unchanged = Describe();
    EXPECT_EQ(LayoutUtils::DetachMasterItems(List({Page(0)}), 1, k), kInvalidParameterError);
    EXPECT_EQ(LayoutUtils::DetachMasterItems(List({Page(0)}), 0, 15), kInvalidParameterError);
    // The page exists but belongs to a master spread, so it shows no master items that could be
    // detached.
    EXPECT_NE(LayoutUtils::DetachMasterItems(List({aPage}), 0, k), kSuccess) << "a master page";
    EXPECT_NE(LayoutUtils::DetachMasterItems(UIDList(fDB), 0, k), kSuccess);
    EXPECT_EQ(Describe(), unchanged);

    // The detach has been undone already and the refused calls added no step, so this undo reaches
    // the flag. The redo sets it again, and that is the state saved below.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_FALSE(LayoutUtils::IsMasterItemFlagSet(kept));
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    SaveAndReopen("flag.doc");
    EXPECT_TRUE(LayoutUtils::IsMasterItemFlagSet(Ref(kept.GetUID())));
    EXPECT_FALSE(LayoutUtils::IsMasterItemFlagSet(Ref(free.GetUID())));
}

TEST_F(LayoutMasters, OverridesFollowDeletionsAndNewMastersAndRefuseBadInput) {
    const UIDRef a = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    const UIDRef m1 = LayoutUtils::CreateFrame(a, PMRect(10, 10, 20, 20));
    const UIDRef m2 = LayoutUtils::CreateFrame(a, PMRect(30, 10, 40, 20));
    const UIDRef local = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 20, 20));
    const UIDRef c1 = LayoutUtils::OverrideMasterItems(Page(0), List({m1})).GetRef(0);
    const UIDRef c2 = LayoutUtils::OverrideMasterItems(Page(0), List({m2})).GetRef(0);
    // Both copies are taken from their lists without looking at the length, so this is where a
    // failed override would be noticed.
    ASSERT_TRUE(ExistsInDB(c1) && ExistsInDB(c2));
    const std::string before = Describe();

    struct Refusal {
        const char* what;
        UIDRef page;
        UIDList items;
    };
    const UIDRef masterSpread = Ref(LayoutUtils::GetSpread(m1).GetUID());
    // The first row names m1, which has been overridden above and is hidden on the page, so it
    // cannot be overridden a second time. The third row uses the master's own page as the target.
    const Refusal refusals[] = {
        {"an item the page no longer shows", Page(0), List({m1})},
        {"a document item", Page(0), List({local})},
        {"a master page as the target", Ref(ChildrenOf(Ref(ChildrenOf(masterSpread)[0]))[0]), List({m1})},
        {"no items", Page(0), UIDList(fDB)},
    };
    for (const Refusal& r : refusals) {
        EXPECT_TRUE(LayoutUtils::OverrideMasterItems(r.page, r.items).IsEmpty()) << r.what;
    }
    EXPECT_EQ(LayoutUtils::DetachOverrides(List({local})), kFailure);
    EXPECT_EQ(LayoutUtils::RemoveLocalOverrides(List({masterSpread})), kFailure);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(Describe(), before);

    // A locked override copy keeps the page's overrides.
    ASSERT_EQ(LayoutUtils::SetLocked(List({c2}), true), kSuccess);
    EXPECT_EQ(LayoutUtils::RemoveLocalOverrides(List({Page(0)})), kFailure);
    // Takes back the lock. The refused removal left no undo step, so a single undo is enough to
    // return to the earlier state.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);

    // Deleting a copy leaves its master item hidden; deleting a master item frees its copy.
    ASSERT_EQ(LayoutUtils::DeleteItems(List({c1})), kSuccess);
    EXPECT_TRUE(Shown(Page(0)).empty());
    ASSERT_EQ(LayoutUtils::DeleteItems(List({m2})), kSuccess);
    // With its master item gone the copy loses the link and becomes a plain item; it is not
    // deleted along with it.
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(c2), kInvalidUID);
    EXPECT_TRUE(ExistsInDB(c2));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(), before);

    // A master that no longer gives the page an item drops the override; the copy stays.
    const UIDRef b = LayoutUtils::CreateMasterSpread(fDB, PMString("B"));
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(0), b.GetUID()), kSuccess);
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(c1), kInvalidUID);
    EXPECT_TRUE(ExistsInDB(c1));
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(0), a.GetUID()), kSuccess);
    // Going back to A does not bring the dropped overrides back: both master items show again,
    // with the former copies still on the page.
    EXPECT_EQ(Shown(Page(0)), (std::vector<UID>{m1.GetUID(), m2.GetUID()}));

    // Duplicating the spread copies the page's overrides with copies of their items.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    // The two undos take back the two changes of master, first to A and then to B, so the
    // overrides of m1 and m2 are in force again. The creation of B stays, which does no harm here.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    const UIDRef dup = LayoutUtils::DuplicateSpread(Spread(0));
    ASSERT_TRUE(dup.IsValid());
    // The duplicate follows directly after spread 0, so index 1 is now its page. Both master items
    // are hidden there, as on the original.
    EXPECT_TRUE(Shown(Page(1)).empty());
    InterfacePtr<IPageOverrides> overrides(Page(1), UseDefaultIID());
    ASSERT_EQ(overrides->GetCount(), 2);
    EXPECT_EQ(overrides->GetNth(0).masterItem, m1.GetUID());
    // The record must name the copy that belongs to the new page. Pointing at c1 would tie two
    // pages to one item, and deleting it would affect both.
    EXPECT_NE(overrides->GetNth(0).localItem, c1.GetUID());
    EXPECT_EQ(LayoutUtils::GetOverriddenMasterItem(Ref(overrides->GetNth(0).localItem)), m1.GetUID());
}

// --- Move to layer ------------------------------------------------------------------------------

TEST_F(LayoutMasters, MoveToLayerKeepsGeometryAndOrderAndRefusesLocks) {
    const UIDRef a = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 10, 10));
    const UIDRef b = LayoutUtils::CreateFrame(Page(0), PMRect(20, 0, 30, 10));
    const UIDRef c = LayoutUtils::CreateFrame(Page(0), PMRect(40, 0, 50, 10));
    const UIDRef d = LayoutUtils::CreateFrame(Page(0), PMRect(60, 0, 70, 10), FrameContent::kGraphic);
    LayoutUtils::PlaceGraphic(d, PMString(Placeable("d.png")));
    const UIDRef group = LayoutUtils::CreateGroup(List({b, c}));
    const UIDRef top = LayoutUtils::AddLayer(fDB, PMString("Top"));
    const UIDRef existing =
        LayoutUtils::CreateFrame(Page(0), PMRect(80, 0, 90, 10), FrameContent::kUnassigned, top.GetUID());
    const UIDRef topLayer = LayoutUtils::GetSpreadLayer(Spread(0), top.GetUID());
    std::vector<std::string> states = {Describe()};

    // Listed front to back and through a group member, they land in front of the layer's items,
    // back to front as they were, the group whole, the placed image with its frame.
    ASSERT_EQ(LayoutUtils::MoveToLayer(List({d, c, a}), top.GetUID()), kSuccess);
    // The list was d, c, a, yet the items arrive as a, group, d, their old order from back to
    // front. They go in front of the frame already on the layer. Naming c moves its whole group,
    // so b comes along though it was not listed.
    EXPECT_EQ(ChildrenOf(topLayer), (std::vector<UID>{existing.GetUID(), a.GetUID(), group.GetUID(), d.GetUID()}));
    EXPECT_EQ(ChildrenOf(group), (std::vector<UID>{b.GetUID(), c.GetUID()}));
    EXPECT_EQ(ChildrenOf(d).size(), 1u);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(c), PMRect(40, 0, 50, 10));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(d), PMRect(60, 0, 70, 10));
    states.push_back(Describe());
    ExpectUndoRedoRestores(states);
    // Puts the items back on their first layer; the refusals below need a move that would have an
    // effect if it were let through.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);

    const UIDRef layer1 = LayerNamed("Layer 1");
    InterfacePtr<ILayerList> layers(Ref(fDB->GetRootUID()), UseDefaultIID());
    struct Refusal {
        const char* what;
        // Brings the document into the state that has to cause the refusal, and does nothing where
        // the arguments alone are wrong.
        std::function<void()> setUp;
        UIDList items;
        UID layer;
    };
    const Refusal refusals[] = {
        {"a locked item", [&] { LayoutUtils::SetLocked(List({a}), true); }, List({a}), top.GetUID()},
        {"an item of a locked group", [&] { LayoutUtils::SetLocked(List({group}), true); }, List({b}), top.GetUID()},
        {"a locked target layer", [&] { LayoutUtils::SetLayerLocked(top, true); }, List({a}), top.GetUID()},
        {"a locked source layer", [&] { LayoutUtils::SetLayerLocked(layer1, true); }, List({a}), top.GetUID()},
        {"the pages layer", [] {}, List({a}), layers->GetNthLayerUID(0)},
        {"not a layer", [] {}, List({a}), a.GetUID()},
        {"a page", [] {}, List({Page(0)}), top.GetUID()},
    };
    const std::string before = Describe();
    for (const Refusal& r : refusals) {
        r.setUp();
        // The setup may have added an undo step and the refused move must not. The loop below
        // therefore undoes until the description matches again, which works for no step as well as
        // for one, and ends when there is nothing left to undo.
        EXPECT_EQ(LayoutUtils::MoveToLayer(r.items, r.layer), kFailure) << r.what;
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << r.what;
        while (Describe() != before && UndoManager::CanUndo(fDB)) ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(Describe(), before) << r.what;
    }
}

// --- Duplicate-spread signal and new pages ------------------------------------------------------

TEST_F(LayoutMasters, DuplicatingASpreadSignalsBothSpreadLists) {
    LayoutUtils::AddSpread(fDB);
    // Cleared after the spread is added, so that what is compared below comes from the duplication
    // alone.
    Log().clear();
    const UIDRef copy = LayoutUtils::DuplicateSpread(Spread(1));
    ASSERT_TRUE(copy.IsValid());
    // The copy goes directly behind its original, which is at index 1.
    EXPECT_EQ(LayoutUtils::GetSpreadIndex(copy), 2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"duplicate-spread " + std::to_string(Spread(1).GetUID().Get()) + " -> " +
                                               std::to_string(copy.GetUID().Get())}));
    // A refused duplication (an unknown spread) signals nothing.
    Log().clear();
    // The argument is a page, an object that exists but is no spread, so the call has to check the
    // kind of object and not just the UID.
    EXPECT_FALSE(LayoutUtils::DuplicateSpread(Page(0)).IsValid());
    EXPECT_TRUE(Log().empty());
}

TEST_F(LayoutMasters, NewPagesTakeSizeAndMasterOfTheirNeighbour) {
    const UIDRef b = LayoutUtils::CreateMasterSpread(fDB, PMString("B"));
    const UIDRef small = LayoutUtils::AddPage(Spread(0), -1, PMPoint(300, 400));
    ASSERT_EQ(LayoutUtils::ApplyMaster(small, b.GetUID()), kSuccess);
    struct Case {
        const char* what;
        std::function<UIDRef()> make;
        PMRect size;
        UID master;
    };
    const UID a = LayoutUtils::FindMasterSpread(fDB, PMString("A")).GetUID();
    // The cases build on each other, so their order matters. Spread 0 begins with a 612 x 792 page
    // using A and a 300 x 400 page using B. The second case puts a page in front, which makes
    // three, so index 3 in the third case is the end and its neighbour is the small page. Index 1
    // in the last case follows the first page and takes its master A, while the size passed in
    // wins over the neighbour's.
    const Case cases[] = {
        {"a new spread after the small page",
         [&] { return LayoutUtils::AddSpread(fDB).IsValid() ? Page(2) : Ref(kInvalidUID); }, PMRect(0, 0, 300, 400),
         b.GetUID()},
        {"a page put first, like the one after it", [&] { return LayoutUtils::AddPage(Spread(0), 0); },
         PMRect(0, 0, 612, 792), a},
        {"a page at the end of a spread, like the one before it", [&] { return LayoutUtils::AddPage(Spread(0), 3); },
         PMRect(0, 0, 300, 400), b.GetUID()},
        {"a size asked for", [&] { return LayoutUtils::AddPage(Spread(0), 1, PMPoint(100, 200)); },
         PMRect(0, 0, 100, 200), a},
    };
    for (const Case& c : cases) {
        // Called once and kept, since each call adds a page to the document.
        const UIDRef page = c.make();
        ASSERT_TRUE(page.IsValid()) << c.what;
        InterfacePtr<IGeometry> geo(page, UseDefaultIID());
        EXPECT_EQ(geo->GetInnerBounds(), c.size) << c.what;
        EXPECT_EQ(LayoutUtils::GetAppliedMaster(page), c.master) << c.what;
    }
    // A master spread's new page is like its master neighbour and has no master of its own.
    const UIDRef masterPage = LayoutUtils::AddPage(b, 0);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(masterPage), PMRect(0, 0, 612, 792));
}

// --- Command file -------------------------------------------------------------------------------

TEST_F(LayoutMasters, VerbsForSectionsOverridesAndLayers) {
    std::ostringstream out;
    // Pages count from 1 here, so page 2 is Page(1) in the code. The override hides m on page 2,
    // which is why the second master-items line prints no UID after the verb. The later detach
    // leaves the record without a copy, printed as "->none".
    ASSERT_EQ(CommandFile::RunText("add-spread 2\n"
                                  "section 1 F- 1 style=lower-roman marker=Front prefix=off\n"
                                  "section 3 B- continue style=upper-letters\n"
                                  "frame m unassigned A:1 10 10 50 50\n"
                                  "layer Top\n"
                                  "override c 2 m\n"
                                  "master-items 1\n"
                                  "master-items 2\n"
                                  "frame f text 1 0 0 10 10 \"Layer 1\"\n"
                                  "move-to-layer Top f c\n"
                                  "detach c\n"
                                  "print-layout\n",
                                  out),
              kSuccess)
        << out.str();
    const std::string printed = out.str();
    // Page 1 has no override, so the one master item it shows is the frame named m in the script.
    const UID m = LayoutUtils::GetShownMasterItems(Page(0))[0];
    for (const std::string& expected :
         {std::string("master-items ") + std::to_string(m.Get()) + "\nmaster-items\n", std::string("    page i uid"),
          std::string("    page B-C uid"), std::string(" override ") + std::to_string(m.Get()) + "->none\n",
          std::string("lower-roman marker \"Front\" prefix off\n"), std::string("layer \"Top\"\n")}) {
        EXPECT_NE(printed.find(expected), std::string::npos) << "missing: " << expected << "\n" << printed;
    }
    EXPECT_EQ(PageNames(), (Names{"i", "ii", "B-C"}));

    for (const char* line : {"section 1 F- 1 style=greek", "section 1 F- 1 prefix=maybe", "move-to-layer Nowhere f",
                             "override d 1 f", "detach f", "remove-overrides A:1", "master-items A:1"}) {
        // Emptied for each line, so the text found afterwards is the message of this line and not
        // a leftover from an earlier one.
        out.str("");
        EXPECT_NE(CommandFile::RunLine(line, out), kSuccess) << line;
        EXPECT_FALSE(out.str().empty()) << line;
    }
    // Page 2 still has the record of its hidden master item although the copy was detached, so
    // there is something to remove and the verb succeeds.
    EXPECT_EQ(CommandFile::RunLine("remove-overrides 2", out), kSuccess);
}

}  // namespace
