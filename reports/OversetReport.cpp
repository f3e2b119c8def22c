// Staged: the overset text report's list; see OversetReport.h.
#include "OversetReport.h"

#include <vector>

namespace {

std::vector<OversetReportEntry> gOversetReport;

}  // namespace

void AddOversetReportEntry(const OversetReportEntry& entry) { gOversetReport.push_back(entry); }

int32 GetOversetReportEntryCount() { return static_cast<int32>(gOversetReport.size()); }

bool GetOversetReportEntry(int32 index, OversetReportEntry* entry) {
    if (!entry || index < 0 || index >= GetOversetReportEntryCount()) return false;
    *entry = gOversetReport[static_cast<size_t>(index)];
    return true;
}

void ClearOversetReportEntries() { gOversetReport.clear(); }
