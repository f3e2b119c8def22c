/*
 * Answers requests about a merge run: rule values, result counts, a journal of resource entries,
 * report rows, linked-file updates, label sort settings and copies. A table pairs each request
 * code with a handler, and RegisterResultRequests hands that table over. A handler gets one
 * untyped argument block, reads its inputs from numbered slots, writes its outputs to other slots
 * of the same block and returns a status. The run record, the preferences and the resource lists
 * are shared, so a request sees what earlier ones left there.
 */
#include "ResultRequests.h"

#include "AssetCollection.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IIdleTask.h"
#include "ISession.h"
#include "IdleTask.h"
#include "ItemMarks.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "ResolvedAssets.h"
#include "ResourceCheck.h"
#include "ResourceLists.h"
#include "RuleEvaluation.h"
#include "SetupDialogs.h"
#include "StackedRecordOrder.h"
#include "TextEncoding.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using RecordBytes::Put;
using RecordBytes::Slot;
using RecordBytes::SlotAs;
using RecordBytes::SlotDocument;

// ---- Rule context (566, 1203) ------------------------------------------------------------------

int16 ServeGetRuleContext(void*, void* args) {
    // The fields point straight into the caller's slots, so the values are written in place and
    // nothing has to be copied back afterwards. The slot numbers are the request's layout and must
    // keep their order.
    RuleContextOutputs outputs;
    outputs.recordNumber = SlotAs<PMString>(args, 0);
    outputs.pagePosition = SlotAs<PMString>(args, 1);
    outputs.spreadNumber = SlotAs<int32>(args, 2);
    outputs.ruleName = SlotAs<unsigned char>(args, 3);
    outputs.pageNumber = SlotAs<PMString>(args, 4);
    outputs.ordinal = SlotAs<PMString>(args, 5);
    outputs.runMode = SlotAs<int32>(args, 6);
    outputs.item = SlotAs<UIDRef>(args, 7);
    outputs.slotNumber = SlotAs<int32>(args, 8);
    outputs.callerText = SlotAs<unsigned char>(args, 9);
    outputs.keyText = SlotAs<unsigned char>(args, 10);
    outputs.criteriaName = SlotAs<unsigned char>(args, 11);
    outputs.styleName = SlotAs<unsigned char>(args, 12);
    return GetRuleContextValues(outputs);
}

// ---- Results (567, 1206) -----------------------------------------------------------------------

// One tick of the plug-in's idle task, so that a pending run advances before its results are read.
void RunIdleTickNow() {
    // Without the task no tick is run, and the results are read as they stand.
    InterfacePtr<IIdleTask> task(GetExecutionContextSession(), IID_ITGPXIDLETASK);
    if (task) (void)task->RunTask(0);  // the delay it asks for is the host's business
}

// The whole array is copied, so a buffer passed in this slot must have room for all of
// run.preflightIssueCodes.
void CopyIssueCodes(void* args, int32 k, const MergeRunRecord& run) {
    if (void* out = Slot(args, k)) std::memcpy(out, run.preflightIssueCodes, sizeof run.preflightIssueCodes);
}

// Shared body of the catalog and the merge results requests. They differ in slot 0, which only a
// merge run reads, and in slots 2, 3 and 5, which are filled from different sources: slot 5 is the
// number of text assets for a merge run and the number of overset texts for a catalog.
int16 ServeResults(void* args, bool mergeRun) {
    MergeRunRecord& run = EditMergeRunState();
    // The bits are added to those already there, so a request that passes 0 does not withdraw an
    // earlier stop. This comes before the tick so that the tick runs with the stop already noted.
    if (mergeRun) run.stopRequest |= *SlotAs<const uint8>(args, 0);
    // The choice is remembered in the run record: a request that leaves slot 1 out follows the
    // last value given.
    if (const uint8* now = SlotAs<const uint8>(args, 1)) run.runIdleBeforeResults = *now;
    if (run.runIdleBeforeResults != 0) RunIdleTickNow();

    // The tick may have finished the run: what follows reads the state it left.
    const MergeRunRecord& result = EditMergeRunState();
    // The second job status value is the run's progress: the output module's, or the catalog
    // runner's own.
    Put<int32>(args, 3, mergeRun ? result.moduleProgress : gEngineState.CatalogProgress);
    Put<int32>(args, 4, GetDocumentFontCount());
    Put<int32>(args, 6, GetResourceItemCount(kResourceFrameAsset));
    Put<int32>(args, 7, result.moduleCounts[0]);
    Put<int32>(args, 8, result.moduleCounts[1]);
    Put<int32>(args, 9, result.moduleCounts[2]);
    CopyIssueCodes(args, 10, result);
    int32 counters[3] = {};
    GetLinkFailureCounts(&counters[0], &counters[1], &counters[2]);
    Put<int32>(args, 11, counters[0]);
    Put<int32>(args, 12, counters[1]);
    Put<int32>(args, 13, counters[2]);
    int32 found = 0, missing = 0;
    CountResolvedAssets(&found, &missing);
    Put<int32>(args, 14, found);
    Put<int32>(args, 15, missing);
    if (mergeRun) {
        Put<int32>(args, 2, result.moduleJobState);
        Put<int32>(args, 5, GetResourceItemCount(kResourceTextAsset));
    } else {
        Put<int32>(args, 2, gEngineState.CatalogRequestKind);
        int32 overset = 0;
        GetOversetTextCount(&overset);
        Put<int32>(args, 5, overset);
    }
    return static_cast<int16>(result.runResultCode);
}

int16 ServeGetCatalogResults(void*, void* args) { return ServeResults(args, false); }
int16 ServeGetMergeResults(void*, void* args) { return ServeResults(args, true); }

// Runs no idle tick, unlike ServeResults, so asking for these counts does not advance a pending
// run.
int16 ServeGetResultCounts(void*, void* args) {
    const MergeRunRecord& run = EditMergeRunState();
    Put<int32>(args, 0, GetDocumentFontCount());
    Put<int32>(args, 1, GetResourceItemCount(kResourceTextAsset));
    Put<int32>(args, 2, GetResourceItemCount(kResourceFrameAsset));
    CopyIssueCodes(args, 3, run);
    return static_cast<int16>(run.runResultCode);
}

// ---- The result journal (1235) -----------------------------------------------------------------

constexpr uint32 kJournalEntryRemoved = 0x80000000u;

// Hands out the entry with ordinal `wanted`, counted from 0 among the entries of kind `filter`; a
// filter of 0 matches every kind. The run record keeps the index position and the number of
// matches passed, so asking for 0, 1, 2 in turn goes through the index once. With kinds A, B, A
// and filter A, ordinal 0 leaves position 1 and one match; ordinal 1 resumes there, skips B and
// ends at position 3 with two matches.
int16 ServeNextResultEntry(void*, void* args) {
    const int32 wanted = *SlotAs<const int32>(args, 0);
    const int32 filter = *SlotAs<const int32>(args, 1);
    int32* kindOut = SlotAs<int32>(args, 2);
    PMString* nameOut = SlotAs<PMString>(args, 4);
    UIDRef* itemOut = SlotAs<UIDRef>(args, 5);
    char** textOut = SlotAs<char*>(args, 6);
    // The outputs are emptied before the search, so that a request for an entry that does not
    // exist does not leave the caller's old values in them.
    if (kindOut) *kindOut = 0;
    Put<int32>(args, 3, -1);
    if (nameOut) nameOut->Clear();
    if (itemOut) *itemOut = kInvalidUIDRef;
    if (textOut) *textOut = nullptr;

    MergeRunRecord& run = EditMergeRunState();
    // The scan only moves forward. Another filter, or an ordinal already passed, such as 1 again
    // after two matches, has to begin anew.
    if (filter != run.journalFilter || wanted < run.journalMatches) RestartResultJournal(filter);
    int32 kind = 0, index = 0;
    bool found = false;
    const uint32 count = static_cast<uint32>(GetResourceIndexCount());
    while (!found && run.journalPosition < count) {
        if (!GetResourceIndexEntry(static_cast<int32>(run.journalPosition), &kind, &index)) break;
        // The position moves on before the kind is tested, so skipped entries are not looked at
        // again by the next request.
        ++run.journalPosition;
        if (filter != 0 && kind != filter) continue;
        // Compared before the increment, because journalMatches is at this moment the ordinal of
        // the entry just read.
        found = run.journalMatches == wanted;
        ++run.journalMatches;
    }
    // The top bit of the index marks a removed entry. Such an entry has already used up its
    // ordinal in the loop, so the entries after it keep theirs.
    if (!found || (static_cast<uint32>(index) & kJournalEntryRemoved) != 0) return kRequestNoSuchResultEntry;

    // A font entry gives only its kind and its name, the name as text in slot 6. Slot 3 stays -1,
    // and the name and item outputs stay empty.
    if (kind == kResourceDocumentFont) {
        PMString fontName, styleName;
        if (!GetDocumentFontEntry(index, &fontName, &styleName)) return kRequestNoSuchResultEntry;
        if (textOut) {
            *textOut = NewMemoryBlockCString(fontName.GetUTF8String());
            // The string is a new memory block that nothing here frees: it passes to the
            // requester.
            if (!*textOut) return kRequestOutOfMemory;
        }
    } else {
        const ResourceListKind list = kind == kResourceTextAsset ? kResourceTextAsset : kResourceFrameAsset;
        UIDRef item;
        PMString name, text;
        int32 number = 0;
        if (!GetResourceItem(list, index, &item, &name, &number, &text)) return kRequestNoSuchResultEntry;
        Put<int32>(args, 3, number);
        if (nameOut) *nameOut = name;
        if (itemOut) *itemOut = item;
        // Only frame assets hand out their text; for a text asset slot 6 stays null.
        if (list == kResourceFrameAsset && textOut) {
            *textOut = NewMemoryBlockCString(text.GetUTF8String());
            if (!*textOut) return kRequestOutOfMemory;
        }
    }
    // Written last, so slot 2 is still 0 on every failing return above.
    if (kindOut) *kindOut = kind;
    return 0;
}

// ---- Issue codes and pre-flight rows (1223, 1241) ----------------------------------------------

int16 ServeAddIssueCode(void*, void* args) {
    const int32* code = SlotAs<const int32>(args, 0);
    return code ? AddPreflightIssueCode(*code) : int16(0);
}

int16 ServeGetPreflightRow(void*, void* args) {
    const int32* row = SlotAs<const int32>(args, 0);
    if (!row) return kRequestNothingToDo;
    PreflightRowTexts texts;
    if (GetPreflightRowTexts(*row, 1, &texts) == 0) return kRequestNothingToDo;
    // The order of this array is the slot layout: entry k goes to slot k + 1, so the file name is
    // in slot 1 and the resolved path in slot 5. A slot the caller left out is skipped.
    const PMString* fields[] = {&texts.fileName, &texts.fileType, &texts.linkType, &texts.status, &texts.resolvedPath};
    for (int32 k = 0; k < 5; ++k)
        if (PMString* out = SlotAs<PMString>(args, k + 1)) *out = *fields[k];
    Put<int32>(args, 6, texts.httpStatus);
    if (PMString* out = SlotAs<PMString>(args, 7)) *out = texts.message;
    return 0;
}

// ---- Report entries (1251, 1252) ---------------------------------------------------------------

// Strings 1 to 3 and 6 go out as UTF-8 text[256]: a longer one is cut on a character boundary
// (PMStringToUTF8PStr), strings 4 and 5 whole as new C strings.
constexpr int32 kReportTextSlots[] = {1, 2, 3, -1, -1, 6};

int16 ServeGetReportEntry(void*, void* args) {
    // All text outputs are emptied before the index is looked at, so a refused request leaves
    // empty strings and null pointers.
    for (int32 k : {1, 2, 3, 6})
        if (auto* out = SlotAs<unsigned char>(args, k)) out[0] = 0;
    for (int32 k : {4, 5}) Put<char*>(args, k, nullptr);
    const int32* index = SlotAs<const int32>(args, 0);
    if (!index) return kRequestNothingToDo;
    SixStringRecord entry;
    if (!GetSixStringRecord(*index, &entry)) return kRequestNoSuchReportEntry;
    for (int32 i = 0; i < kSixStringCount; ++i) {
        const int32 k = kReportTextSlots[i];
        if (k < 0) continue;
        if (auto* out = SlotAs<unsigned char>(args, k)) (void)PMStringToUTF8PStr(entry.texts[i], out, 256);  // cut is the rule
    }
    // Slot 0 holds the entry index, so string 3 goes to slot 4 and string 4 to slot 5.
    for (int32 i : {3, 4}) {
        char** out = SlotAs<char*>(args, i + 1);
        if (!out) continue;
        *out = NewMemoryBlockCString(entry.texts[i].GetUTF8String());
        if (!*out) return kRequestOutOfMemory;
    }
    return 0;
}

// There is no index slot here, so string k comes from slot k, one lower than where
// ServeGetReportEntry puts it. Strings 0, 1, 2 and 5 arrive length-prefixed, strings 3 and 4 as C
// strings.
int16 ServeAddReportEntry(void*, void* args) {
    SixStringRecord entry;
    for (int32 k : {0, 1, 2, 5})
        UTF8PStrToPMString(entry.texts[k], SlotAs<const unsigned char>(args, k));
    for (int32 k : {3, 4}) UTF8CStrToPMString(SlotAs<const char>(args, k), entry.texts[k]);
    AddSixStringRecord(entry);
    return 0;
}

// ---- Linked files (1220, 1264) -----------------------------------------------------------------

constexpr const char* kUpdatingLinkedFilesKey = "0x1B9B00kTGPXUpdatingLinkedFilesMessageStringKey";

// Updates the linked files in one walk, then runs the resource check and reports its findings as
// counts. The check has to come second so that the counts describe the document after the update.
// An empty slot 1 means that no update is wanted: the answer is 0 and no output slot is written.
int16 ServeUpdateLinkedFiles(void*, void* args) {
    const char* update = SlotAs<const char>(args, 1);
    if (!update || !update[0]) return 0;
    IDocument* document = SlotDocument(args, 0);
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db) return kRequestNothingToDo;

    int32 frames = 0;
    // This walk has no callbacks and serves only to count the frames, which the update walker
    // needs as its progress total.
    if (const int32 counted = WalkWholeDocument(db, nullptr, nullptr, &frames); counted != 0)
        return static_cast<int16>(counted);
    TGPXUpdtLnkdFilesFrameCallback walker(1, frames, PMString(kUpdatingLinkedFilesKey), 0);
    if (const int32 walked = WalkWholeDocument(db, &walker); walked != 0) return static_cast<int16>(walked);

    // Called without its own counting but with the overset check on. When it fails it has already
    // emptied its lists and counters, so returning at once leaves nothing to tidy up.
    if (const int16 checked = CheckDocumentResources(document, 0, 1, 0); checked != 0) return checked;
    int32 overset = 0;
    GetOversetTextCount(&overset);
    // Each list is read first and cleared afterwards. Clearing too early would report 0, and not
    // clearing would leave these findings for the next reader of the shared lists.
    Put<int32>(args, 2, overset);
    ClearOversetTextList();
    // Slots 3, 4 and 5 take the problem kinds 2, 1 and 3; the numbers do not run in slot order.
    Put<int32>(args, 3, CountLinkProblemsOfKind(2));
    Put<int32>(args, 4, CountLinkProblemsOfKind(1));
    Put<int32>(args, 5, CountLinkProblemsOfKind(3));
    ClearLinkProblemList();
    int32 missingFonts = 0, placedAsEps = 0;
    GetMissingFontCount(&missingFonts);
    for (int32 i = 0; i < missingFonts; ++i) {
        int32 value = 0;
        // Slot 9 is a part of slot 8, not an addition to it: with five missing fonts, two of them
        // carrying this value, slot 8 gets 5 and slot 9 gets 2.
        if (GetMissingFontEntry(i, nullptr, nullptr, &value, nullptr) && value == kMissingFontOfPlacedGraphic)
            ++placedAsEps;
    }
    Put<int32>(args, 8, missingFonts);
    ClearMissingFontList();
    // S6 and S7 are answered 0: no count of the check is handed out there.
    Put<int32>(args, 6, 0);
    Put<int32>(args, 7, 0);
    Put<int32>(args, 9, placedAsEps);
    ClearLinkCounts();
    return 0;
}

// ---- Label sort (611) --------------------------------------------------------------------------

// The stored settings made usable: at least one column and one row, the options on or off.
void NormaliseLabelSort(LabelSortSettings& settings) {
    // For example, 0 columns, order -3 and an option of 5 become 1 column, order 0 and option 1.
    // The order has no upper limit here.
    if (settings.columns < 1) settings.columns = 1;
    if (settings.rows < 1) settings.rows = 1;
    if (settings.order < 0) settings.order = 0;
    settings.firstOption = settings.firstOption != 0 ? 1 : 0;
    settings.secondOption = settings.secondOption != 0 ? 1 : 0;
}

// A non-zero slot 1 opens the dialog; zero loads the document's stored settings into the
// preferences without asking. Slot 7 becomes 1 only when the dialog answers true.
int16 ServeLabelSortSettings(void*, void* args) {
    Put<int32>(args, 7, 0);
    const UIDRef* document = SlotAs<const UIDRef>(args, 0);
    const UIDRef target = document ? *document : kInvalidUIDRef;
    if (*SlotAs<const int16>(args, 1) != 0) {
        if (document) {
            // The survey only tells the dialog about the document; without it the dialog still opens.
            (void)CollectDocumentMergeParams(GetDocument(target.GetDataBase()));
        }
        if (ShowLabelSortDialog()) Put<int32>(args, 7, 1);
    } else {
        LabelSortSettings settings = LabelSortFromPrefs();
        // A document that stores no settings leaves the preferences' own.
        (void)GetLabelSortSettings(target, &settings);
        // Done before both stores, so the preferences and the document receive the same corrected
        // values.
        NormaliseLabelSort(settings);
        LabelSortIntoPrefs(settings);
        // Without a document there is nothing to store the settings with; the preferences keep them.
        (void)SetLabelSortSettings(target, &settings);
        // A failed save returns before slots 8 to 12 are written, although the preferences in
        // memory have already been changed.
        if (const int16 saved = SavePrefsFile(); saved != 0) return saved;
    }
    // Read back from the preferences because the dialog branch has no settings of its own; both
    // branches thus answer from one source.
    const LabelSortSettings now = LabelSortFromPrefs();
    Put<int32>(args, 8, now.columns);
    Put<int32>(args, 9, now.rows);
    // The order counts from 0 in the settings and from 1 in the request, so a stored 0 is answered
    // as 1.
    Put<int32>(args, 10, now.order + 1);
    Put<int16>(args, 11, now.firstOption);
    Put<int16>(args, 12, now.secondOption);
    return 0;
}

// ---- Copies (613) ------------------------------------------------------------------------------

int16 ServeSetCopies(void*, void* args) {
    // Slot 3 tells whether the dialog was confirmed, and stays 0 when none is shown.
    Put<int32>(args, 3, 0);
    MergeRunRecord& run = EditMergeRunState();
    const PMString* field = SlotAs<const PMString>(args, 2);
    // Copies come either from a fixed number or from a data field, and setting one resets the
    // other. A 3 without a field name stores 3 and an empty field; with a field name, 0 copies are
    // stored whatever slot 1 holds.
    if (!field || field->IsEmpty()) {
        run.dialogCopies = *SlotAs<const int32>(args, 1);
        run.dialogCopiesField.Clear();
    } else {
        run.dialogCopies = 0;
        run.dialogCopiesField = *field;
    }
    if (*SlotAs<const int16>(args, 0) != 0) {
        RecordDuplicationChoice choice;
        choice.copies = run.dialogCopies;
        choice.fieldName = run.dialogCopiesField;
        // The dialog shows the copies source as it stands; Cancel leaves it so.
        SetRecordDuplicationChoice(choice);
        if (ShowRecordDuplicationDialog(&choice)) {
            // Only a confirmed dialog replaces the values. After Cancel the run keeps those that
            // the request itself brought, which were stored above.
            run.dialogCopies = choice.copies;
            run.dialogCopiesField = choice.fieldName;
            Put<int32>(args, 3, 1);
        }
    }
    // Answered after the dialog, so that slots 4 and 5 show what the user confirmed there.
    Put<int32>(args, 4, run.dialogCopies);
    // The field name goes out only to a caller that passed slot 2, even if the name in it was
    // empty.
    if (field)
        if (PMString* out = SlotAs<PMString>(args, 5)) *out = run.dialogCopiesField;
    return 0;
}

// RequiredSlots names the slots that a handler dereferences without a null test, so a handler and
// its row have to be changed together. Two handlers, for the rule context and for linked files,
// each serve a catalog code and a second code.
const RegisteredRequestOp kResultOps[] = {
    {kReqGetRuleContextCatalog, RequestForm::Large, ServeGetRuleContext, nullptr},
    {kReqGetRuleContext, RequestForm::Large, ServeGetRuleContext, nullptr},
    {kReqGetCatalogResults, RequestForm::Large, ServeGetCatalogResults, nullptr},
    {kReqGetMergeResults, RequestForm::Large, ServeGetMergeResults, nullptr, RequiredSlots({0})},
    {kReqGetResultCounts, RequestForm::Large, ServeGetResultCounts, nullptr},
    {kReqNextResultEntry, RequestForm::Large, ServeNextResultEntry, nullptr, RequiredSlots({0, 1})},
    {kReqAddIssueCode, RequestForm::Large, ServeAddIssueCode, nullptr},
    {kReqGetPreflightRow, RequestForm::Large, ServeGetPreflightRow, nullptr},
    {kReqGetReportEntry, RequestForm::Large, ServeGetReportEntry, nullptr},
    {kReqAddReportEntry, RequestForm::Large, ServeAddReportEntry, nullptr},
    {kReqUpdateLinkedFilesCatalog, RequestForm::Large, ServeUpdateLinkedFiles, nullptr},
    {kReqUpdateLinkedFiles, RequestForm::Large, ServeUpdateLinkedFiles, nullptr},
    {kReqLabelSortSettings, RequestForm::Large, ServeLabelSortSettings, nullptr, RequiredSlots({1})},
    {kReqSetCopies, RequestForm::Large, ServeSetCopies, nullptr, RequiredSlots({0, 1})},
};

}  // namespace

// The row count is taken from the array, so a new request needs only its row in the table.
void RegisterResultRequests() {
    // The table is sound (every entry large-form with its handler): registering it cannot fail.
    (void)RegisterRequestOps(kResultOps, static_cast<int32>(std::size(kResultOps)));
}
