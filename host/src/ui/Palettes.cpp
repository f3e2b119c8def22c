// Palettes: built from a plug-in's palette resource when first shown, kept with their widgets'
// state for the rest of the session, their observer attached while shown.
#include "DialogInternal.h"
#include "../HostInternal.h"
#include "Palettes.h"

namespace hostimpl {
namespace {

// Keeps one record for each palette built, in a static list shared by the PaletteManager calls.
// ShowPalette and QueryPalette go through Build, which makes the widgets on first demand; hiding
// leaves them in place, and ReleaseAll lets them go. SetShown changes visibility and observers
// together. Pointers from Find and Build point into the list, so they hold only until it next
// grows or is emptied.
struct Palette {
    PluginID plugin;
    int32 rsrcID;
    WidgetID panelID;
    IControlView* root;  // referenced
    bool shown;
};

std::vector<Palette>& Palettes() {
    static std::vector<Palette> palettes;
    return palettes;
}

Palette* Find(WidgetID panelID) {
    for (Palette& p : Palettes()) {
        if (p.panelID == panelID) return &p;
    }
    return nullptr;
}

// The palette, built from its resource when this session has not built it yet.
Palette* Build(WidgetID panelID) {
    if (Palette* p = Find(panelID)) return p;
    const FoundView found = FindPaletteResource(panelID);
    if (!found.def) return nullptr;
    const ClassID cls = found.def->cls.IsValid() ? found.def->cls : kPaletteBoss;
    IControlView* root = CreateObject2<IControlView>(cls);
    if (!root) return nullptr;
    // Copied so that the root can be forced to be a panel without changing the resource's
    // definition.
    WidgetDef rootDef = found.def->root;
    rootDef.kind = WidgetKind::kPanel;
    InitControlView(root, rootDef, found.plugin);
    BuildWidgetContents(root, rootDef, found.plugin);
    // Matches the record's `shown` of false, so the first SetShown sees a change and attaches the
    // observers.
    root->Show(false);
    Palettes().push_back({found.plugin, found.def->rsrcID, panelID, root, false});
    return &Palettes().back();
}

void SetShown(Palette& p, bool shown) {
    // Keeps attaching and detaching paired: showing a shown palette does not attach its observers
    // twice.
    if (p.shown == shown) return;
    p.shown = shown;
    p.root->Show(shown);
    std::vector<InterfacePtr<IWidgetObserver>> observers;
    CollectWidgetHooks(p.root, IID_IWIDGETOBSERVER,
                       [&observers](IPMUnknown* hook) { observers.emplace_back(static_cast<IWidgetObserver*>(hook)); });
    // Runs only after the collecting is done, so observer code does not run during the walk over
    // the widgets.
    for (const auto& observer : observers) {
        if (shown) {
            observer->AutoAttach();
        } else {
            observer->AutoDetach();
        }
    }
}

}  // namespace

}  // namespace hostimpl

using namespace hostimpl;

void PaletteManager::ReleaseAll() {
    // The list is emptied first, so observer code run by the detaching finds no palette that is
    // about to be released.
    std::vector<Palette> palettes = std::move(Palettes());
    Palettes().clear();
    for (Palette& p : palettes) {
        SetShown(p, false);
        p.root->Release();
    }
}

bool PaletteManager::ShowPalette(WidgetID panelID) {
    Palette* p = Build(panelID);
    if (!p) return false;
    SetShown(*p, true);
    return true;
}

bool PaletteManager::HidePalette(WidgetID panelID) {
    Palette* p = Find(panelID);
    if (p) {
        SetShown(*p, false);
        return true;
    }
    return FindPaletteResource(panelID).def != nullptr;  // never shown: already hidden
}

bool PaletteManager::IsShown(WidgetID panelID) {
    const Palette* p = Find(panelID);
    return p && p->shown;
}

// May build the palette but leaves it hidden; the caller must release the reference added here.
IControlView* PaletteManager::QueryPalette(WidgetID panelID) {
    Palette* p = Build(panelID);
    if (!p) return nullptr;
    p->root->AddRef();
    return p->root;
}

// Never builds a palette, and returns the root without adding a reference, unlike QueryPalette.
IControlView* PaletteManager::FindPaletteWidget(WidgetID panelID, WidgetID widget) {
    const Palette* p = Find(panelID);
    if (!p) return nullptr;
    if (p->root->GetWidgetID() == widget) return p->root;
    InterfacePtr<IPanelControlData> panel(p->root, UseDefaultIID());
    return panel ? panel->FindWidget(widget, IPanelControlData::kSearchAll) : nullptr;
}

std::vector<PaletteInfo> PaletteManager::ListPalettes() {
    std::vector<PaletteInfo> list;
    for (const Palette& p : Palettes()) list.push_back({p.plugin, p.rsrcID, p.panelID, p.shown});
    return list;
}
