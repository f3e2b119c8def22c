// Page-item commands; see PageItemCommands.h.
#include "PageItemCommands.h"

#include "LayoutUtils.h"

int32 DeletePageItem(const UIDRef& item) {
    if (!item.GetDataBase() || !item.IsValid()) return kPageItemCommandUnavailable;
    return static_cast<int32>(LayoutUtils::DeleteItems(UIDList(item)));
}
