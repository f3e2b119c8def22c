/*
 * Answers where a page item stands: the index and name of its page, its spread, its master, its
 * bounds, and the outermost item around it. The item queries that go through OwnerOf first climb
 * text anchors, then ask LayoutUtils for the owner, and the page queries look that owner up in the
 * document's page list. For an item on the pasteboard the owner is a spread, which has no place in
 * that list, so the index stays -1. GetReportedPageName then falls back on the page beside the
 * item. No state is kept between calls, and document items are only read.
 */
#include "PageItemInfo.h"

#include "IDataBase.h"
#include "IDocument.h"
#include "IGeometry.h"
#include "IHierarchy.h"
#include "IItemTransform.h"
#include "IItemListUtils.h"
#include "ILayoutView.h"
#include "IMasterSpreadList.h"
#include "IPageItemData.h"
#include "IPageList.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "ITextStrands.h"
#include "LayoutUtils.h"
#include "PStrings.h"
#include "TextIDs.h"
#include "TextUtils.h"

namespace {
// A Pascal string counts its characters in one leading byte, which can say 255 at most.
constexpr int32 kPStrLimit = 255;
// How far an item's edge must lie beyond the pages to be beside them, in points.
constexpr double kBesideTolerance = 1e-8;
constexpr const char* kLeftPasteboardKey = "0x1B9E00kTGPXLeftPasteboardString";
constexpr const char* kRightPasteboardKey = "0x1B9E00kTGPXRightPasteboardString";

// Zeroes the length byte before anything else, so that empty text leaves a proper empty Pascal
// string and not what the buffer held before. A null destination is allowed: GetReportedPageName
// passes one through GetPasteboardItemPage.
void SetPStr(unsigned char* destination, const PMString& text) {
    if (!destination) return;
    destination[0] = 0;
    if (!text.IsEmpty()) PMStringToPStrLimited(text, destination, kPStrLimit);
}

// The page item that holds the text an anchored item sits in, as far up as anchors go; the item
// itself when it is not anchored.
UIDRef ResolveAnchoredOwner(const UIDRef& item) {
    UIDRef owner = item;
    // Each pass goes up one anchor, so an item in a frame that is itself anchored in another story
    // ends at the outer frame. When the text has no owner item, the climb stops at the last valid
    // item, so a valid argument never gives an invalid result.
    while (TextUtils::IsAnchored(owner)) {
        const UIDRef next = TextUtils::GetOwnerPageItem(owner);
        if (!next.IsValid()) break;
        owner = next;
    }
    return owner;
}

// The page (or, for an item on the pasteboard, the spread) that owns the item, anchors climbed;
// invalid for an invalid item or one without a hierarchy.
UIDRef OwnerOf(const UIDRef& item) {
    if (!item.IsValid() || !ExistsInDB(item)) return UIDRef();
    const UIDRef owner = ResolveAnchoredOwner(item);
    if (!InterfacePtr<IHierarchy>(owner, UseDefaultIID())) return UIDRef();
    return LayoutUtils::GetOwnerPage(owner);
}

ClassID ClassOf(const UIDRef& item) {
    // A reference whose item is not in the database answers kInvalidClass, so the class
    // comparisons below simply fail for it and GetClass is not asked.
    return ExistsInDB(item) ? item.GetDataBase()->GetClass(item.GetUID()) : kInvalidClass;
}

UID ParentOf(const UIDRef& item) {
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    return hierarchy ? hierarchy->GetParentUID() : kInvalidUID;
}

// The first of `count` spreads (the i-th is `spreadAt(i)`) that holds `page`: true with its index
// and the page's position in it; false (outputs untouched) when none does. Masters and document
// spreads are searched alike.
template <typename SpreadAt>
bool FindPageAmongSpreads(IDataBase* db, int32 count, SpreadAt spreadAt, UID page, int32* spreadIndex,
                          int32* pageInSpread) {
    for (int32 i = 0; i < count; ++i) {
        InterfacePtr<ISpread> spread(db, spreadAt(i), UseDefaultIID());
        // A spread that cannot be opened counts as not holding the page, and the search goes on.
        const int32 position = spread ? spread->GetPageIndex(page) : -1;
        if (position < 0) continue;
        if (spreadIndex) *spreadIndex = i;
        if (pageInSpread) *pageInSpread = position;
        return true;
    }
    return false;
}
}  // namespace

// `info` must not be null. It is reset first and then filled as far as the lookups reach, so false
// does not mean empty: a reference the page list does not know still gets the document name and
// the master flag.
bool GetPageInfo(const UIDRef& page, PageInfo* info, const PageNameOptions& options) {
    *info = PageInfo();
    IDataBase* db = page.GetDataBase();
    IDocument* document = db ? db->GetDocument() : nullptr;
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    if (!document || !pages) return false;
    SetPStr(info->documentName, document->GetName());
    info->isMaster = LayoutUtils::IsMasterPage(page);
    info->pageIndex = pages->GetPageIndex(page.GetUID());
    // Index 0 becomes ordinal 1 and index 4 becomes 5, which leaves 0 to mean a page outside the
    // list.
    info->ordinal = info->pageIndex >= 0 ? info->pageIndex + 1 : 0;
    PMString name;
    if (pages->GetPageString(page.GetUID(), name, options.sectionPrefix, options.absoluteNumber,
                             options.masterPrefix))
        SetPStr(info->pageName, name);
    // The page's own spread, found from the page: searching the spread list for it cost a look at
    // every spread before it. A master's spread is in no document spread's place (-1).
    if (!info->isMaster) info->spreadIndex = LayoutUtils::GetSpreadIndex(LayoutUtils::GetSpread(page));
    return info->pageIndex >= 0;
}

bool GetPageInfoOfItem(const UIDRef& item, PageInfo* info, const PageNameOptions& options) {
    *info = PageInfo();
    const UIDRef owner = OwnerOf(item);
    // GetPageInfo does not run for an invalid owner, so the reset above is what clears the
    // caller's old values then.
    return owner.IsValid() && GetPageInfo(owner, info, options);
}

int32 PageIndexOfItem(const UIDRef& item) {
    PageInfo info;
    (void)GetPageInfoOfItem(item, &info);  // an item on no page leaves -1
    return info.pageIndex;
}

// Both outputs are optional and are reset first, so after false they read -1 and empty. True
// promises the index only: when GetPageString fails, the name stays empty and the answer is still
// true.
bool GetPageNameOfPage(const UIDRef& page, int32* pageIndex, PMString* pageName, const PageNameOptions& options) {
    if (pageIndex) *pageIndex = -1;
    if (pageName) *pageName = PMString();
    IDataBase* db = page.GetDataBase();
    InterfacePtr<IPageList> pages(db ? db->GetDocument() : nullptr, UseDefaultIID());
    const int32 index = pages ? pages->GetPageIndex(page.GetUID()) : -1;
    if (index < 0) return false;
    if (pageIndex) *pageIndex = index;
    PMString name;
    if (pageName && pages->GetPageString(page.GetUID(), name, options.sectionPrefix, options.absoluteNumber,
                                         options.masterPrefix))
        *pageName = name;
    return true;
}

bool GetPageNameOfItem(const UIDRef& item, int32* pageIndex, PMString* pageName) {
    return GetPageNameOfPage(OwnerOf(item), pageIndex, pageName, kSectionPageName);
}

// For an item on the pasteboard this is the UID of its spread, so the result cannot be taken for a
// page without checking.
UID GetOwnerPageUID(const UIDRef& item) { return OwnerOf(item).GetUID(); }

bool GetItemPasteboardBounds(const UIDRef& item, PMRect* bounds) {
    // The geometry test comes before the bounds are asked for, and on false `bounds` keeps its old
    // value.
    if (!bounds || !InterfacePtr<IGeometry>(item, UseDefaultIID())) return false;
    *bounds = LayoutUtils::GetItemBounds(item, CoordinateSpace::kPasteboard);
    return true;
}

// On false the two outputs keep what they held, unlike those of FindPagePositionInSpread, which
// are set to -1 first.
bool FindMasterPage(IDocument* document, UID page, int32* masterIndex, int32* pageInSpread) {
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    InterfacePtr<IMasterSpreadList> masters(document, UseDefaultIID());
    if (!db || !masters) return false;
    return FindPageAmongSpreads(
        db, masters->GetMasterSpreadCount(), [&](int32 i) { return masters->GetNthMasterSpreadUID(i); }, page,
        masterIndex, pageInSpread);
}

// Turns the index into a page UID, then searches the document's spreads for it. With spreads of 1,
// 2 and 2 pages, page index 4 is the second page of the third spread: `spreadIndex` 2,
// `pageInSpread` 1.
bool FindPagePositionInSpread(IDataBase* db, int32 pageIndex, int32* spreadIndex, int32* pageInSpread) {
    if (spreadIndex) *spreadIndex = -1;
    if (pageInSpread) *pageInSpread = -1;
    IDocument* document = db ? db->GetDocument() : nullptr;
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    InterfacePtr<ISpreadList> spreads(document, UseDefaultIID());
    if (!pages || !spreads) return false;
    const UID page = pages->GetNthPageUID(pageIndex);
    if (page == kInvalidUID) return false;
    return FindPageAmongSpreads(
        db, spreads->GetSpreadCount(), [&](int32 i) { return spreads->GetNthSpreadUID(i); }, page, spreadIndex,
        pageInSpread);
}

bool FindSpreadOfPage(IDataBase* db, int32 pageIndex, int32* spreadIndex) {
    return FindPagePositionInSpread(db, pageIndex, spreadIndex, nullptr);
}

// The result is a status, not a yes or no: 0 when the question could be answered, 1 when there is
// no document or the front view shows none or another one. `onMaster` is false in the failing
// cases too, so it means something only together with 0.
int16 IsFrontViewOnMaster(IDocument* document, bool* onMaster) {
    if (onMaster) *onMaster = false;
    if (!document) return 1;
    InterfacePtr<ILayoutControlData> shown(LayoutViews::GetFrontView(), UseDefaultIID());
    if (!shown || shown->GetDataBase() != document->GetDocDataBase()) return 1;
    if (onMaster) *onMaster = LayoutUtils::IsMasterPage(UIDRef(shown->GetDataBase(), shown->GetPage()));
    return 0;
}

// forget() gives up the smart pointer's hold without releasing it, so the caller takes over the
// reference and must release it. Null when there is no front layout view.
ILayoutView* QueryFrontLayoutView() {
    InterfacePtr<ILayoutView> view(LayoutViews::GetFrontView(), UseDefaultIID());
    return view.forget();
}

bool ScrollViewToItem(ILayoutView* view, const UIDRef& item) {
    PMRect bounds;
    if (!view || !GetItemPasteboardBounds(item, &bounds)) return false;
    view->ScrollTo(bounds.LeftTop());
    return true;
}

// Works in three steps: out of the text if the item is anchored, up to the enclosing frame, then
// up through the parents to just below the spread layer. A picture in a frame in a group thus
// answers the group. The result is invalid when the item has no hierarchy.
void GetTopLevelPageItem(UIDRef* topLevel, const UIDRef& item) {
    if (!topLevel) return;
    *topLevel = UIDRef();
    if (!InterfacePtr<IHierarchy>(item, UseDefaultIID())) return;
    UIDRef current = TextUtils::IsAnchored(item) ? TextUtils::GetOwnerPageItem(item) : item;
    // An anchored item whose text has no owner item is taken as it stands.
    if (!current.IsValid()) current = item;
    IDataBase* db = current.GetDataBase();
    if (ClassOf(current) != kGroupItemBoss) {
        // A frame is its own frame; anything inside one (its picture, text columns) is taken as it.
        UIDRef frame = current;
        while (frame.IsValid() && ClassOf(frame) != kSplineItemBoss) frame = UIDRef(db, ParentOf(frame));
        // When the climb finds no frame, as for a page or a spread layer, the starting item is
        // kept.
        if (frame.IsValid()) current = frame;
    }
    const ClassID cls = ClassOf(current);
    // Layout containers answer themselves. Without this stop the climb below would replace a
    // spread layer by its own parent, since it looks only for a layer above the current item.
    if (cls == kSpreadLayerBoss || cls == kSpreadBoss || cls == kMasterPagesBoss || cls == kPageBoss) {
        *topLevel = current;
        return;
    }
    // For a group G2 inside a group G1 on a layer, G2's parent is no layer, so G1 becomes current;
    // G1's parent is the layer, which ends the loop. A chain without a spread layer ends at its
    // topmost item.
    for (UID parent = ParentOf(current); parent != kInvalidUID && ClassOf(UIDRef(db, parent)) != kSpreadLayerBoss;
         parent = ParentOf(current))
        current = UIDRef(db, parent);
    *topLevel = current;
}

bool IsPageMasterInUse(IDocument* document, UID masterPage) {
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    InterfacePtr<IMasterSpreadList> masters(document, UseDefaultIID());
    if (!db || !masters || !LayoutUtils::IsMasterPage(UIDRef(db, masterPage))) return false;
    const UIDRef master = LayoutUtils::GetSpread(UIDRef(db, masterPage));
    // The list starts with the page's own master spread and gains the masters based on it. If B is
    // based on A and only B is applied to pages, A still counts as in use.
    UIDList inUseTest(master);
    for (int32 i = 0; i < masters->GetMasterSpreadCount(); ++i) {
        const UID other = masters->GetNthMasterSpreadUID(i);
        if (other != master.GetUID() && LayoutUtils::IsBasedOn(db, other, master.GetUID())) inUseTest.Append(other);
    }
    return LayoutUtils::CountPagesUsingMasters(inUseTest) > 0;
}

bool IsItemInHostItemList(const UIDRef& item) {
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    return lists && item.GetDataBase() && lists->GetItemList(item.GetDataBase()).Contains(item.GetUID());
}

// Returns the index of the spread's first or last page when the item lies to the left or right of
// the pages, and -1 otherwise. The label is emptied first, so an early -1 leaves no old text in
// it.
int32 GetPasteboardItemPage(const UIDRef& item, unsigned char* label) {
    SetPStr(label, PMString());
    if (!item.IsValid() || !ExistsInDB(item)) return -1;
    const UIDRef owner = LayoutUtils::GetOwnerPage(item);
    InterfacePtr<ISpread> spread(owner, UseDefaultIID());
    // An item on a page has that page as its owner, not a spread, and so leaves here with -1.
    if (!spread || spread->GetNumPages() <= 0) return -1;
    IDataBase* db = item.GetDataBase();
    const UIDRef firstPage(db, spread->GetNthPageUID(0));
    const UIDRef lastPage(db, spread->GetNthPageUID(spread->GetNumPages() - 1));
    const PMRect itemBounds = LayoutUtils::GetItemBounds(item, CoordinateSpace::kPasteboard);
    const PMRect firstBounds = LayoutUtils::GetItemBounds(firstPage, CoordinateSpace::kPasteboard);
    const PMRect lastBounds = LayoutUtils::GetItemBounds(lastPage, CoordinateSpace::kPasteboard);

    UIDRef sidePage;
    const char* sideKey = nullptr;
    // Both tests read the item's left edge. With pages spanning 0 to 1224, an edge at -50 is
    // beside the first page, 1300 beside the last, and 1200 neither. A wide item that starts left
    // of the pages counts as left however far it reaches.
    if (itemBounds.Left() < firstBounds.Left() - kBesideTolerance) {
        sidePage = firstPage;
        sideKey = kLeftPasteboardKey;
    } else if (itemBounds.Left() > lastBounds.Right() + kBesideTolerance) {
        sidePage = lastPage;
        sideKey = kRightPasteboardKey;
    } else {
        return -1;  // above, below or over the pages: no side page
    }
    PMString text(sideKey);
    (void)text.Translate();  // a key without a translation shows as it stands
    SetPStr(label, text);
    InterfacePtr<IPageList> pages(db->GetDocument(), UseDefaultIID());
    return pages ? pages->GetPageIndex(sidePage.GetUID()) : -1;
}

PMString GetReportedPageName(const UIDRef& item) {
    PMString pageName;
    int32 pageIndex = -1;
    if (GetPageNameOfItem(item, &pageIndex, &pageName)) return pageName;
    // An item on no page is reported under the page it lies beside. One above or below the pages
    // gets -1 here, and the name stays empty.
    const int32 side = GetPasteboardItemPage(item, nullptr);
    if (side >= 0)
        (void)GetPageNameOfPage(LayoutUtils::GetNthPage(item.GetDataBase(), side), nullptr, &pageName,
                                kSectionPageName);  // a page of the list always has a name
    return pageName;
}

// Maps `rect` from the item's inner coordinates to the space `kind` names, in place, and copies
// the result to whichever outputs are given. 0 is success, 1 failure.
int16 TransformItemRect(int32 kind, const UIDRef& item, PMRect* rect, PMRect* out, PMReal* left, PMReal* right,
                        PMReal* top, PMReal* bottom) {
    // Succeeds without touching `rect` or the outputs, even when `rect` is null or the item has no
    // hierarchy.
    if (kind == kItemRectNone) return 0;
    if (kind < kItemRectInner || kind > kItemRectPasteboard || !rect) return 1;
    if (!InterfacePtr<IHierarchy>(item, UseDefaultIID())) return 1;
    // The work is done on a copy, so each return of 1 below leaves the caller's rectangle
    // unchanged.
    PMRect result = *rect;
    switch (kind) {
    case kItemRectPage: {
        const UIDRef page = LayoutUtils::GetOwnerPage(item);
        if (!InterfacePtr<IGeometry>(page, UseDefaultIID())) return 1;
        bool invertible = false;
        const PMMatrix pasteboardToPage = LayoutUtils::GetInnerToPasteboardMatrix(page).Inverse(&invertible);
        if (!invertible) return 1;
        // The left matrix applies first: inner to pasteboard, then pasteboard to page. With plain
        // shifts, an item at x 300 and a page at x 200, an inner x of 10 becomes 310 and then 110.
        result = (LayoutUtils::GetInnerToPasteboardMatrix(item) * pasteboardToPage).TransformRect(*rect);
        break;
    }
    case kItemRectSpread:
        result = LayoutUtils::TransformItemRect(item, *rect, CoordinateSpace::kInner, CoordinateSpace::kSpread);
        break;
    case kItemRectPasteboard:
        result = LayoutUtils::TransformItemRect(item, *rect, CoordinateSpace::kInner, CoordinateSpace::kPasteboard);
        break;
    // Only kItemRectInner gets here: the rectangle keeps its coordinates, but the outputs below
    // are still filled.
    default:
        break;
    }
    *rect = result;
    if (out) *out = result;
    if (left) *left = result.Left();
    if (right) *right = result.Right();
    if (top) *top = result.Top();
    if (bottom) *bottom = result.Bottom();
    return 0;
}

namespace {

// The host puts an item transform on every page item and on nothing else; an inline holder carries
// one too, but it stands for the item anchored in it.
bool IsOwnPageItem(const UIDRef& item) {
    return ClassOf(item) != kInlineBoss && InterfacePtr<IItemTransform>(item, UseDefaultIID()) != nullptr;
}

}  // namespace

// Tries the item itself, then the item an inline holder stands for, then the nearest ancestor that
// is a page item. When all of these fail the argument comes back unchanged, so the result need not
// be a page item.
UIDRef ResolveToPageItem(const UIDRef& item) {
    if (!item.IsValid() || !item.GetDataBase()) return item;
    if (IsOwnPageItem(item)) return item;
    IDataBase* db = item.GetDataBase();
    // Must come before the climb, which only goes upwards and would pass over the anchored item
    // the holder names.
    if (InterfacePtr<IInlineData> holder{item, UseDefaultIID()}; holder && holder->GetPageItemUID().IsValid())
        return UIDRef(db, holder->GetPageItemUID());
    for (UID parent = ParentOf(item); parent != kInvalidUID; parent = ParentOf(UIDRef(db, parent)))
        if (IsOwnPageItem(UIDRef(db, parent))) return UIDRef(db, parent);
    return item;
}
