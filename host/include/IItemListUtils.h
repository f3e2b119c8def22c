// The item list utility, on the session boss: one list of page items per document database,
// which a plug-in publishes for the other plug-ins to read while an operation of its own runs (the
// merge publishes the items its run created or placed, so that every pass over the document can
// visit them apart). The host keeps the list and nothing else: it is empty until a plug-in fills
// it, is not part of the document (no undo step, no modified mark, not saved) and is dropped when
// the document closes.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "UIDRef.h"

class IItemListUtils : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IITEMLISTUTILS;
    // The list published for `db`; empty (with `db` as its database) when none is.
    virtual UIDList GetItemList(IDataBase* db) const = 0;
    // Publishes `items` for their database, replacing what was published; an empty list clears it.
    virtual void SetItemList(const UIDList& items) = 0;
    virtual void ClearItemList(IDataBase* db) = 0;
};
