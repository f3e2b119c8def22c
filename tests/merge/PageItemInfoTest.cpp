// Where page items lie: the page information of items and pages (anchored items through their
// owner, the page-name options), the side page of an item on the pasteboard with its label, the
// master and spread of a page, the front view on a master, the top-level item and the host's item
// list.
#include "host/document/LayoutFixture.h"

#include "IItemListUtils.h"
#include "ILayoutView.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "PageItemInfo.h"
#include "TextUtils.h"

#include <string>

namespace {

// Each test builds a small layout in the fixture's document, calls the page lookups and compares
// what they write with values worked out by hand. The document starts with one page, so
// AddSpread(fDB, 2) puts pages 1 and 2 (counted from 0) on spread 1, and most cases rest on that.
// Outputs are often reused or preset with a wrong value, so that a call which fails without
// resetting them is noticed. Names come back as length-prefixed byte strings, which Text turns
// into std::string by taking the length from the first byte.
std::string Text(const unsigned char* pstr) { return std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]); }

class PageItemInfoTest : public LayoutFixture {
protected:
    // The string table of the pasteboard labels comes with the tag display plug-in.
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")}; }
    // A helper that returns a value can't use ASSERT, so a failed creation is only recorded and
    // the test runs on with an invalid reference.
    UIDRef Graphic(const UIDRef& where, const PMRect& bounds) {
        UIDRef frame = LayoutUtils::CreateFrame(where, bounds, FrameContent::kGraphic);
        EXPECT_TRUE(frame.IsValid());
        return frame;
    }
};

TEST_F(PageItemInfoTest, AnItemAnchoredInTextReportsThePageOfTheFrameThatHoldsIt) {
    // Pages 1, then 2 and 3 on a spread of their own; the text frame lies on page 3.
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 2).IsValid());
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Holds an anchored frame"));
    const UIDRef frame = LayoutUtils::CreateFrame(Page(2), PMRect(10, 10, 200, 200));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    // Created on the first page on purpose: after anchoring, the expected index 2 can only come
    // from the text frame's page, not from where the item was first drawn.
    const UIDRef anchored = Graphic(Page(0), PMRect(10, 10, 20, 20));
    ASSERT_TRUE(TextUtils::AnchorItem(story, 4, anchored).IsValid());

    PageInfo info;
    EXPECT_TRUE(GetPageInfoOfItem(anchored, &info));
    // The index counts from 0 and the ordinal from 1, so the third page of the document is 2 and
    // 3.
    EXPECT_EQ(info.pageIndex, 2);
    EXPECT_EQ(info.ordinal, 3);
    EXPECT_EQ(info.spreadIndex, 1);
    EXPECT_FALSE(info.isMaster);
    EXPECT_EQ(Text(info.pageName), "3");
    EXPECT_EQ(Text(info.documentName), "Layout");
    EXPECT_EQ(GetOwnerPageUID(anchored), Page(2).GetUID());

    SCOPED_TRACE("an item on a master page, and no item at all");
    // The same info is passed again while it still holds page 2 and spread 1, so the -1 values
    // prove that a failing call overwrites it. For a master item the call returns false and still
    // sets isMaster.
    const UIDRef onMaster = Graphic(LayoutUtils::FindMasterSpread(fDB, PMString("A")), PMRect(10, 10, 20, 20));
    EXPECT_FALSE(GetPageInfoOfItem(onMaster, &info));
    EXPECT_EQ(info.pageIndex, -1);
    EXPECT_EQ(info.spreadIndex, -1);
    EXPECT_TRUE(info.isMaster);
    // An invalid reference must also clear what the master item left behind: isMaster goes back to
    // false and the document name becomes empty.
    EXPECT_FALSE(GetPageInfoOfItem(UIDRef(), &info));
    EXPECT_EQ(info.pageIndex, -1);
    EXPECT_FALSE(info.isMaster);
    EXPECT_EQ(Text(info.documentName), "");
}

TEST_F(PageItemInfoTest, ThePageNameFollowsTheThreeOptions) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 2).IsValid());
    // The section starts at page index 1 with number 7, so page index 2 is number 8 in it, while
    // it stays the third page of the document.
    ASSERT_TRUE(LayoutUtils::AddSection(Page(1), PMString("S-"), 7).IsValid());
    const UIDRef item = Graphic(Page(2), PMRect(10, 10, 20, 20));
    struct Case {
        PageNameOptions options;
        const char* name;
    };
    // The default gives the section number alone, "8"; kSectionPageName puts the prefix before it,
    // "S-8"; the third set ignores the section and gives the position in the document, "3". The
    // item and its page must agree for every set.
    for (const Case& c : {Case{{}, "8"}, Case{kSectionPageName, "S-8"}, Case{{false, true, false}, "3"}}) {
        SCOPED_TRACE(c.name);
        PageInfo info;
        EXPECT_TRUE(GetPageInfoOfItem(item, &info, c.options));
        EXPECT_EQ(Text(info.pageName), c.name);
        EXPECT_TRUE(GetPageInfo(Page(2), &info, c.options));
        EXPECT_EQ(Text(info.pageName), c.name);
    }
}

TEST_F(PageItemInfoTest, AnItemBesideAFacingPagesSpreadReportsItsSidePageAndLabel) {
    // A spread of two pages, "2" and "3", after the first spread's page "1".
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 2).IsValid());
    // Both pages' bounds are joined in spread coordinates, the same system in which At places its
    // squares, so the edges below can be compared directly.
    const PMRect pages = LayoutUtils::GetItemBoundsInSpread(Page(1)).Union(LayoutUtils::GetItemBoundsInSpread(Page(2)));
    const auto At = [&](PMReal left, PMReal top) {
        return Graphic(Spread(1), PMRect(left, top, left + 10, top + 10));
    };
    struct Case {
        const char* name;
        UIDRef item;
        int32 page;
        const char* label;
    };
    // Only a left edge strictly outside the joined pages counts. An offset of 0.001 is enough on
    // either side, while an edge exactly on Left() or Right() gives -1. The square starting 0.001
    // left of the pages still reaches 9.999 across them and is reported as left.
    const Case cases[] = {
        {"left", At(pages.Left() - 100, pages.Top()), 1, "Left pasteboard"},
        // Above the pages, so on the pasteboard: the left edge alone decides the side.
        {"above, left edge just left of the first page", At(pages.Left() - 0.001, pages.Top() - 50), 1,
         "Left pasteboard"},
        {"above, left edge on the first page's edge", At(pages.Left(), pages.Top() - 50), -1, ""},
        {"right", At(pages.Right() + 100, pages.Top()), 2, "Right pasteboard"},
        {"just right of the last page", At(pages.Right() + 0.001, pages.Top()), 2, "Right pasteboard"},
        {"left edge on the last page's edge", At(pages.Right(), pages.Top()), -1, ""},
        {"above the pages", At(pages.Left() + 50, pages.Top() - 100), -1, ""},
        {"on a page", Graphic(Page(1), PMRect(10, 10, 20, 20)), -1, ""},
        {"no item", UIDRef(), -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to "old!", so the cases that expect an empty label show that it is cleared even
        // when no side page is found.
        unsigned char label[256] = {4, 'o', 'l', 'd', '!'};
        EXPECT_EQ(GetPasteboardItemPage(c.item, label), c.page);
        EXPECT_EQ(Text(label), c.label);
    }
    // Page index 1 carries the name "2".
    EXPECT_EQ(GetReportedPageName(cases[0].item).GetUTF8String(), "2") << "a link report names the side page";
}

TEST_F(PageItemInfoTest, PagesAreFoundInTheirMasterOrSpread) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 2).IsValid());
    // 99 is no spread here, so the 1 and the later -1 must have been written by the calls.
    int32 spread = 99;
    EXPECT_TRUE(FindSpreadOfPage(fDB, 2, &spread));
    EXPECT_EQ(spread, 1);
    EXPECT_FALSE(FindSpreadOfPage(fDB, 3, &spread)) << "past the last page";
    EXPECT_EQ(spread, -1);
    EXPECT_FALSE(FindSpreadOfPage(nullptr, 0, &spread));

    // Master A already exists as index 0, so B becomes index 1; its second page has index 1 within
    // the spread.
    const UIDRef masterB = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString(), 2);
    InterfacePtr<ISpread> pages(masterB, UseDefaultIID());
    ASSERT_TRUE(pages);
    int32 master = -1, inSpread = -1;
    EXPECT_TRUE(FindMasterPage(fDoc, pages->GetNthPageUID(1), &master, &inSpread));
    EXPECT_EQ(master, 1);
    EXPECT_EQ(inSpread, 1);
    EXPECT_FALSE(FindMasterPage(fDoc, Page(0).GetUID(), &master, &inSpread)) << "a document page";

    SCOPED_TRACE("a master is in use when it or a master based on it is applied");
    const UID masterPage = pages->GetNthPageUID(0);
    EXPECT_FALSE(IsPageMasterInUse(fDoc, masterPage));
    // C is based on B and only C is applied, so B's page counts as in use through the chain alone.
    const UIDRef masterC = LayoutUtils::CreateMasterSpread(fDB, PMString("C"), PMString(), 1, masterB.GetUID());
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(1), masterC.GetUID()), kSuccess);
    EXPECT_TRUE(IsPageMasterInUse(fDoc, masterPage));
    EXPECT_FALSE(IsPageMasterInUse(fDoc, Page(0).GetUID())) << "no master page";
}

TEST_F(PageItemInfoTest, TheFrontViewShowsAMasterSpread) {
    // Starts as true so that the false below must have been written. The return value is a status,
    // 0 for success and 1 for a null document, and the answer itself comes through the flag.
    bool onMaster = true;
    EXPECT_EQ(IsFrontViewOnMaster(fDoc, &onMaster), 0);
    EXPECT_FALSE(onMaster);
    InterfacePtr<ILayoutControlData> shown(LayoutViews::GetFrontView(), UseDefaultIID());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->SetSpread(LayoutUtils::FindMasterSpread(fDB, PMString("A")).GetUID()));
    EXPECT_EQ(IsFrontViewOnMaster(fDoc, &onMaster), 0);
    EXPECT_TRUE(onMaster);
    EXPECT_EQ(IsFrontViewOnMaster(nullptr, &onMaster), 1);
    EXPECT_FALSE(onMaster);

    InterfacePtr<ILayoutView> view(QueryFrontLayoutView());
    ASSERT_TRUE(view);
    const UIDRef item = Graphic(Page(0), PMRect(30, 40, 50, 60));
    EXPECT_TRUE(ScrollViewToItem(view.get(), item));
    // The scroll position is the item's top-left corner in pasteboard coordinates, not in those of
    // its page or spread.
    EXPECT_EQ(view->GetScrollPosition(), LayoutUtils::GetItemBounds(item, CoordinateSpace::kPasteboard).LeftTop());
    EXPECT_FALSE(ScrollViewToItem(nullptr, item));
}

// A page item stands for itself; an inline holder stands for the item anchored in it; what is no
// page item (a spread, an invalid reference) stays as it is.
TEST_F(PageItemInfoTest, AnItemResolvesToThePageItemItStandsFor) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Holds an anchored frame"));
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 200, 200));
    const UIDRef textArea = TextUtils::CreateTextFrame(frame, story);
    ASSERT_TRUE(textArea.IsValid());
    const UIDRef anchored = Graphic(Page(0), PMRect(300, 10, 320, 20));
    ASSERT_TRUE(TextUtils::AnchorItem(story, 4, anchored).IsValid());
    // The anchored item's parent in the hierarchy is the holder, not the text frame.
    const UIDRef holder = Ref(ParentOf(anchored));
    ASSERT_NE(holder, anchored);
    const UIDRef member = Graphic(Page(0), PMRect(300, 300, 320, 320));
    const UIDRef group = LayoutUtils::CreateGroup(List({member}));

    // A group member resolves to itself, not to its group, unlike in GetTopLevelPageItem; of these
    // cases only the inline holder changes.
    const struct {
        const char* what;
        UIDRef item, expected;
    } cases[] = {
        {"frame", frame, frame},         {"text area", textArea, textArea}, {"group", group, group},
        {"member", member, member},      {"inline holder", holder, anchored}, {"spread", Spread(0), Spread(0)},
        {"nothing", UIDRef(), UIDRef()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResolveToPageItem(c.item), c.expected);
    }
}

TEST_F(PageItemInfoTest, TheTopLevelItemAndTheHostItemList) {
    const UIDRef member = Graphic(Page(0), PMRect(10, 10, 20, 20));
    // Two nested groups, so that stopping at the first parent would give inner instead of outer.
    const UIDRef inner = LayoutUtils::CreateGroup(List({member}));
    const UIDRef outer = LayoutUtils::CreateGroup(List({inner}));
    ASSERT_TRUE(outer.IsValid());
    const UIDRef picture = Graphic(Page(0), PMRect(100, 10, 120, 20));
    UIDRef top;
    GetTopLevelPageItem(&top, member);
    EXPECT_EQ(top, outer);
    // top still holds outer here, and the spread after that, so each call has to write its result,
    // including the invalid one.
    GetTopLevelPageItem(&top, Spread(0));
    EXPECT_EQ(top, Spread(0)) << "containers above the page items are their own";
    GetTopLevelPageItem(&top, UIDRef());
    EXPECT_FALSE(top.IsValid());

    EXPECT_FALSE(IsItemInHostItemList(picture));
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_TRUE(lists);
    // The list belongs to the session and not to the document; picture is reported only once it
    // has been set there.
    lists->SetItemList(List({picture}));
    EXPECT_TRUE(IsItemInHostItemList(picture));
    EXPECT_FALSE(IsItemInHostItemList(member));
}

}  // namespace
