// Spreads: the document's ordered list of spreads, a spread's pages and layers, and spread layers.
//
// A spread (kSpreadBoss) is a row of pages with the page items around them. Its children
// (IHierarchy) are spread layers, one for each document layer in the layer list's order: the
// first belongs to the special pages layer (layer 0, ILayerList.h) and holds the kPageBoss
// objects; each other one holds the items of its document layer. Master spreads
// (kMasterPagesBoss) are built the same way and listed by IMasterSpreadList.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"
#include "UIDRef.h"

// On the document boss: the document's spreads in order. Changed only through commands.
class ISpreadList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISPREADLIST;
    virtual int32 GetSpreadCount() const = 0;
    virtual UID GetNthSpreadUID(int32 index) const = 0;  // kInvalidUID out of range
    virtual int32 GetSpreadIndex(UID spread) const = 0;  // -1 when not a spread of the list

    // For commands: `index` -1 or past the end appends.
    virtual void InsertSpread(UID spread, int32 index = -1) = 0;
    virtual void RemoveSpread(UID spread) = 0;
};

// On spreads and master spreads. Answers from the spread's hierarchy, so it never disagrees
// with it.
class ISpread : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISPREAD;
    virtual int32 GetNumPages() const = 0;
    virtual UID GetNthPageUID(int32 index) const = 0;  // kInvalidUID out of range
    virtual int32 GetPageIndex(UID page) const = 0;    // position in this spread, or -1
    // The spread layer that holds the pages (the pages layer's spread layer).
    virtual UID GetPagesLayerUID() const = 0;
    // The spread layer of document layer `docLayer` in this spread, or kInvalidUID.
    virtual UID GetSpreadLayerUID(UID docLayer) const = 0;
    // Union of the pages (spread coordinates) and the pasteboard around them (IGeometry.h).
    virtual PMRect GetPagesBounds() const = 0;
    virtual PMRect GetPasteboardBounds() const = 0;
};

// On kSpreadLayerBoss: the document layer it belongs to. Visibility and lock are the document
// layer's.
class ISpreadLayer : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISPREADLAYER;
    virtual UID GetDocLayerUID() const = 0;
    virtual void SetDocLayerUID(UID docLayer) = 0;  // for commands
    virtual bool IsVisible() const = 0;
    virtual bool IsLocked() const = 0;
    // True for the spread layer of the pages layer (it holds pages, never page items).
    virtual bool IsPagesLayer() const = 0;
};

// What responders to kDuplicateSpreadSignalResponderService read from the signal boss
// (kDuplicateSpreadSignalBoss): the spreads that were duplicated and their copies, in the same
// order. Sent inside the duplicating command, after the copies are in the spread list, so that
// whatever a responder changes in the document is part of the same undo step.
class IDuplicateSpreadSignalData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDUPLICATESPREADSIGNALDATA;
    virtual const UIDList& GetSourceSpreads() const = 0;
    virtual const UIDList& GetNewSpreads() const = 0;
};
