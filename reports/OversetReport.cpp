// Staged: the overset text report's list; see OversetReport.h.
#include "OversetReport.h"

#include "DialogHelpers.h"

#include <vector>

namespace {

// Entries keep the order in which they were added, and an entry's index is its position here.
std::vector<OversetReportEntry> gOversetReport;
int16 gDialogMode = 0;
// Neither opener below resets this, so an earlier answer stays until SetOversetReportAnswer
// replaces it.
int16 gDialogAnswer = 1;

}  // namespace

void AddOversetReportEntry(const OversetReportEntry& entry) { gOversetReport.push_back(entry); }

int32 GetOversetReportEntryCount() { return static_cast<int32>(gOversetReport.size()); }

bool GetOversetReportEntry(int32 index, OversetReportEntry* entry) {
    // With three entries, 0 to 2 pass while -1 and 3 return false; operator[] below does no range
    // check of its own.
    if (!entry || index < 0 || index >= GetOversetReportEntryCount()) return false;
    *entry = gOversetReport[static_cast<size_t>(index)];
    return true;
}

void ClearOversetReportEntries() { gOversetReport.clear(); }

void SetOversetReportDialogMode(int16 mode) { gDialogMode = mode; }
int16 GetOversetReportDialogMode() { return gDialogMode; }
int16 GetOversetReportAnswer() { return gDialogAnswer; }
void SetOversetReportAnswer(int16 answer) { gDialogAnswer = answer; }

// The mode is read at this call, so it has to be set beforehand.
bool ShowOversetReportDialog() { return OpenPluginDialog(kOversetReportDialogRsrcID, 0, 0, -1, -1, gDialogMode); }

IDialog* OpenOversetReportDialog() { return OpenKeptModelessPluginDialog(kOversetReportDialogRsrcID); }
