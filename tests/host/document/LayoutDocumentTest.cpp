// The document's layout lists: spreads and pages, page names and sections, masters, layers; a
// layout saved and reopened in a new session; the command-file verbs.
#include "LayoutFixture.h"

#include "CommandFile.h"
#include "IGeometry.h"
#include "IItemListUtils.h"
#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "ISpreadList.h"
#include "WorkspaceUtils.h"
#include "TestHelpers.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Names = std::vector<std::string>;

// Every test of this suite runs in its own fixture object. LayoutFixture::SetUp has by then made a
// new "Layout" document and put it in fDoc and fDB, so no test sees pages, layers or masters that
// another one added.
class LayoutDocument : public LayoutFixture {};

TEST_F(LayoutDocument, NewDocumentHasOneSpreadOfOnePageOnOneLayerWithAParent) {
    InterfacePtr<ISpreadList> spreads(fDB, fDB->GetRootUID(), UseDefaultIID());
    InterfacePtr<ILayerList> layers(fDB, fDB->GetRootUID(), UseDefaultIID());
    InterfacePtr<IMasterSpreadList> masters(fDB, fDB->GetRootUID(), UseDefaultIID());
    // An ASSERT ends the test here, while an EXPECT would go on and dereference a null interface
    // in the next lines.
    ASSERT_TRUE(spreads && layers && masters);
    ASSERT_EQ(spreads->GetSpreadCount(), 1);
    // Two layers, although the document has a single user layer: index 0 is the pages layer, so
    // user layers are counted from index 1. The layer tests further down rely on this offset.
    ASSERT_EQ(layers->GetCount(), 2);
    InterfacePtr<IDocumentLayer> pagesLayer(fDB, layers->GetNthLayerUID(0), UseDefaultIID());
    InterfacePtr<IDocumentLayer> layer1(fDB, layers->GetNthLayerUID(1), UseDefaultIID());
    EXPECT_EQ(pagesLayer->GetName(), PMString(kPagesLayerName));
    EXPECT_EQ(layer1->GetName(), PMString("Layer 1"));
    EXPECT_EQ(layers->GetActiveLayerUID(), layers->GetNthLayerUID(1));

    // The spread's children are its spread layers in layer order; the first holds the page.
    const UIDRef spread = Spread(0);
    EXPECT_EQ(fDB->GetClass(spread.GetUID()), kSpreadBoss);
    const std::vector<UID> spreadLayers = ChildrenOf(spread);
    ASSERT_EQ(spreadLayers.size(), 2u);
    InterfacePtr<ISpreadLayer> first(fDB, spreadLayers[0], UseDefaultIID());
    EXPECT_TRUE(first->IsPagesLayer());
    // Comparing the whole vector also proves that the page is the only child of this spread layer;
    // any further child would fail the check.
    EXPECT_EQ(ChildrenOf(Ref(spreadLayers[0])), std::vector<UID>{Page(0).GetUID()});
    InterfacePtr<IHierarchy> page(Page(0), UseDefaultIID());
    EXPECT_EQ(page->GetSpreadUID(), spread.GetUID());
    // GetLayerUID answers with the layer object inside this spread, not with the document layer,
    // so the expected value comes from spreadLayers and not from the layer list.
    EXPECT_EQ(page->GetLayerUID(), spreadLayers[0]);
    EXPECT_EQ(page->GetRootUID(), spread.GetUID());
    // The first page has its top left corner at the spread's origin. Page and spread coordinates
    // therefore coincide on it, but on no page to its right.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(Page(0)), PMRect(0, 0, 612, 792));

    ASSERT_EQ(masters->GetMasterSpreadCount(), 1);
    EXPECT_EQ(LayoutUtils::GetMasterName(fDB, LayoutUtils::GetAppliedMaster(Page(0))), PMString("A-Parent"));
    EXPECT_EQ(PageNames(), Names{"1"});
    // Building the default content must not count as an edit: the document starts unmodified and
    // with an empty undo history.
    EXPECT_FALSE(fDB->IsModified());
    EXPECT_FALSE(UndoManager::CanUndo(fDB));
}

// --- Page names and sections --------------------------------------------------------------------

struct SectionSpec {
    int32 startPage;  // 0-based
    const char* prefix;
    int32 start;  // 0: continue the numbering
};

// One row of the table: the sections are added in the order listed to a document of six pages, and
// names holds the expected result in page order.
struct NamingCase {
    const char* what;
    std::vector<SectionSpec> sections;
    Names names;
};
// Printed by its description in the case listing, not as raw bytes.
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.what; }

class LayoutPageNames : public LayoutFixture, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(LayoutPageNames, SectionsDrivePageNames) {
    // The new document already has one page, so five more spreads of one page each give six, with
    // indexes 0 to 5. Each startPage in the table has to lie in that range, and each names list
    // has six entries.
    for (int32 i = 0; i < 5; ++i) ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    for (const SectionSpec& s : GetParam().sections) {
        // The last argument asks for continued numbering and is derived from the start number. The
        // row {3, "B", 0} thus passes 0 together with true; 0 without it is refused, as the next
        // test checks.
        ASSERT_TRUE(LayoutUtils::AddSection(Page(s.startPage), PMString(s.prefix), s.start, s.start == 0).IsValid());
    }
    EXPECT_EQ(PageNames(), GetParam().names);
}

// In the third row pages 0 to 2 count 5, 6, 7 and the section at page 3 goes on with 8 behind its
// own prefix, giving B8. In "out of order" the section at page 4 is added before the one at page
// 1, yet the numbering follows the pages and not the order of adding. In the last row the second
// section takes over page 2 entirely, so the prefix "A-" disappears as well as the number 1.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutPageNames,
    ::testing::Values(NamingCase{"none", {}, {"1", "2", "3", "4", "5", "6"}},
                      NamingCase{"prefixed restart", {{2, "A-", 1}}, {"1", "2", "A-1", "A-2", "A-3", "A-4"}},
                      NamingCase{"first page restarts, later continues",
                                 {{0, "", 5}, {3, "B", 0}},
                                 {"5", "6", "7", "B8", "B9", "B10"}},
                      NamingCase{"out of order", {{4, "x", 1}, {1, "", 10}}, {"1", "10", "11", "12", "x1", "x2"}},
                      NamingCase{"restart on the same page replaces",
                                 {{2, "A-", 1}, {2, "", 20}},
                                 {"1", "2", "20", "21", "22", "23"}}),
    testing_helpers::CaseName());

TEST_F(LayoutDocument, PageStringOptionsAndSectionsFollowPageChanges) {
    for (int32 i = 0; i < 3; ++i) LayoutUtils::AddSpread(fDB);
    // The section starts at the third of four pages with number 7, so the pages at indexes 2 and 3
    // are named A-7 and A-8.
    const UIDRef section = LayoutUtils::AddSection(Page(2), PMString("A-"), 7);
    InterfacePtr<IPageList> pages(fDB, fDB->GetRootUID(), UseDefaultIID());
    PMString name;
    // Page(3) is the second page of the section, hence 7 + 1 = 8; with these flags the prefix "A-"
    // is left out of the string.
    ASSERT_TRUE(pages->GetPageString(Page(3).GetUID(), name, false, false, true));
    EXPECT_EQ(name, PMString("8"));
    ASSERT_TRUE(pages->GetPageString(Page(3).GetUID(), name, true, true, true));
    EXPECT_EQ(name, PMString("4"));  // the absolute position
    // A spread is not a page, so the call fails. It must also empty the string, which still holds
    // "4" from the call before.
    EXPECT_FALSE(pages->GetPageString(Spread(0).GetUID(), name));
    EXPECT_TRUE(name.IsEmpty());

    InterfacePtr<ISectionList> sections(fDB, fDB->GetRootUID(), UseDefaultIID());
    EXPECT_EQ(sections->GetSectionOfPage(Page(3).GetUID()), section.GetUID());
    // Pages in front of the first section belong to no section, and the list says so with
    // kInvalidUID.
    EXPECT_EQ(sections->GetSectionOfPage(Page(1).GetUID()), kInvalidUID);

    // A page added before the section shifts it; deleting its start page removes the section.
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1, 0).IsValid());
    // The new page at index 0 moves the section's first page from index 2 to 3. The section holds
    // on to its page and not to an index, so A-7 and A-8 stay with the same pages.
    EXPECT_EQ(PageNames(), (Names{"1", "2", "3", "A-7", "A-8"}));
    // Page(3) is now the page where the section starts. With the section gone, the page that was
    // A-8 falls back into the plain numbering as "4".
    ASSERT_EQ(LayoutUtils::DeletePage(Page(3)), kSuccess);
    EXPECT_EQ(PageNames(), (Names{"1", "2", "3", "4"}));
    EXPECT_EQ(sections->GetSectionCount(), 0);
    EXPECT_FALSE(ExistsInDB(section));
    // A single undo has to bring back both the page and its section, so the two deletions must
    // form one undo step.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(PageNames(), (Names{"1", "2", "3", "A-7", "A-8"}));

    EXPECT_FALSE(LayoutUtils::AddSection(Page(0), PMString(), 0).IsValid());  // no number and not continuing
    EXPECT_FALSE(LayoutUtils::AddSection(Ref(kInvalidUID)).IsValid());
}

// --- Spreads and pages --------------------------------------------------------------------------

TEST_F(LayoutDocument, PagesSitSideBySideAndOwnTheItemsOverThem) {
    const UIDRef spread = Spread(0);
    // Without a position the page goes to the right end of the spread, which makes it index 1. The
    // spread added next then holds index 2.
    const UIDRef page2 = LayoutUtils::AddPage(spread);
    ASSERT_TRUE(page2.IsValid());
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 3);
    EXPECT_EQ(LayoutUtils::GetPageIndex(page2), 1);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(page2), PMRect(612, 0, 1224, 792));
    EXPECT_EQ(LayoutUtils::GetSpreadIndex(LayoutUtils::GetSpread(Page(2))), 1);
    InterfacePtr<ISpread> s(spread, UseDefaultIID());
    // The pasteboard reaches 144 beyond the pages on the left and right and 72 above and below.
    // Two pages cover 0 to 1224 by 0 to 792, which gives -144 to 1368 and -72 to 864.
    EXPECT_EQ(s->GetPasteboardBounds(), PMRect(-144, -72, 1368, 864));

    struct Case {
        const char* what;
        PMRect spreadBounds;
        int32 pageIndex;  // -1: the pasteboard
    };
    // The second frame runs from x = 600 to 700 and the pages meet at 612, so 12 of its width lie
    // on page 1 and 88 on page 2, and the larger share decides. The line has no height and so no
    // area, but must still find its page. "Below the pages" starts at y = 800, past the page
    // bottom at 792.
    const Case cases[] = {
        {"inside page 1", PMRect(10, 10, 100, 100), 0},        {"mostly on page 2", PMRect(600, 10, 700, 100), 1},
        {"left of the pages", PMRect(-120, 10, -20, 100), -1}, {"below the pages", PMRect(100, 800, 200, 850), -1},
        {"a line on page 2", PMRect(700, 50, 800, 50), 1},
    };
    for (const Case& c : cases) {
        // With the spread as parent the rectangle is read in spread coordinates; a page as parent
        // would shift it by that page's origin.
        const UIDRef frame = LayoutUtils::CreateFrame(spread, c.spreadBounds);
        ASSERT_TRUE(frame.IsValid()) << c.what;
        // 99 is neither a page index nor -1, so a call that leaves the index unset cannot pass by
        // chance.
        int32 index = 99;
        const UIDRef owner = LayoutUtils::GetOwnerPage(frame, &index);
        EXPECT_EQ(index, c.pageIndex) << c.what;
        // An item on the pasteboard has the spread as its owner, not an invalid reference.
        EXPECT_EQ(owner.GetUID(), c.pageIndex < 0 ? spread.GetUID() : Page(c.pageIndex).GetUID()) << c.what;
    }
}

TEST_F(LayoutDocument, InsertingAndDeletingPagesCarriesTheirItems) {
    const UIDRef spread = Spread(0);
    const UIDRef page2 = LayoutUtils::AddPage(spread);
    const UIDRef onPage1 = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 50, 50));
    // The rectangle equals the one on page 1 but is read from page 2's origin at x = 612, so this
    // frame starts at x = 622 in the spread.
    const UIDRef onPage2 = LayoutUtils::CreateFrame(page2, PMRect(10, 10, 50, 50));
    const UIDRef onPasteboard = LayoutUtils::CreateFrame(spread, PMRect(-100, 0, -50, 50));
    // A page put in front pushes the pages and their items to the right (even where the new page
    // lands over an old one); the pasteboard item stays.
    const UIDRef page0 = LayoutUtils::AddPage(spread, 0, PMPoint(300, 400));
    ASSERT_TRUE(page0.IsValid());
    // The new page is 300 wide, and everything on the old pages moves right by that much: page 2
    // from 612 to 912, the frame on page 1 from 10 to 310, the one on page 2 from 622 to 922. The
    // vertical positions stay as they were.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(page2), PMRect(912, 0, 1524, 792));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(onPage1), PMRect(310, 10, 350, 50));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(onPage2), PMRect(922, 10, 962, 50));
    // Measured from its own page the frame has not moved, since page and item were shifted
    // together.
    EXPECT_EQ(LayoutUtils::GetItemBoundsOnPage(onPage2), PMRect(10, 10, 50, 50));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(onPasteboard), PMRect(-100, 0, -50, 50));

    // Deleting page 2 deletes what it owns; deleting the others empties the spread, which goes.
    ASSERT_EQ(LayoutUtils::DeletePage(page2), kSuccess);
    EXPECT_FALSE(ExistsInDB(onPage2));
    EXPECT_TRUE(ExistsInDB(onPasteboard));
    // The second spread has to exist before the remaining pages are deleted, because a document
    // refuses to give up its last page.
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    ASSERT_EQ(LayoutUtils::DeletePage(Page(0)), kSuccess);
    // Index 0 names a different page each time: first the one put in front, then the original
    // first page, which has moved up to its place.
    ASSERT_EQ(LayoutUtils::DeletePage(Page(0)), kSuccess);
    EXPECT_FALSE(ExistsInDB(spread));
    // The pasteboard item has no page as owner, so it outlives all the page deletions and goes
    // only with the spread itself.
    EXPECT_FALSE(ExistsInDB(onPasteboard));
    EXPECT_EQ(LayoutUtils::GetSpreadCount(fDB), 1);
    // The last page of a document stays.
    EXPECT_EQ(LayoutUtils::DeletePage(Page(0)), kFailure);
    EXPECT_EQ(LayoutUtils::DeleteSpread(Spread(0)), kFailure);
    // The refusals are told by the return value alone; the global error code has to remain
    // kSuccess.
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 1);
}

TEST_F(LayoutDocument, DuplicateSpreadCopiesPagesAndItems) {
    const UIDRef spread = Spread(0);
    LayoutUtils::AddPage(spread);
    // The rectangle is relative to the second page. In the spread it is 612 further right, from
    // (622, 20) to (722, 220), which is where the copy is expected too.
    const UIDRef frame = LayoutUtils::CreateFrame(Page(1), PMRect(10, 20, 110, 220), FrameContent::kGraphic);
    LayoutUtils::PlaceGraphic(frame, PMString(Placeable("logo.png")));
    const std::string before = Describe();

    // The copy is inserted at index 0, so pages 0 and 1 are now the copy's and the originals have
    // become pages 2 and 3. The checks with Page(1) and with Page(0) against Page(2) depend on
    // this.
    const UIDRef copy = LayoutUtils::DuplicateSpread(spread, 0);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(LayoutUtils::GetSpreadIndex(copy), 0);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 4);
    UIDList layers;
    ASSERT_EQ(LayoutUtils::GetSpreadLayers(copy, layers), kSuccess);
    // One layer although the spread has two children: GetSpreadLayers leaves out the pages layer.
    ASSERT_EQ(layers.Length(), 1);
    const std::vector<UID> items = ChildrenOf(layers.GetRef(0));
    ASSERT_EQ(items.size(), 1u);
    // The copied frame must be an object of its own with a new UID, not a second link to the
    // original.
    EXPECT_NE(items[0], frame.GetUID());
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(Ref(items[0])), PMRect(622, 20, 722, 220));
    int32 index = -1;
    EXPECT_EQ(LayoutUtils::GetOwnerPage(Ref(items[0]), &index), Page(1));
    EXPECT_EQ(index, 1);
    // The placed graphic is the frame's child and has to be copied along with it.
    EXPECT_EQ(ChildrenOf(Ref(items[0])).size(), 1u);
    EXPECT_EQ(LayoutUtils::GetAppliedMaster(Page(0)), LayoutUtils::GetAppliedMaster(Page(2)));

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    // One undo takes back the whole duplication; comparing the full description also catches side
    // effects on the original spread.
    EXPECT_EQ(Describe(), before);
    EXPECT_FALSE(ExistsInDB(copy));
}

// --- Masters ------------------------------------------------------------------------------------

TEST_F(LayoutDocument, MastersAreNamedBasedOnAndApplied) {
    const UIDRef a = LayoutUtils::FindMasterSpread(fDB, PMString("A-Parent"));
    ASSERT_TRUE(a.IsValid());
    // A master is found by its full name or by its prefix alone.
    EXPECT_EQ(LayoutUtils::FindMasterSpread(fDB, PMString("A")), a);
    const UIDRef b = LayoutUtils::CreateMasterSpread(fDB, PMString(), PMString("Chapter"), 2, a.GetUID());
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(fDB->GetClass(b.GetUID()), kMasterPagesBoss);
    EXPECT_EQ(LayoutUtils::GetMasterName(fDB, b.GetUID()), PMString("B-Chapter"));  // the next free prefix
    EXPECT_TRUE(LayoutUtils::IsBasedOn(fDB, b.GetUID(), a.GetUID()));
    EXPECT_FALSE(LayoutUtils::IsBasedOn(fDB, a.GetUID(), b.GetUID()));
    EXPECT_EQ(LayoutUtils::GetMasterName(fDB, kInvalidUID), PMString("[None]"));

    // Based-on links never close a cycle; prefixes stay unique.
    EXPECT_EQ(LayoutUtils::SetMasterBasedOn(a, b.GetUID()), kFailure);
    // Basing a master on itself is the shortest cycle and is refused like the longer one above.
    EXPECT_EQ(LayoutUtils::SetMasterBasedOn(a, a.GetUID()), kFailure);
    EXPECT_FALSE(LayoutUtils::CreateMasterSpread(fDB, PMString("A")).IsValid());
    EXPECT_EQ(LayoutUtils::RenameMaster(b, PMString("A"), PMString("X")), kFailure);

    // Master pages: named by their prefix, not in the page list, found by scanning.
    InterfacePtr<ISpread> bSpread(b, UseDefaultIID());
    const UIDRef bPage2 = Ref(bSpread->GetNthPageUID(1));
    EXPECT_TRUE(LayoutUtils::IsMasterPage(bPage2));
    EXPECT_FALSE(LayoutUtils::IsMasterPage(Page(0)));
    // The page and spread indexes count document pages and spreads only, so master pages and
    // master spreads get -1.
    EXPECT_EQ(LayoutUtils::GetPageIndex(bPage2), -1);
    EXPECT_EQ(LayoutUtils::GetSpreadIndex(b), -1);
    EXPECT_EQ(LayoutUtils::GetPageName(bPage2), PMString("B"));
    int32 masterIndex = -1, pageInSpread = -1;
    EXPECT_TRUE(LayoutUtils::FindMasterPage(bPage2, &masterIndex, &pageInSpread));
    EXPECT_EQ(masterIndex, 1);
    EXPECT_EQ(pageInSpread, 1);
    // A failed search resets the output: masterIndex still holds 1 from the successful call and
    // must come back as -1.
    EXPECT_FALSE(LayoutUtils::FindMasterPage(Page(0), &masterIndex, &pageInSpread));
    EXPECT_EQ(masterIndex, -1);
    // A master page's master is its spread's based-on master.
    EXPECT_EQ(LayoutUtils::GetAppliedMaster(bPage2), a.GetUID());

    // Applying: a new page takes its neighbour's master; [None] is kInvalidUID.
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(0), b.GetUID()), kSuccess);
    const UIDRef page2 = LayoutUtils::AddSpread(fDB);
    ASSERT_TRUE(page2.IsValid());
    EXPECT_EQ(LayoutUtils::GetAppliedMaster(Page(1)), b.GetUID());
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(1), kInvalidUID), kSuccess);
    EXPECT_EQ(LayoutUtils::GetAppliedMaster(Page(1)), kInvalidUID);
    // Page(1) has just been set to [None], which leaves Page(0) as the one user of B. A counts 0
    // although B is based on it: only direct use by a document page counts.
    EXPECT_EQ(LayoutUtils::CountPagesUsingMasters(List({b})), 1);
    EXPECT_EQ(LayoutUtils::CountPagesUsingMasters(List({a})), 0);
    EXPECT_EQ(LayoutUtils::ApplyMaster(Page(0), Spread(0).GetUID()), kFailure);  // not a master

    // Applying to a master page sets its master's based-on master (and checks for cycles).
    InterfacePtr<ISpread> aSpread(a, UseDefaultIID());
    // B is still based on A here, so giving A's page the master B would close a cycle.
    EXPECT_EQ(LayoutUtils::ApplyMaster(Ref(aSpread->GetNthPageUID(0)), b.GetUID()), kFailure);
    ASSERT_EQ(LayoutUtils::ApplyMaster(bPage2, kInvalidUID), kSuccess);
    EXPECT_FALSE(LayoutUtils::IsBasedOn(fDB, b.GetUID(), a.GetUID()));
    // The same call failed earlier in this test. It succeeds now because the line before has cut
    // the link from B to A.
    ASSERT_EQ(LayoutUtils::SetMasterBasedOn(a, b.GetUID()), kSuccess);

    // Deleting a master leaves its pages on [None] and its dependants based on none.
    ASSERT_EQ(LayoutUtils::DeleteMasterSpread(b), kSuccess);
    EXPECT_EQ(LayoutUtils::GetAppliedMaster(Page(0)), kInvalidUID);
    InterfacePtr<IMasterSpread> aData(a, UseDefaultIID());
    EXPECT_EQ(aData->GetBasedOnUID(), kInvalidUID);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(LayoutUtils::GetAppliedMaster(Page(0)), b.GetUID());
    EXPECT_EQ(aData->GetBasedOnUID(), b.GetUID());
}

// --- Layers -------------------------------------------------------------------------------------

TEST_F(LayoutDocument, LayersHaveASpreadLayerEverywhereAndLockTheirItems) {
    LayoutUtils::AddSpread(fDB);
    // Position 1 puts the layer directly above the pages layer and under "Layer 1". The next call
    // gives no position and lands on top, so the order is pages layer, "Back", "Layer 1", "Layer
    // 3".
    const UIDRef back = LayoutUtils::AddLayer(fDB, PMString("Back"), 1);
    const UIDRef front = LayoutUtils::AddLayer(fDB);
    ASSERT_TRUE(back.IsValid() && front.IsValid());
    InterfacePtr<ILayerList> layers(fDB, fDB->GetRootUID(), UseDefaultIID());
    ASSERT_EQ(layers->GetCount(), 4);
    EXPECT_EQ(layers->GetLayerIndex(back.GetUID()), 1);
    EXPECT_EQ(layers->GetLayerIndex(front.GetUID()), 3);
    InterfacePtr<IDocumentLayer> frontData(front, UseDefaultIID());
    EXPECT_EQ(frontData->GetName(), PMString("Layer 3"));                  // numbered after the user layers
    EXPECT_FALSE(LayoutUtils::AddLayer(fDB, PMString("Back")).IsValid());  // names are unique
    // Index 0 is reserved for the pages layer; no user layer can be put beneath it.
    EXPECT_FALSE(LayoutUtils::AddLayer(fDB, PMString("Under pages"), 0).IsValid());

    // Every spread and master has the document's layers, in order.
    std::vector<UIDRef> spreads = {Spread(0), Spread(1), LayoutUtils::FindMasterSpread(fDB, PMString("A"))};
    for (const UIDRef& spread : spreads) {
        const std::vector<UID> children = ChildrenOf(spread);
        ASSERT_EQ(children.size(), 4u);
        // Child i of each spread must point to document layer i. The ASSERT on the size above
        // keeps the indexing within bounds.
        for (int32 i = 0; i < 4; ++i) {
            InterfacePtr<ISpreadLayer> sl(fDB, children[static_cast<size_t>(i)], UseDefaultIID());
            EXPECT_EQ(sl->GetDocLayerUID(), layers->GetNthLayerUID(i));
        }
    }
    UIDList content;
    ASSERT_EQ(LayoutUtils::GetSpreadLayers(Spread(1), content), kSuccess);
    // Four document layers less the pages layer leave three content layers.
    EXPECT_EQ(content.Length(), 3);
    EXPECT_EQ(LayoutUtils::GetSpreadLayers(Page(0), content), kFailure);

    // Visibility and lock show on the spread layers; a locked layer refuses changes to its items.
    const UIDRef frame =
        LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 10, 10), FrameContent::kUnassigned, back.GetUID());
    ASSERT_TRUE(frame.IsValid());
    InterfacePtr<IHierarchy> frameH(frame, UseDefaultIID());
    // The frame was put on a document layer but hangs under that layer's counterpart in its own
    // spread, which is what GetLayerUID returns.
    EXPECT_EQ(frameH->GetLayerUID(), LayoutUtils::GetSpreadLayer(Spread(0), back.GetUID()).GetUID());
    ASSERT_EQ(LayoutUtils::SetLayerVisible(back, false), kSuccess);
    ASSERT_EQ(LayoutUtils::SetLayerLocked(back, true), kSuccess);
    InterfacePtr<ISpreadLayer> backLayer(fDB, frameH->GetLayerUID(), UseDefaultIID());
    EXPECT_FALSE(backLayer->IsVisible());
    EXPECT_TRUE(backLayer->IsLocked());
    InterfacePtr<ILockUtils> lockUtils(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_TRUE(lockUtils);
    EXPECT_TRUE(lockUtils->IsLayerLocked(frame));
    // The lock of the layer is kept apart from that of the item: the frame itself is not locked,
    // yet LayoutUtils::IsLocked reports it as locked because of its layer.
    EXPECT_FALSE(lockUtils->IsItemLocked(frame));
    EXPECT_TRUE(LayoutUtils::IsLocked(frame));
    EXPECT_EQ(LayoutUtils::MoveItems(List({frame}), PMPoint(5, 5)), kFailure);
    EXPECT_EQ(LayoutUtils::DeleteItems(List({frame})), kFailure);
    EXPECT_FALSE(LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 10, 10), FrameContent::kText, back.GetUID()).IsValid());
    // Unlocked again (as a walker does), the item can be changed.
    ASSERT_EQ(LayoutUtils::SetLayerLocked(back, false), kSuccess);
    // The layer is still hidden at this point, so only the lock bars changes and not the missing
    // visibility.
    EXPECT_EQ(LayoutUtils::MoveItems(List({frame}), PMPoint(5, 5)), kSuccess);

    // The pages layer refuses every change; the last user layer stays.
    const UIDRef pagesLayer = Ref(layers->GetNthLayerUID(0));
    EXPECT_EQ(LayoutUtils::SetLayerLocked(pagesLayer, true), kFailure);
    EXPECT_EQ(LayoutUtils::DeleteLayer(pagesLayer), kFailure);
    // The first child of the spread is its pages layer; naming it as the parent of a frame is
    // refused as well.
    EXPECT_FALSE(LayoutUtils::CreateFrame(Ref(ChildrenOf(Spread(0))[0]), PMRect(0, 0, 5, 5)).IsValid());

    // Deleting a layer takes its spread layers and items; the active layer moves on.
    ASSERT_EQ(LayoutUtils::SetActiveLayer(back), kSuccess);
    ASSERT_EQ(LayoutUtils::DeleteLayer(back), kSuccess);
    EXPECT_FALSE(ExistsInDB(frame));
    EXPECT_EQ(ChildrenOf(Spread(1)).size(), 3u);
    EXPECT_EQ(layers->GetActiveLayerUID(), layers->GetNthLayerUID(1));
    // With this layer gone "Layer 1" is the only user layer left, which is the state the refusal
    // on the next line needs.
    ASSERT_EQ(LayoutUtils::DeleteLayer(front), kSuccess);
    EXPECT_EQ(LayoutUtils::DeleteLayer(Ref(layers->GetNthLayerUID(1))), kFailure);
}

TEST_F(LayoutDocument, ALayerLockedForAPassAndBackIsNoChangeOfTheDocument) {
    const UIDRef layer = LayoutUtils::FindLayer(fDB, PMString("Layer 1"));
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 10, 10));
    ASSERT_EQ(LayoutUtils::SetLayerLocked(layer, true), kSuccess);
    EXPECT_TRUE(LayoutUtils::IsLocked(frame));
    // Making the frame and locking the layer were real edits. Their undo steps and the modified
    // flag are cleared so that the checks below see only what the two pass calls do.
    UndoManager::Clear(fDB);
    fDB->SetModified(false);

    ASSERT_EQ(LayoutUtils::SetLayerLockedForPass(layer, false), kSuccess);
    // The calls for a pass take effect on the items at once, even though they leave no undo step
    // and no modified flag.
    EXPECT_FALSE(LayoutUtils::IsLocked(frame));
    ASSERT_EQ(LayoutUtils::SetLayerLockedForPass(layer, true), kSuccess);
    EXPECT_TRUE(LayoutUtils::IsLocked(frame));
    EXPECT_FALSE(UndoManager::CanUndo(fDB));
    EXPECT_FALSE(fDB->IsModified());

    InterfacePtr<ILayerList> layers(fDoc, UseDefaultIID());
    EXPECT_EQ(LayoutUtils::SetLayerLockedForPass(Ref(layers->GetNthLayerUID(0)), true), kFailure) << "the pages layer";
    EXPECT_EQ(LayoutUtils::SetLayerLockedForPass(frame, false), kFailure) << "no layer";
}

TEST_F(LayoutDocument, TheItemListUtilityKeepsOneListPerDocumentUntilItCloses) {
    // The utility is queried from the session and not from a document, so one object serves all
    // open documents and must keep their lists apart.
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_TRUE(lists);
    EXPECT_TRUE(lists->GetItemList(fDB).IsEmpty());
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 10, 10));
    // Creating the frame has modified the document; without this reset the check after publishing
    // the list would fail for the wrong reason.
    UndoManager::Clear(fDB);
    fDB->SetModified(false);
    lists->SetItemList(List({frame}));
    EXPECT_EQ(lists->GetItemList(fDB).Length(), 1);
    EXPECT_FALSE(fDB->IsModified()) << "publishing is no change of the document";
    EXPECT_EQ(lists->GetItemList(fDB).GetDataBase(), fDB);

    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    ASSERT_NE(other, nullptr);
    // A list published for one document must not show up under another that is open at the same
    // time.
    EXPECT_TRUE(lists->GetItemList(other->GetDocDataBase()).IsEmpty());

    lists->ClearItemList(fDB);
    EXPECT_TRUE(lists->GetItemList(fDB).IsEmpty());
    // The list was cleared above and is set again so that closing the document has something to
    // drop.
    lists->SetItemList(List({frame}));
    IDataBase* closing = fDB;
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    EXPECT_TRUE(lists->GetItemList(closing).IsEmpty()) << "dropped with its document";
    // The fixture's members still point to the closed document, so they are moved to the one that
    // is open.
    fDoc = other;
    fDB = other->GetDocDataBase();
}

// --- Save, close, reopen in a new session -------------------------------------------------------

class LayoutRoundTrip : public LayoutFixture {};

TEST_F(LayoutRoundTrip, SavedLayoutReopensEqualInANewSession) {
    // Two spreads (three pages), a second master based on the first, a hidden and a locked layer, sections,
    // frames of each content, a group, placed image and PDF, attributes, lock and adornments.
    const UIDRef a = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    const UIDRef b = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Wide"), 2, a.GetUID());
    // The second spread has two pages, which get the indexes 1 and 2; the masters, sections and
    // frames below use these indexes.
    LayoutUtils::AddSpread(fDB, 2);
    LayoutUtils::ApplyMaster(Page(2), b.GetUID());
    LayoutUtils::ApplyMaster(Page(1), kInvalidUID);
    const UIDRef notes = LayoutUtils::AddLayer(fDB, PMString("Notes"));
    const UIDRef guides = LayoutUtils::AddLayer(fDB, PMString("Guides"), 1);
    LayoutUtils::SetLayerVisible(notes, false);
    LayoutUtils::SetLayerLocked(guides, true);
    LayoutUtils::AddSection(Page(1), PMString("B-"), 4);
    // A start number is given along with the request to continue, and continuing wins: the page
    // follows B-4 as C-5 and does not become C-1.
    LayoutUtils::AddSection(Page(2), PMString("C-"), 1, true);
    const UIDRef text = LayoutUtils::CreateFrame(Page(0), PMRect(36, 36, 300, 200), FrameContent::kText);
    const UIDRef image = LayoutUtils::CreateFrame(Page(1), PMRect(10, 10, 110, 110), FrameContent::kGraphic);
    const UIDRef pdf = LayoutUtils::CreateFrame(Page(2), PMRect(20, 20, 220, 320));
    // The parent is the spread and x runs from -100 to -20, so this frame lies on the pasteboard
    // left of the pages.
    const UIDRef empty = LayoutUtils::CreateFrame(Spread(1), PMRect(-100, 50, -20, 90));
    LayoutUtils::PlaceGraphic(image, PMString(Placeable("photo.jpg")));
    LayoutUtils::PlaceGraphic(pdf, PMString(Placeable("ad.pdf")), PlacedKind::kPDF, 3);
    // The group joins an item on a page with one on the pasteboard. The order matters at the end
    // of the test, where the pasteboard frame is expected second.
    const UIDRef group = LayoutUtils::CreateGroup(List({pdf, empty}));
    LayoutUtils::CreateFrame(LayoutUtils::FindMasterSpread(fDB, PMString("B")), PMRect(0, 0, 50, 50),
                             FrameContent::kText);
    GraphicAttributes attr;
    attr.fillSwatch = WorkspaceUtils::FindSwatch(fDB, PMString("Black"));
    ASSERT_TRUE(attr.fillSwatch.IsValid());
    attr.fillTint = 40;
    attr.strokeWeight = 2.5;
    attr.nonPrinting = true;
    attr.strokeType = kDashedPathStrokerBoss;
    ASSERT_EQ(LayoutUtils::SetGraphicAttributes(List({text}), attr), kSuccess);
    ASSERT_EQ(LayoutUtils::SetLocked(List({image}), true), kSuccess);
    ASSERT_EQ(LayoutUtils::AddAdornment(List({group, text}), ClassID(0xE2C07)), kSuccess);
    ASSERT_TRUE(group.IsValid());
    // Description and names are taken once all edits are made and before saving; they are plain
    // strings and so outlive the session that is about to end.
    const std::string before = Describe();
    const std::vector<std::string> names = PageNames();
    EXPECT_EQ(names, (Names{"1", "B-4", "C-5"}));

    const std::string path = (fRoot / "roundtrip.doc").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    RestartSession();
    ErrorCode err = kFailure;
    fDoc = DocumentManager::OpenDocument(path, &err);
    ASSERT_EQ(err, kSuccess);
    // The helpers Describe, Page and Ref go through fDB, so it must point to the reopened database
    // before any of them is called.
    fDB = fDoc->GetDocDataBase();
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(PageNames(), names);
    // The reopened layout works on: the group's items keep their places through an ungroup.
    const UIDList released = LayoutUtils::Ungroup(Ref(group.GetUID()));
    ASSERT_EQ(released.Length(), 2);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(released.GetRef(1)), PMRect(-100, 50, -20, 90));
}

// --- Command file -------------------------------------------------------------------------------

class LayoutVerbs : public LayoutFixture {};

TEST_F(LayoutVerbs, VerbsBuildAndPrintALayout) {
    std::ostringstream out;
    const std::string pdf = Placeable("logo.pdf");
    // Pages are counted from 1 in the verbs, so "apply-master 2 B" is for Page(1), and "B:1" is
    // the first page of master B. The three "layer Art" lines all address one layer, as layer
    // names are unique. Labels such as f1 stand for the objects that earlier lines made.
    const ErrorCode err = CommandFile::RunText(
        "add-spread 2\n"
        "master B Wide 1 A\n"
        "apply-master 2 B\n"
        "apply-master 3 [None]\n"
        "layer Art hidden\n"
        "layer Art shown locked\n"
        "layer Art unlocked active\n"
        "section 2 X- 10\n"
        "frame f1 text 1 36 36 300 200\n"
        "frame f2 graphic 2 0 0 100 100 \"Layer 1\"\n"
        "frame f3 unassigned B:1 10 10 20 20\n"
        "place-graphic f2 " + pdf + " 2\n"
        "group g f1 #" +
            std::to_string(Page(0).GetUID().Get() + 100000) + "\n",  // an unknown UID
        out);
    // The group line is the thirteenth and the only one meant to fail. What the twelve lines
    // before it built stays, and the second script goes on with f1 and f2.
    EXPECT_NE(err, kSuccess);
    EXPECT_NE(out.str().find("group: refused"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("line 13"), std::string::npos) << out.str();

    out.str("");
    // f1 starts at 36 36 300 200, and its copy f4 is offset by 10 in both directions. Moving the
    // group by 5 to the right takes f1 to 41 36 305 200, the bounds looked for in the printed
    // text.
    ASSERT_EQ(CommandFile::RunText("duplicate f4 f1 10 10\n"
                                  "group g f1 f4\n"
                                  "move g 5 0\n"
                                  "lock f2 on\n"
                                  "attributes f2 fill=5/50 weight=3\n"
                                  "adorn g 0xE2C07\n"
                                  "print-layout\n",
                                  out),
              kSuccess)
        << out.str();
    const std::string printed = out.str();
    for (const std::string& expected : std::vector<std::string>{"  master B-Wide uid", " based on A-Parent\n", "\"Art\" uid", " active\n",
                                 "    page X-10 uid", "master B-Wide\n", "  section at page 2 prefix \"X-\" start 10\n",
                                 "group uid", "adornment 0xE2C07\n", "      frame text uid", "(41 36 305 200)\n",
                                 "pdf \"" + pdf + "\" page 2 link normal", "locked fill 5/50", "frame unassigned uid"}) {
        EXPECT_NE(printed.find(expected), std::string::npos) << "missing: " << expected << "\n" << printed;
    }
    // Exact equality means that print-layout writes the same text as DescribeLayout and that the
    // other verbs of this script print nothing when they succeed. It also needs the stream emptied
    // beforehand.
    EXPECT_EQ(printed, Describe());

    out.str("");
    // "round" is not a kind of frame content, so the line is answered with the usage of the verb.
    EXPECT_NE(CommandFile::RunLine("frame f9 round 1 0 0 1 1", out), kSuccess);
    EXPECT_NE(out.str().find("usage: frame"), std::string::npos);
    // f2 is a graphic frame and not a group. The refusal leaves the labels usable, and g can still
    // be ungrouped on the next line.
    EXPECT_NE(CommandFile::RunLine("ungroup f2", out), kSuccess);
    EXPECT_EQ(CommandFile::RunLine("ungroup g", out), kSuccess);
}

// Numbers the layout does not take fail their line with the reason and change nothing; a number
// at the bound is taken.
TEST_F(LayoutVerbs, VerbsRefuseGeometryNumbersPastTheirBounds) {
    std::ostringstream out;
    // Values exactly at the bounds are accepted: a million for a move in either direction, 1000
    // for the weight, and 0 and 100 for swatch and tint. The second move cancels the first, so the
    // frame is back at 0 0 100 100.
    ASSERT_EQ(CommandFile::RunText("frame f text 1 0 0 100 100\nmove f 1000000 -1000000\nmove f -1000000 1000000\n"
                                  "attributes f weight=1000 fill=0/100\n",
                                  out),
              kSuccess)
        << out.str();
    const std::string before = Describe();
    // Around 1000000 neighbouring doubles are about 1.16e-10 apart, so 1000000.0000000001 rounds
    // to the first one above the bound, though the message shows just 1e+06. Near 1000 the step is
    // about 1.14e-13, which makes 1000.0000000000001 the next value there. 1e999 is too large for
    // a double and arrives as infinity.
    const struct {
        const char* line;
        // Part of the expected message; it is searched for in the output, so a row may give just
        // the argument's name and value.
        const char* reason;
    } cases[] = {
        {"move f nan 0", "DX nan is not a finite number from -1e+06 to 1e+06"},
        {"move f 0 -inf", "DY -inf is not a finite number"},
        {"move f 1000000.0000000001 0", "DX 1e+06 is not a finite number"},  // the next double past the bound
        {"move f 1e999 0", "DX inf is not"},
        {"duplicate g f 0 NaN", "DY nan is not"},
        {"frame h text 1 0 0 infinity 10", "RIGHT inf is not"},
        {"resize f 0 0 10 1000000.0000000002", "BOTTOM 1e+06 is not"},
        {"attributes f weight=nan", "the stroke weight nan is not a finite number from 0 to 1000"},
        {"attributes f weight=1000.0000000000001", "the stroke weight 1000 is not"},
        {"attributes f weight=-1e-9", "the stroke weight -1e-09 is not"},
        {"attributes f stroke=0/inf", "the stroke tint inf is not a finite number from 0 to 100"},
    };
    for (const auto& c : cases) {
        // Without this the message of an earlier row could satisfy the search for the current one.
        out.str("");
        EXPECT_NE(CommandFile::RunLine(c.line, out), kSuccess) << c.line;
        EXPECT_NE(out.str().find(c.reason), std::string::npos) << c.line << ": " << out.str();
        // Checked after each line, so a refused duplicate or frame that still left an object
        // behind is reported with the line that caused it.
        EXPECT_EQ(Describe(), before) << c.line;
    }
}

}  // namespace
