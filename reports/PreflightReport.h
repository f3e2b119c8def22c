// The pre-flight report file: a tab-separated text with one line per asset reference a pre-flight
// run collected. The pre-flight dialog saves it at the user's request; the end of a
// module-requested pre-flight run writes it to the path the requester gave.
// Staged: the report is not written yet. Each call is recorded, with its path and encoding, and
// read back through GetPreflightReportWrites; ClearPreflightReportWrites empties the record.
#pragma once

#include "PMTypes.h"

#include <string>
#include <vector>

struct PreflightReportWrite {
    std::string path;  // UTF-8
    int32 encoding = 0;
};

// Writes the report to `path` (a UTF-8 C string) in `encoding`; tells its caller nothing.
void WritePreflightReportFile(const char* path, int32 encoding);

const std::vector<PreflightReportWrite>& GetPreflightReportWrites();
void ClearPreflightReportWrites();
