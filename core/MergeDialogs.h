// The three dialogs that start a catalog-mode merge or report: the single-document merge dialog,
// the batch merge dialog and the variable-link report. A merge dialog that is not cancelled sets
// the catalog run's options and leaves the merge pending, and the idle task starts it.
#pragma once

#include "PMTypes.h"

constexpr int32 kMergeDialogRsrcID = 262;
constexpr int32 kBatchMergeDialogRsrcID = 270;
constexpr int32 kVarLinkReportDialogRsrcID = 281;

// Opens the single-document merge dialog modally; unless cancelled: the catalog run's options
// become (preference 19654, 1, 0), the batch preference 0, and the merge is pending.
void ShowMergeDialog();
// Opens the batch merge dialog modally; unless cancelled: the options become (preference 19654,
// preference 19702, 1: the setup is not stored with each document), the batch preference 1,
// and the merge is pending.
void ShowBatchMergeDialog();
// With a front document: clears the variable-link report, collects the document's variable-link
// usage with the report's pass choice and opens the report dialog modeless. Nothing without one.
void RunVarLinkReport();
