// The page-item label requests as the module reads them: the request block's args point to the
// 368-byte status record, its extra to the 2,440-byte argument record (core/RequestRecords.h),
// whose slots carry:
//
//   slot 0  const UIDRef*: the page item
//   slot 1  the label: 1236 writes it (256 bytes: a length byte, then up to 255 bytes of UTF-8),
//           1259 reads it (length-prefixed UTF-8)
//   slot 2  void**: 1236 writes null there (the module keeps no data block for an item); 1259
//           ignores it
//   slot 3  uint8*: 1236 writes 0 there; 1259 ignores it
//   slots 4 to 6  int32*: 1236 writes 0 to each given one; 1259 ignores them
//
// Request 1236 answers 0 when the item carries a label, kItemLabelUnknown when it carries none
// (the module does not know the item). Request 1259 sets the item's label through the host's
// label command (one undo step); a label that is not UTF-8 or an item that is no page item is
// refused with kItemLabelRefused and nothing changes.
#pragma once

#include "PMTypes.h"
#include "RequestRecords.h"

namespace ItemLabelRecord {
constexpr int32 kQueryOpcode = 1236;
constexpr int32 kSetOpcode = 1259;
constexpr int32 kItemSlot = 0;
constexpr int32 kLabelSlot = 1;
constexpr int32 kDataSlot = 2;
constexpr int32 kFlagSlot = 3;
constexpr int32 kFirstValueSlot = 4;
constexpr int32 kValueCount = 3;
static_assert(kFirstValueSlot + kValueCount <= LargeRequestArgs::kSlotCount, "the slots lie in the argument record");
// The most bytes a length-prefixed label holds.
constexpr int32 kLabelLimit = 255;
}  // namespace ItemLabelRecord

enum ItemLabelStatus : int16 {
    kItemLabelKnown = 0,
    kItemLabelBadRequest = -12101,  // no status or argument record, no item or no label slot
    kItemLabelUnknown = -12102,     // 1236: the item carries no label (or is no page item)
    kItemLabelRefused = -12103,     // 1259: the host refused the label, or it is not UTF-8
};
