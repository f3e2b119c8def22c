// Staged: reports and document utilities before those services exist; see Reports.h.
#include "Reports.h"

#include <cstddef>
#include <vector>

namespace {

// The list is built on the first call and lives until the program ends; the functions below all
// reach it through this reference.
std::vector<VariableLinkReportEntry>& VariableLinkReport() {
    static std::vector<VariableLinkReportEntry> entries;
    return entries;
}

// A length-prefixed field of `size` bytes; a length byte past the field is cut to it.
template <size_t size>
std::string Text(const unsigned char (&field)[size]) {
    // The first byte counts the text bytes after it. In a 32-byte field a count of 20 is taken as
    // it is, while a count of 40 is cut to 31, so the read never leaves the array.
    const size_t length = field[0] < size ? field[0] : size - 1;
    return std::string(reinterpret_cast<const char*>(field + 1), length);
}

// One report document: its name and its text-link entries.
struct LinkReportDocument {
    std::string name;
    std::vector<TextLinkReportEntry> entries;
    std::vector<FrameLinkReportEntry> frameEntries;
};

struct LinkReportState {
    std::vector<LinkReportDocument> documents;  // the head of the list first
    // Kept as an index, so it must be set again whenever the order of the documents changes.
    int32 current = -1;                          // index of the current document, -1 for none
};

LinkReportState& LinkReport() {
    static LinkReportState state;
    return state;
}

}  // namespace

int16 AddVariableLinkReportEntry(const RecordDefinition*, const dbLinkRec& link, const VariableLinkPlace& place,
                                 int32 start, int32 length, VariableLinkReportEntry* out, int16 status) {
    if (status != 0) return status;
    // fieldNumber and status are not filled here and keep their defaults, -1 and 0.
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
    // The sign is tested before the cast to size_t below, which would turn -1 into a huge index.
    if (index < 0 || index >= CountVariableLinkReportEntries() || !entry) return false;
    *entry = VariableLinkReport()[static_cast<size_t>(index)];
    return true;
}

void ClearVariableLinkReport() { VariableLinkReport().clear(); }

int16 SelectLinkReportDocument(const unsigned char* documentName, int16 status) {
    if (status != 0) return status;
    // A null name becomes the empty string, which then selects or adds a document like any other
    // name.
    const std::string name = documentName ? std::string(reinterpret_cast<const char*>(documentName + 1), documentName[0])
                                          : std::string();
    LinkReportState& report = LinkReport();
    for (size_t i = 0; i < report.documents.size(); ++i) {
        if (report.documents[i].name != name) continue;
        report.current = static_cast<int32>(i);
        return 0;
    }
    // Inserting at the head moves the other documents up by one, so an index held from before
    // would name the wrong one: with A and B listed and B current at 1, adding C puts A at 1.
    report.documents.insert(report.documents.begin(), LinkReportDocument{name, {}, {}});
    report.current = 0;
    return 0;
}

bool IsLinkReportActive() { return LinkReport().current >= 0; }

int16 AddTextLinkToReport(const TextLinkReportEntry& entry, int16 status) {
    if (status != 0) return status;
    LinkReportState& report = LinkReport();
    if (report.current < 0) return 0;
    report.documents[static_cast<size_t>(report.current)].entries.push_back(entry);
    return 0;
}

// Returns a copy, so entries added later, or a clear, do not touch what the caller holds.
std::vector<TextLinkReportEntry> GetTextLinkReportEntries() {
    const LinkReportState& report = LinkReport();
    if (report.current < 0) return {};
    return report.documents[static_cast<size_t>(report.current)].entries;
}

int16 AddFrameLinkToReport(const FrameLinkReportEntry& entry, int16 status) {
    if (status != 0) return status;
    LinkReportState& report = LinkReport();
    if (report.current < 0) return 0;
    report.documents[static_cast<size_t>(report.current)].frameEntries.push_back(entry);
    return 0;
}

std::vector<FrameLinkReportEntry> GetFrameLinkReportEntries() {
    const LinkReportState& report = LinkReport();
    if (report.current < 0) return {};
    return report.documents[static_cast<size_t>(report.current)].frameEntries;
}

// Both parts are reset together: an index left at 0 or above would keep IsLinkReportActive true
// and let the next add index into an empty list.
void ClearLinkReport() {
    LinkReport().documents.clear();
    LinkReport().current = -1;
}
