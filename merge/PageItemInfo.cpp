// Staged: the merge engine's item services before the engine exists; see PageItemInfo.h.
#include "PageItemInfo.h"

#include "IDataBase.h"
#include "IDocument.h"
#include "IPageList.h"
#include "IPageItemData.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"
#include "PStrings.h"

namespace {
constexpr int32 kPStrLimit = 255;

void SetPStr(unsigned char* destination, const PMString& text) {
    if (!destination) return;
    destination[0] = 0;
    if (!text.IsEmpty()) PMStringToPStrLimited(text, destination, kPStrLimit);
}
}  // namespace

bool GetPageNameOfItem(const UIDRef& item, int32* pageIndex, PMString* pageName) {
    int32 index = -1;
    const UIDRef page = item.GetDataBase() ? LayoutUtils::GetOwnerPage(item, &index) : UIDRef();
    const bool onPage = index >= 0;
    if (pageIndex) *pageIndex = index;
    if (pageName) *pageName = onPage ? LayoutUtils::GetPageName(page) : PMString();
    return onPage;
}

bool GetPageInfoOfItem(const UIDRef& item, PageInfo* info, const PageNameOptions&) {
    *info = PageInfo();
    PMString name;
    const bool onPage = GetPageNameOfItem(item, &info->pageIndex, &name);
    info->ordinal = onPage ? info->pageIndex + 1 : 0;
    SetPStr(info->pageName, name);
    IDocument* document = item.GetDataBase() ? item.GetDataBase()->GetDocument() : nullptr;
    SetPStr(info->documentName, document ? document->GetName() : PMString());
    return onPage;
}

int32 PageIndexOfItem(const UIDRef& item) {
    int32 pageIndex = -1;
    (void)GetPageNameOfItem(item, &pageIndex, nullptr);  // an item on no page leaves -1
    return pageIndex;
}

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

bool GetPageInfoOfPage(const UIDRef& page, PageInfo* info, const PageNameOptions& options) {
    *info = PageInfo();
    IDataBase* db = page.GetDataBase();
    IDocument* document = db ? db->GetDocument() : nullptr;
    SetPStr(info->documentName, document ? document->GetName() : PMString());
    PMString name;
    const bool onPage = GetPageNameOfPage(page, &info->pageIndex, &name, options);
    info->ordinal = onPage ? info->pageIndex + 1 : 0;
    SetPStr(info->pageName, name);
    if (onPage) info->spreadIndex = LayoutUtils::GetSpreadIndex(LayoutUtils::GetSpread(page));
    return onPage;
}

int32 GetPasteboardItemPage(const UIDRef& item, unsigned char* pageName) {
    if (!item.GetDataBase() || PageIndexOfItem(item) >= 0) return -1;
    const UIDRef spread = LayoutUtils::GetSpread(item);
    InterfacePtr<ISpread> pages(spread, UseDefaultIID());
    if (!pages || pages->GetNumPages() <= 0 || LayoutUtils::GetSpreadIndex(spread) < 0) return -1;
    const PMRect bounds = LayoutUtils::GetItemBoundsInSpread(item);
    const PMRect pagesBounds = pages->GetPagesBounds();
    const bool left = (bounds.Left() + bounds.Right()) / 2 < (pagesBounds.Left() + pagesBounds.Right()) / 2;
    const UIDRef page(item.GetDataBase(), pages->GetNthPageUID(left ? 0 : pages->GetNumPages() - 1));
    const int32 index = LayoutUtils::GetPageIndex(page);
    if (index < 0) return -1;
    SetPStr(pageName, LayoutUtils::GetPageName(page));
    return index;
}

PMString GetReportedPageName(const UIDRef& item) {
    PMString pageName;
    int32 pageIndex = -1;
    if (GetPageNameOfItem(item, &pageIndex, &pageName)) return pageName;
    unsigned char nearest[256] = {};
    if (GetPasteboardItemPage(item, nearest) >= 0)
        pageName = PMString(std::string(reinterpret_cast<const char*>(nearest + 1), nearest[0]));
    return pageName;
}
