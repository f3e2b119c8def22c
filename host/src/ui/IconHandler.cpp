#include "IconHandler.h"

#include "../HostInternal.h"

#include <algorithm>

IconHandler::IconHandler(PluginID plugin, int32 iconID, bool highlighted, bool dimmed, PMReal opacity,
                         PMReal resolution)
    : fHighlighted(highlighted), fDimmed(dimmed), fOpacity(opacity), fResolution(resolution) {
    (void)Load(plugin, iconID);  // a handler without its icon answers IsLoaded false
}

bool IconHandler::Load(PluginID plugin, int32 iconID) {
    IconResourceDef icon;
    fLoaded = hostimpl::FindPlugInIcon(plugin, iconID, &icon);
    fPlugin = fLoaded ? plugin : PluginID();
    fIconID = fLoaded ? iconID : 0;
    fWidth = fLoaded ? icon.width : 0;
    fHeight = fLoaded ? icon.height : 0;
    return fLoaded;
}

void IconHandler::Draw(IGraphicsPort* port, const PMMatrix& matrix) const {
    if (!port || !fLoaded) return;
    // Icons keep their size in the port's own units at every zoom: the origin is carried into
    // them and the icon drawn there, each axis the way the two transforms together turn it.
    const PMMatrix current = port->GetMatrix();
    bool invertible = false;
    const PMMatrix back = current.Inverse(&invertible);
    if (!invertible) return;
    const PMPoint origin = current.TransformPoint(PMPoint(matrix.Tx(), matrix.Ty()));
    const PMReal sx = matrix.A() * current.A() < 0 ? -1 : 1;
    const PMReal sy = matrix.D() * current.D() < 0 ? -1 : 1;
    const PMReal x2 = origin.X() + sx * fWidth, y2 = origin.Y() + sy * fHeight;
    port->Save();
    port->Concat(back);
    port->Icon(PMRect(std::min(origin.X(), x2), std::min(origin.Y(), y2), std::max(origin.X(), x2),
                      std::max(origin.Y(), y2)),
               fPlugin, fIconID);
    port->Restore();
}
