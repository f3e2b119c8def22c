// IDs of the plug-in "VRQ KV Tag Display".
#pragma once

#include "PMTypes.h"

constexpr PluginID kKVTagDisplayPluginID{0x13C700};
constexpr const char* kKVTagDisplayPluginName = "VRQ KV Tag Display";
