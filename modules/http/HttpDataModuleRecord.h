// The argument record of the HTTP data module's requests 850 to 860, as the engine's client lays
// it out: int16 version (1) at 0, int16 status (written by the module) at 2, then one 8-byte slot
// per argument from offset 8, in the order of the request; a whole number fills the low four
// bytes of its slot. All requests but 850 and 859 end with six answer pointers (to an int16, to a
// memory block pointer, to an int32, to an int32, to a second memory block pointer, to an int32).
//
// The record lives in the sender's memory of the same process, so values are in native byte order
// and slots are read and written with memcpy, never through a struct laid over the bytes.
#pragma once

#include "PMTypes.h"

#include <cstddef>
#include <cstring>

namespace HttpDataRecord {

constexpr std::size_t kSize = 160;
constexpr std::size_t kVersionOffset = 0;
constexpr std::size_t kStatusOffset = 2;
constexpr std::size_t kFirstSlotOffset = 8;
constexpr std::size_t kSlotSize = 8;
constexpr int16 kVersion = 1;

// Opcodes.
constexpr int32 kPresenceOp = 850;
constexpr int32 kAllocHandlesOp = 852;
constexpr int32 kConnectOp = 854;
constexpr int32 kConnectWithPromptOp = 855;
constexpr int32 kDisconnectOp = 857;
constexpr int32 kFreeHandlesOp = 858;
constexpr int32 kListItemOp = 859;
constexpr int32 kExecuteOp = 860;

// Slot indexes of each request's arguments, and where its six answer pointers start.
namespace Alloc { constexpr int kEnvOut = 0, kConnOut = 1, kAnswers = 2; }
namespace Connect {
constexpr int kEnv = 0, kConn = 1, kName = 2, kNameLen = 3, kUser = 4, kUserLen = 5, kPassword = 6,
              kPasswordLen = 7, kAnswers = 8;
}
namespace Prompt {
constexpr int kEnv = 0, kConn = 1, kName = 2, kNameLen = 3, kUser = 4, kUserLen = 5, kPassword = 6,
              kPasswordLen = 7, kCancel = 8, kAnswers = 9;
}
namespace Disconnect { constexpr int kEnv = 0, kConn = 1, kAnswers = 2; }
namespace FreeHandles { constexpr int kEnvIn = 0, kConnIn = 1, kAnswers = 2; }
namespace ListItem { constexpr int kIndex = 0, kName = 1, kNameLen = 2, kTextOut = 3, kLengthOut = 4; }
namespace Execute {
constexpr int kEnv = 0, kConn = 1, kName = 2, kNameLen = 3, kStatement = 4, kStatementLen = 5, kSecond = 6,
              kSecondLen = 7, kParams = 8, kParamCount = 9, kDataOut = 10, kLengthOut = 11, kAnswers = 12;
}

// The six answer pointers, relative to a request's first answer slot.
constexpr int kAnswerInt16 = 0, kAnswerBlock = 1, kAnswerInt32A = 2, kAnswerInt32B = 3, kAnswerErrorText = 4,
              kAnswerErrorLength = 5;
constexpr int kAnswerCount = 6;

static_assert(kFirstSlotOffset + (Execute::kAnswers + kAnswerCount) * kSlotSize <= kSize,
              "the execute request's slots fit the record");

// The parameter table of request 860: up to 16 entries of 48 bytes; name pointer at 0, int32 name
// length at 8, value pointer at 16, int32 value length at 24.
constexpr std::size_t kParamEntrySize = 48;
constexpr std::size_t kParamNameOffset = 0;
constexpr std::size_t kParamNameLengthOffset = 8;
constexpr std::size_t kParamValueOffset = 16;
constexpr std::size_t kParamValueLengthOffset = 24;
constexpr int32 kMaxParams = 16;
static_assert(kParamEntrySize * kMaxParams == 768, "the parameter table is 768 bytes");

constexpr std::size_t SlotOffset(int slot) { return kFirstSlotOffset + std::size_t(slot) * kSlotSize; }

template <class T>
T Read(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(T));
    return value;
}
template <class T>
void Write(void* record, std::size_t offset, T value) {
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof(T));
}

inline int16 GetVersion(const void* r) { return Read<int16>(r, kVersionOffset); }
inline int16 GetStatus(const void* r) { return Read<int16>(r, kStatusOffset); }
inline void SetStatus(void* r, int16 status) { Write(r, kStatusOffset, status); }
inline void SetVersion(void* r, int16 version) { Write(r, kVersionOffset, version); }

// A pointer or 8-byte handle slot.
template <class T>
T GetSlot(const void* r, int slot) { return Read<T>(r, SlotOffset(slot)); }
template <class T>
void SetSlot(void* r, int slot, T value) { Write(r, SlotOffset(slot), value); }
// A whole-number slot: its low four bytes.
inline int32 GetIntSlot(const void* r, int slot) { return Read<int32>(r, SlotOffset(slot)); }
inline void SetIntSlot(void* r, int slot, int32 value) { Write(r, SlotOffset(slot), value); }

}  // namespace HttpDataRecord
