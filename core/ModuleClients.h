// Requests the data-merge plug-in sends to modules outside the system. Each answers -1 when the
// request was not delivered (the module is not installed) or the module answered a non-zero
// block result.
#pragma once

#include "PMTypes.h"

#include <cstddef>

// The copy-fit record: 360 bytes, cleared before each request.
namespace CopyFitRecord {
constexpr std::size_t kSize = 360;
constexpr std::size_t kStatus = 0;       // int16, written by the module
constexpr std::size_t kMethod = 4;       // int16, method index or number
constexpr std::size_t kMethodName = 32;  // length-prefixed name, the answer of 906
constexpr std::size_t kFrame = 344;      // the frame's UIDRef, 16 bytes
}  // namespace CopyFitRecord

constexpr int32 kCopyFitGetMethodNameOp = 906;

// The name of copy-fit method `index` into `name` (a 256-byte length-prefixed string; empty
// when the request was not delivered). Answers the module's status word, or -1.
int16 CopyFitGetMethodName(int16 index, unsigned char* name);
