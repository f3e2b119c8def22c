/*
 * Runs a modal prompt by passing both its content and its answer through one PromptFields record
 * on the session. RunPromptDialog copies the content in, opens the dialog and reads the answer
 * once the open call returns. In between, the controller puts the fields into the widgets, and the
 * observer stores the number of the pressed button and closes the dialog. The record has to be
 * filled before the dialog opens, and the next prompt overwrites it.
 */
#include "PromptDialog.h"

#include "DialogHelpers.h"
#include "ISession.h"
#include "ISubject.h"

namespace {

PromptFields* SessionPromptFields() {
    InterfacePtr<ITGPXPromptFields> fields(GetExecutionContextSession(), UseDefaultIID());
    // The session holds the add-in for as long as it runs: the fields outlive this reference.
    return fields ? &fields->Fields() : nullptr;
}

// The prompt's button number (1 to 4) of a widget, or 0.
int32 PromptButtonNumber(WidgetID widget) {
    for (int32 i = 0; i < kPromptButtonCount; ++i)
        if (kPromptButtonWidgetIDs[i] == widget) return i + 1;
    return 0;
}

}  // namespace

int32 RunPromptDialog(const PromptFields& content) {
    PromptFields* fields = SessionPromptFields();
    if (!fields) return 0;
    *fields = content;
    // An out-of-range choice becomes 1, which keeps the index firstChosen - 1 inside the button
    // array when the controller sets the focus.
    if (fields->firstChosen < 1 || fields->firstChosen > kPromptButtonCount) fields->firstChosen = 1;
    // A prompt closed without a button keeps the first chosen one, as the Enter key would.
    fields->answer = fields->firstChosen;
    if (!OpenPluginDialog(kPromptDialogRsrcID, kPluginDialogKindStandard, 0, -1, -1, 0)) return 0;
    return fields->answer;
}

void TGPXPromptDialogController::InitializeDialogFields() {
    const PromptFields* fields = SessionPromptFields();
    if (!fields) return;
    InterfacePtr<IControlView> root(this, UseDefaultIID());
    root->SetTitle(fields->title);
    SetDialogWidgetText(this, kPromptMessageWidgetID, fields->message);
    for (int32 i = 0; i < kPromptButtonCount; ++i) {
        IControlView* button = FindWidget(kPromptButtonWidgetIDs[i]);
        if (!button) continue;
        const bool shown = !fields->buttons[i].IsEmpty();
        button->Show(shown);
        if (shown) button->SetTitle(fields->buttons[i]);
    }
    InterfacePtr<IDialog> dialog(this, UseDefaultIID());
    // A first chosen button without a title is hidden, so it gets no focus.
    if (dialog && !fields->buttons[fields->firstChosen - 1].IsEmpty())
        dialog->SetFocus(kPromptButtonWidgetIDs[fields->firstChosen - 1]);
}

void TGPXPromptDialogObserver::AutoAttach() {
    for (WidgetID button : kPromptButtonWidgetIDs) (void)AttachToWidget(button, kBooleanControlProtocol);
}

void TGPXPromptDialogObserver::AutoDetach() {
    for (WidgetID button : kPromptButtonWidgetIDs) (void)DetachFromWidget(button, kBooleanControlProtocol);
}

void TGPXPromptDialogObserver::Update(ClassID change, ISubject*, ProtocolID protocol, void* changedBy) {
    if (change != kTrueStateMessage || protocol != kBooleanControlProtocol || !changedBy) return;
    const int32 number = PromptButtonNumber(static_cast<IControlView*>(changedBy)->GetWidgetID());
    PromptFields* fields = SessionPromptFields();
    if (number == 0 || !fields) return;
    // The answer is stored before the close, because RunPromptDialog reads it as soon as the
    // dialog has ended.
    fields->answer = number;
    InterfacePtr<IDialog> dialog(this, UseDefaultIID());
    if (dialog) dialog->Close(false);
}
