// The request the module request service sends to the scripting-support module ("AQMS") to run a
// script file: for the session and preprocessing scripts and the script menu items.
#pragma once

#include "PMTypes.h"

constexpr int32 kReqScriptRunFile = 1201;

// Asks the scripting-support module to run the script `scriptName` (length-prefixed) from
// `folder` (a zero-terminated UTF-8 path; null: the name is the path). The module stores its
// result text at *resultText, a block of the memory-block service with a terminating zero byte
// (the caller frees it with FreeMemoryBlock), and its length at *resultLength when those are
// given; without a result (or on failure) they become null and 0. Answers the low 16 bits of the
// block's result: 0 when the script ran, the module's status (modules/scripting/RunScriptRecord.h),
// or 0xFFFF when no scripting-support module answered.
[[nodiscard]]
uint16 ScriptModuleRunFile(const unsigned char* scriptName, const void* folder, char** resultText,
                           int32* resultLength);

