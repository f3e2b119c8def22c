#include "SetupDialogs.h"

#include "DialogHelpers.h"
#include "IDialog.h"

namespace {

// The record duplication dialog's choice, as its OK leaves it.
RecordDuplicationChoice gRecordDuplicationChoice;

// Opens the plug-in's modal dialog; true when it closed with OK. A dialog the plug-in lacks counts
// as cancelled: a run may not go on without the user's answer.
bool ConfirmedSetupDialog(int32 rsrcID) {
    InterfacePtr<IDialog> dialog(DialogManager::CreateNewDialog(kTGPXDialogPluginID, rsrcID, DialogModality::kModal));
    if (!dialog) return false;
    dialog->Open();
    return !dialog->WasCancelled();
}

}  // namespace

VerifyDataFileAnswer ShowVerifyDataFileDialog() { return kVerifyDataFileOK; }

double GetBarcodeScaleFactor(int32 sizeType) {
    switch (sizeType) {
        case 1: return 2.5;
        case 2: return 3.0;
        default: return 2.0;
    }
}

bool AskConsecutiveNumbering() { return ConfirmedSetupDialog(kConsecutiveNumberingDialogRsrcID); }

bool ShowLabelSortDialog() { return ConfirmedSetupDialog(kLabelSortDialogRsrcID); }

bool ShowRecordDuplicationDialog(RecordDuplicationChoice* choice) {
    if (!ConfirmedSetupDialog(kRecordDuplicationDialogRsrcID)) return false;
    if (choice) *choice = gRecordDuplicationChoice;
    return true;
}

void SetRecordDuplicationChoice(const RecordDuplicationChoice& choice) { gRecordDuplicationChoice = choice; }

bool ShowProcessDocumentDialog() { return ConfirmedSetupDialog(kProcessDocumentDialogRsrcID); }

bool ShowDefinitionsDialog() {
    // Either way the definitions are as they were: nothing in the view edits them.
    (void)ConfirmedSetupDialog(kDefinitionsDialogRsrcID);
    return false;
}

int16 ShowChooseDefinitionDialog(const PMString* /*prompt*/, const PMString& selection, PMString* chosen,
                                 bool* confirmed) {
    InterfacePtr<IDialog> dialog(
        DialogManager::CreateNewDialog(kTGPXDialogPluginID, kChooseDefinitionDialogRsrcID, DialogModality::kModal));
    if (!dialog) return kSetupDialogUnavailable;
    dialog->Open();
    const bool ok = !dialog->WasCancelled();
    if (confirmed) *confirmed = ok;
    if (ok && chosen) *chosen = selection;
    return 0;
}
