// Staged: the pre-flight report file's calls are recorded; see PreflightReport.h.
#include "PreflightReport.h"

namespace {
std::vector<PreflightReportWrite> gWrites;
}  // namespace

void WritePreflightReportFile(const char* path, int32 encoding) {
    gWrites.push_back({path ? std::string(path) : std::string(), encoding});
}

const std::vector<PreflightReportWrite>& GetPreflightReportWrites() { return gWrites; }

void ClearPreflightReportWrites() { gWrites.clear(); }
