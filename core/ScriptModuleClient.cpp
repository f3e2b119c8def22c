/*
 * Packs the caller's pointers into a request, sends it to the scripting-support module and returns
 * the status left in the block; the result text and length go straight through the caller's
 * pointers.
 */
#include "ScriptModuleClient.h"

#include "ModuleRouter.h"
#include "RequestRecords.h"

#include <vector>

using RecordBytes::Set;

uint16 ScriptModuleRunFile(const unsigned char* scriptName, const void* folder, char** resultText,
                           int32* resultLength) {
    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    std::vector<unsigned char> args(LargeRequestArgs::kSize, 0);
    Set<const void*>(args.data(), LargeRequestArgs::SlotOffset(0), scriptName);
    Set<char**>(args.data(), LargeRequestArgs::SlotOffset(1), resultText);
    Set<int32*>(args.data(), LargeRequestArgs::SlotOffset(2), resultLength);
    // The slot order is not the parameter order: the folder, second parameter, goes in slot 3.
    Set<const void*>(args.data(), LargeRequestArgs::SlotOffset(3), folder);
    TGPXModuleRequest block(kModuleNotAnsweredResult, kReqScriptRunFile, status, args.data());
    // An absent module leaves the preset in the block's result.
    (void)SendModuleMessage(kScriptingSupportModuleCode, 0, &block);
    return static_cast<uint16>(block.GetStatus());
}

