// Command-file verbs of dialogs, widgets and palettes.
//
//   dialog-answer ID WIDGET=VALUE... ok|cancel   queue the answer of the next modal dialog ID
//   dialog-open ID [modeless]                    open a dialog (a modal one takes its answer)
//   dialog-set WIDGET=VALUE... [ok|cancel]       act on the front open dialog
//   dialogs                                      print the dialogs shown, then forget them
//   widgets                                      print the front open dialog's widgets
//   palette show|hide|dump PANEL, palettes       palettes by panel widget ID
//   render PAGE FILE.png [SCALE]                 draw a page of the front document into a PNG
//   snapshot PAGE FILE.tif DPI [L T R B]         a page (or the area of it) as a TIFF at DPI
//   export-eps PAGE FILE                         a page as EPS, its fonts embedded as resources
//
// The picture verbs name each placed file they could not draw on a line "VERB: not drawn: WHY".
//
// A dialog ID is PLUGIN:RESOURCE (either number decimal or 0x hex) or RESOURCE of any plug-in.
#include "../layout/LayoutInternal.h"
#include "DialogInternal.h"
#include "GraphicsPort.h"
#include "LayoutUtils.h"
#include "CommandFile.h"
#include "Palettes.h"

#include <cstdio>

namespace hostimpl {
namespace {

using Args = std::vector<std::string>;

std::string Hex(uint32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

bool ParseDialogID(const std::string& text, PluginID& plugin, int32& rsrcID) {
    const size_t colon = text.find(':');
    int32 p = 0;
    if (colon != std::string::npos && !CommandFile::ParseInt(text.substr(0, colon), p)) return false;
    plugin = PluginID(static_cast<uint32>(p));
    return CommandFile::ParseInt(colon == std::string::npos ? text : text.substr(colon + 1), rsrcID);
}

bool ParseWidget(const std::string& text, WidgetID& id) {
    int32 v = 0;
    if (!CommandFile::ParseInt(text, v) || v == 0) return false;
    id = WidgetID(static_cast<uint32>(v));
    return true;
}

// WIDGET=VALUE words, then an optional (or required) ok or cancel.
bool ParseSettings(const Args& a, size_t from, DialogAnswer& answer, bool& closes) {
    closes = false;
    for (size_t i = from; i < a.size(); ++i) {
        if (i + 1 == a.size() && (a[i] == "ok" || a[i] == "cancel")) {
            answer.ok = a[i] == "ok";
            closes = true;
            return true;
        }
        const size_t eq = a[i].find('=');
        WidgetID id;
        if (eq == std::string::npos || !ParseWidget(a[i].substr(0, eq), id)) return false;
        answer.settings.emplace_back(id, a[i].substr(eq + 1));
    }
    return true;
}

std::string RecordLine(const DialogRecord& r) {
    return "dialog " + Hex(r.plugin.Get()) + ":" + std::to_string(r.rsrcID) + (r.modal ? " modal " : " modeless ") +
           r.outcome + " (rounds " + std::to_string(r.rounds) + ")";
}

// The front document's page numbered `word` (from 1), or an invalid reference after saying why.
UIDRef PageArgument(IDataBase* db, const std::string& verb, const std::string& word, std::ostream& out) {
    int32 page = 0;
    if (!CommandFile::ParseInt(word, page) || page < 1 || page > LayoutUtils::GetPageCount(db)) {
        out << verb << ": the document has no page " << word << "\n";
        return UIDRef();
    }
    return LayoutUtils::GetNthPage(db, page - 1);
}

// Says what an output verb did: its problem on failure, else each placed file it could not draw
// and `done`.
ErrorCode Report(const std::string& verb, ErrorCode result, const std::string& problem,
                 const std::vector<std::string>& undrawn, const std::string& done, std::ostream& out) {
    if (result != kSuccess) {
        out << verb << ": " << problem << "\n";
        return kFailure;
    }
    for (const std::string& why : undrawn) out << verb << ": not drawn: " << why << "\n";
    out << done << "\n";
    return kSuccess;
}

}  // namespace

void RegisterUiVerbs() {
    CommandFile::Register("render", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        if (!db) return kFailure;
        int32 page = 0;
        double scale = 1;
        if ((a.size() != 3 && a.size() != 4) || !CommandFile::ParseInt(a[1], page) ||
            (a.size() == 4 && (!CommandFile::ParseReal(a[3], scale) || !(scale > 0)))) {
            return CommandFile::Usage(out, "render PAGE FILE.png [SCALE] (PAGE from 1; SCALE pixels a point, 1 unless told)");
        }
        const UIDRef pageRef = PageArgument(db, "render", a[1], out);
        if (!pageRef.IsValid()) return kFailure;
        std::string problem;
        std::vector<std::string> undrawn;
        const ErrorCode result = PageDrawing::RenderPage(pageRef, a[2], scale, &problem, &undrawn);
        return Report("render", result, problem, undrawn, "rendered page " + a[1] + " to " + a[2], out);
    });
    CommandFile::Register("snapshot", [](const Args& a, std::ostream& out) {
        const char* usage = "snapshot PAGE FILE.tif DPI [LEFT TOP RIGHT BOTTOM] (PAGE from 1; the area in page points)";
        IDataBase* db = CommandFile::FrontDataBase(out);
        if (!db) return kFailure;
        double dpi = 0;
        double edges[4] = {0, 0, 0, 0};
        if ((a.size() != 4 && a.size() != 8) || !CommandFile::ParseReal(a[3], dpi)) return CommandFile::Usage(out, usage);
        for (size_t i = 4; i < a.size(); ++i) {
            if (!CommandFile::ParseReal(a[i], edges[i - 4])) return CommandFile::Usage(out, usage);
        }
        const PMRect area(edges[0], edges[1], edges[2], edges[3]);
        const std::string edgeProblem = a.size() == 8 ? hostimpl::layout::RectProblem(area) : std::string();
        if (!edgeProblem.empty()) {
            out << "snapshot: " << edgeProblem << "\n";
            return kFailure;
        }
        // An area given must show something; none given means the whole page.
        if (a.size() == 8 && area.IsEmpty()) {
            out << "snapshot: the area " << a[4] << " " << a[5] << " " << a[6] << " " << a[7] << " is empty\n";
            return kFailure;
        }
        const UIDRef page = PageArgument(db, "snapshot", a[1], out);
        if (!page.IsValid()) return kFailure;
        std::string problem;
        std::vector<std::string> undrawn;
        const ErrorCode result = PageDrawing::SnapshotPage(page, area, dpi, a[2], &problem, &undrawn);
        return Report("snapshot", result, problem, undrawn, "snapshot of page " + a[1] + " in " + a[2], out);
    });
    CommandFile::Register("export-eps", [](const Args& a, std::ostream& out) {
        IDataBase* db = CommandFile::FrontDataBase(out);
        if (!db) return kFailure;
        if (a.size() != 3) return CommandFile::Usage(out, "export-eps PAGE FILE (PAGE from 1)");
        const UIDRef page = PageArgument(db, "export-eps", a[1], out);
        if (!page.IsValid()) return kFailure;
        std::string problem;
        std::vector<std::string> undrawn;
        const ErrorCode result = PageDrawing::ExportPageEPS(page, a[2], &problem, &undrawn);
        return Report("export-eps", result, problem, undrawn, "exported page " + a[1] + " to " + a[2], out);
    });
    CommandFile::Register("dialog-answer", [](const Args& a, std::ostream& out) {
        const char* usage = "dialog-answer ID WIDGET=VALUE... ok|cancel";
        PluginID plugin;
        int32 rsrcID = 0;
        DialogAnswer answer;
        bool closes = false;
        if (a.size() < 3 || !ParseDialogID(a[1], plugin, rsrcID) || !ParseSettings(a, 2, answer, closes) || !closes)
            return CommandFile::Usage(out, usage);
        DialogManager::QueueAnswer(plugin, rsrcID, answer);
        return kSuccess;
    });
    CommandFile::Register("dialog-open", [](const Args& a, std::ostream& out) {
        PluginID plugin;
        int32 rsrcID = 0;
        if (a.size() < 2 || a.size() > 3 || !ParseDialogID(a[1], plugin, rsrcID) || (a.size() == 3 && a[2] != "modeless"))
            return CommandFile::Usage(out, "dialog-open ID [modeless]");
        const bool modal = a.size() == 2;
        InterfacePtr<IDialog> dialog(
            DialogManager::CreateNewDialog(plugin, rsrcID, modal ? DialogModality::kModal : DialogModality::kModeless));
        if (!dialog) {
            out << DialogManager::LastProblem() << "\n";
            return kFailure;
        }
        dialog->Open();
        if (modal) out << "dialog " << a[1] << (dialog->WasCancelled() ? " cancelled" : " ok") << "\n";
        return kSuccess;
    });
    CommandFile::Register("dialog-set", [](const Args& a, std::ostream& out) {
        DialogAnswer answer;
        bool closes = false;
        if (a.size() < 2 || !ParseSettings(a, 1, answer, closes))
            return CommandFile::Usage(out, "dialog-set WIDGET=VALUE... [ok|cancel]");
        IDialog* front = DialogManager::GetFrontDialog();
        if (!front) {
            out << "no dialog is open\n";
            return kFailure;
        }
        InterfacePtr<IDialog> keep(front, IID_IDIALOG);
        DialogDriver driver(front);
        for (const auto& [widget, value] : answer.settings) {
            if (driver.Set(widget, value)) continue;
            out << "cannot set " << Hex(widget.Get()) << ": " << driver.LastProblem() << "\n";
            return kFailure;
        }
        if (closes && !(answer.ok ? driver.Ok() : driver.Cancel())) {
            out << driver.LastProblem() << "\n";
            return kFailure;
        }
        if (closes && front->IsOpen()) out << "the dialog stays open: focus " << Hex(front->GetFocus().Get()) << "\n";
        return kSuccess;
    });
    CommandFile::Register("dialogs", [](const Args&, std::ostream& out) {
        for (const DialogRecord& r : DialogManager::Shown()) out << RecordLine(r) << "\n";
        DialogManager::ForgetShown();
        return kSuccess;
    });
    CommandFile::Register("widgets", [](const Args&, std::ostream& out) {
        IDialog* front = DialogManager::GetFrontDialog();
        if (!front) {
            out << "no dialog is open\n";
            return kFailure;
        }
        InterfacePtr<IControlView> root(front, UseDefaultIID());
        out << WidgetUtils::DescribeWidgets(root);
        return kSuccess;
    });
    CommandFile::Register("palette", [](const Args& a, std::ostream& out) {
        const char* usage = "palette show|hide|dump PANEL";
        WidgetID panel;
        if (a.size() != 3 || !ParseWidget(a[2], panel)) return CommandFile::Usage(out, usage);
        bool known = false;
        if (a[1] == "show") {
            known = PaletteManager::ShowPalette(panel);
        } else if (a[1] == "hide") {
            known = PaletteManager::HidePalette(panel);
        } else if (a[1] == "dump") {
            InterfacePtr<IControlView> root(PaletteManager::QueryPalette(panel));
            known = root != nullptr;
            if (root) out << WidgetUtils::DescribeWidgets(root);
        } else {
            return CommandFile::Usage(out, usage);
        }
        if (!known) out << "no loaded plug-in has palette " << Hex(panel.Get()) << "\n";
        return known ? kSuccess : kFailure;
    });
    CommandFile::Register("palettes", [](const Args&, std::ostream& out) {
        for (const PaletteInfo& p : PaletteManager::ListPalettes()) {
            out << "palette " << Hex(p.panelID.Get()) << " " << Hex(p.plugin.Get()) << ":" << p.rsrcID
                << (p.shown ? " shown" : " hidden") << "\n";
        }
        return kSuccess;
    });
}

}  // namespace hostimpl
