// The chart tag record of a page item ("AQMq" of its tag data): 268 bytes, kept exactly as the
// record lies in memory, integers in the machine's own byte order. The walkers read it through a
// copy, so that a stored block of the wrong size never reaches them.
#pragma once

#include "PMTypes.h"

#include <cstddef>

namespace ChartTagRecord {
constexpr std::size_t kSize = 268;
constexpr std::size_t kFirstWord = 0;      // copied with the record, not read
constexpr std::size_t kFoundFlag = 4;      // int32: -1 when no chart tag was found
constexpr std::size_t kName = 8;           // length-prefixed chart tag name
constexpr std::size_t kNameSize = 256;
constexpr std::size_t kDropDownIndex = 264;  // int32
static_assert(kFirstWord + 4 == kFoundFlag, "the found flag follows the first word");
static_assert(kFoundFlag + 4 == kName, "the name follows the found flag");
static_assert(kName + kNameSize == kDropDownIndex, "the drop-down index follows the name");
static_assert(kDropDownIndex + 4 == kSize, "the drop-down index ends the record");
}  // namespace ChartTagRecord

// The status of a chart tag record that cannot be had: no memory for a copy.
constexpr int16 kChartTagNoMemory = 312;
// A stored block shorter than a chart tag record: it is not copied (nothing of it is read).
constexpr int16 kChartTagRecordDamaged = 313;

// Copies the record in `block` (a memory block) into `destination` (268 bytes) when both are
// given, and frees the block when `freeBlock` is set, in every case. A non-zero `status` is
// returned at once, nothing copied. A block shorter than the record is neither copied nor freed-and-forgotten: it is
// freed as asked and kChartTagRecordDamaged is the answer. 0 otherwise.
[[nodiscard]] int16 CopyChartTagRecord(void* block, int16 freeBlock, unsigned char* destination, int16 status);
// A new 268-byte memory block holding a copy of `record` (the caller frees it). A non-zero
// `status` is returned at once; kChartTagNoMemory when the block cannot be had.
[[nodiscard]] int16 DuplicateChartTagRecord(const unsigned char* record, void** out, int16 status);
