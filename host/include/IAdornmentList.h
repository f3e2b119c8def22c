// Adornments: classes a page item draws with it (frame tags, labels ...). The item keeps the
// list of its adornment classes; the host creates the adornment objects when it draws.
//
// Attach and detach them with kAddAdornmentCmdBoss (0x2C3B) and kRemoveAdornmentCmdBoss (0x2C3C):
// the item list names the page items, IClassIDData (0x16C) on the command names the class.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"
#include "UIDRef.h"

// When an adornment draws, relative to its item. Each is one bit; a has-test takes a mask.
enum AdornmentDrawOrder : uint32 {
    kAdornmentBeforeShape = 0x0001,
    kAdornmentAfterShape = 0x0002,
    kAdornmentAfterContent = 0x0004,  // what the add command uses
    kAdornmentOverItem = 0x0100,      // over the item and all it holds: labels and icons
    kAdornmentAllDrawOrders = 0x3FFF,
};

// Draw flags: what a drawing is for. The host hands them to every adornment it calls (page item
// and text adornments, ITextAdornment.h); an adornment draws or not by them.
enum AdornmentDrawFlags : uint32 {
    kDrawFlagOutput = 0x0200,    // output: an exported page (EPS, PNG) that leaves screen marks out
    kDrawFlagScreen = 0x0800,    // a layout view on screen, with its screen marks
    kDrawFlagSnapshot = 0x1000,  // a snapshot picture of a page or an item (a TIFF for the data)
};

// On every page item.
class IAdornmentList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IADORNMENTLIST;
    virtual int32 GetCount() const = 0;
    virtual ClassID GetNthClass(int32 index) const = 0;  // kInvalidClass out of range
    // True when `cls` is attached with a draw order inside `drawOrderMask`.
    virtual bool HasAdornment(ClassID cls, uint32 drawOrderMask = kAdornmentAllDrawOrders) const = 0;

    // For commands. Adding a class already attached does nothing; so does removing one that is not.
    virtual void AddAdornment(ClassID cls, uint32 drawOrder = kAdornmentAfterContent) = 0;
    virtual void RemoveAdornment(ClassID cls) = 0;
};

// Data of commands that take a class: the adornment commands and any plug-in command that wants it.
class IClassIDData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ICLASSIDDATA;
    virtual ClassID GetClassID() const = 0;
    virtual void Set(ClassID cls) = 0;
};

class IGraphicsPort;

// On an adornment class: draws over (or under) the page item it is attached to. The host makes
// an object of the class when it draws the item and lets it go afterwards, so an adornment keeps
// nothing between draws. It only draws: it changes nothing in the document.
class IAdornmentShape : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IADORNMENTSHAPE;
    virtual AdornmentDrawOrder GetDrawOrder() const = 0;
    // `port` draws in the item's inner coordinates.
    virtual void DrawAdornment(const UIDRef& item, AdornmentDrawOrder order, IGraphicsPort* port, uint32 flags) = 0;
    // What it paints, in the coordinates of `itemBounds`.
    virtual PMRect GetPaintedBounds(const UIDRef& item, AdornmentDrawOrder order, const PMRect& itemBounds,
                                    const PMMatrix& innerToView) const = 0;
};
