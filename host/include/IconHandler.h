// Plug-in icons. A plug-in lists its icons in its resources (PluginResources::icons, PlugIn.h);
// an IconHandler loads one by plug-in and icon ID and draws it through a graphics port. The
// stand-in keeps no images: the port records the icon (`icon L T R B PLUGIN ID`) and a rendered
// picture shows a grey tile of the icon's size.
#pragma once

#include "GraphicsPort.h"
#include "HostAPI.h"
#include "PMGeometry.h"
#include "PMTypes.h"

class HOST_API IconHandler {
public:
    // Loads the icon at once (see Load). `highlighted` and `dimmed` draw the icon's selected and
    // disabled forms, `opacity` (0 to 1) how much of it covers what lies below, `resolution` the
    // image's pixels a point; the stand-in keeps them with the handler and draws the plain icon.
    IconHandler(PluginID plugin, int32 iconID, bool highlighted = false, bool dimmed = false, PMReal opacity = 1.0,
                PMReal resolution = 1.0);

    // Replaces the icon by `iconID` of `plugin`; false, and the handler then holds no icon, when
    // the plug-in is not loaded or lists no such icon.
    bool Load(PluginID plugin, int32 iconID);
    bool IsLoaded() const { return fLoaded; }
    PluginID GetPluginID() const { return fPlugin; }
    int32 GetIconID() const { return fIconID; }  // 0 when none is loaded
    // The icon's size in points (0 when none is loaded).
    PMReal GetWidth() const { return fWidth; }
    PMReal GetHeight() const { return fHeight; }
    // The forms the handler was made with.
    bool IsHighlighted() const { return fHighlighted; }
    bool IsDimmed() const { return fDimmed; }
    PMReal GetOpacity() const { return fOpacity; }
    PMReal GetResolution() const { return fResolution; }

    // Draws the icon with its top-left corner at `matrix`'s origin (in the port's coordinates now in
    // force) at its own size in the port's device units, whatever the zoom: an axis on which
    // `matrix` and the port's transform scale with opposite signs is flipped. Nothing when no icon
    // is loaded, the port is null or its transform cannot be inverted.
    void Draw(IGraphicsPort* port, const PMMatrix& matrix) const;

private:
    PluginID fPlugin;
    int32 fIconID = 0;
    bool fLoaded = false;
    PMReal fWidth = 0;
    PMReal fHeight = 0;
    bool fHighlighted;
    bool fDimmed;
    PMReal fOpacity;
    PMReal fResolution;
};
