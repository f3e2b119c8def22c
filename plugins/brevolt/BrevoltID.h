// IDs of the plug-in "VRQ Brevolt".
#pragma once

#include "PMTypes.h"

constexpr PluginID kBrevoltPluginID{0x182900};
constexpr const char* kBrevoltPluginName = "VRQ Brevolt";
