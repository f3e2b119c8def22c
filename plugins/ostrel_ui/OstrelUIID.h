// IDs of the plug-in "VRQ Ostrel-UI".
#pragma once

#include "PMTypes.h"

constexpr PluginID kOstrelUIPluginID{0xFA400};
constexpr const char* kOstrelUIPluginName = "VRQ Ostrel-UI";
