// The argument records of the ODBC requests 800 to 810 and the parameter table of a fetch.
//
// Records live in the sender's memory in the same process: native byte order, 8-byte pointers.
// Every record is 152 bytes: int16 version (1) at 0, int16 status at 2 (written by the module),
// the request's fields from offset 8. Fields are reached through the offsets below with memcpy,
// never through a struct laid over the bytes.
#pragma once

#include "PMTypes.h"

#include <cstddef>
#include <cstring>

namespace OdbcArgs {

constexpr std::size_t kRecordSize = 152;
constexpr std::size_t kVersionOffset = 0;
constexpr std::size_t kStatusOffset = 2;
constexpr int16 kRecordVersion = 1;

// Opcodes.
constexpr int32 kPresenceOp = 800;
constexpr int32 kAllocHandlesOp = 802;
constexpr int32 kConnectOp = 804;
constexpr int32 kConnectPromptOp = 805;
constexpr int32 kDisconnectOp = 807;
constexpr int32 kFreeHandlesOp = 808;
constexpr int32 kListEntryOp = 809;
constexpr int32 kExecuteOp = 810;

// 802 and 808: pointers to the handles.
constexpr std::size_t kEnvHandlePtr = 8;
constexpr std::size_t kDbcHandlePtr = 16;
// 804, 805, 807, 810: the handles by value.
constexpr std::size_t kEnvHandle = 8;
constexpr std::size_t kDbcHandle = 16;
// 804: characters and int32 lengths.
constexpr std::size_t kConnectName = 24;
constexpr std::size_t kConnectNameLen = 32;
constexpr std::size_t kConnectUser = 40;
constexpr std::size_t kConnectUserLen = 48;
constexpr std::size_t kConnectPassword = 56;
constexpr std::size_t kConnectPasswordLen = 64;
// 805: pointers to the character pointers and to the lengths, then the cancel byte pointer.
constexpr std::size_t kPromptNamePtr = 24;
constexpr std::size_t kPromptNameLenPtr = 32;
constexpr std::size_t kPromptUserPtr = 40;
constexpr std::size_t kPromptUserLenPtr = 48;
constexpr std::size_t kPromptPasswordPtr = 56;
constexpr std::size_t kPromptPasswordLenPtr = 64;
constexpr std::size_t kPromptCancelPtr = 72;
// 809.
constexpr std::size_t kListIndexPtr = 8;
constexpr std::size_t kListName = 16;
constexpr std::size_t kListNameLen = 24;
constexpr std::size_t kListTextPtr = 32;
constexpr std::size_t kListTextLenPtr = 40;
// 810.
constexpr std::size_t kExecName = 24;
constexpr std::size_t kExecNameLen = 32;
constexpr std::size_t kExecFirst = 40;
constexpr std::size_t kExecFirstLen = 48;
constexpr std::size_t kExecSecond = 56;
constexpr std::size_t kExecSecondLen = 64;
constexpr std::size_t kExecParamTable = 72;
constexpr std::size_t kExecParamCount = 80;
constexpr std::size_t kExecDataPtr = 88;
constexpr std::size_t kExecDataLenPtr = 96;

// Where the six result pointers start: {int16*, void**, int32*, int32*, void**, int32*}.
constexpr std::size_t kResultsAfterHandles = 24;  // 802, 807, 808
constexpr std::size_t kResultsOfConnect = 72;     // 804
constexpr std::size_t kResultsOfPrompt = 80;      // 805
constexpr std::size_t kResultsOfExecute = 104;    // 810
// The diagnostic text's block and its length are the last two places, as the engine reads a
// module's error text; the SQLSTATE's block is the second.
constexpr std::size_t kResultStatus = 0;
constexpr std::size_t kResultStateBlock = 8;
constexpr std::size_t kResultNativeError = 16;
constexpr std::size_t kResultRowCount = 24;
constexpr std::size_t kResultTextBlock = 32;
constexpr std::size_t kResultTextLength = 40;
constexpr std::size_t kResultPointersSize = 48;
static_assert(kResultsOfExecute + kResultPointersSize == kRecordSize, "execute's results end the record");
static_assert(kResultsOfPrompt + kResultPointersSize <= kRecordSize, "prompt's results fit the record");

// The parameter table: up to 16 entries of 48 bytes.
constexpr std::size_t kParamTableSize = 768;
constexpr std::size_t kParamEntrySize = 48;
constexpr int32 kMaxParams = 16;
constexpr std::size_t kParamName = 0;
constexpr std::size_t kParamNameLen = 8;
constexpr std::size_t kParamValue = 16;
constexpr std::size_t kParamValueLen = 24;
static_assert(kParamEntrySize * kMaxParams == kParamTableSize, "16 entries fill the table");
static_assert(sizeof(void*) == 8, "records carry 8-byte pointers");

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

}  // namespace OdbcArgs
