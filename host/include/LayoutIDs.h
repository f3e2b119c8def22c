// IDs of the host's layout area: spreads, pages, masters, layers, sections and page items.
//
// Where plug-ins test a class or query an interface by number (master-item flag 0x1405, document
// view refresh 0x253, spread layer 0x301, group 0x401,
// spread 0x501, master spread 0x50F, page 0x1401, spline 0x6201, ungroup 0x404, stroke types 0x5A29
// and 0x5A38, graphic-frame data 0x16CD, class-ID data 0x16C, adornments 0x2C25/0x2C3B/0x2C3C, lock
// utility 0x3734, item list utility 0x10817, item transform 0x2C07, page-bounds utility 0x2C5A,
// placed-content attributes 0x8802, text frame item 0x263) the host uses that number; everything
// else lies in 0x7F02xxxx.
#pragma once

#include "PMTypes.h"

// --- Classes ------------------------------------------------------------------------------------

constexpr ClassID kSpreadBoss{0x501};
constexpr ClassID kMasterPagesBoss{0x50F};  // a master spread; derives from kSpreadBoss
constexpr ClassID kPageBoss{0x1401};
constexpr ClassID kSpreadLayerBoss{0x301};
constexpr ClassID kGroupItemBoss{0x401};
constexpr ClassID kSplineItemBoss{0x6201};           // a frame: text, graphic or unassigned
constexpr ClassID kMultiColumnItemBoss{0x263};       // the text-holding child of a text frame (text area)
constexpr ClassID kFrameItemBoss{0x7F020002};        // one column of a text frame (text area)
constexpr ClassID kImageItemBoss{0x7F020003};        // a placed image, child of a graphic frame
constexpr ClassID kPDFItemBoss{0x7F020004};          // a placed PDF page, child of a graphic frame
constexpr ClassID kLayerBoss{0x7F020005};            // a document layer
constexpr ClassID kSectionBoss{0x7F020006};
// Base of every page item: hierarchy, geometry, lock, graphic attributes, adornments. Plug-ins
// that put an interface on "every page item" add it here; the item classes above (and the text
// area's column classes) derive from it.
constexpr ClassID kPageItemBoss{0x7F020007};

// Stroke types: how a page item's stroke is drawn, named by class (GraphicAttributes::strokeType).
// Plug-ins ask for them by these numbers. A new item's stroke is solid.
constexpr ClassID kSolidPathStrokerBoss{0x5A29};
constexpr ClassID kDashedPathStrokerBoss{0x5A38};

// Commands (data: ILayoutCmdData unless said otherwise; see LayoutCmds.h).
constexpr ClassID kNewSpreadCmdBoss{0x7F020010};
constexpr ClassID kDeleteSpreadCmdBoss{0x7F020011};
constexpr ClassID kDuplicateSpreadCmdBoss{0x7F020012};
constexpr ClassID kNewPageCmdBoss{0x7F020013};
constexpr ClassID kDeletePageCmdBoss{0x7F020014};
constexpr ClassID kNewMasterSpreadCmdBoss{0x7F020015};
constexpr ClassID kSetMasterSpreadCmdBoss{0x7F020016};
constexpr ClassID kDeleteMasterSpreadCmdBoss{0x7F020017};
constexpr ClassID kApplyMasterCmdBoss{0x7F020018};
constexpr ClassID kNewLayerCmdBoss{0x7F020019};
constexpr ClassID kSetLayerCmdBoss{0x7F02001A};
constexpr ClassID kDeleteLayerCmdBoss{0x7F02001B};
constexpr ClassID kSetSectionCmdBoss{0x7F02001C};
constexpr ClassID kDeleteSectionCmdBoss{0x7F02001D};
constexpr ClassID kNewFrameCmdBoss{0x7F02001E};
constexpr ClassID kPlaceGraphicCmdBoss{0x7F02001F};
constexpr ClassID kDeleteCmdBoss{0x7F020020};
constexpr ClassID kDuplicateCmdBoss{0x7F020021};
constexpr ClassID kMoveItemsCmdBoss{0x7F020022};
constexpr ClassID kResizeItemCmdBoss{0x7F020023};
constexpr ClassID kGroupCmdBoss{0x7F020024};
constexpr ClassID kUngroupCmdBoss{0x404};
constexpr ClassID kSetLockCmdBoss{0x7F020025};
constexpr ClassID kSetGraphicAttrCmdBoss{0x7F020026};
constexpr ClassID kSetFrameContentCmdBoss{0x7F020027};
constexpr ClassID kAddAdornmentCmdBoss{0x2C3B};     // data: IClassIDData
constexpr ClassID kRemoveAdornmentCmdBoss{0x2C3C};  // data: IClassIDData
constexpr ClassID kMoveToLayerCmdBoss{0x7F020028};
constexpr ClassID kSetItemLabelCmdBoss{0x7F02002C};
constexpr ClassID kOverrideMasterItemCmdBoss{0x7F020029};
constexpr ClassID kDetachOverrideCmdBoss{0x7F02002A};
constexpr ClassID kRemoveLocalOverridesCmdBoss{0x7F02002B};
constexpr ClassID kSetMasterItemFlagCmdBoss{0x7F02002D};
constexpr ClassID kSetPlacedContentAttrCmdBoss{0x7F020038};
constexpr ClassID kMoveToIndexCmdBoss{0x7F02002F};

// The signal boss responders to kDuplicateSpreadSignalResponderService receive
// (IDuplicateSpreadSignalData, ISpreadList.h).
constexpr ClassID kDuplicateSpreadSignalBoss{0x7F020030};
// Responders (IResponder, IDocument.h) listing this service hear every spread duplication.
constexpr ServiceID kDuplicateSpreadSignalResponderService{0x7F020031};

// --- Interfaces ---------------------------------------------------------------------------------

constexpr InterfaceID IID_IHIERARCHY{0x7F020101};
constexpr InterfaceID IID_IGEOMETRY{0x7F020102};
constexpr InterfaceID IID_ISPREADLIST{0x7F020103};
constexpr InterfaceID IID_ISPREAD{0x7F020104};
constexpr InterfaceID IID_ISPREADLAYER{0x7F020105};
constexpr InterfaceID IID_IPAGELIST{0x7F020106};
constexpr InterfaceID IID_IPAGEMASTER{0x7F020107};
constexpr InterfaceID IID_IMASTERSPREADLIST{0x7F020108};
constexpr InterfaceID IID_IMASTERSPREAD{0x7F020109};
constexpr InterfaceID IID_ILAYERLIST{0x7F02010A};
constexpr InterfaceID IID_IDOCUMENTLAYER{0x7F02010B};
constexpr InterfaceID IID_ISECTIONLIST{0x7F02010C};
constexpr InterfaceID IID_ISECTION{0x7F02010D};
constexpr InterfaceID IID_IGRAPHICSTYLE{0x7F02010E};
constexpr InterfaceID IID_IITEMLOCKDATA{0x7F02010F};
constexpr InterfaceID IID_IPLACEDGRAPHICDATA{0x7F020110};
constexpr InterfaceID IID_ILAYOUTCMDDATA{0x7F020111};
constexpr InterfaceID IID_IPAGEOVERRIDES{0x7F020112};
constexpr InterfaceID IID_IDUPLICATESPREADSIGNALDATA{0x7F020113};
constexpr InterfaceID IID_IGRAPHICFRAMEDATA{0x16CD};
constexpr InterfaceID IID_ICLASSIDDATA{0x16C};
constexpr InterfaceID IID_IADORNMENTLIST{0x2C25};
constexpr InterfaceID IID_IADORNMENTSHAPE{0x7F020114};  // the host's drawing hook of an adornment class
constexpr InterfaceID IID_IITEMLABELDATA{0x7F020115};  // on every page item (IPageItemData.h)
constexpr InterfaceID IID_IMASTERITEMDATA{0x1405};     // on every page item (IPageItemData.h)
constexpr InterfaceID IID_ILOCKUTILS{0x3734};  // on the session boss
constexpr InterfaceID IID_IITEMLISTUTILS{0x10817};  // on the session boss (IItemListUtils.h)
constexpr InterfaceID IID_IITEMTRANSFORM{0x2C07};            // on every page item (IItemTransform.h)
constexpr InterfaceID IID_IPAGEBOUNDSUTILITY{0x2C5A};        // on the session boss
constexpr InterfaceID IID_IPLACEDCONTENTATTRIBUTES{0x8802};  // on placed images and PDF pages

// --- Implementations other areas aggregate ------------------------------------------------------

// A class that joins the layout tree without deriving from kPageItemBoss aggregates these two:
// kHierarchyImpl under IID_IHIERARCHY and kPageItemGeometryImpl under IID_IGEOMETRY (both
// persistent; the geometry keeps inner bounds and an inner-to-parent matrix).
constexpr ImplementationID kHierarchyImpl{0x7F020201};
constexpr ImplementationID kPageItemGeometryImpl{0x7F020202};
