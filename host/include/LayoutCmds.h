// Layout commands and their data.
//
// Every layout command carries ILayoutCmdData, a small bag of parameters; each command reads the
// fields listed below and ignores the others. Commands that make objects replace their item list
// with what they made, so the caller reads the result from GetItemList() after processing.
// Commands without items take their database from ICommand::SetTargetDataBase. A command given
// bad input (wrong class, unknown UID, an index out of range, a locked item) sets the global error
// and changes nothing. LayoutUtils.h wraps each of them in one call.
//
// kNewSpreadCmdBoss        index (-1 appends), count pages, bounds' width and height as the page
//                          size (empty: the size of the document's first page) -> the spread
// kDeleteSpreadCmdBoss     items: spreads, with everything on them; a document keeps one spread
// kDuplicateSpreadCmdBoss  items: one spread; index (-1: right after it) -> the copy, with its
//                          pages (same masters, same overrides) and items. Responders to
//                          kDuplicateSpreadSignalResponderService hear of it (ISpreadList.h); one
//                          that sets the global error code refuses the duplication
// kNewPageCmdBoss          target: spread or master spread; index in it (-1 appends); count;
//                          bounds' width and height as the page size. A new page is like its
//                          neighbour: the page before it (the one after it when it comes first)
//                          gives its size (unless one is given) and, for a document page, its
//                          master -> the pages. A new spread's pages follow the same rule
// kDeletePageCmdBoss       items: pages. The items a deleted page owns go with it, and so does a
//                          spread left without pages; a document keeps one page and a master
//                          spread keeps one page
// kNewMasterSpreadCmdBoss  prefix (empty: the next free letter), name (empty: "Parent"), count,
//                          size, other: the master it is based on -> the master spread
// kSetMasterSpreadCmdBoss  items: one master; mask kPrefix / kName / kBasedOn with prefix, name,
//                          other. Prefixes are unique; based-on links never form a cycle
// kDeleteMasterSpreadCmdBoss items: masters. Their pages get "[None]"; masters based on them
//                          become based on none
// kApplyMasterCmdBoss      items: pages; other: the master (kInvalidUID: "[None]"). For a master
//                          page it sets its master spread's based-on master
// kNewLayerCmdBoss         name (empty: "Layer N"), index (1..count; -1 appends, frontmost) -> the
//                          layer, with a spread layer in every spread and master spread
// kSetLayerCmdBoss         items: document layers; mask kName / kVisible / kLocked / kActive with
//                          name, flag (visible), flag2 (locked). Layer 0 refuses every change
// kDeleteLayerCmdBoss      items: user layers, with their items; a document keeps one user layer
// kSetSectionCmdBoss       target: the start page; prefix, number (first page number, >= 1), flag
//                          (continue the numbering before it), kind (SectionNumbering), name
//                          (the section marker), includePrefix (page names carry the prefix).
//                          Changes the section starting there, or makes one -> the section
// kDeleteSectionCmdBoss    items: sections
// kNewFrameCmdBoss         target: the parent, a user layer's spread layer or a group; bounds in
//                          the parent's coordinates; kind: FrameContent -> the frame (kSplineItemBoss)
// kPlaceGraphicCmdBoss     items: one frame, not a text frame; name: the file path; number: the
//                          PDF page (0: the page of the application's PDF place preferences,
//                          IPDFPlacePrefs.h); kind: PlacedKind (the file's format decides the item
//                          made); assetName; bounds in the frame's inner coordinates. The file is
//                          read through the import providers (ImportProviders.h): a missing file,
//                          one no provider takes, or a PDF page past the last is refused with the
//                          reader's error code. The item keeps the file's natural bounds; its
//                          matrix puts them at the frame's top-left corner (bounds empty; scaled
//                          proportionally into the frame while its auto-fit switch is on,
//                          FrameFitting.h) or onto the bounds. Replaces the image or PDF page the
//                          frame shows (items pasted into it stay) and makes it a graphic frame
//                          -> the image or PDF item, with its link (IPlacedGraphicData, Links.h)
// kRelinkCmdBoss           items: one placed item; name: the new path; assetName. Reads the file
//                          (a PDF page keeps its page and box) and links the item to it; a file
//                          of the other kind (an image for a PDF item) is refused. The item's
//                          natural bounds become the file's, its matrix stays
// kUpdateLinkCmdBoss       items: placed items. Reads each linked file again and keeps its time
//                          and size (the links become normal); refused, changing none, when one
//                          cannot be read
// kDeleteCmdBoss           items: page items, with their children
// kDuplicateCmdBoss        items: page items; offset (spread coordinates); other: the spread layer
//                          the copies go to (kInvalidUID: beside each original, in its parent).
//                          Copies carry every persistent interface of the originals, plug-in
//                          add-ins included, and their children -> the copies, in order
// kMoveItemsCmdBoss        items: page items; offset (spread coordinates)
// kResizeItemCmdBoss       items: page items; bounds: the new bounds in each item's parent space
// kGroupCmdBoss            items: page items with one parent -> the group, in front of them
// kUngroupCmdBoss          items: groups -> the former children, in their parent where the group was
// kMoveToIndexCmdBoss      items: one page item; index: its position among its parent's children
//                          once moved (0 the backmost; -1 or past the end the frontmost); other:
//                          kInvalidUID, or a content spread layer that takes a top-level item,
//                          its spread coordinates unchanged. Only the stacking order (and layer)
//                          changes; refused for a locked item or layer
// kSetLockCmdBoss          items: page items; flag: locked
// kSetItemLabelCmdBoss     items: page items; name: the label (IItemLabelData)
// kSetMasterItemFlagCmdBoss items: page items; flag: the master-item flag (IMasterItemData)
// kSetGraphicAttrCmdBoss   items: page items; attributes, mask (GraphicAttributes::kFillColor ...).
//                          Gives every item each attribute the mask names (fill and stroke
//                          colour and tint apart, stroke weight, stroke type, non-printing) in one
//                          step; refused with kInvalidParameterError, changing nothing, for an
//                          empty mask or one with unknown bits, a tint outside 0..100, a weight
//                          out of range, a stroke type that is no stroke-type class, a swatch that
//                          is not the document's, or an item that is no page item
// kSetPlacedContentAttrCmdBoss items: placed images or PDF pages; placed: the attributes that
//                          replace theirs whole (IPlacedContentAttributes.h)
// kSetFrameContentCmdBoss  items: frames without content children; kind: FrameContent
// kMoveToLayerCmdBoss      items: page items; other: a user document layer. Each item's top-level
//                          item (an item of a group moves with its group) goes, with its children
//                          and unchanged geometry, to the front of that layer's spread layer in
//                          its own spread, the items keeping their order among themselves.
//                          Refused for a locked item or layer (the item's or the target)
// kOverrideMasterItemCmdBoss items: master items the page shows; target: a document page ->
//                          the local copies, in order (on the same document layer, at the same
//                          place relative to the page); refused for a master item whose master-item
//                          flag is set
// kDetachOverrideCmdBoss   items: override copies -> plain local items (the master items stay
//                          hidden on their pages)
// kRemoveLocalOverridesCmdBoss items: document pages. Deletes their override copies and shows
//                          all their master items again
#pragma once

#include "ICommand.h"
#include "IPageItemData.h"
#include "IPlacedContentAttributes.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"
#include "PMString.h"

struct LayoutCmdParams {
    enum : uint32 {
        kName = 1u << 0,
        kVisible = 1u << 1,
        kLocked = 1u << 2,
        kActive = 1u << 3,
        kPrefix = 1u << 4,
        kBasedOn = 1u << 5
    };
    UID target;
    UID other;
    int32 index = -1;
    int32 count = 1;
    PMRect bounds;
    PMPoint offset;
    int32 kind = 0;
    PMString name;
    PMString prefix;
    int32 number = 1;
    bool flag = false;
    bool flag2 = false;
    uint32 mask = 0;
    GraphicAttributes attributes;
    bool includePrefix = true;  // kSetSectionCmdBoss: page names carry the prefix
    PMString assetName;         // kPlaceGraphicCmdBoss, kRelinkCmdBoss: the URL-named asset the file stands in for
    PlacedContentAttributes placed;  // kSetPlacedContentAttrCmdBoss
};

class ILayoutCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ILAYOUTCMDDATA;
    virtual LayoutCmdParams& Params() = 0;
    virtual const LayoutCmdParams& Params() const = 0;
};
