// The run-script request 1201 as the module reads it: the request block's args point to the
// 368-byte status record, its extra to the 2,440-byte argument record (core/RequestRecords.h),
// whose slots carry:
//
//   slot 0  the script's file name, length-prefixed (a length byte, then up to 255 bytes)
//   slot 1  char**: where the module stores its result text, or null when none is wanted
//   slot 2  int32*: where the module stores the result text's length, or null
//   slot 3  the folder of the script, a zero-terminated UTF-8 path; null: the name is the path
//
// The result text is a block of the session's memory-block service holding the text and a
// terminating zero byte that the length does not count; the sender frees it (FreeMemoryBlock).
// Without a result (a script whose value is undefined, or any failure) *slot 1 is null and
// *slot 2 is 0.
#pragma once

#include "PMTypes.h"
#include "RequestRecords.h"

namespace RunScriptRecord {
constexpr int32 kOpcode = 1201;
constexpr int32 kNameSlot = 0;
constexpr int32 kResultTextSlot = 1;
constexpr int32 kResultLengthSlot = 2;
constexpr int32 kFolderSlot = 3;
static_assert(kFolderSlot < LargeRequestArgs::kSlotCount, "the slots lie in the argument record");
}  // namespace RunScriptRecord

// The module's statuses: the block's result (sign-extended) and the status record's int32 at 0.
enum ScriptRunStatus : int16 {
    kScriptRan = 0,
    kScriptBadRequest = -12001,       // no status or argument record, or no script name
    kScriptNotFound = -12002,         // no such file, a folder, or a file that cannot be read
    kScriptCompiledNotRunnable = -12003,  // a compiled ".jsxbin" script: its form is not public
    kScriptSyntaxError = -12004,      // the script does not compile; the message names the line
    kScriptThrew = -12005,            // the script threw an error it did not catch
    kScriptTimeLimit = -12006,        // stopped at the time limit
    kScriptMemoryLimit = -12007,      // stopped at the memory limit, or the file is larger
    kScriptNoMemory = -12008,         // no memory-service block for the result text
};
