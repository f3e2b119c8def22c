// IDs of the plug-in "VRQ Codexa Module".
#pragma once

#include "PMTypes.h"

constexpr PluginID kCodexaModulePluginID{0xE6300};
constexpr const char* kCodexaModulePluginName = "VRQ Codexa Module";
