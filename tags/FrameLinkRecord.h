// The link record of a page item: its serialised form (LinkRecordForm.h) kept as the "AQMp"
// record of the item's tag data of the current product mode (core/ItemDataBlocks.h).
//
// Both take the running status last and return it at once when it is not 0.
#pragma once

#include "LinkRecord.h"
#include "PMString.h"
#include "UIDRef.h"

struct ExtractionRecord;

// Returned by WriteFrameLinkRecord when the link could not be serialised or stored.
constexpr int16 kFrameLinkNotStored = static_cast<int16>(0xFFFF);

// Sets the found flag to -1, then reads the item's "AQMp" record into `link` when there is one.
// Returns 0 when the item has no link record (found flag -1) or it read (found flag 0); the
// reader's status (LinkRecordForm.h) when the record is damaged.
[[nodiscard]] int16 ReadFrameLinkRecord(const UIDRef& item, dbLinkRec* link, int16 status);

// Serialises `link` and stores it as the item's "AQMp" record (the mode's set-data command, one
// undo step). Returns 0 when stored, kFrameLinkNotStored when serialising or storing failed.
[[nodiscard]] int16 WriteFrameLinkRecord(const UIDRef& item, const dbLinkRec* link, int16 status);

// The extraction record that the item's link names, in the current record definition: 0 with
// *extraction set when found; 1 with *extraction null when the item has no link, its record
// does not read, no definition is current or the definition has no extraction record of that
// name. *linkName (when given) gets the link's search key or field name whenever the link read.
[[nodiscard]] int16 GetLinkDefinitionOfTag(const UIDRef& item, ExtractionRecord** extraction, PMString* linkName);
