// What the merge engine does to a field value between fetching and placing it that needs the
// link's definition or another plug-in: the prefix and suffix of a variable link, and the labels
// of a frame's labels data frame (from the frame-tagging plug-in).
#pragma once

#include "MemoryShims.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>
#include <utility>
#include <vector>

struct ExtractionRecord;
struct StyleRecord;

// The value could not be given its prefix and suffix for want of memory (message 113).
constexpr int16 kLinkValueMemoryError = 113;
// The frame-tagging plug-in's data-frame values block does not hold what it states.
constexpr int16 kDataFrameValuesDamaged = -1;

// The keyword value, prefix and suffix of a fetched value in *data (a memory block of *length
// bytes), in one order for every fetch: returns a non-zero status at once, and 0 without a block.
// *importFilter (when given) becomes 0. Without an extraction record the value is copied into a
// new block. With one, a keyword link first replaces the value (in the value's encoding; a
// keyword that fails returns its status and adds nothing) and makes a no-data *outcome found;
// then, from the outcome as the keyword left it, the prefix is added when its flag is set, the
// outcome is 0 (data found) and either the preference to add it also with a style record is on
// or no style record applies, the suffix likewise; in a UTF-8 value (`utf8` not 0) both are
// converted to UTF-8. The new value replaces the old block, and *importFilter receives the
// record's import filter. When the new block cannot be allocated the old block and length stay as
// they were and kLinkValueMemoryError is returned.
[[nodiscard]] int16 ApplyLinkPrefixSuffix(const ExtractionRecord* extraction, const StyleRecord* style, int16 utf8,
                                          int16* outcome, void** data, int32* length, const UIDRef& item, int32 page,
                                          int16* importFilter, int32 reserved, int32 recordPosition, int16 status);

// Appends to *handle, for each entry of the frame's labels data frame, first its value and then
// its label as length-prefixed strings of at most 255 characters (a new empty handle is allocated
// when *handle holds none). Returns a non-zero status at once. Nothing is appended when the
// frame-tagging plug-in answers no block, a block of another format or one without entries (16
// bytes); 0. A block whose stated size, entry count, entry sizes or terminators do not agree with
// the block is not read: the user is told, nothing is appended and kDataFrameValuesDamaged is
// returned. The block is freed either way.
[[nodiscard]] int16 CollectFrameTagPairs(const UIDRef& frame, MemoryHandle* handle, int16 status);

// One entry of a data-frame values block: its label and its value.
using DataFrameLabelPair = std::pair<std::string, std::string>;
// Reads the entries of a data-frame values block of `available` bytes (the smaller of its memory
// size and the length handed back) into *pairs: true when the block holds exactly what it states
// (stated total within `available`, a count not below 0, every entry inside the total with its
// label terminated inside it and its value's terminator as its last byte, the entries ending at
// the total). Reads nothing past `available` bytes; *pairs is left empty on false.
bool ReadDataFrameLabelPairs(const void* block, int32 available, std::vector<DataFrameLabelPair>* pairs);
