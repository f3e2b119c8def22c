// The layout tree: document -> spreads -> spread layers -> page items -> their children.
// Every object of the tree carries IHierarchy, which names its parent and its ordered children
// by UID in the same database.
#pragma once

#include "IPMUnknown.h"

#include <vector>

// Layout classes. Where plug-ins test a class by number, the host uses that number.
constexpr ClassID kSpreadBoss{0x501};
constexpr ClassID kMasterPagesBoss{0x50F};   // a master spread
constexpr ClassID kPageBoss{0x1401};
constexpr ClassID kSpreadLayerBoss{0x301};
constexpr ClassID kGroupItemBoss{0x401};
constexpr ClassID kSplineItemBoss{0x6201};   // a frame or a path: text, graphic or unassigned
constexpr ClassID kMultiColumnItemBoss{0x7F020001};  // the text-holding child of a text frame
constexpr ClassID kFrameItemBoss{0x7F020002};        // one column of a text frame
constexpr ClassID kImageItemBoss{0x7F020003};        // a placed image
constexpr ClassID kPDFItemBoss{0x7F020004};          // a placed PDF page
constexpr ClassID kLayerBoss{0x7F020005};            // a document layer
constexpr ClassID kSectionBoss{0x7F020006};

constexpr InterfaceID IID_IHIERARCHY{0x7F020101};

class IHierarchy : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IHIERARCHY;
    virtual UID GetParentUID() const = 0;
    virtual int32 GetChildCount() const = 0;
    virtual UID GetChildUID(int32 index) const = 0;
    // -1 when `child` is not a child of this object.
    virtual int32 GetChildIndex(UID child) const = 0;
    // The spread that holds this object, and the spread layer it sits on (kInvalidUID when not
    // in a spread).
    virtual UID GetSpreadUID() const = 0;
    virtual UID GetLayerUID() const = 0;
    // The root of the tree (the spread or master spread).
    virtual UID GetRootUID() const = 0;

    // Structure changes (used by commands): child at `index` (-1 appends); the child's parent
    // link is set too.
    virtual void AddChild(UID child, int32 index = -1) = 0;
    virtual void RemoveChild(UID child) = 0;
    virtual void SetParentUID(UID parent) = 0;
};
