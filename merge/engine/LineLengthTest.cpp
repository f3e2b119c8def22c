// The line-length test's results; see LineLengthTest.h.
#include "LineLengthTest.h"

#include "Messages.h"
#include "PStrings.h"
#include "Reports.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<LineTestEntry>& Results() {
    static std::vector<LineTestEntry> results;
    return results;
}

std::vector<LineTestEntry>& RecordList() {
    static std::vector<LineTestEntry> list;
    return list;
}

}  // namespace

// Staged: the line-length test that measures every field of a range and keeps its extremes does
// not exist yet; its results are a state that tests set here until the test fills them.
void SetLineTestResults(std::vector<LineTestEntry> entries) { Results() = std::move(entries); }

void ClearLineTestResults() {
    Results().clear();
    Results().shrink_to_fit();
    RecordList().clear();
    RecordList().shrink_to_fit();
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

void BuildLineTestRecordList() {
    if (GetFrontDocument()) ClearVariableLinkReport();
    std::vector<LineTestEntry>& list = RecordList();
    list = Results();
    // Which field's entry stands for a repeated record number is not promised; a stable sort keeps
    // the first field's, so the list at least does not change from one opening to the next.
    std::stable_sort(list.begin(), list.end(),
                     [](const LineTestEntry& a, const LineTestEntry& b) { return a.recordNumber < b.recordNumber; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const LineTestEntry& a, const LineTestEntry& b) { return a.recordNumber == b.recordNumber; }),
               list.end());
}

int32 CountLineTestRecords() { return static_cast<int32>(RecordList().size()); }

int32 GetLineTestRecord(uint32 index, PMString& name, int32& value, int32& recordNumber) {
    const std::vector<LineTestEntry>& list = RecordList();
    if (index >= list.size()) return 1;
    name = list[index].name;
    value = list[index].value;
    recordNumber = list[index].recordNumber;
    return 0;
}
