// The link record of a page item: its serialised form (LinkRecordForm.h) kept as the "AQMp"
// record of the item's tag data of the current product mode (core/ItemDataBlocks.h).
//
// Both take the running status last and return it at once when it is not 0.
#pragma once

#include "LinkRecord.h"
#include "UIDRef.h"

// Returned by WriteFrameLinkRecord when the link could not be serialised or stored.
constexpr int16 kFrameLinkNotStored = static_cast<int16>(0xFFFF);

// Sets the found flag to -1, then reads the item's "AQMp" record into `link` when there is one.
// Returns 0 when the item has no link record (found flag -1) or it read (found flag 0); the
// reader's status (LinkRecordForm.h) when the record is damaged.
[[nodiscard]] int16 ReadFrameLinkRecord(const UIDRef& item, dbLinkRec* link, int16 status);

// Serialises `link` and stores it as the item's "AQMp" record (the mode's set-data command, one
// undo step). Returns 0 when stored, kFrameLinkNotStored when serialising or storing failed.
[[nodiscard]] int16 WriteFrameLinkRecord(const UIDRef& item, const dbLinkRec* link, int16 status);
