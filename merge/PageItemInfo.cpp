// Staged: the merge engine's item services before the engine exists; see PageItemInfo.h.
#include "PageItemInfo.h"

#include "IDataBase.h"
#include "IDocument.h"
#include "IPageList.h"
#include "IPageItemData.h"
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

bool GetPageInfoOfItem(const UIDRef& item, int32* pageIndex, int32* ordinal, unsigned char* pageName,
                       unsigned char* documentName, int16, int16, int16, int16* result) {
    if (result) *result = 0;
    int32 index = -1;
    PMString name;
    const bool onPage = GetPageNameOfItem(item, &index, &name);
    if (pageIndex) *pageIndex = index;
    if (ordinal) *ordinal = onPage ? index + 1 : 0;
    SetPStr(pageName, name);
    IDocument* document = item.GetDataBase() ? item.GetDataBase()->GetDocument() : nullptr;
    SetPStr(documentName, document ? document->GetName() : PMString());
    return onPage;
}

bool GetPageNameOfPage(const UIDRef& page, int32* pageIndex, PMString* pageName, int16 sectionPrefix,
                       int16 absoluteNumber, int16 masterPrefix) {
    if (pageIndex) *pageIndex = -1;
    if (pageName) *pageName = PMString();
    IDataBase* db = page.GetDataBase();
    InterfacePtr<IPageList> pages(db ? db->GetDocument() : nullptr, UseDefaultIID());
    const int32 index = pages ? pages->GetPageIndex(page.GetUID()) : -1;
    if (index < 0) return false;
    if (pageIndex) *pageIndex = index;
    PMString name;
    if (pageName && pages->GetPageString(page.GetUID(), name, sectionPrefix != 0, absoluteNumber != 0, masterPrefix != 0))
        *pageName = name;
    return true;
}

bool GetPageInfoOfPage(const UIDRef& page, int32* pageIndex, int32* spare, unsigned char* pageName,
                       unsigned char* documentName, int16 sectionPrefix, int16 absoluteNumber, int16 masterPrefix,
                       int32* spreadIndex) {
    if (spare) *spare = -1;
    if (spreadIndex) *spreadIndex = -1;
    IDataBase* db = page.GetDataBase();
    IDocument* document = db ? db->GetDocument() : nullptr;
    SetPStr(documentName, document ? document->GetName() : PMString());
    PMString name;
    const bool onPage = GetPageNameOfPage(page, pageIndex, &name, sectionPrefix, absoluteNumber, masterPrefix);
    SetPStr(pageName, name);
    if (onPage && spreadIndex) *spreadIndex = LayoutUtils::GetSpreadIndex(LayoutUtils::GetSpread(page));
    return onPage;
}

bool IsNonTextGraphicFrame(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    return frame && frame->GetContentType() == FrameContent::kUnassigned;
}
