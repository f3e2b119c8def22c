// Palettes (floating panels): widget trees built from a plug-in's palette resource, shown and
// hidden by the session. A palette is built when it is first shown and kept, with its widgets'
// state, until the session ends; hiding it keeps it. Its class (kPaletteBoss or one deriving from
// it) may add an observer (IID_IWIDGETOBSERVER), attached while the palette is shown.
// Palettes are named by their panel's widget ID.
#pragma once

#include "HostAPI.h"
#include "IWidgets.h"

#include <vector>

struct PaletteInfo {
    PluginID plugin;
    int32 rsrcID = 0;
    WidgetID panelID;
    bool shown = false;
};

class PaletteManager {
public:
    // False when no loaded plug-in has a palette resource with that panel ID.
    HOST_API static bool ShowPalette(WidgetID panelID);
    HOST_API static bool HidePalette(WidgetID panelID);
    HOST_API static bool IsShown(WidgetID panelID);
    // The palette's panel (built when needed), with one reference; null for an unknown palette.
    HOST_API static IControlView* QueryPalette(WidgetID panelID);
    // A widget of the palette, searched 9,999 levels deep (not referenced); null when the palette
    // was never built or lacks the widget.
    HOST_API static IControlView* FindPaletteWidget(WidgetID panelID, WidgetID widget);
    // The palettes built in this session, in the order they were first shown.
    HOST_API static std::vector<PaletteInfo> ListPalettes();
    // Hides every palette and lets it go, as the session's end does; a later show builds it anew.
    HOST_API static void ReleaseAll();
};
