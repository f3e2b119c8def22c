/*
 * Walks the records of the current data source, tests one linked value in each and turns the
 * numbers of the matching records into a range text; two further functions supply record counts.
 * PrepareFilteredSearch has to succeed before the walk, since its steps build on each other:
 * definition, extraction record, opened source, record count, import table. The search keeps its
 * status in gEngineState.RunStatus, which other engine code shares, while GetRecordsToProcessCount
 * takes and returns its status instead.
 */
#include "FilteredRecordRange.h"

#include "CAlert.h"
#include "CurrentDefinitionState.h"
#include "DataSourceInfo.h"
#include "DefinitionSet.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "FileLayer.h"
#include "LinkData.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PStrings.h"
#include "RecordIndex.h"
#include "RecordRanges.h"
#include "SetupDialogs.h"
#include "TransTables.h"

#include <string>

namespace {

// The search's failures are shown in English, as they are written.
void ShowFilterError(const char* text) { CAlert::ErrorAlert(PMString(text, PMString::kDontTranslateDuringCall)); }

// True when `value` holds `sought`, case disregarded as the host's own case-free comparison
// disregards it (accented capitals included, whatever the process's locale).
bool ContainsAnyCase(const PMString& value, const PMString& sought) {
    // Tries each start position at which the sought text still fits: a value of 5 characters and a
    // sought text of 3 give positions 0, 1 and 2. A sought text longer than the value never enters
    // the loop.
    const int32 length = sought.CharCount();
    for (int32 at = 0; at + length <= value.CharCount(); ++at)
        if (value.Substring(at, length).Compare(false, sought) == 0) return true;
    return false;
}

// Runs the steps before the record loop; false (its alert shown) when one fails. *source, *dataType
// and *count describe the data to read.
bool PrepareFilteredSearch(const unsigned char* linkName, RecordDefinition** definition,
                           ExtractionRecord** extraction, OpenDataSource** source, int16* dataType, int32* count,
                           int16* cancelled) {
    // A reference, not a copy: every status assigned below lands in the shared run state and is
    // still there after this function returns false.
    int16& runStatus = gEngineState.RunStatus;
    const unsigned char* definitionName = GetCurrentDefinitionName();
    runStatus = FindDefinitionByName(definitionName, definition, 0);
    if (runStatus != 0 || !*definition) {
        ShowFilterError("The DDF was not found.");
        return false;
    }
    runStatus = FindExtractionRecord(*definition, linkName, extraction, 0);
    if (runStatus != 0 || !*extraction) {
        ShowFilterError("The specified variable link name was not found.");
        return false;
    }
    // Takes the address of the definition pointer and so may change it, which is why the pointer
    // is tested again. The result is not kept; a failure is recorded as status 1.
    if (ReindexAttachedDataIfNeeded(definitionName, definition, 0) != 0 || !*definition) {
        runStatus = 1;
        ShowFilterError("Error in ReindexAttachedDataIfNeeded() during call from VRQGetFilteredRecordRange().");
        return false;
    }

    const bool verify = MainPrefs.Get(kPrefVerifyDataFile) != 0;
    const char* indexPath = (*definition)->CString(kDefDatabasePath);
    PMString displayName;
    GetDataSourceDisplayName(displayName);
    bool shown = false;
    VerifyDataFileAnswer answer = kVerifyDataFileOK;
    // The user is asked only when there is an existing index file to judge and a data source name;
    // otherwise `shown` stays false, which matters for `force` below.
    if (verify && indexPath[0] != 0 && FileExists(indexPath) && !displayName.IsEmpty()) {
        answer = ShowVerifyDataFileDialog();
        shown = true;
        // Leaves before the source is opened. The flag is how the caller tells a cancel from a
        // search without matches, as both return 0.
        if (answer == kVerifyDataFileCancel) {
            *cancelled = 1;
            return false;
        }
    }

    DataSourceOpenOptions options;
    options.alerts = true;
    // Forced when the user chose to rebuild, or when verifying is on but no question could be
    // asked, for example because the index file does not exist. With verifying off it is never
    // forced.
    options.force = answer == kVerifyDataFileRebuild || (verify && !shown);
    int16 openAnswer = 0;
    runStatus = OpenDefinitionDataSource(*definition, options, source, &openAnswer, dataType, nullptr, 0);
    if (runStatus != 0 || !*source) {
        ShowFilterError("The specified database file was not found.");
        return false;
    }
    runStatus = SyncDefinitionWithDataSource(definitionName, *source, definition, 0);
    if (runStatus != 0 || !*definition) {
        ShowFilterError("The DDF could not be loaded.");
        return false;
    }
    // Writing the definition back may have replaced it, and its records with it.
    runStatus = FindExtractionRecord(*definition, linkName, extraction, 0);
    if (runStatus != 0 || !*extraction) {
        ShowFilterError("The specified variable link name was not found.");
        return false;
    }
    runStatus = GetRecordCount(*source, true, count, 0);
    if (runStatus != 0) {
        ShowFilterError("Unable to get the database record count.");
        return false;
    }
    unsigned char table[256] = {};
    // Without the flag the name keeps length 0, and LoadTransTable is called with it all the same.
    if ((*definition)->Get(kDefTransTableFlag1)) (*definition)->GetText(kDefTransTableName1, table);
    runStatus = LoadTransTable(table);
    if (runStatus != 0) {
        ShowFilterError("Unable to load the import transtable.");
        return false;
    }
    return true;
}

}  // namespace

uint16 VRQGetFilteredRecordRange(const char* linkName, int32 kind, const PMString& searchText, int16 skipFirst,
                                 PMString& rangeText, int16* cancelled) {
    rangeText.Clear();
    rangeText.SetTranslatable(false);
    if (cancelled) *cancelled = 0;
    int16 notCancelled = 0;
    // Gives the helper a valid address to write to when the caller passed null.
    if (!cancelled) cancelled = &notCancelled;
    if (!linkName || linkName[0] == 0) {
        ShowFilterError("The variable link name is empty.");
        return 0;
    }
    unsigned char name[256] = {};
    (void)CStrToPStr(name, linkName);  // the length it gives is in name[0]

    RecordDefinition* definition = nullptr;
    ExtractionRecord* extraction = nullptr;
    OpenDataSource* source = nullptr;
    int16 dataType = kDataSingleByte;
    int32 count = 0;
    if (!PrepareFilteredSearch(name, &definition, &extraction, &source, &dataType, &count, cancelled)) return 0;

    RecordNumberList matches;
    bool full = false;
    // `count` includes the field-names record when the data has one, so skipping it means starting
    // at index 1.
    for (int32 i = skipFirst ? 1 : 0; i < count && !full; ++i) {
        if (gEngineState.RunStatus != 0) {
            ShowFilterError("Unable to get the database record.");
            break;
        }
        // Every record of the data is read by its own index: a run's selection says nothing about
        // which records the user filters.
        FetchRequest request;
        request.recordNumber = i;
        request.extraction = extraction;
        request.extractionName = name;
        request.definitionName = definition->Name();
        request.defaultTextSlot = 0;
        uint8* data = nullptr;
        int32 length = 0;
        int16 outcome = kFetchFound;
        gEngineState.RunStatus = FetchRecordData(source, &request, dataType == kDataUTF8 ? 1 : 0, &data, &length,
                                                 &outcome, 0);
        // A field without data is an empty value, not a failure, whatever text stands in for it.
        if (gEngineState.RunStatus != 0 || (!data && outcome != kFetchNoData)) {
            FreeMemoryBlock(data);
            ShowFilterError("Unable to get the database record.");
            break;
        }
        bool match = false;
        // Emptiness is judged by the fetch outcome, not by the length of the data, because
        // substitute text may come back for an empty field. An unknown `kind` matches nothing.
        if (kind == kRecordFilterEmpty) {
            match = outcome == kFetchNoData;
        } else if (kind == kRecordFilterPresent) {
            match = outcome != kFetchNoData;
        } else if (kind == kRecordFilterContains && outcome != kFetchNoData) {
            match = ContainsAnyCase(FetchedDataToPMString(data, length, dataType), searchText);
        }
        FreeMemoryBlock(data);
        // Index 3 is record 3 when record 0 holds the field names, else record 4.
        if (match && !matches.Append(skipFirst ? i : i + 1)) full = true;  // the list's bound: stop reading
    }
    // Also reached after a break, so matches found before a failed read are still reported.
    FormatRecordNumberList(matches, rangeText);
    // Clamped because a plain cast would wrap: 65,536 matches would come back as 0.
    return static_cast<uint16>(matches.Count() > 0xFFFF ? 0xFFFF : matches.Count());
}

PMString GetRecordCountDisplayText() {
    int32 count = 0;
    int16 answer = 0;
    if (GetDataSourceRecordCount(true, &count, &answer, nullptr) != 0) return PMString();
    // A source holding only the field-names record drops to 0 and gives an empty text.
    if (IsSkipFirstRecord() && count > 0) --count;
    if (count <= 0) return PMString();
    PMString text("0x1DB400kTGPXRecordCountDisplayStringKey");
    text.Translate();
    // The text is already translated; the mark keeps the finished string from being looked up as a
    // key again.
    text.SetTranslatable(false);
    PMString number;
    FormatCountWithSeparators(number, count, u',');
    ReplaceAllInPMString(text, PMString("^0"), number);
    return text;
}

int16 GetRecordsToProcessCount(OpenDataSource* source, int32 skipped, int32* toProcess, int32* total,
                               int16 status) {
    if (status != 0) return status;
    if (!toProcess || !total) return 0;
    int32 count = 0;
    status = GetRecordCount(source, true, &count, status);
    if (status != 0) return status;
    *total = count - skipped;
    // `skipped` lowers only the total: 100 records with 1 skipped give 99, yet 5 selected records
    // stay 5.
    const RecordNumberList& selected = RunSelectedRecords();
    *toProcess = selected.IsEmpty() ? *total : selected.Count();
    return 0;
}
