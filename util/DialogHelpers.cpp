/*
 * Gives one-call access to dialog widgets by controller and widget ID, and covers opening dialogs,
 * palettes, page counts and names, and comma lists. A widget call goes from the controller to its
 * panel, from there to the view, and where needed to the view's text, number, tri-state or list
 * interface. A missing link turns a setter into a no-op and makes a getter return a fallback.
 * References sit in InterfacePtr objects and are dropped on return, except where a function hands
 * the dialog to its caller. Position, creator value and panel are set before Open.
 */
#include "DialogHelpers.h"

#include "IDocument.h"
#include "IPageList.h"
#include "Palettes.h"
#include "Services.h"
#include "TextTrim.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace {

// The widget with the ID under the controller's panel (not referenced), or null.
IControlView* FindDialogWidget(IDialogController* controller, WidgetID widget) {
    if (!controller) return nullptr;
    InterfacePtr<IPanelControlData> panel(controller, UseDefaultIID());
    return panel ? panel->FindWidget(widget, IPanelControlData::kSearchAll) : nullptr;
}

// An interface of a dialog's widget, referenced while the caller holds it.
template <class T>
InterfacePtr<T> QueryDialogWidget(IDialogController* controller, WidgetID widget) {
    // A missing widget and a widget without the interface both come out as an empty pointer, so
    // callers need one test for the two cases.
    return InterfacePtr<T>(FindDialogWidget(controller, widget), UseDefaultIID());
}

// The number an edit box holds: its numeric value when it has one, else its text read as a number.
// False for no widget and for a text that is no (finite) number.
bool GetEditBoxNumber(IDialogController* controller, WidgetID widget, double& number) {
    number = 0;
    IControlView* view = FindDialogWidget(controller, widget);
    if (!view) return false;
    // The text is read only when the view has no ITextValue. A numeric box that reports no value
    // fails here and does not fall back to its text.
    if (InterfacePtr<ITextValue> value{view, UseDefaultIID()}) {
        if (!value->GetValue(number)) return false;
    } else if (InterfacePtr<ITextControlData> text{view, UseDefaultIID()}) {
        const std::string utf8 = text->GetString().GetUTF8String();
        std::size_t used = 0;
        try {
            // stod throws for an empty or non-numeric text and for a number outside the range of
            // double; all of these become false.
            number = std::stod(utf8, &used);
        } catch (const std::exception&) {
            return false;
        }
        // stod stops at the first character it cannot use, so the remainder is checked: "12.5 "
        // passes because only a blank follows, "12pt" is refused.
        if (utf8.find_first_not_of(" \t", used) != std::string::npos) return false;
    } else {
        return false;
    }
    // stod also accepts "inf" and "nan", which are filtered out here before a caller does
    // arithmetic with them.
    return std::isfinite(number);
}

// A whole number of double type, kept within the int32 range: the conversion of a larger one to
// int32 has no defined result.
int32 ClampToInt32(double whole) {
    // NaN fails both comparisons below and would reach the cast, so it is handled first. Both
    // int32 limits are exact in a double, so the comparisons are exact too.
    if (std::isnan(whole)) return 0;
    if (whole >= static_cast<double>(std::numeric_limits<int32>::max())) return std::numeric_limits<int32>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int32>::min())) return std::numeric_limits<int32>::min();
    return static_cast<int32>(whole);
}

// Moves a dialog to (x, y) unless both are -1; the dialog keeps a coordinate given as -1.
void MoveUnlessKept(IDialog* dialog, int32 x, int32 y) {
    if (x == -1 && y == -1) return;
    dialog->Move(x, y);
}

// The result carries a reference that the caller has to take over; the functions below put it
// straight into an InterfacePtr.
IDialog* CreatePluginDialog(int32 rsrcID, DialogModality modality) {
    return DialogManager::CreateNewDialog(kTGPXDialogPluginID, rsrcID, modality);
}

}  // namespace

// ---- Widgets of a dialog ---------------------------------------------------------------------

void SetDialogWidgetEnabled(IDialogController* controller, WidgetID widget, int32 flag) {
    // Only 1 enables; any other value, 2 or -1 included, disables. Show and SetMuted below are
    // driven by the same test.
    if (IControlView* view = FindDialogWidget(controller, widget)) view->Enable(flag == 1);
}

bool IsDialogWidgetEnabled(IDialogController* controller, WidgetID widget) {
    const IControlView* view = FindDialogWidget(controller, widget);
    return view && view->IsEnabled();
}

void SetDialogWidgetVisible(IDialogController* controller, WidgetID widget, int32 flag) {
    if (IControlView* view = FindDialogWidget(controller, widget)) view->Show(flag == 1);
}

void SetDialogWidgetText(IDialogController* controller, WidgetID widget, PMString text) {
    if (auto data = QueryDialogWidget<ITextControlData>(controller, widget)) data->SetString(text, true);
}

void SetDialogWidgetTextTranslatable(IDialogController* controller, WidgetID widget, PMString text,
                                     bool translatable) {
    // The text was passed by value, so the flag changes this copy and not the caller's string. It
    // has to be set before the widget receives the text.
    text.SetTranslatable(translatable);
    SetDialogWidgetText(controller, widget, std::move(text));
}

PMString GetDialogWidgetText(IDialogController* controller, WidgetID widget) {
    auto data = QueryDialogWidget<ITextControlData>(controller, widget);
    return data ? data->GetString() : PMString();
}

int32 GetDialogWidgetValueFixed(IDialogController* controller, WidgetID widget) {
    double number = 0;
    if (!GetEditBoxNumber(controller, widget, number)) return 0;
    // Converts to 16.16 fixed point, rounding to the nearest step: 1.5 gives 98304, and 0.1 gives
    // 6553.6, hence 6554. An entry of 40000 would need 2621440000 and is held at the int32
    // maximum.
    return ClampToInt32(std::floor(number * 65536.0 + 0.5));
}

int32 GetDialogWidgetValueInt(IDialogController* controller, WidgetID widget) {
    double number = 0;
    if (!GetEditBoxNumber(controller, widget, number)) return 0;
    // The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
    return ClampToInt32(std::trunc(number));
}

void SetDialogWidgetValueFixed(IDialogController* controller, WidgetID widget, int32 value) {
    const double number = static_cast<double>(value) / 65536.0;
    if (auto numeric = QueryDialogWidget<ITextValue>(controller, widget)) {
        numeric->SetValue(number, true);
    } else if (auto text = QueryDialogWidget<ITextControlData>(controller, widget)) {
        // A plain edit box shows the number as text: at most 5 decimals carry 16.16's precision.
        char buffer[32];
        // Rounding to 5 decimals is off by at most 0.000005, about 0.33 of a 16.16 step, so
        // GetDialogWidgetValueFixed rounds back to the same value. For example, 1 is shown as
        // 0.00002, which reads as 1.31 steps and returns 1.
        std::snprintf(buffer, sizeof buffer, "%.5f", number);
        std::string shown = buffer;
        // The point stops the stripping, so zeros of the whole part survive: "10.00000" becomes
        // "10." and then "10", while "1.50000" becomes "1.5".
        shown.erase(shown.find_last_not_of('0') + 1);
        if (!shown.empty() && shown.back() == '.') shown.pop_back();
        PMString string(shown.c_str());
        string.SetTranslatable(false);
        text->SetString(string, true);
    }
}

void GetEditBoxSelection(IDialogController* controller, WidgetID widget, int32* start, int32* end) {
    int32 first = 0;
    int32 last = 0;
    if (auto data = QueryDialogWidget<ITextControlData>(controller, widget)) data->GetSelection(first, last);
    // Either pointer may be null when the caller wants only one end. Without a text widget both
    // ends are 0.
    if (start) *start = first;
    if (end) *end = last;
}

void SetEditBoxSelection(IDialogController* controller, WidgetID widget, int32 start, int32 end) {
    if (auto data = QueryDialogWidget<ITextControlData>(controller, widget)) data->SetSelection(start, end);
}

int32 GetDialogWidgetTriState(IDialogController* controller, WidgetID widget) {
    auto data = QueryDialogWidget<ITriStateControlData>(controller, widget);
    // A missing widget reads as mixed, so a caller does not mistake it for a definite on or off.
    return data ? data->GetState() : kTriStateMixed;
}

void SetDialogWidgetTriState(IDialogController* controller, WidgetID widget, int32 value) {
    if (auto data = QueryDialogWidget<ITriStateControlData>(controller, widget)) data->SetState(value, true);
}

void GetDialogWidgetFrame(IDialogController* controller, WidgetID widget, PMRect& frame) {
    const IControlView* view = FindDialogWidget(controller, widget);
    // The frame is overwritten even when there is no widget, so the caller never keeps a stale
    // rectangle.
    frame = view ? view->GetFrame() : PMRect();
}

void SetDialogWidgetFrame(IDialogController* controller, WidgetID widget, const PMRect& frame) {
    if (IControlView* view = FindDialogWidget(controller, widget)) view->SetFrame(frame);
}

bool SetDialogWidgetFrameBinding(IDialogController* controller, WidgetID widget, int32 binding) {
    IControlView* view = FindDialogWidget(controller, widget);
    if (!view) return false;
    view->SetFrameBinding(binding);
    return true;
}

void SetDialogWidgetRsrcID(IDialogController* controller, WidgetID widget, int32 rsrcID) {
    if (IControlView* view = FindDialogWidget(controller, widget)) view->SetRsrcID(rsrcID);
}

int32 SetDialogWidgetMuted(IDialogController* controller, WidgetID widget, int32 flag) {
    if (IControlView* view = FindDialogWidget(controller, widget)) view->SetMuted(flag == 1);
    // The result is 0 whether or not the widget was found, so it cannot be used to test for the
    // widget.
    return 0;
}

// ---- Drop-down lists -------------------------------------------------------------------------

int32 GetDropDownItemCount(IDialogController* controller, WidgetID widget) {
    auto list = QueryDialogWidget<IDropDownListController>(controller, widget);
    // -1 means there is no list, which keeps it apart from 0 for a list without items.
    return list ? list->GetItemCount() : -1;
}

int32 GetDropDownSelection(IDialogController* controller, WidgetID widget) {
    auto list = QueryDialogWidget<IDropDownListController>(controller, widget);
    return list ? list->GetSelected() : -1;
}

void SelectDropDownItem(IDialogController* controller, WidgetID widget, int32 index) {
    auto list = QueryDialogWidget<IDropDownListController>(controller, widget);
    if (!list || list->GetItemCount() == 0) return;
    (void)list->Select(index, false);  // an index outside the items changes nothing, as intended
}

void SelectDropDownItemIfNone(IDialogController* controller, WidgetID widget, int32 index) {
    // A missing list also reports -1 and passes this test, but SelectDropDownItem then finds no
    // list and does nothing.
    if (GetDropDownSelection(controller, widget) != -1) return;
    SelectDropDownItem(controller, widget, index);
}

void SetDropDownItemEnabled(IDialogController* controller, WidgetID widget, int32 index, bool enable, bool notify) {
    if (auto list = QueryDialogWidget<IDropDownListController>(controller, widget))
        list->SetItemEnabled(index, enable, notify);
}

// The index is both input and output. On entry -1 asks for the selected item, and the index found
// is written back. An index outside the items, such as 3 in a list of 3, comes back as -1 with an
// empty text.
PMString GetDropDownItemText(IDialogController* controller, WidgetID widget, int32* index) {
    auto list = QueryDialogWidget<IDropDownListController>(controller, widget);
    if (!index) return PMString();
    if (*index == -1) {
        *index = list ? list->GetSelected() : -1;
        if (*index == -1) return PMString();
    }
    if (!list || *index < 0 || *index >= list->GetItemCount()) {
        *index = -1;
        return PMString();
    }
    return list->GetItemText(*index);
}

// ---- Dialogs, palette and pages --------------------------------------------------------------

bool OpenPluginDialog(int32 rsrcID, int32 kind, int32 flag, int32 x, int32 y, int32 value) {
    (void)kind;
    (void)flag;
    InterfacePtr<IDialog> dialog(CreatePluginDialog(rsrcID, DialogModality::kModal));
    if (!dialog) return false;
    // A modal dialog runs inside Open: it has to stand in its place and know its value before.
    MoveUnlessKept(dialog.get(), x, y);
    dialog->SetCreatorValue(value);
    dialog->Open();
    return true;
}

bool OpenModelessPluginDialog(int32 rsrcID, int32 kind, int32 flag) {
    (void)kind;
    (void)flag;
    // The reference handed over by OpenKeptModelessPluginDialog is dropped on return; the caller
    // learns only whether the dialog was created.
    InterfacePtr<IDialog> dialog(OpenKeptModelessPluginDialog(rsrcID));
    return dialog != nullptr;
}

IDialog* OpenKeptModelessPluginDialog(int32 rsrcID) {
    InterfacePtr<IDialog> dialog(CreatePluginDialog(rsrcID, DialogModality::kModeless));
    if (!dialog) return nullptr;
    dialog->Open();
    // forget gives up the reference without releasing it, so it passes to the caller, who must
    // release it.
    return dialog.forget();
}

IDialog* OpenDataPreviewDialog(int32 rsrcID, int32 kind, int32 x, int32 y, int32 value) {
    (void)kind;
    InterfacePtr<IDialog> dialog(CreatePluginDialog(rsrcID, DialogModality::kModeless));
    if (!dialog) return nullptr;
    MoveUnlessKept(dialog.get(), x, y);
    dialog->SetCreatorValue(value);
    dialog->Open();
    return dialog.forget();
}

bool OpenDialogAtPanel(ServiceID creator, WidgetID panelList, PluginID plugin, WidgetID panel, int32 flag) {
    (void)flag;
    // Only the first registered provider is used, whatever further ones there are.
    const std::vector<ClassID> providers = ServiceRegistry::GetProviders(creator);
    if (providers.empty()) return false;
    InterfacePtr<IDialogCreator> maker(
        static_cast<IDialogCreator*>(CreateObject(providers.front(), IID_IDIALOGCREATOR)));
    InterfacePtr<IDialog> dialog(maker ? maker->CreateDialog() : nullptr);
    if (!dialog) return false;
    InterfacePtr<IPanelControlData> root(dialog, UseDefaultIID());
    IControlView* list = root ? root->FindWidget(panelList, IPanelControlData::kSearchAll) : nullptr;
    InterfacePtr<IPanelSwitchData> panels(list, UseDefaultIID());
    InterfacePtr<IPanelControlData> children(list, UseDefaultIID());
    const IControlView* shown = children ? children->FindWidget(panel, 1) : nullptr;
    // This check and the two after it come before Open, so a failure returns false with the dialog
    // created but not opened, and its reference dropped.
    if (!panels || !shown) return false;
    // The plug-in ID is compared only when a valid one was given; an invalid ID accepts the panel
    // from any plug-in.
    if (plugin.IsValid() && shown->GetPluginID() != plugin) return false;
    if (!panels->ShowPanel(panel, true)) return false;
    dialog->Open();
    return true;
}

bool ShowPalette(WidgetID panel, int32 show) {
    return show != 0 ? PaletteManager::ShowPalette(panel) : PaletteManager::HidePalette(panel);
}

IControlView* FindPaletteWidget(WidgetID panel, WidgetID widget) { return PaletteManager::FindPaletteWidget(panel, widget); }

int32 GetDocumentPageCount(IDocument* document) {
    if (!document) return -1;
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    // -1 tells a missing document or page list from a real count.
    return pages ? pages->GetPageCount() : -1;
}

PMString GetPageNameByIndex(IDocument* document, int32 index) {
    PMString name;
    if (!document) return name;
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    if (!pages) return name;
    const UID page = pages->GetNthPageUID(index);
    // Returns a fresh empty string instead of name, which a failed GetPageString may have partly
    // filled.
    if (page == kInvalidUID || !pages->GetPageString(page, name)) return PMString();
    return name;
}

// Splits the text at commas and packs the trimmed, non-empty entries back to back as
// length-prefixed strings: "ab, c" becomes the bytes 2 'a' 'b' 1 'c'. The result is 0 when done,
// -1 for a null handle or a failed resize, and otherwise the packed position of an overlong entry.
// The handle is not touched until the whole text has been parsed.
int32 ParseCommaListToPStrings(PMString text, MemoryHandle handle) {
    if (!handle) return -1;
    const std::u16string& units = text.GetUTF16String();
    const int32 length = static_cast<int32>(units.size());
    std::vector<unsigned char> work;
    // An entry costs its characters plus a length byte, at worst 2 bytes for one character, so
    // twice the length is enough room.
    work.reserve(static_cast<size_t>(length) * 2);
    unsigned char entry[256] = {};
    int32 entryStart = 0;
    // The high half holds where parsing stopped, the low half where the entry began, both in
    // UTF-16 units: stopping at 40 in an entry begun at 3 gives 40 * 65536 + 3 = 2621443.
    const auto ErrorPosition = [&entryStart](int32 at) { return int32(uint32(at) << 16 | (uint32(entryStart) & 0xFFFF)); };
    // The loop runs one step past the last unit so that the final entry, which has no comma after
    // it, is closed by the same branch.
    for (int32 at = 0; at <= length; ++at) {
        if (at == length || units[static_cast<size_t>(at)] == u',') {
            // Trimming comes before the length test, so the blanks it removes do not count towards
            // the limit.
            TrimPStrWhiteSpace(entry, nullptr);
            if (entry[0] > kCommaListMaxEntryLength) return ErrorPosition(at);
            if (entry[0] != 0) work.insert(work.end(), entry, entry + 1 + entry[0]);
            entry[0] = 0;
            entryStart = at + 1;
            continue;
        }
        // The length byte cannot count past 255 and would wrap to 0. Leading blanks count here, as
        // trimming happens only once the entry ends.
        if (entry[0] == 255) return ErrorPosition(at);
        entry[++entry[0]] = static_cast<unsigned char>(units[static_cast<size_t>(at)] & 0xFF);
    }
    const int32 size = static_cast<int32>(work.size());
    ResizeMemoryHandle(handle, size);
    // The resize returns no status here, so both the memory error and the actual size are checked
    // before copying.
    if (GetMemoryError() != 0 || GetMemoryHandleSize(handle) != size) return -1;
    // The handle is dereferenced only now because resizing may move its block. A list without
    // entries leaves it at size 0 and still succeeds.
    if (size > 0) std::memcpy(*handle, work.data(), work.size());
    return 0;
}
