// IDs of the plug-in "VRQ PX Tag Display".
#pragma once

#include "PMTypes.h"

constexpr PluginID kPXTagDisplayPluginID{0x1B9B00};
constexpr const char* kPXTagDisplayPluginName = "VRQ PX Tag Display";
