// The link and page-item requests of the module request service: other modules and scripts tag
// documents without the palettes. They write variable links onto text ranges and frames, change or
// renumber link keys, read the selected frames and their links, apply and remove frame links on
// item lists, name page items, find control boxes and name boxes, convert between plain-text tags
// and data tags, and read or set a few marks of page items.
//
// Links are written under the slug names and into the page-item data of the current product mode.
// Every link a request writes is built afresh from that request's slots alone; a text longer than
// the link field it goes into is refused (-1), never cut, so that no link is written with another
// key or name than the one asked for.
#pragma once

#include "PMTypes.h"

constexpr int32 kReqChangeItemKeys = 553;
constexpr int32 kReqApplyCatalogTextLink = 557;
constexpr int32 kReqCollectLinkKeys = 568;
constexpr int32 kReqGetPlacedPictureInfo = 575;
constexpr int32 kReqGetSelectedFrames = 580;
constexpr int32 kReqGetSelectedFrameLink = 581;
constexpr int32 kReqApplyFrameLinkToItems = 582;
constexpr int32 kReqRemoveFrameLinks = 583;
constexpr int32 kReqIsPassThroughImage = 587;
constexpr int32 kReqCollectNameBoxes = 588;
constexpr int32 kReqFindControlBoxItems = 589;
constexpr int32 kReqSetItemKeysToNumber = 1216;
constexpr int32 kReqFindNamedObject = 1217;
constexpr int32 kReqSetObjectName = 1218;
constexpr int32 kReqGetObjectName = 1219;
constexpr int32 kReqConvertTagsAndLinksCatalog = 1233;
constexpr int32 kReqConvertTagsAndLinks = 1257;
constexpr int32 kReqWriteCatalogFrameLink = 1244;
constexpr int32 kReqWriteFrameLink = 1270;
constexpr int32 kReqApplyTextLink = 1271;
constexpr int32 kReqSetPdfPageNumber = 1279;
constexpr int32 kReqGetControlBoxKind = 1406;
constexpr int32 kReqGetItemMark = 1407;

// The separator between the keys op 568 gathers.
constexpr const char* kCollectedLinkKeySeparator = ",";

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterLinkRequests();
