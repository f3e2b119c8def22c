// The overset text report: one entry per text frame whose story runs past its frames, filled by
// the overset-report pass and listed by the overset report dialog.
// Staged: the list is kept and read back through the functions below; the dialog that lists the
// entries and scrolls to their frames comes with the overset report itself.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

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
