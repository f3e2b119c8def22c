// The line-length test's results; see LineLengthTest.h.
#include "LineLengthTest.h"

#include "PStrings.h"

#include <utility>

namespace {

std::vector<LineTestEntry>& Results() {
    static std::vector<LineTestEntry> results;
    return results;
}

}  // namespace

// Staged: the line-length test that measures every field of a range and keeps its extremes does
// not exist yet; its results are a state that tests set here until the test fills them.
void SetLineTestResults(std::vector<LineTestEntry> entries) { Results() = std::move(entries); }

void ClearLineTestResults() {
    Results().clear();
    Results().shrink_to_fit();
}

int32 FindLineTestRecord(const unsigned char* name) {
    if (!name) return -1;
    for (const LineTestEntry& entry : Results()) {
        unsigned char entryName[256] = {};
        PMStringToPStrLimited(entry.name, entryName, 255);
        if (PStrCompare(entryName, name) == 0) return entry.recordNumber;
    }
    return -1;
}
