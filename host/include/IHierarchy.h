// The layout tree: spread (or master spread) -> spread layers -> page items -> their children.
// Every object of the tree carries IHierarchy, which names its parent and its ordered children
// by UID in the same database. A spread is a root (no parent); spreads are listed in order by the
// document's ISpreadList. A spread's children are its spread layers, one per document layer and
// in the document layer list's order (ILayerList.h); the first one holds the spread's pages
// (kPageBoss), every other one the page items of its layer, back to front.
//
// Index-based walks stay safe while items are deleted or replaced: out-of-range indexes answer
// kInvalidUID, and a UID whose object is gone fails to instantiate (ExistsInDB).
//
// Other areas put their classes into the tree by deriving from kPageItemBoss or by aggregating
// kHierarchyImpl and kPageItemGeometryImpl (LayoutIDs.h).
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"

#include <vector>

class IHierarchy : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IHIERARCHY;
    virtual UID GetParentUID() const = 0;
    virtual int32 GetChildCount() const = 0;
    virtual UID GetChildUID(int32 index) const = 0;
    // -1 when `child` is not a child of this object.
    virtual int32 GetChildIndex(UID child) const = 0;
    // The spread (or master spread) that holds this object (a spread answers itself), and the
    // spread layer it sits on: the nearest spread layer among the object and its ancestors
    // (kInvalidUID for a spread and for an object outside any spread).
    virtual UID GetSpreadUID() const = 0;
    virtual UID GetLayerUID() const = 0;
    // The top of the object's tree: the spread, or the topmost ancestor of a detached object.
    virtual UID GetRootUID() const = 0;

    // Structure changes, for commands: the child goes at `index` (-1 or past the end appends) and
    // its parent link is set too. RemoveChild clears the child's parent link; a UID that is not
    // a child is ignored.
    virtual void AddChild(UID child, int32 index = -1) = 0;
    virtual void RemoveChild(UID child) = 0;
    virtual void SetParentUID(UID parent) = 0;
};
