// Document layers.
//
// The document layer list is ordered back to front: a later layer's items draw over an earlier
// layer's. Entry 0 is the pages layer, a special first layer that holds the pages of every spread
// (its spread layers carry the kPageBoss objects). It is never shown to users, is always visible
// and unlocked, cannot be deleted, and no page item is ever put on it. Entries 1..n are the user's
// layers; a new document has one, "Layer 1".
//
// Each document layer has one spread layer (kSpreadLayerBoss) in every spread and master spread;
// a spread's children are its spread layers in this list's order (ISpreadList.h).
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMString.h"

// The name of layer 0.
constexpr const char* kPagesLayerName = "[Pages]";

// On the document boss. Changed only through commands.
class ILayerList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ILAYERLIST;
    virtual int32 GetCount() const = 0;                 // the pages layer included
    virtual UID GetNthLayerUID(int32 index) const = 0;  // kInvalidUID out of range
    virtual int32 GetLayerIndex(UID layer) const = 0;   // -1 when not a layer of the list
    // The layer new page items go to when none is named (a user layer).
    virtual UID GetActiveLayerUID() const = 0;

    // For commands.
    virtual void InsertLayer(UID layer, int32 index = -1) = 0;
    virtual void RemoveLayer(UID layer) = 0;
    virtual void SetActiveLayerUID(UID layer) = 0;
};

// On kLayerBoss.
class IDocumentLayer : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDOCUMENTLAYER;
    virtual PMString GetName() const = 0;
    virtual bool IsVisible() const = 0;
    // A locked layer's items cannot be moved, resized, deleted, grouped or ungrouped, and no item
    // can be made on or duplicated to it.
    virtual bool IsLocked() const = 0;

    // For commands.
    virtual void SetName(const PMString& name) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetLocked(bool locked) = 0;
};
