// Dialogs: built from view resources, opened modal or modeless, answered by queued answers or
// handlers while the modal loop keeps the idle tasks running.
#include "DialogInternal.h"
#include "../HostInternal.h"
#include "HostSettings.h"
#include "IIdleTask.h"
#include "Palettes.h"
#include "ISession.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace hostimpl {
namespace {

// Upper-case digits without padding: 255 gives "0xFF". The longest result, "0x" and eight digits,
// fits the buffer with its terminator.
std::string Hex(uint32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Waits in DialogState::answers until the loop of a matching modal dialog takes it. An invalid
// plugin matches the resource ID in whichever plug-in's dialog asks first.
struct QueuedAnswer {
    PluginID plugin;
    int32 rsrcID;
    DialogAnswer answer;
};

// Shared by the manager's static functions and the open dialogs. shown and serials run in
// parallel, entry i of one belonging to entry i of the other, so they must grow, shrink and be
// compacted together.
struct DialogState {
    std::vector<IDialog*> open;  // each holds a reference while open
    // Keyed by plug-in ID and resource ID; plug-in ID 0 holds the fallback that FindHandler tries
    // when the dialog's own plug-in has no entry.
    std::map<std::pair<uint32, int32>, DialogHandler> handlers;
    std::vector<QueuedAnswer> answers;
    std::vector<DialogRecord> shown;
    std::vector<uint64> serials;  // of each record, so a dialog finds its own after others are forgotten
    uint64 nextSerial = 1;
    std::string problem;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// sources are set up.
DialogState& State() {
    static DialogState state;
    return state;
}

// Names a dialog in problem texts: plug-in 0x1F with resource 200 gives "0x1F:200".
std::string NameOf(PluginID plugin, int32 rsrcID) { return Hex(plugin.Get()) + ":" + std::to_string(rsrcID); }

// Setup comes first, then Open, which for a modal dialog stays in RunLoop until something calls
// Finish. Both ways of closing, Close and ButtonPressed, end in Finish, which alone clears fOpen
// and gives back the reference that Open took.
class DialogImpl : public CPMUnknown<IDialog> {
public:
    explicit DialogImpl(BossObject* boss) : CPMUnknown<IDialog>(boss) {}
    PluginID GetPluginID() const override { return fPlugin; }
    int32 GetResourceID() const override { return fRsrcID; }
    bool IsModal() const override { return fModal; }
    bool IsOpen() const override { return fOpen; }
    bool WasCancelled() const override { return fCancelled; }
    WidgetID GetFocus() const override { return fFocus; }
    void SetFocus(WidgetID widget) override { fFocus = widget; }
    // A coordinate of -1 keeps its present value: Move(-1, 40) changes the height alone. A
    // position of exactly -1 therefore cannot be set here.
    void Move(int32 x, int32 y) override {
        if (x != -1) fPosition.X(x);
        if (y != -1) fPosition.Y(y);
    }
    PMPoint GetPosition() const override { return fPosition; }
    void SetCreatorValue(int32 value) override { fCreatorValue = value; }
    int32 GetCreatorValue() const override { return fCreatorValue; }

    // For a modal dialog this returns after the dialog has closed, for a modeless one right after
    // the fields are set up and the observers attached. A call on a dialog already open does
    // nothing.
    void Open() override {
        if (fOpen) return;
        // A hook or the modal loop may close the dialog, which releases the reference of the open
        // list; this one keeps the object alive until the function returns.
        InterfacePtr<IDialog> keep(this, IID_IDIALOG);
        DialogState& state = State();
        fOpen = true;
        // Counts as cancelled until Finish says otherwise, so WasCancelled is true while the
        // dialog is still open.
        fCancelled = true;
        // The reference belonging to the entry in state.open; Finish releases it when it erases
        // that entry.
        AddRef();
        state.open.push_back(this);
        fRecord = state.nextSerial++;
        // The outcome "open" marks the record as unfinished: SetOutcome fills in only such
        // records, and ForgetShown keeps them.
        state.shown.push_back({fPlugin, fRsrcID, fModal, "open", 0});
        state.serials.push_back(fRecord);
        // The fields get their first values before AutoAttach, so an observer that attaches there
        // is not told of the initial filling as though a person had made the changes.
        for (const auto& controller : Collect<IDialogController>()) controller->InitializeDialogFields();
        for (const auto& observer : Collect<IWidgetObserver>()) observer->AutoAttach();
        // If a hook above has already closed the dialog, the loop finds fOpen false and returns at
        // once.
        if (fModal) RunLoop();
    }

    // Cancelling tells the controllers before the dialog finishes. With false the dialog just
    // ends: nothing is validated or applied, as that belongs to the OK button.
    void Close(bool cancelled) override {
        if (!fOpen) return;
        InterfacePtr<IDialog> keep(this, IID_IDIALOG);
        if (cancelled) {
            for (const auto& controller : Collect<IDialogController>()) controller->UserCancelled();
        }
        Finish(cancelled, "closed");
    }

    // OK validates, applies and finishes; Cancel tells the controllers and finishes. Other buttons
    // change nothing here and leave the dialog open.
    void ButtonPressed(WidgetID button) override {
        if (!fOpen) return;
        InterfacePtr<IDialog> keep(this, IID_IDIALOG);
        // Collected once, so that the controllers that validated are the very ones that apply,
        // even if applying changes the widget tree. The list holds references to them.
        const auto controllers = Collect<IDialogController>();
        if (button == kOKButtonWidgetID) {
            // Every controller validates before any applies: one refusal keeps the whole dialog.
            for (const auto& controller : controllers) {
                // A valid ID names the widget whose content is wrong; an invalid one means that
                // this controller accepts its fields.
                const WidgetID wrong = controller->ValidateDialogFields();
                if (!wrong.IsValid()) continue;
                fFocus = wrong;
                return;
            }
            for (const auto& controller : controllers) controller->ApplyDialogFields(button);
            Finish(false, "ok");
        } else if (button == kCancelButtonWidgetID) {
            for (const auto& controller : controllers) controller->UserCancelled();
            Finish(true, "cancelled");
        }
    }

    // Must run before Open, which copies these values into the record and decides by fModal
    // whether to loop.
    void Setup(PluginID plugin, int32 rsrcID, bool modal) {
        fPlugin = plugin;
        fRsrcID = rsrcID;
        fModal = modal;
    }
    // The first outcome stays. RunLoop sets "no answer" and then calls Close, whose "closed" no
    // longer finds the record at "open" and is dropped.
    void SetOutcome(const std::string& outcome) {
        DialogRecord* record = Record();
        if (record && record->outcome == "open") record->outcome = outcome;
    }

private:
    // Looks the record up by serial, since ForgetShown shifts positions. Null once the record is
    // gone. The pointer goes stale when shown grows or is compacted, so it should not be kept
    // across calls into hooks or handlers.
    DialogRecord* Record() const {
        DialogState& state = State();
        auto it = std::find(state.serials.begin(), state.serials.end(), fRecord);
        return it == state.serials.end() ? nullptr : &state.shown[static_cast<size_t>(it - state.serials.begin())];
    }

    // Each round runs the due idle tasks, then tries a queued answer, then a handler. With neither
    // the dialog is cancelled, since nothing else would end the loop.
    void RunLoop() {
        int32 rounds = 0;
        while (fOpen) {
            // Stops a dialog whose answers or handler keep failing to close it, for instance
            // because validation refuses the same value every round.
            if (rounds >= DialogManager::kMaxRounds) {
                HostSession::AddStrictViolation("modal dialog " + NameOf(fPlugin, fRsrcID) + " was left open after " +
                                                std::to_string(rounds) + " answers: cancelled");
                // Has to come before Close, which would otherwise record the plain "closed".
                SetOutcome("left open");
                Close(true);
                break;
            }
            ++rounds;
            // Looked up afresh each round, because a handler may open further dialogs or forget
            // records, and either can move this one.
            if (DialogRecord* record = Record()) record->rounds = rounds;
            // The application stays alive while a modal dialog is up: its idle tasks go on.
            IdleTaskManager::RunDueTasks();
            // An idle task may have closed the dialog; an answer queued for a later dialog of the
            // same resource must not be used up on this one.
            if (!fOpen) break;
            DialogDriver driver(this);
            driver.SetRound(rounds);
            if (TakeAnswer(driver)) continue;
            // A copy of the handler, so it can clear or replace its own entry in the map while it
            // runs.
            auto handler = FindHandler();
            if (handler) {
                handler(driver);
                continue;
            }
            HostSession::AddStrictViolation("modal dialog " + NameOf(fPlugin, fRsrcID) + " found no answer: cancelled");
            SetOutcome("no answer");
            Close(true);
        }
    }

    // True when an answer was used up, even one that was refused and cancelled the dialog.
    // Matching answers are taken in the order they were queued, one a round.
    bool TakeAnswer(DialogDriver& driver) {
        DialogState& state = State();
        for (auto it = state.answers.begin(); it != state.answers.end(); ++it) {
            // Skips an answer for another resource ID, or for another plug-in when the answer
            // names one.
            if (it->rsrcID != fRsrcID || (it->plugin.IsValid() && it->plugin != fPlugin)) continue;
            // Copied and erased before use: setting a widget can run observers that open another
            // dialog or queue answers, which would invalidate the iterator.
            const DialogAnswer answer = it->answer;
            state.answers.erase(it);
            for (const auto& [widget, value] : answer.settings) {
                // Settings go in one after the other, and the first refusal cancels the whole
                // dialog. Those made before it are not undone in the widgets, but they are not
                // applied either.
                if (driver.Set(widget, value)) continue;
                const std::string why = "the answer for dialog " + NameOf(fPlugin, fRsrcID) + " cannot set " +
                                        Hex(widget.Get()) + " to \"" + value + "\": " + driver.LastProblem();
                // Kept for DialogManager::LastProblem, as the driver and its own problem text end
                // with this round.
                state.problem = why;
                HostSession::AddStrictViolation(why + ": cancelled");
                SetOutcome("answer refused: " + driver.LastProblem());
                Close(true);
                return true;
            }
            if (answer.ok) {
                (void)driver.Ok();  // a refusing validation keeps the dialog open for the next answer
            } else {
                (void)driver.Cancel();
            }
            return true;
        }
        return false;
    }

    // The dialog's own controller or observer first, then those of its panels (panels of a class
    // of their own, as in tabbed dialogs), in the order of the tree.
    template <class T>
    std::vector<InterfacePtr<T>> Collect() const {
        std::vector<InterfacePtr<T>> found;
        // The view and the dialog are interfaces of one object, so the search for hooks starts at
        // the dialog's own root.
        InterfacePtr<IControlView> root(this, UseDefaultIID());
        CollectWidgetHooks(root, T::kDefaultIID, [&found](IPMUnknown* hook) {
            // The hook arrives with a reference made for this callback, and the InterfacePtr takes
            // it over. The cast holds because the hook was asked for under T's own interface ID.
            found.emplace_back(static_cast<T*>(hook));
        });
        return found;
    }

    // The plug-in's own handler wins over the one under plug-in ID 0. An empty function when there
    // is neither, which RunLoop tests for.
    DialogHandler FindHandler() const {
        DialogState& state = State();
        auto it = state.handlers.find({fPlugin.Get(), fRsrcID});
        if (it == state.handlers.end()) it = state.handlers.find({0, fRsrcID});
        return it == state.handlers.end() ? DialogHandler() : it->second;
    }

    // Callers must hold a reference of their own, because the Release below may drop the last
    // other one.
    void Finish(bool cancelled, const char* outcome) {
        // Cleared before any hook runs: a hook that calls Close or presses a button finds the
        // dialog closed and returns at once, instead of finishing it twice.
        fOpen = false;
        fCancelled = cancelled;
        SetOutcome(outcome);
        // Observers detach before the controllers clean up, so changes to widgets made in
        // ClosingDialog do not reach observers that have detached.
        for (const auto& observer : Collect<IWidgetObserver>()) observer->AutoDetach();
        for (const auto& controller : Collect<IDialogController>()) controller->ClosingDialog();
        DialogState& state = State();
        // Searched for rather than popped, since modeless dialogs can close in a different order
        // than they opened.
        auto it = std::find(state.open.begin(), state.open.end(), this);
        if (it != state.open.end()) {
            state.open.erase(it);
            Release();  // callers up the stack keep the dialog alive until they return
        }
    }

    PluginID fPlugin;
    int32 fRsrcID = 0;
    bool fModal = true;
    bool fOpen = false;
    bool fCancelled = false;
    WidgetID fFocus;
    PMPoint fPosition;
    int32 fCreatorValue = 0;
    // Serial of the record made by the latest Open. Serials start at 1, so 0 matches no record
    // before the first Open.
    uint64 fRecord = 0;
};

}  // namespace

void RegisterDialogBoss() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(Impl<DialogImpl>(kDialogImpl), host);
    // The dialog class extends the panel class with IDialog, so a dialog root has a panel's widget
    // interfaces and can hold children. The palette class adds nothing to the panel.
    reg.RegisterClass({kDialogBoss, kPanelWidgetBoss, {{IID_IDIALOG, kDialogImpl}}, {}}, host);
    reg.RegisterClass({kPaletteBoss, kPanelWidgetBoss, {}, {}}, host);
}

}  // namespace hostimpl

using namespace hostimpl;

// Closes from the front dialog backwards. Close takes the dialog out of state.open, which is what
// brings the loop to its end. nextSerial runs on, so a dialog object that outlives this cannot
// match a later record.
void DialogManager::CloseAll() {
    DialogState& state = State();
    while (!state.open.empty()) {
        InterfacePtr<IDialog> dialog(state.open.back(), IID_IDIALOG);
        // Set before Close so that the record tells this ending from an ordinary "closed".
        if (auto* impl = dynamic_cast<DialogImpl*>(dialog.get())) impl->SetOutcome("closed at session end");
        dialog->Close(true);
    }
    state.handlers.clear();
    state.answers.clear();
    state.shown.clear();
    state.serials.clear();
    state.problem.clear();
}

namespace hostimpl {

void RegisterDialogClasses() {
    RegisterWidgetClasses();
    RegisterDialogBoss();
    RegisterUiVerbs();
}

// Dialogs and palettes go before the view resources they were built from are forgotten.
void CloseDialogsAndPalettes() {
    DialogManager::CloseAll();
    PaletteManager::ReleaseAll();
    ForgetViewResources();
}

}  // namespace hostimpl

using namespace hostimpl;

// --- Manager --------------------------------------------------------------------------------------

IDialog* DialogManager::CreateNewDialog(PluginID plugin, int32 rsrcID, DialogModality modality) {
    DialogState& state = State();
    // LastProblem then speaks of this call and not of an earlier one.
    state.problem.clear();
    const FoundView found = FindViewResource(plugin, rsrcID, ViewKind::kDialog);
    if (!found.def) {
        state.problem = "no loaded plug-in has dialog resource " + NameOf(plugin, rsrcID);
        return nullptr;
    }
    // A resource may name a class of its own, which must provide IDialog; otherwise the standard
    // dialog class is used.
    const ClassID cls = found.def->cls.IsValid() ? found.def->cls : kDialogBoss;
    InterfacePtr<IControlView> root(CreateObject2<IControlView>(cls));
    InterfacePtr<IDialog> dialog(root, UseDefaultIID());
    if (!dialog) {
        state.problem = "dialog resource " + NameOf(plugin, rsrcID) + " names class " + Hex(cls.Get()) +
                        ", which is no dialog";
        return nullptr;
    }
    // Changed in a copy, because the definition belongs to the resource and serves later dialogs
    // too. The root is set up as a panel whatever kind the resource gives it.
    WidgetDef rootDef = found.def->root;
    rootDef.kind = WidgetKind::kPanel;
    InitControlView(root, rootDef, found.plugin);
    BuildWidgetContents(root, rootDef, found.plugin);
    // A class that brings its own IDialog implementation does not pass this cast and is not given
    // its plug-in, resource ID or modality here.
    if (auto* impl = dynamic_cast<DialogImpl*>(dialog.get())) {
        impl->Setup(found.plugin, rsrcID, modality == DialogModality::kModal);
    }
    // Hands the reference to the caller, who has to release it.
    return dialog.forget();
}

const std::string& DialogManager::LastProblem() { return State().problem; }

// Replaces a handler already set under the same key. Plug-in ID 0 makes it the fallback for this
// resource ID in any plug-in.
void DialogManager::SetHandler(PluginID plugin, int32 rsrcID, DialogHandler handler) {
    State().handlers[{plugin.Get(), rsrcID}] = std::move(handler);
}

void DialogManager::ClearHandler(PluginID plugin, int32 rsrcID) { State().handlers.erase({plugin.Get(), rsrcID}); }

// Can be called well before the dialog exists. Only the modal loop takes answers, so one for a
// modeless dialog stays queued until CloseAll.
void DialogManager::QueueAnswer(PluginID plugin, int32 rsrcID, DialogAnswer answer) {
    State().answers.push_back({plugin, rsrcID, std::move(answer)});
}

// A copy of the list, so closing dialogs while walking it does not disturb the walk. The pointers
// carry no references and may dangle once a dialog closes.
std::vector<IDialog*> DialogManager::GetOpenDialogs() { return State().open; }

// The dialog opened last among those still open, without a reference for the caller.
IDialog* DialogManager::GetFrontDialog() {
    const DialogState& state = State();
    return state.open.empty() ? nullptr : state.open.back();
}

const std::vector<DialogRecord>& DialogManager::Shown() { return State().shown; }

void DialogManager::ForgetShown() {
    // Records of dialogs still open stay: they are filled in when those close.
    DialogState& state = State();
    // Compacts both lists in step. With outcomes "open", "ok", "open" the third record moves to
    // place 1 along with its serial, so that its dialog still finds it through Record.
    size_t kept = 0;
    for (size_t i = 0; i < state.shown.size(); ++i) {
        if (state.shown[i].outcome != "open") continue;
        state.shown[kept] = state.shown[i];
        state.serials[kept] = state.serials[i];
        ++kept;
    }
    state.shown.resize(kept);
    state.serials.resize(kept);
}

// --- Controller and observer bases ----------------------------------------------------------------

namespace {
// Searches all levels below the owner. Null when the owner is no panel or has no such widget; the
// widget comes without a reference.
IControlView* FindIn(const IPMUnknown* owner, WidgetID id) {
    InterfacePtr<IPanelControlData> panel(owner, UseDefaultIID());
    return panel ? panel->FindWidget(id, IPanelControlData::kSearchAll) : nullptr;
}
}  // namespace

WidgetID CDialogController::ValidateDialogFields() {
    InterfacePtr<IPanelControlData> panel(this, UseDefaultIID());
    // Depth-first in the order of the resource: the first wrong box takes the focus.
    std::function<WidgetID(IPanelControlData*)> check = [&check](IPanelControlData* p) -> WidgetID {
        // A null panel ends the loop at once, so a widget without children needs no test before
        // the recursion.
        for (int32 i = 0; p && i < p->Length(); ++i) {
            IControlView* w = p->GetWidget(i);
            // Skips the whole subtree: a wrong value on a hidden or disabled panel, such as an
            // unshown page of a panel set, does not hold up OK.
            if (!w->IsVisible() || !w->IsEnabled()) continue;
            InterfacePtr<ITextValue> value(w, UseDefaultIID());
            if (value && !value->IsValid()) return w->GetWidgetID();
            InterfacePtr<IPanelControlData> children(w, UseDefaultIID());
            const WidgetID wrong = check(children.get());
            if (wrong.IsValid()) return wrong;
        }
        return kInvalidWidgetID;
    };
    return check(panel.get());
}

IControlView* CDialogController::FindWidget(WidgetID id) const { return FindIn(this, id); }

// An ID that is missing or has no text is passed over silently, as in the other setters here. The
// getters answer with an empty string, false or 0.
void CDialogController::SetTextControlData(WidgetID id, const PMString& text, bool notify) {
    InterfacePtr<ITextControlData> data(FindWidget(id), UseDefaultIID());
    if (data) data->SetString(text, notify);
}

PMString CDialogController::GetTextControlData(WidgetID id) const {
    InterfacePtr<ITextControlData> data(FindWidget(id), UseDefaultIID());
    return data ? data->GetString() : PMString();
}

void CDialogController::SetTriStateControlData(WidgetID id, bool on, bool notify) {
    InterfacePtr<ITriStateControlData> data(FindWidget(id), UseDefaultIID());
    if (data) data->SetState(on ? kTriStateOn : kTriStateOff, notify);
}

bool CDialogController::GetTriStateControlData(WidgetID id) const {
    InterfacePtr<ITriStateControlData> data(FindWidget(id), UseDefaultIID());
    // Any state other than on, a mixed one included, reads as false.
    return data && data->GetState() == kTriStateOn;
}

double CDialogController::GetTextValue(WidgetID id) const {
    InterfacePtr<ITextValue> data(FindWidget(id), UseDefaultIID());
    return data ? data->GetTextAsValue() : 0;
}

void CDialogController::SetTextValue(WidgetID id, double value, bool notify) {
    InterfacePtr<ITextValue> data(FindWidget(id), UseDefaultIID());
    if (data) data->SetValue(value, notify);
}

IControlView* CDialogObserver::FindWidget(WidgetID id) const { return FindIn(this, id); }

// True when the widget can be observed, also when it was already observed. The IsAttached test
// keeps a repeated call from registering the observer twice, which would tell it of each change
// twice.
bool CDialogObserver::AttachToWidget(WidgetID widget, ProtocolID protocol) {
    InterfacePtr<ISubject> subject(FindWidget(widget), UseDefaultIID());
    if (!subject) return false;
    if (!subject->IsAttached(this, protocol, IID_IWIDGETOBSERVER)) subject->AttachObserver(this, protocol, IID_IWIDGETOBSERVER);
    return true;
}

bool CDialogObserver::DetachFromWidget(WidgetID widget, ProtocolID protocol) {
    InterfacePtr<ISubject> subject(FindWidget(widget), UseDefaultIID());
    if (!subject) return false;
    subject->DetachObserver(this, protocol, IID_IWIDGETOBSERVER);
    return true;
}

// --- Driver -------------------------------------------------------------------------------------

bool DialogDriver::IsOpen() const { return fDialog && fDialog->IsOpen(); }

WidgetID DialogDriver::Focus() const { return fDialog ? fDialog->GetFocus() : kInvalidWidgetID; }

IControlView* DialogDriver::FindWidget(WidgetID id) const { return fDialog ? FindIn(fDialog, id) : nullptr; }

std::string DialogDriver::Describe() const {
    InterfacePtr<IControlView> root(fDialog, UseDefaultIID());
    return WidgetUtils::DescribeWidgets(root);
}

// The common gate of the driver's actions: clears the last problem, then returns the widget only
// if a person could reach it.
IControlView* DialogDriver::Usable(WidgetID id) {
    fProblem.clear();
    if (!IsOpen()) {
        fProblem = "the dialog is closed";
        return nullptr;
    }
    IControlView* w = FindWidget(id);
    if (!w) {
        fProblem = "the dialog has no widget " + Hex(id.Get());
        return nullptr;
    }
    // Walks up to the root, since an enabled widget on a hidden or disabled panel cannot be
    // reached either. The nearest obstacle is reported, and as "disabled" when that view is both.
    for (const IControlView* v = w; v; v = v->GetParentView()) {
        if (v->IsEnabled() && v->IsVisible()) continue;
        fProblem = "widget " + Hex(id.Get()) + " is " + (v->IsEnabled() ? "hidden" : "disabled");
        return nullptr;
    }
    return w;
}

bool DialogDriver::Set(WidgetID widget, const std::string& value) {
    IControlView* w = Usable(widget);
    return w && WidgetUtils::SetFromText(w, value, fProblem);
}

bool DialogDriver::Type(WidgetID edit, const std::string& text) {
    IControlView* w = Usable(edit);
    if (!w) return false;
    if (w->GetWidgetKind() != WidgetKind::kTextEditBox && w->GetWidgetKind() != WidgetKind::kNumericEditBox) {
        fProblem = "widget " + Hex(edit.Get()) + " is no edit box";
        return false;
    }
    return WidgetUtils::SetFromText(w, text, fProblem);
}

bool DialogDriver::SetState(WidgetID box, int32 state) {
    IControlView* w = Usable(box);
    if (!w) return false;
    InterfacePtr<ITriStateControlData> data(w, UseDefaultIID());
    if (!data) {
        fProblem = "widget " + Hex(box.Get()) + " is no check box or radio button";
        return false;
    }
    // Notifies, so observers react as they would to a person's click.
    data->SetState(state, true);
    return true;
}

bool DialogDriver::PickItem(WidgetID dropDown, int32 index) {
    IControlView* w = Usable(dropDown);
    if (!w) return false;
    if (w->GetWidgetKind() != WidgetKind::kDropDownList) {
        fProblem = "widget " + Hex(dropDown.Get()) + " is no drop-down list";
        return false;
    }
    return WidgetUtils::SetFromText(w, std::to_string(index), fProblem);
}

bool DialogDriver::SelectRows(WidgetID listBox, const std::vector<int32>& rows) {
    IControlView* w = Usable(listBox);
    return w && SelectRowsByUser(w, rows, fProblem);
}

bool DialogDriver::SelectNode(WidgetID tree, int32 nodeID) {
    IControlView* w = Usable(tree);
    return w && w->GetWidgetKind() == WidgetKind::kTreeView && WidgetUtils::SetFromText(w, std::to_string(nodeID), fProblem);
}

bool DialogDriver::ShowPanel(WidgetID panelSet, int32 index) {
    IControlView* w = Usable(panelSet);
    return w && w->GetWidgetKind() == WidgetKind::kPanelSet && WidgetUtils::SetFromText(w, std::to_string(index), fProblem);
}

bool DialogDriver::Press(WidgetID button) {
    IControlView* w = Usable(button);
    if (!w) return false;
    // Queried just to tell buttons from other widgets; the click itself goes through ClickWidget
    // and so through the widget's event handler if it has one.
    InterfacePtr<IBooleanControlData> data(w, UseDefaultIID());
    if (!data) {
        fProblem = "widget " + Hex(button.Get()) + " is no button";
        return false;
    }
    return ClickWidget(w, fProblem);
}

void DialogDriver::Idle(uint64 ms) { IdleTaskManager::Advance(ms); }
