// Finding and putting records of tag blocks: the two operations through which every plug-in of
// the family reads and edits the keyed records that page items and documents keep. The format,
// its soundness rules and the shared walk and edit are in TagBlockFormat.h; the block lives in a
// memory block of the session's memory-block service.
#pragma once

#include "PMTypes.h"
#include "TagBlockFormat.h"

// ---- Keys used across the system ---------------------------------------------------------------
// Each key's owner defines its record's contents.

// Page-item tag data of the current product mode.
constexpr uint32 kFrameLinkTagKey = MakeTagKey("AQMp");         // serialised link record of a frame
constexpr uint32 kChartTagKey = MakeTagKey("AQMq");             // chart tag record, 268 bytes
// Page-item tag data of merge mode.
constexpr uint32 kActionFrameTagKey = MakeTagKey("zazP");       // action-frame JSON record
constexpr uint32 kControlBoxTagKey = MakeTagKey("zazG");        // control-box kind, int32 in machine order
constexpr uint32 kVariableMarkTagKey = MakeTagKey("zazH");      // presence marks a variable item
constexpr uint32 kPassThroughTagKey = MakeTagKey("zazL");       // presence marks a pass-through image
constexpr uint32 kPDFPlaceOptionsTagKey = MakeTagKey("zazQ");   // PDF place options as JSON
constexpr uint32 kOldPDFPlaceOptionsTagKey = MakeTagKey("zazM");  // the older form, read without "zazQ"
constexpr uint32 kPlacedPictureTagKey = MakeTagKey("zazI");     // placed-picture mark, 8 bytes in machine order
constexpr uint32 kObjectNameTagKey = MakeTagKey("zazJ");        // object name: big-endian int32 version 1, name
constexpr uint32 kThreadedFrameTagKey = MakeTagKey("zazK");     // thread record (merge/engine/TemplateThreads.h)
// Document data block.
constexpr uint32 kCurrentSetupTagKey = MakeTagKey("AQMs");      // current-setup record, 620 bytes
constexpr uint32 kRecordDefinitionTagKey = MakeTagKey("AQMg");  // text of the document's record definition
constexpr uint32 kLabelSortTagKey = MakeTagKey("zazN");         // label-sort settings, 20 bytes
constexpr uint32 kPreflightInfoTagKey = MakeTagKey("zazO");     // pre-flight information text, UTF-8
// The rules plug-in's page-item and page tag data.
constexpr uint32 kRuleDataTagKey = MakeTagKey("AQMf");

// ---- Operations --------------------------------------------------------------------------------

// Looks up the record of `key` in `block` (null, or a memory block of the service). Returns
// whether it is found; not for a null block, a missing key, a block that is not valid (its memory
// size is not its total + 8), a key that lies behind damage (a record head without room or a data
// length outside 0 to what remains: the walk stops there), and a key with two records (neither
// can be told to be the current one). Nothing outside the block is read.
// When found, `*data` (when asked for) is a new memory block of exactly the data's length holding
// a copy of it, which the caller frees, and `*length` (when asked for) the data's length; with
// only the length asked for nothing is allocated. When the copy cannot be allocated the result is
// false. When not found, `*data` is null and `*length` 0.
[[nodiscard]] bool FindTagRecord(const void* block, uint32 key, void** data, int32* length);

// Puts the record of `key` into the block held by `*blockVar` (which may hold null): any record of
// the key is removed, and with `data` (even of length 0) a copy of the `length` bytes goes at the
// end of the block, which then lives in a new memory block (the old one is freed). With `data`
// null the record is only removed (the block shrinks in place); a variable holding null gets an
// empty block either way. Returns true when the variable holds the edited block; false, with the
// variable and the block's bytes exactly as they were, when memory runs out, when `blockVar` is
// missing or the length negative, and when the block is not sound: an invalid or damaged block is
// never replaced or edited, since that would silently lose the records it holds. CheckTagBlock
// tells a caller which it was (kTagBlockDamagedError), and the caller decides whether to discard
// the block.
[[nodiscard]] bool PutTagRecord(void** blockVar, uint32 key, const void* data, int32 length);
