// Staged: the merge engine's item services before the engine exists; see PageItemInfo.h.
#include "PageItemInfo.h"

#include "IDataBase.h"
#include "IDocument.h"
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

bool GetPageInfoOfItem(const UIDRef& item, int32* pageIndex, int32* ordinal, unsigned char* pageName,
                       unsigned char* documentName, int16, int16, int16, int16* result) {
    if (result) *result = 0;
    int32 index = -1;
    const UIDRef page = item.GetDataBase() ? LayoutUtils::GetOwnerPage(item, &index) : UIDRef();
    const bool onPage = index >= 0;
    if (pageIndex) *pageIndex = index;
    if (ordinal) *ordinal = onPage ? index + 1 : 0;
    SetPStr(pageName, onPage ? LayoutUtils::GetPageName(page) : PMString());
    IDocument* document = item.GetDataBase() ? item.GetDataBase()->GetDocument() : nullptr;
    SetPStr(documentName, document ? document->GetName() : PMString());
    return onPage;
}

bool Is2DBarcodeFrame(const UIDRef&, int16, uint8* answer) {
    if (answer) *answer = 0;
    return false;
}

bool IsNonTextGraphicFrame(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    return frame && frame->GetContentType() == FrameContent::kUnassigned;
}
