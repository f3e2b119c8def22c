// The overset text report: one entry per text frame whose story runs past its frames, filled by
// the overset-report pass and listed by the overset report dialog.
// Staged: the list is kept and read back through the functions below; the dialog (resource 309)
// holds OK and Cancel alone: its list, its Show, Keep and Records buttons come with the overset
// report itself.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDialog;

// One overset frame: the frame, the first 72 characters of its story, whether it carries links,
// whether the copy-fit module calls it a copy-fit frame, and its page number (1-based; 0 when it
// lies on no page).
struct OversetReportEntry {
    UIDRef frame;
    PMString text;
    int16 linked = 0;
    int16 copyFit = 0;
    int32 pageNumber = 0;
};

// The characters of a story that an entry keeps.
constexpr int32 kOversetReportTextLength = 72;

void AddOversetReportEntry(const OversetReportEntry& entry);
int32 GetOversetReportEntryCount();
// The entry at `index`; false, `*entry` left alone, outside the list.
[[nodiscard]] bool GetOversetReportEntry(int32 index, OversetReportEntry* entry);
// Empties the list (its storage stays for the next pass).
void ClearOversetReportEntries();

// ---- The dialog ----------------------------------------------------------------------------

constexpr int32 kOversetReportDialogRsrcID = 309;

// The dialog's mode: 1 after a line test (its OK undoes the test's changes), else 0.
void SetOversetReportDialogMode(int16 mode);
int16 GetOversetReportDialogMode();
// The dialog's answer: 1 until something sets it; OK sets 1, Cancel leaves it.
int16 GetOversetReportAnswer();
void SetOversetReportAnswer(int16 answer);
// Opens the dialog modally (returns once it closed); false when it cannot be made.
[[nodiscard]] bool ShowOversetReportDialog();
// Opens it modeless and answers it with one reference the caller keeps; null when it cannot be made.
[[nodiscard]] IDialog* OpenOversetReportDialog();
