// The merge setup dialogs that the engine opens itself.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

// How the verify-data-file dialog was closed.
enum VerifyDataFileAnswer : int16 {
    kVerifyDataFileOK = 0,
    kVerifyDataFileCancel = 1,
    kVerifyDataFileRebuild = 2,  // closed asking for the record index to be rebuilt
};

constexpr int32 kConsecutiveNumberingDialogRsrcID = 296;
constexpr int32 kLabelSortDialogRsrcID = 314;
constexpr int32 kRecordDuplicationDialogRsrcID = 315;
constexpr int32 kDefinitionsDialogRsrcID = 252;
constexpr int32 kChooseDefinitionDialogRsrcID = 305;
constexpr int32 kProcessDocumentDialogRsrcID = 263;
// The answer of a dialog the plug-in cannot open (its view resource is missing).
constexpr int16 kSetupDialogUnavailable = -1;

// The size factor the barcode settings hand to the barcode module for a size type: 2.5 for type
// 1, 3 for type 2, 2 for any other type.
double GetBarcodeScaleFactor(int32 sizeType);

// Staged: the verify-data-file dialog, which shows the current data source, its record count and
// index, does not exist yet; it answers as if the user had confirmed the data file.
VerifyDataFileAnswer ShowVerifyDataFileDialog();

// What the record duplication dialog leaves behind when confirmed: the copies of each record (0:
// each record's count is read from the field named) and that field's name.
struct RecordDuplicationChoice {
    int32 copies = 1;
    PMString fieldName;
};

// Staged: the consecutive numbering dialog (296) is a view with OK and Cancel only; OK confirms
// the numbering settings of the preferences as they stand. True when confirmed.
[[nodiscard]] bool AskConsecutiveNumbering();
// Staged: the label sort dialog (314) is a view with OK and Cancel only; OK keeps the label-sort
// settings of the preferences as they stand. True when confirmed.
[[nodiscard]] bool ShowLabelSortDialog();
// Staged: the record duplication dialog (315) is a view with OK and Cancel only; OK answers the
// choice that SetRecordDuplicationChoice set last (one copy until then). True when confirmed.
[[nodiscard]] bool ShowRecordDuplicationDialog(RecordDuplicationChoice* choice);
void SetRecordDuplicationChoice(const RecordDuplicationChoice& choice);

// Staged: the database definitions dialog (252) is a view with OK and Cancel only, in which no
// definition can be changed; it answers whether a definition changed (never, until it can).
bool ShowDefinitionsDialog();
// Staged: the choose-definition dialog (305) is a view with OK and Cancel only, whose selection is
// the name it is given (`selection`) and whose prompt is `prompt` (may be null). 0, with
// *confirmed and, when confirmed, *chosen set to the selection; kSetupDialogUnavailable when the
// dialog cannot be opened (nothing set).
[[nodiscard]] int16 ShowChooseDefinitionDialog(const PMString* prompt, const PMString& selection, PMString* chosen,
                                               bool* confirmed);

// Staged: the process-document dialog of catalog mode (263) is a view with OK and Cancel only; OK
// keeps the process target, page range, copy-fit and rule settings of the preferences as they
// stand. True when confirmed.
[[nodiscard]] bool ShowProcessDocumentDialog();
