// IDs of the plug-in "VRQ Plexora Pro".
#pragma once

#include "PMTypes.h"

constexpr PluginID kPlexoraProPluginID{0xC3900};
constexpr const char* kPlexoraProPluginName = "VRQ Plexora Pro";
