// The request the module request service sends to the scripting-support module ("AQMS") to run a
// script file: for the session and preprocessing scripts and the script menu items.
#pragma once

#include "PMTypes.h"

constexpr int32 kReqScriptRunFile = 1201;

// Asks the scripting-support module to run the script `scriptName` (length-prefixed) from
// `folder` (a host file reference). The module stores a C-heap text at *resultText (the caller
// frees it) and its length at *resultLength when those are given. Answers the low 16 bits of the
// block's result: 0 when the script ran, the module's error code, or 0xFFFF when no
// scripting-support module answered.
[[nodiscard]]
uint16 ScriptModuleRunFile(const unsigned char* scriptName, const void* folder, char** resultText,
                           int32* resultLength);

