// Staged: reports and document utilities before those services exist; see Reports.h.
#include "Reports.h"

#include <cstddef>
#include <vector>

namespace {

std::vector<VariableLinkReportEntry>& VariableLinkReport() {
    static std::vector<VariableLinkReportEntry> entries;
    return entries;
}

// A length-prefixed field of `size` bytes; a length byte past the field is cut to it.
template <size_t size>
std::string Text(const unsigned char (&field)[size]) {
    const size_t length = field[0] < size ? field[0] : size - 1;
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}

}  // namespace

int16 AddVariableLinkReportEntry(const RecordDefinition*, const dbLinkRec& link, const VariableLinkPlace& place,
                                 int32 start, int32 length, VariableLinkReportEntry* out, int16 status) {
    if (status != 0) return status;
    VariableLinkReportEntry entry;
    entry.item = place.item;
    entry.ruleName = Text(link.ruleName);
    entry.linkName = Text(link.extractionRecord);
    entry.sequence = Text(link.searchKey);
    entry.linkType = link.linkKind;
    entry.pageIndex = place.pageIndex;
    entry.pageName = Text(place.pageName);
    entry.start = start;
    entry.length = length;
    VariableLinkReport().push_back(entry);
    if (out) *out = entry;
    return 0;
}

int32 CountVariableLinkReportEntries() { return static_cast<int32>(VariableLinkReport().size()); }

bool GetVariableLinkReportEntry(int32 index, VariableLinkReportEntry* entry) {
    if (index < 0 || index >= CountVariableLinkReportEntries() || !entry) return false;
    *entry = VariableLinkReport()[static_cast<size_t>(index)];
    return true;
}

void ClearVariableLinkReport() { VariableLinkReport().clear(); }
