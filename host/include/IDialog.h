// Dialogs: widget trees built from a plug-in's view resource, with a controller and an observer.
//
// A plug-in's dialog class derives from kDialogBoss and adds
//   IID_IDIALOGCONTROLLER  its controller (derive from CDialogController), and
//   IID_IWIDGETOBSERVER    its observer (derive from CDialogObserver), both optional.
// `DialogManager::CreateNewDialog` builds the dialog of a resource (plug-in ID + resource ID);
// `IDialog::Open` runs, in this order: InitializeDialogFields, the observer's AutoAttach, then
// (modal) the dialog's loop until it closes. OK runs ValidateDialogFields: a widget ID keeps the
// dialog open and takes the focus; none (kInvalidWidgetID) runs ApplyDialogFields and closes.
// Cancel runs UserCancelled and closes. Closing runs the observer's AutoDetach, then
// ClosingDialog. A panel of the dialog whose class has a controller or an observer (the panels of
// a tabbed dialog) takes part in each step after the dialog's own, in the order of the tree; on
// OK every controller validates before any applies.
//
// With no screen a modal dialog is answered by the session: a queued answer for its resource
// (`QueueAnswer`, the command file's `dialog-answer`), else the handler registered for its
// resource (`SetHandler`), each given a `DialogDriver` that acts as the person would. The loop
// runs the idle tasks that are due before each answer, so a dialog opened from an idle task or
// inside another dialog's apply works as in the application. A modal dialog that finds no answer
// is cancelled, which strict sessions record as a violation.
#pragma once

#include "HostAPI.h"
#include "IWidgets.h"
#include "ISubject.h"

#include <functional>
#include <string>
#include <vector>

enum class DialogModality : int32 { kModal, kModeless };

class IDialog : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDIALOG;
    virtual PluginID GetPluginID() const = 0;
    virtual int32 GetResourceID() const = 0;
    virtual bool IsModal() const = 0;
    virtual bool IsOpen() const = 0;
    // Modal: returns when the dialog has closed. Modeless: returns at once, the dialog open.
    virtual void Open() = 0;
    // Closes the dialog from code: `cancelled` runs UserCancelled first, as Cancel does; otherwise
    // neither validation nor apply runs and the dialog counts as not cancelled.
    virtual void Close(bool cancelled) = 0;
    // True after Cancel, or after a dialog closed without OK.
    virtual bool WasCancelled() const = 0;
    virtual WidgetID GetFocus() const = 0;
    virtual void SetFocus(WidgetID widget) = 0;
    // Window position; -1 keeps that coordinate.
    virtual void Move(int32 x, int32 y) = 0;
    virtual PMPoint GetPosition() const = 0;
    // A number the code that opens the dialog hands it (0 unless set), for its controller to read;
    // set it before `Open`, since a modal dialog's controller runs inside `Open`.
    virtual void SetCreatorValue(int32 value) = 0;
    virtual int32 GetCreatorValue() const = 0;
    // A button of the dialog was pressed: OK and Cancel do their work, others nothing.
    virtual void ButtonPressed(WidgetID button) = 0;
};

class IDialogController : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDIALOGCONTROLLER;
    virtual void InitializeDialogFields() = 0;
    // kInvalidWidgetID accepts; a widget ID keeps the dialog open with the focus there.
    virtual WidgetID ValidateDialogFields() = 0;
    virtual void ApplyDialogFields(WidgetID widgetID) = 0;
    virtual void UserCancelled() = 0;
    virtual void ClosingDialog() = 0;
};

// A dialog-creator service: a class that lists its own service ID and adds this interface makes
// one dialog of its plug-in (a tabbed preferences dialog, say), which the caller then sets up and
// opens. Found through ServiceRegistry::GetProviders.
class IDialogCreator : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDIALOGCREATOR;
    // The dialog, not yet open, with one reference for the caller; null when it cannot be made.
    virtual IDialog* CreateDialog() = 0;
};

// Base of dialog controllers. The base validation refuses a numeric edit box (shown and enabled)
// whose text is not a number within its range; controllers that validate more call it first.
class HOST_API CDialogController : public CPMUnknown<IDialogController> {
public:
    explicit CDialogController(BossObject* boss) : CPMUnknown<IDialogController>(boss) {}
    void InitializeDialogFields() override {}
    WidgetID ValidateDialogFields() override;
    void ApplyDialogFields(WidgetID) override {}
    void UserCancelled() override {}
    void ClosingDialog() override {}

protected:
    // A widget of this dialog (not referenced for the caller), null when missing.
    IControlView* FindWidget(WidgetID id) const;
    void SetTextControlData(WidgetID id, const PMString& text, bool notify = true);
    PMString GetTextControlData(WidgetID id) const;
    void SetTriStateControlData(WidgetID id, bool on, bool notify = true);
    bool GetTriStateControlData(WidgetID id) const;
    double GetTextValue(WidgetID id) const;
    void SetTextValue(WidgetID id, double value, bool notify = true);
};

// The observer of a dialog or palette: attached to its widgets while it is open or shown.
class IWidgetObserver : public IObserver {
public:
    static constexpr InterfaceID kDefaultIID = IID_IWIDGETOBSERVER;
    virtual void AutoAttach() = 0;
    virtual void AutoDetach() = 0;
};

class HOST_API CDialogObserver : public CPMUnknown<IWidgetObserver> {
public:
    explicit CDialogObserver(BossObject* boss) : CPMUnknown<IWidgetObserver>(boss) {}
    void AutoAttach() override {}
    void AutoDetach() override {}
    void Update(ClassID, ISubject*, ProtocolID, void*) override {}

protected:
    // Attach to (detach from) the subject of a widget of this dialog or palette under a protocol;
    // a missing widget is skipped (answers false).
    bool AttachToWidget(WidgetID widget, ProtocolID protocol);
    bool DetachFromWidget(WidgetID widget, ProtocolID protocol);
    IControlView* FindWidget(WidgetID id) const;
};

// A person at a dialog: each action changes a widget the way a person would (one notice to its
// observers) and answers false, with `LastProblem()` saying why, when the widget is missing,
// disabled, hidden or cannot take the value.
class HOST_API DialogDriver {
public:
    explicit DialogDriver(IDialog* dialog) : fDialog(dialog) {}
    IDialog* GetDialog() const { return fDialog; }
    bool IsOpen() const;
    WidgetID Focus() const;
    // How many times the dialog's loop has asked for an answer (1 the first time).
    int32 Round() const { return fRound; }
    void SetRound(int32 round) { fRound = round; }

    bool Type(WidgetID edit, const std::string& text);
    bool SetState(WidgetID box, int32 state);
    bool Check(WidgetID box, bool on = true) { return SetState(box, on ? kTriStateOn : kTriStateOff); }
    bool PickItem(WidgetID dropDown, int32 index);
    bool SelectRows(WidgetID listBox, const std::vector<int32>& rows);
    bool SelectNode(WidgetID tree, int32 nodeID);
    bool ShowPanel(WidgetID panelSet, int32 index);
    bool Press(WidgetID button);
    bool Ok() { return Press(kOKButtonWidgetID); }
    bool Cancel() { return Press(kCancelButtonWidgetID); }
    // The command file's form: see WidgetUtils::SetFromText.
    bool Set(WidgetID widget, const std::string& value);
    // Time passes while the dialog is open: the clock moves on `ms`, idle tasks run as they fall due.
    void Idle(uint64 ms);
    IControlView* FindWidget(WidgetID id) const;
    std::string Describe() const;
    const std::string& LastProblem() const { return fProblem; }

private:
    IControlView* Usable(WidgetID id);
    IDialog* fDialog;
    int32 fRound = 0;
    std::string fProblem;
};

using DialogHandler = std::function<void(DialogDriver&)>;

// One queued answer: widgets to set (command-file words), then OK or Cancel.
struct DialogAnswer {
    std::vector<std::pair<WidgetID, std::string>> settings;
    bool ok = true;
};

// A dialog the session showed, for tests and the command file.
struct DialogRecord {
    PluginID plugin;
    int32 rsrcID = 0;
    bool modal = true;
    // "open", "ok", "cancelled", "no answer" (cancelled for want of one), "left open" (the
    // handler gave up), "closed" (closed from code).
    std::string outcome;
    int32 rounds = 0;
};

class DialogManager {
public:
    // The most rounds a modal dialog's loop asks for answers before it cancels the dialog: a
    // handler that never closes it cannot hang the session.
    static constexpr int32 kMaxRounds = 100;

    // The dialog of a resource, with one reference for the caller; null when no loaded plug-in
    // has a dialog resource of that ID (`LastProblem()` says so).
    HOST_API static IDialog* CreateNewDialog(PluginID plugin, int32 rsrcID, DialogModality modality);
    HOST_API static const std::string& LastProblem();

    // Answers for modal dialogs of a resource: a handler called each round, or answers taken one
    // per round before the handler. A null plug-in ID matches any plug-in.
    HOST_API static void SetHandler(PluginID plugin, int32 rsrcID, DialogHandler handler);
    HOST_API static void ClearHandler(PluginID plugin, int32 rsrcID);
    HOST_API static void QueueAnswer(PluginID plugin, int32 rsrcID, DialogAnswer answer);

    // Open dialogs, oldest first (not referenced for the caller).
    HOST_API static std::vector<IDialog*> GetOpenDialogs();
    HOST_API static IDialog* GetFrontDialog();
    HOST_API static const std::vector<DialogRecord>& Shown();
    HOST_API static void ForgetShown();
    // Closes every open dialog as cancelled and forgets the queued answers, the handlers and the
    // records, as the session's end does.
    HOST_API static void CloseAll();
};
