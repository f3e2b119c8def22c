// Staged: the get-name dialog until the merge setup dialogs are built; see GetNameDialog.h.
#include "GetNameDialog.h"

#include "DialogHelpers.h"
#include "GetNameRequest.h"
#include "Messages.h"
#include "PStrings.h"

#include <algorithm>

namespace {

// The selection that covers a whole edit box.
constexpr int32 kWholeTextEnd = 32767;

// Whether the typed name holds a character names may not hold, read as the platform 8-bit text
// the name is kept in.
bool HoldsInvalidNameChar(const PMString& typed) {
    // Room for the length byte and the 255 characters that such a string can count at most.
    unsigned char bytes[256] = {};
    PMStringToPStrLimited(typed, bytes, 255);
    // The text starts at index 1, after the length byte. The index is wider than a byte because an
    // 8-bit one would wrap at 255 and never pass a full-length name.
    for (int32 i = 1; i <= bytes[0]; ++i) {
        if (IsInvalidNameChar(bytes[i])) return true;
    }
    return false;
}

}  // namespace

void TGPXGetNameDialogController::InitializeDialogFields() {
    CDialogController::InitializeDialogFields();
    const GetNameRequest* request = GetSessionNameRequest();
    // Without a request the dialog stays as the base class set it up.
    if (!request) return;
    InterfacePtr<IControlView> root(this, UseDefaultIID());
    root->SetTitle(request->title);
    PMString proposal;
    if (request->name) PStrToPMString(proposal, request->name, 0);
    SetDialogWidgetText(this, kGetNameEditWidgetID, proposal);
    // With a maximum of 32 the box takes 31 characters; a maximum of 0 would give -1 and is raised
    // to 0.
    if (InterfacePtr<ITextControlData> box{FindWidget(kGetNameEditWidgetID), UseDefaultIID()})
        box->SetMaxLength(std::max<int32>(request->maximum - 1, 0));
    SetEditBoxSelection(this, kGetNameEditWidgetID, 0, kWholeTextEnd);
    InterfacePtr<IDialog> dialog(this, UseDefaultIID());
    if (dialog) dialog->SetFocus(kGetNameEditWidgetID);
}

// Returns the widget that refuses its content, or kInvalidWidgetID to accept. A refusal by the
// base class comes first and is passed on unchanged.
WidgetID TGPXGetNameDialogController::ValidateDialogFields() {
    const WidgetID refused = CDialogController::ValidateDialogFields();
    if (refused != kInvalidWidgetID) return refused;
    const GetNameRequest* request = GetSessionNameRequest();
    if (!request) return kInvalidWidgetID;
    const PMString typed = GetDialogWidgetText(this, kGetNameEditWidgetID);
    const int32 length = typed.CharCount();
    int16 message = 0;
    // With a minimum of 1 and a maximum of 32, an empty name gives 86 and one of 32 characters
    // gives 87. With a minimum of 0 an empty name passes, as the character test is skipped for it.
    if (length < request->minimumLength)
        message = kNameTooShortOrBadMessage;
    else if (length > request->maximum - 1)
        message = kNameTooLongMessage;
    else if (!request->anyCharacters && length > 0 && HoldsInvalidNameChar(typed))
        message = kNameTooShortOrBadMessage;
    if (message == 0) return kInvalidWidgetID;
    (void)ReportError(nullptr, message);  // the message is in range: it is shown
    SetEditBoxSelection(this, kGetNameEditWidgetID, 0, kWholeTextEnd);
    return kGetNameEditWidgetID;
}

// RunGetNameDialog presets the result to cancelled, so returning early here reads as a cancel.
void TGPXGetNameDialogController::ApplyDialogFields(WidgetID) {
    GetNameRequest* request = GetSessionNameRequest();
    if (!request || !request->name) return;
    // One byte of the buffer is kept for the length: 32 bytes hold 31 characters.
    PMStringToPStrLimited(GetDialogWidgetText(this, kGetNameEditWidgetID), request->name, request->bufferSize - 1);
    request->result = kGetNameOK;
}

void TGPXGetNameDialogController::UserCancelled() {
    if (GetNameRequest* request = GetSessionNameRequest()) request->result = kGetNameCancelled;
}

// The resource ID must stay the one RunGetNameDialog opens, and the edit box ID the one the
// controller looks up. The edit box is empty here because InitializeDialogFields fills it.
ViewResourceDef GetNameDialogView() {
    return {kGetNameDialogRsrcID, ViewKind::kDialog, kTGPXGetNameDialogBoss,
            Panel(kGetNameDialogWidgetID, {0, 0, 320, 90}, "",
                  {TextEdit(kGetNameEditWidgetID, {10, 10, 310, 30}, ""),
                   Button(kOKButtonWidgetID, {140, 55, 220, 80}, "OK"),
                   Button(kCancelButtonWidgetID, {230, 55, 310, 80}, "Cancel")})};
}
