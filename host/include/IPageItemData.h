// Data of page items: frame content, graphic attributes, lock, placed graphics.
#pragma once

#include "IPMUnknown.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"
#include "PMString.h"

#include <memory>
#include <string>
#include <vector>

// What a frame holds. A text frame's content is its multi-column child (made by the text area);
// a graphic frame's content is a placed image or PDF child, or nothing yet.
enum class FrameContent : int32 { kUnassigned = 0, kGraphic = 1, kText = 2 };

// On kSplineItemBoss.
class IGraphicFrameData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IGRAPHICFRAMEDATA;
    virtual FrameContent GetContentType() const = 0;
    virtual void SetContentType(FrameContent content) = 0;  // for commands
    bool IsGraphicFrame() const { return GetContentType() == FrameContent::kGraphic; }
    bool HasTextContent() const { return GetContentType() == FrameContent::kText; }
    // The frame's content item: its multi-column child for text, its image or PDF child for a
    // graphic; kInvalidUID when there is none.
    virtual UID GetContentUID() const = 0;
    // The multi-column child of a text frame, else kInvalidUID.
    virtual UID GetTextContentUID() const = 0;
};

// Fill and stroke. Swatches are UIDs of the document workspace's swatch list (kInvalidUID is
// "None"); tints are percentages; the stroke type is one of the stroke-type classes of
// LayoutIDs.h (IsStrokeType).
struct GraphicAttributes {
    UID fillSwatch;
    PMReal fillTint = 100;
    UID strokeSwatch;
    PMReal strokeTint = 100;
    PMReal strokeWeight = 1;
    bool nonPrinting = false;
    ClassID strokeType = kSolidPathStrokerBoss;

    // Which attributes a set command changes. Colour and tint of the fill (and of the stroke) can
    // be set apart; kFill and kStroke name both.
    enum : uint32 {
        kFillColor = 1u << 0,
        kStrokeColor = 1u << 1,
        kStrokeWeight = 1u << 2,
        kNonPrinting = 1u << 3,
        kFillTint = 1u << 4,
        kStrokeTint = 1u << 5,
        kStrokeType = 1u << 6,
        kFill = kFillColor | kFillTint,
        kStroke = kStrokeColor | kStrokeTint,
        kAll = 0x7F
    };
    friend bool operator==(const GraphicAttributes& a, const GraphicAttributes& b) {
        return a.fillSwatch == b.fillSwatch && a.fillTint == b.fillTint && a.strokeSwatch == b.strokeSwatch &&
               a.strokeTint == b.strokeTint && a.strokeWeight == b.strokeWeight && a.nonPrinting == b.nonPrinting &&
               a.strokeType == b.strokeType;
    }
    friend bool operator!=(const GraphicAttributes& a, const GraphicAttributes& b) { return !(a == b); }
};

// Whether `cls` is one of the host's stroke types.
constexpr bool IsStrokeType(ClassID cls) { return cls == kSolidPathStrokerBoss || cls == kDashedPathStrokerBoss; }

// On every page item.
class IGraphicStyle : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IGRAPHICSTYLE;
    virtual GraphicAttributes GetAttributes() const = 0;
    // For commands: sets the attributes that `mask` names (GraphicAttributes::kFill ...).
    virtual void SetAttributes(const GraphicAttributes& attributes, uint32 mask = GraphicAttributes::kAll) = 0;
};

// On every page item: the item's own lock. A locked item (or one inside a locked group) cannot
// be moved, resized, deleted, grouped or ungrouped until it is unlocked.
class IItemLockData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IITEMLOCKDATA;
    virtual bool GetLocked() const = 0;
    virtual void SetLocked(bool locked) = 0;  // for commands
};

// On every page item: the item's label, a text that scripts and plug-ins give it ("SEQ-12"). Saved
// with the document; set through kSetItemLabelCmdBoss, so that undo takes it back.
class IItemLabelData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IITEMLABELDATA;
    virtual PMString GetLabel() const = 0;
    virtual void SetLabel(const PMString& label) = 0;  // for commands
};

// On every page item: the master-item flag. Set on an item of a master spread, it keeps the item
// from being overridden or detached onto the document pages that show it (OverrideMasterItems and
// DetachMasterItems leave it on the master); on any other item it means nothing. Saved with the
// document; set through kSetMasterItemFlagCmdBoss, so that undo takes it back.
class IMasterItemData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IMASTERITEMDATA;
    virtual bool IsFlagSet() const = 0;
    virtual void SetFlag(bool set) = 0;  // for commands
};

enum class PlacedKind : int32 { kImage = 0, kPDF = 1 };

// The link of a placed file: where it is and what it was when it was placed or last updated. The
// link's status compares the file as it is now with `modTime` and `size` (Links.h).
struct PlacedLink {
    PMString path;
    int32 page = 1;       // the placed page of a PDF, 1-based; 1 for everything else
    int64 modTime = 0;    // the file's modification time, nanoseconds since 1970
    int64 size = 0;       // the file's size in bytes
    // The name the file was asked for by, when it stands in for an asset named by a URL (the local
    // copy of "https://example.com/a.png"); empty otherwise.
    PMString assetName;
    int32 crop = 1;             // PDF: the box (PDFCrop, IPDFPlacePrefs.h) that gives the bounds
    bool transparent = true;    // PDF: the page's background is drawn transparent
    friend bool operator==(const PlacedLink& a, const PlacedLink& b) {
        return a.path == b.path && a.page == b.page && a.modTime == b.modTime && a.size == b.size &&
               a.assetName == b.assetName && a.crop == b.crop && a.transparent == b.transparent;
    }
};

// On kImageItemBoss and kPDFItemBoss: the link of the placed file, or the embedded picture. The place, relink and update
// commands set it from the file they read (LayoutCmds.h).
class IPlacedGraphicData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPLACEDGRAPHICDATA;
    PMString GetLinkPath() const { return GetLink().path; }
    // The placed page of a PDF, 1-based; 1 for an image.
    int32 GetPageNumber() const { return GetLink().page; }
    virtual PlacedLink GetLink() const = 0;
    virtual void SetLink(const PlacedLink& link) = 0;  // for commands
    // The picture itself, when the item keeps it in the document rather than linking to a file
    // (a TIFF image pasted from the clipboard): its link then names no file. Null for a linked
    // file. The bytes are shared and never change; a command replaces them whole.
    virtual std::shared_ptr<const std::vector<uint8>> GetEmbeddedPicture() const = 0;
    virtual void SetEmbeddedPicture(std::shared_ptr<const std::vector<uint8>> tiff) = 0;  // for commands
    bool IsEmbedded() const { return GetEmbeddedPicture() != nullptr; }
};

// The lock utility, on the session boss.
class ILockUtils : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ILOCKUTILS;
    // The item or one of its ancestors has its own lock set.
    virtual bool IsItemLocked(const UIDRef& item) const = 0;
    // The document layer the item sits on is locked.
    virtual bool IsLayerLocked(const UIDRef& item) const = 0;
};
