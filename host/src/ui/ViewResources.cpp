// The view resources of the loaded plug-ins, found by plug-in and resource ID or by a palette's
// panel ID. The tables belong to the plug-ins; the host keeps pointers while they are loaded.
#include "DialogInternal.h"
#include "../HostInternal.h"

#include <vector>

namespace hostimpl {
namespace {

// Registration appends to one static list, and both lookups scan it from the front, so the
// earliest registered match wins and a duplicate behind it is not returned. A miss gives an empty
// FoundView. WidgetKindName stands apart: it turns a kind into the word used in descriptions and
// error texts.
struct Entry {
    PluginID plugin;
    const ViewResourceDef* def;
};

std::vector<Entry>& Views() {
    static std::vector<Entry> views;
    return views;
}

}  // namespace

// Keeps the address of `view`, so the definition must neither move nor die before
// ForgetViewResources empties the list.
void RegisterViewResource(PluginID plugin, const ViewResourceDef& view) { Views().push_back({plugin, &view}); }

void ForgetViewResources() { Views().clear(); }

FoundView FindViewResource(PluginID plugin, int32 rsrcID, ViewKind kind) {
    for (const Entry& e : Views()) {
        // An invalid plug-in ID matches the views of every plug-in; the result then tells whose
        // view was hit.
        if (plugin.IsValid() && e.plugin != plugin) continue;
        if (e.def->rsrcID == rsrcID && e.def->kind == kind) return {e.plugin, e.def};
    }
    return {};
}

FoundView FindPaletteResource(WidgetID panelID) {
    for (const Entry& e : Views()) {
        // Another kind of view whose root has the same widget ID is passed over.
        if (e.def->kind == ViewKind::kPalette && e.def->root.id == panelID) return {e.plugin, e.def};
    }
    return {};
}

}  // namespace hostimpl

const char* WidgetKindName(WidgetKind kind) {
    switch (kind) {
        case WidgetKind::kPanel: return "panel";
        case WidgetKind::kStaticText: return "static-text";
        case WidgetKind::kTextEditBox: return "text-edit";
        case WidgetKind::kNumericEditBox: return "numeric-edit";
        case WidgetKind::kCheckBox: return "check-box";
        case WidgetKind::kRadioCluster: return "radio-cluster";
        case WidgetKind::kRadioButton: return "radio-button";
        case WidgetKind::kButton: return "button";
        case WidgetKind::kDropDownList: return "drop-down";
        case WidgetKind::kListBox: return "list-box";
        case WidgetKind::kTreeView: return "tree-view";
        case WidgetKind::kPicture: return "picture";
        case WidgetKind::kPictureButton: return "picture-button";
        case WidgetKind::kProgressBar: return "progress-bar";
        case WidgetKind::kGroupFrame: return "group-frame";
        case WidgetKind::kPanelSet: return "panel-set";
    }
    // Reached only by a value outside the listed kinds.
    return "widget";
}
