// The object-name record of a page item: a name that module requests give an item and find it
// by later. It is the record "zazJ" (kObjectNameTagKey) in the page-item tag data of the product
// mode (core/ItemDataBlocks.h).
//
// | offset | size | field                                                    |
// |--------|------|----------------------------------------------------------|
// | 0      | 4    | version, big-endian: 1                                   |
// | 4      | 256  | the name, length-prefixed: at most 255 characters        |
//
// A stored record is read only when it is version 1 and its block holds the whole name its length
// byte announces; a shorter block or another version names nothing. An item without a name keeps
// no record at all.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

constexpr int32 kObjectNameVersionOffset = 0;
constexpr int32 kObjectNameTextOffset = 4;
constexpr int32 kObjectNameTextSize = 256;
constexpr int32 kObjectNameRecordSize = 260;
constexpr uint32 kObjectNameVersion = 1;
static_assert(kObjectNameTextOffset == kObjectNameVersionOffset + 4, "the name follows the version");
static_assert(kObjectNameRecordSize == kObjectNameTextOffset + kObjectNameTextSize, "the name ends the record");

// Reads a stored record of `length` bytes into `name` (a 256-byte length-prefixed destination):
// true when it is version 1 and holds its whole name. Otherwise false and `name` is empty.
[[nodiscard]] bool ReadObjectNameRecord(const uint8* record, int32 length, unsigned char* name);
// Fills a record of kObjectNameRecordSize bytes: version 1 and `name` (length-prefixed; null is
// empty), the bytes after the name zero.
void WriteObjectNameRecord(uint8* record, const unsigned char* name);

// Gives `item` the name `name` (length-prefixed), in the tag data of the current product mode; an
// empty or missing name removes the item's record. Answers whether the write FAILED: true for no
// item or a record the item's tag data would not take (the item keeps what it had).
[[nodiscard]] bool SetItemObjectName(const UIDRef& item, const unsigned char* name);
// `name` (256 bytes) becomes the item's name, empty when it has none or its record is not one this
// system reads. 1 for no item or no output; else 0.
[[nodiscard]] int16 GetItemObjectName(const UIDRef& item, unsigned char* name);
