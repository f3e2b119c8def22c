// IDs of the plug-in "VRQ Ostrel".
#pragma once

#include "PMTypes.h"

constexpr PluginID kOstrelPluginID{0xFA500};
constexpr const char* kOstrelPluginName = "VRQ Ostrel";
