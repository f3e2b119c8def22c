// The line-length test's results; see LineLengthTest.h.
#include "LineLengthTest.h"

#include "DocumentFonts.h"
#include "EngineAccessors.h"
#include "LinkData.h"
#include "LinkSteps.h"
#include "Messages.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "TransTables.h"
#include "PStrings.h"
#include "Reports.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A function-local static, built on first use. Entries stand in definition order, which the lookup
// by name depends on when two fields share a name.
std::vector<LineTestEntry>& Results() {
    static std::vector<LineTestEntry> results;
    return results;
}

// Kept apart from the results because it is sorted and thinned out; it does not follow a later
// test until BuildLineTestRecordList runs again.
std::vector<LineTestEntry>& RecordList() {
    static std::vector<LineTestEntry> list;
    return list;
}

constexpr int16 kLongestTestMessage = 220;
constexpr int16 kShortestTestMessage = 221;
// Passed in the place of the percentage, together with a null text.
constexpr int16 kCloseProgress = -1;

void CloseProgress() { (void)UpdateProgressDialog(nullptr, kCloseProgress, 0, 0, 0, 0); }  // answers 0 given 0

// The progress text: the test's message and the field's name between quotes.
void ShowFieldProgress(const unsigned char* fieldName, int16 longest, int32 index, int32 total) {
    unsigned char text[256] = {};
    GetMessagePStr(text, longest ? kLongestTestMessage : kShortestTestMessage);
    std::string line(reinterpret_cast<const char*>(text + 1), text[0]);
    line += '"';
    line.append(reinterpret_cast<const char*>(fieldName + 1), fieldName[0]);
    line += '"';
    // The length byte holds at most 255, so a long message and name are cut at the end, closing
    // quote included.
    if (line.size() > 255) line.resize(255);
    text[0] = static_cast<unsigned char>(line.size());
    std::memcpy(text + 1, line.data(), line.size());
    (void)UpdateProgressDialog(text, static_cast<int16>(index * 100 / total), 1, 1, 0, 0);  // answers 0 given 0
}

// Writes the record number as length-prefixed decimal digits: record 120 becomes the bytes 3, '1',
// '2', '0'. Older digits past the length byte may remain and do not count.
void SetKey(dbLinkRec& link, int32 record) {
    const std::string key = std::to_string(record);
    link.searchKey[0] = static_cast<unsigned char>(key.size());
    std::memcpy(link.searchKey + 1, key.data(), key.size());
}

}  // namespace

// Works in two passes: the first counts the extraction records, the second runs through the record
// range once per field, fetching, finishing and measuring the text, and adds one result per field.
int16 RunLineLengthTest(RecordDefinition* definition, OpenDataSource* source, int16 utf8, int32 firstRecord,
                        int32 recordCount, int16 measure, int16 longest, int16* stopped, int16 status) {
    int16 ignoredStop = 0;
    int16& stop = stopped ? *stopped : ignoredStop;
    if (status != 0) return status;
    // Set before the checks, so that each early return below reports a stop without setting it
    // again.
    stop = 1;
    if (!definition) return kTransTablesNotLoaded;
    unsigned char table[256] = {};
    if (definition->Get(kDefTransTableFlag1)) definition->GetText(kDefTransTableName1, table);
    if (LoadTransTable(table) != 0) return kTransTablesNotLoaded;

    // The count is needed beforehand for the progress percentage; a null record marks the end of
    // the definition.
    int32 fields = 0;
    for (ExtractionRecord* record = nullptr;; ++fields) {
        status = GetExtractionRecordAt(definition, fields, &record, status);
        if (status != 0) return status;
        if (!record) break;
    }
    // Up to here a failure leaves the previous test's results in place.
    stop = 0;
    // A new test replaces the last one's results: a stale entry of the same name would be found
    // first by the proof merge.
    Results().clear();
    // One link record serves the whole test: only its extraction record name and search key change
    // between fetches, the rest stays zero.
    dbLinkRec link;
    std::memset(&link, 0, sizeof link);

    for (int32 j = 0; j < fields; ++j) {
        ExtractionRecord* record = nullptr;
        status = GetExtractionRecordAt(definition, j, &record, status);
        if (status != 0 || !record) break;
        // The percentage counts finished fields: with 8 fields, j = 3 shows 3 * 100 / 8 = 37. The
        // division is sound because the loop body runs only when there is at least one field.
        ShowFieldProgress(record->name, longest, j, fields);
        LineTestEntry entry;
        PStrToPMString(entry.name, record->name, 0);
        // A field without any text still names a record that its links can be pulled from.
        entry.recordNumber = firstRecord;
        std::memcpy(link.extractionRecord, record->name, std::min<size_t>(sizeof link.extractionRecord, sizeof record->name));

        // The range may end at the largest record number: its end is counted past it in 64 bits.
        const int64 end = int64{firstRecord} + recordCount;
        // With a record count of 0 or less the body never runs, and the field keeps value 0 and
        // the first record.
        for (int64 next = firstRecord; next < end; ++next) {
            const int32 g = static_cast<int32>(next);
            SetKey(link, g);
            LinkFetch fetch;
            fetch.definition = definition;
            fetch.source = source;
            fetch.link = &link;
            fetch.utf8 = utf8;
            fetch.extraction = record;
            int16 fetched = FetchLinkDataForRecord(fetch, g, 0);
            LinkStepState state;
            state.definition = definition;
            state.dataSource = source;
            state.linkRecord = &link;
            state.sourceIsUTF8 = utf8;
            state.mergeKind = kMergeKindLineTest;
            state.extractionRecord = record;
            // The fetched data is handed on to the state, so each way out of this iteration has to
            // call FreeLinkStepData on it.
            state.data = fetch.data;
            state.dataLength = fetch.length;
            state.fetchStatus = fetch.kind;
            state.recordNumber = g;
            // Called even after a failed fetch; the fetch's status goes in, and only the status
            // that comes out is judged.
            fetched = FinishLinkStepData(state, fetched);
            if (fetched != 0) {
                (void)ReportError(nullptr, fetched);  // always 0; the field is left at its first record
                FreeLinkStepData(state);
                break;
            }
            // The break leaves the record loop only; the test goes on with the next field.
            if (state.fetchStatus == kFetchBadTag || state.fetchStatus == kFetchNoMatch) {
                ReportErrorKey("0x1B9E00kTGPXErrorGettingData");
                FreeLinkStepData(state);
                break;
            }
            if (state.fetchStatus == kFetchModuleFailure) {
                // The source asks to stop: the test ends quietly with what it found so far.
                FreeLinkStepData(state);
                // The current field is stored with its best record so far. Fields not yet reached
                // get no entry, so FindLineTestRecord answers -1 for them.
                Results().push_back(entry);
                CloseProgress();
                stop = 1;
                return 0;
            }
            int32 length = state.data ? state.dataLength : 0;
            // A no-data text is measured only when the field's nodata setting is 0 or
            // kNoDataUseString; otherwise the record counts as empty.
            if (state.fetchStatus == kFetchNoData && record->nodata != 0 && record->nodata != kNoDataUseString)
                length = 0;
            if (length > 0) {
                const int32 candidate =
                    measure ? MeasureTextWidth(reinterpret_cast<const char*>(state.data), length, utf8) : length;
                // Value 0 means nothing is kept yet, so the first text is taken even when looking
                // for the shortest. Lengths 12, 7, 7 keep 12, then the first 7; the strict
                // comparison leaves the tie with the earlier record.
                if (entry.value == 0 || (longest ? candidate > entry.value : candidate < entry.value)) {
                    entry.value = candidate;
                    entry.recordNumber = g;
                }
            }
            FreeLinkStepData(state);
        }
        Results().push_back(entry);
    }
    CloseProgress();
    // A failure to get an extraction record ended the field loop early; the entries made before it
    // stay.
    if (status != 0) stop = 1;
    return status;
}

void ClearLineTestResults() {
    Results().clear();
    Results().shrink_to_fit();
    RecordList().clear();
    RecordList().shrink_to_fit();
}

namespace {

// The first result whose name equals `name` (length-prefixed, platform text); null for none.
const LineTestEntry* FindLineTestEntry(const unsigned char* name) {
    if (!name) return nullptr;
    for (const LineTestEntry& entry : Results()) {
        unsigned char entryName[256] = {};
        PMStringToPStrLimited(entry.name, entryName, 255);
        // Points into the results vector, so it holds only until that vector changes; both callers
        // read it at once.
        if (PStrCompare(entryName, name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace

int32 FindLineTestRecord(const unsigned char* name) {
    const LineTestEntry* entry = FindLineTestEntry(name);
    return entry ? entry->recordNumber : -1;
}

// An answer of 0 can also come from a field that was found but had no text; FindLineTestRecord
// tells the two apart.
int32 GetLineTestValue(const unsigned char* name) {
    const LineTestEntry* entry = FindLineTestEntry(name);
    return entry ? entry->value : 0;
}

void BuildLineTestRecordList() {
    if (GetFrontDocument()) ClearVariableLinkReport();
    std::vector<LineTestEntry>& list = RecordList();
    // Sorting a copy leaves the results in definition order.
    list = Results();
    // Which field's entry stands for a repeated record number is not promised; a stable sort keeps
    // the first field's, so the list at least does not change from one opening to the next.
    std::stable_sort(list.begin(), list.end(),
                     [](const LineTestEntry& a, const LineTestEntry& b) { return a.recordNumber < b.recordNumber; });
    // std::unique drops only neighbouring repeats, hence the sort first: records 5, 2, 5 become 2,
    // 5, 5 and then 2, 5.
    list.erase(std::unique(list.begin(), list.end(),
                           [](const LineTestEntry& a, const LineTestEntry& b) { return a.recordNumber == b.recordNumber; }),
               list.end());
}

int32 CountLineTestRecords() { return static_cast<int32>(RecordList().size()); }

// The index counts from 0; a negative number converted to uint32 becomes very large and is refused
// like any other index past the end.
int32 GetLineTestRecord(uint32 index, PMString& name, int32& value, int32& recordNumber) {
    const std::vector<LineTestEntry>& list = RecordList();
    if (index >= list.size()) return 1;
    name = list[index].name;
    value = list[index].value;
    recordNumber = list[index].recordNumber;
    return 0;
}
