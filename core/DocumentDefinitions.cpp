/*
 * Carries record definitions between documents and the installed definition set. The importing
 * functions share one path: read the document's definition text, take the first stored name,
 * install that definition under its own, a chosen or the built-in name, select it, then bring the
 * setup record's name into line. They work through gEngineState: CurrentSetupRecord holds the
 * setup record in use, and RunStatus passes from step to step, so a failed name read stops the
 * install after it. Each function that reads a text handle frees it before returning. The
 * remaining code exports definitions to a path and tells which definition name applies.
 */
#include "DocumentDefinitions.h"

#include "../data/DefinitionBuilder.h"
#include "../data/DefinitionSet.h"
#include "../data/DefinitionsReader.h"
#include "../data/DefinitionsWriter.h"
#include "../data/RecordDefinition.h"
#include "CAlert.h"
#include "CommandSequences.h"
#include "CurrentDefinition.h"
#include "CurrentDefinitionState.h"
#include "DataPreview.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "FileLayer.h"
#include "GetNameRequest.h"
#include "ItemDataBlocks.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "PStrings.h"
#include "RecordNames.h"
#include "RulesClient.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int16 kDocumentUnavailableError = 94;
constexpr int16 kDocumentDefinitionMissingError = 105;
constexpr int16 kChosenDocumentHasNoDefinitionError = 346;
// Goes into RunStatus with the name in MessageParamText, while the error numbers above are passed
// straight to a report call.
constexpr int16 kDefinitionNotInstalledMessage = 64;
constexpr const char* kMissingDefinitionQuestionKey = "0x1B9E00kTGPXWarningMissingDDF";
constexpr const char* kImportNameTitleKey = "0x1B9B00kTGPXImportDDFNameTitleKey";
constexpr const char* kSetupNotStoredKey = "0x1B9B00kTGPXErrorSavingSlugWithDocument";
constexpr const char* kStoreSetupSequenceKey = "0x1B9B00kTGPXStoreSetupSequenceStringKey";
constexpr const char* kPreviewOpenKey = "0x1B9B00kTGPXWarningCantChangeDDFDuringDataPreview";
constexpr int16 kRedrawRestored = 1;  // bit 0 of the caller's redraw request

// Points into CurrentSetupRecord itself, so a write through it changes the shared record at once,
// but no document until WriteSetupRecord runs.
unsigned char* SetupRecordName() { return gEngineState.CurrentSetupRecord + kSetupRecordDefinitionName; }

void SetSetupRecordName(const unsigned char* name) {
    PStrCopyLimited(SetupRecordName(), name, kSetupRecordDefinitionNameSize);
}

// The lookup's status comes back through `status`: callers that pass RunStatus let a failure stop
// the later steps, while those that pass a local 0 keep it out of the chain.
bool IsInstalled(const unsigned char* name, int16* status) {
    RecordDefinition* definition = nullptr;
    *status = FindDefinitionByName(name, &definition, *status);
    return definition != nullptr;
}

// Writes CurrentSetupRecord into the document inside a sequence; true when stored.
[[nodiscard]] bool WriteSetupRecord(IDocument* document, int16 productMode) {
    ICommandSequence* sequence = BeginNamedCommandSequence(kStoreSetupSequenceKey);
    const bool stored = AccessDocumentSetupRecord(document, kItemDataWrite, gEngineState.CurrentSetupRecord, productMode);
    // The sequence is ended before the write's result is looked at, so a failed write does not
    // leave it open. Both must succeed for a true result.
    if (EndCommandSequenceIfAny(sequence) != kSuccess) return false;
    return stored;
}

// Reads the document's setup record into CurrentSetupRecord; true when it has one.
[[nodiscard]] bool ReadSetupRecord(IDocument* document, int16 productMode) {
    // A successful read replaces the shared record, including the definition name that
    // SetupRecordName gives out.
    return AccessDocumentSetupRecord(document, kItemDataRead, gEngineState.CurrentSetupRecord, productMode);
}

// The caller owns the returned handle and must free it; null means the document gave no definition
// text.
MemoryHandle ReadDefinitionText(IDocument* document, int16 productMode) {
    MemoryHandle text = nullptr;
    if (!AccessDocumentDefinitionText(document, kItemDataRead, &text, productMode)) return nullptr;
    return text;
}

// The first stored definition's name into `name`, in RunStatus's chain.
void TakeFirstStoredName(MemoryHandle text, unsigned char* name) {
    EngineState& state = gEngineState;
    // With a status already pending the name is not touched at all, which is why callers clear
    // their buffer first.
    state.RunStatus = GetStoredDefinitionName(text, 0, name, state.RunStatus);
}

// Installs the document's definition `storedName` under `newName` (paths cleared, statements
// unconfirmed), leaving the status in RunStatus; true on success.
bool InstallStoredDefinition(MemoryHandle text, const unsigned char* storedName, const unsigned char* newName) {
    EngineState& state = gEngineState;
    // An empty name means nothing usable was read from the text. A pending status also refuses the
    // install, so callers can run this straight after TakeFirstStoredName without a check between.
    if (state.RunStatus != 0 || storedName[0] == 0) return false;
    state.RunStatus = ImportDocumentDefinitionText(storedName, newName, text, state.RunStatus);
    if (state.RunStatus != 0) return false;
    // The closing lookup confirms that the definition can be found under its new name. Its status
    // stays local, so a failure here gives false without changing RunStatus.
    int16 status = 0;
    return IsInstalled(newName, &status);
}

}  // namespace

// Parses a copy of the text into a temporary definition set, copies out the name of the definition
// at `index` (0-based) and frees the set again. Nothing is installed by this.
int16 GetStoredDefinitionName(MemoryHandle text, int32 index, unsigned char* name, int16 status) {
    // A pending status is handed back before `name` is cleared, so the buffer keeps what it held.
    if (status != 0) return status;
    if (!text || !name) return 0;
    name[0] = 0;
    // The reader consumes its input: the document's handle is never given to it.
    MemoryHandle copy = text;
    if (DuplicateMemoryHandle(&copy) != 0) return kDefSetTextCopyFailed;
    unsigned char setName[256];
    CStrToPStr(setName, kTemporaryDefinitionSetName);
    DefinitionSet* ring = nullptr;
    DefinitionSet* set = nullptr;
    status = ParseDefinitionsFromHandle(setName, kNoFile, copy, &ring, &set, false, status);
    if (status == 0 && set) {
        RecordDefinition* definition = nullptr;
        status = GetDefinitionInRing(set->definitions, index, &definition, status);
        // The name is copied out before FreeDefinitionSet, because it belongs to a definition in
        // the temporary set.
        if (definition) PStrCopyLimited(name, definition->Name(), kRecordNameSize);
        FreeDefinitionSet(set, &ring);
    }
    FreeMemoryHandle(copy);
    return status;
}

// Builds the new record in a local buffer, so a failed store leaves CurrentSetupRecord as it was.
bool StoreDocumentSetupName(IDocument* document, const unsigned char* name) {
    if (!document) return false;
    EngineState& state = gEngineState;
    unsigned char record[kSetupRecordSize];
    std::memcpy(record, state.CurrentSetupRecord, kSetupRecordSize);
    // The document's own record keeps its other fields; one without a record starts from ours.
    (void)AccessDocumentSetupRecord(document, kItemDataRead, record, state.ProductMode);
    PStrCopyLimited(record + kSetupRecordDefinitionName, name, kSetupRecordDefinitionNameSize);
    ICommandSequence* sequence = BeginNamedCommandSequence(kStoreSetupSequenceKey);
    const bool stored = AccessDocumentSetupRecord(document, kItemDataWrite, record, state.ProductMode);
    if (EndCommandSequenceIfAny(sequence) != kSuccess || !stored) return false;
    // CurrentSetupRecord follows the front document here; storing a name in a document behind it
    // must not change the engine's copy.
    if (document == DocumentManager::GetFrontDocument())
        std::memcpy(state.CurrentSetupRecord, record, kSetupRecordSize);
    return true;
}

// True says only that the front document has definition text. The name stays empty when RunStatus
// is already set or the text cannot be read, and neither case changes RunStatus.
bool GetDocumentStoredDDFName(unsigned char* name) {
    if (name) name[0] = 0;
    MemoryHandle text = ReadDefinitionText(DocumentManager::GetFrontDocument(), gEngineState.ProductMode);
    if (!text) return false;
    if (name && gEngineState.RunStatus == 0) (void)GetStoredDefinitionName(text, 0, name, 0);
    FreeMemoryHandle(text);
    return true;
}

// Without a front document, or without text in it, the built-in definition is simply selected.
// With text, the document's first definition is installed under the built-in name first; if that
// fails, the selection and the setup name stay as they are.
void InstallFrontDocumentDefinitionAsBuiltIn() {
    EngineState& state = gEngineState;
    unsigned char builtIn[kRecordNameSize];
    GetBuiltInDefinitionName(builtIn);
    IDocument* front = DocumentManager::GetFrontDocument();
    if (!front) {
        SelectCurrentDefinition(builtIn);
        // A zero length byte makes the length-prefixed name empty, since there is no document for
        // the record to describe.
        SetupRecordName()[0] = 0;
        return;
    }
    MemoryHandle text = ReadDefinitionText(front, state.ProductMode);
    if (!text) {
        SelectCurrentDefinition(builtIn);
        SetSetupRecordName(builtIn);
        return;
    }
    unsigned char stored[kRecordNameSize] = {};
    TakeFirstStoredName(text, stored);
    if (InstallStoredDefinition(text, stored, builtIn)) {
        SelectCurrentDefinition(builtIn);
        SetSetupRecordName(builtIn);
    }
    FreeMemoryHandle(text);
}

// Makes sure that the definition named by the front document is installed. Returns 0 when the
// caller may go on and kDocumentDefinitionStop when the definition is missing and cannot be had or
// the user declines it. Failures of the lookup or the install also return 0 and are left in
// RunStatus.
int16 EnsureDocumentDDF(int16* redraw) {
    EngineState& state = gEngineState;
    IDocument* front = DocumentManager::GetFrontDocument();
    if (!front) return 0;
    if (!ReadSetupRecord(front, state.ProductMode)) {
        // A document without a setup record takes on the current definition's name, and there is
        // then nothing to look up.
        SetSetupRecordName(GetCurrentDefinitionName());
        (void)WriteSetupRecord(front, state.ProductMode);
        return 0;
    }
    unsigned char builtIn[kRecordNameSize];
    GetBuiltInDefinitionName(builtIn);
    const bool useBuiltIn = MainPrefs.Get(kPrefUseBuiltInDefinition) != 0;
    // The preference overrides the document's own choice in memory before the lookup, so the test
    // below asks for the built-in name.
    if (useBuiltIn) SetSetupRecordName(builtIn);
    unsigned char name[kRecordNameSize];
    PStrCopyLimited(name, SetupRecordName(), kRecordNameSize);
    if (IsInstalled(name, &state.RunStatus) || state.RunStatus != 0) return 0;

    MemoryHandle text = ReadDefinitionText(front, state.ProductMode);
    if (!text) {
        // Under the built-in preference a document without stored text is no error.
        if (useBuiltIn) return 0;
        (void)ReportErrorWithArgs(nullptr, kDocumentDefinitionMissingError, name, nullptr, nullptr);
        return kDocumentDefinitionStop;
    }
    unsigned char stored[kRecordNameSize] = {};
    TakeFirstStoredName(text, stored);
    // The setup record now names what the text really holds, which may differ from the name that
    // was not found. After a failed read the old name stays.
    if (state.RunStatus == 0) SetSetupRecordName(stored);
    int16 result = 0;
    if (useBuiltIn) {
        if (InstallStoredDefinition(text, stored, builtIn)) {
            SelectCurrentDefinition(builtIn);
            SetSetupRecordName(builtIn);
            // Set with OR, so other bits the caller has already put into the request survive.
            if (redraw) *redraw |= kRedrawRestored;
        }
    } else {
        PMString question(kMissingDefinitionQuestionKey);
        question.Translate();
        PMString storedText;
        PStrToPMString(storedText, stored, 0);
        ReplaceCaretArgs(question, &storedText);
        if (ConfirmAlert(question, 1, 0)) {
            // Here the definition keeps its own stored name; only the built-in preference renames
            // it.
            if (InstallStoredDefinition(text, stored, stored)) {
                SelectCurrentDefinition(stored);
                if (redraw) *redraw |= kRedrawRestored;
            }
        } else {
            result = kDocumentDefinitionStop;
        }
    }
    FreeMemoryHandle(text);
    return result;
}

namespace {

// Selects or installs the definition `document` names. A named definition that is not installed
// is reported (option 3128) and leaves the rules plug-in an empty rule set only when
// `reportMissing` is set: a document merely coming to front says nothing of it.
void SelectDocumentDefinition(IDocument* document, bool reportMissing) {
    EngineState& state = gEngineState;
    // The definition must not change under a merge in progress, so neither the setup record nor
    // the selection is touched.
    if (state.MergeRunning) return;
    // A document without a setup record follows the current definition; unlike EnsureDocumentDDF,
    // nothing is written into the document.
    if (!ReadSetupRecord(document, state.ProductMode)) SetSetupRecordName(GetCurrentDefinitionName());
    if (IsCatalogBatchRun()) return;

    unsigned char builtIn[kRecordNameSize];
    GetBuiltInDefinitionName(builtIn);
    const bool useBuiltIn = MainPrefs.Get(kPrefUseBuiltInDefinition) != 0;
    unsigned char name[kRecordNameSize];
    PStrCopyLimited(name, SetupRecordName(), kRecordNameSize);
    // A document that names a definition of its own is matched against the installed ones. When it
    // names the built-in one, or the preference forces that, its stored text is installed over the
    // built-in definition instead.
    if (PStrCompare(name, builtIn) != 0 && !useBuiltIn) {
        const bool installed = IsInstalled(name, &state.RunStatus);
        if (state.RunStatus == 0 && installed) {
            SelectCurrentDefinition(name);
        } else if (state.RunStatus == 0 && reportMissing) {
            if (MainPrefs.Get(kPrefWarnUnknownDocDefinition) != 0) {
                // The message is left pending rather than shown here; the name goes along as its
                // parameter.
                state.RunStatus = kDefinitionNotInstalledMessage;
                if (state.MessageParamText) PStrCopyLimited(state.MessageParamText, name, kEnginePStrSize);
            }
            (void)RulesSendRuleSetBlock(nullptr, nullptr, 0);
        }
    } else if (MemoryHandle text = ReadDefinitionText(document, state.ProductMode)) {
        unsigned char stored[kRecordNameSize] = {};
        TakeFirstStoredName(text, stored);
        if (state.RunStatus == 0) SetSetupRecordName(stored);
        // The paths are cleared also when the stored name is the built-in one: they name files of
        // whoever made the document.
        if (InstallStoredDefinition(text, stored, builtIn)) {
            SelectCurrentDefinition(builtIn);
            SetSetupRecordName(builtIn);
        }
        FreeMemoryHandle(text);
    }
    // Requested on both branches, even when no other definition was selected.
    state.RedrawViewsPending = 1;
}

}  // namespace

void LoadDocumentMergeSetup(IDocument* document) { SelectDocumentDefinition(document, true); }

void FollowFrontDocumentDefinition(IDocument* document) { SelectDocumentDefinition(document, false); }

// Copies the first definition stored in `source` into the installed set, selects it and, given a
// `target`, writes the name into that document's setup record. A definition that is already
// installed is left alone unless `force` points to a nonzero value; the result is then still 0.
int16 ImportDocumentStoredDefinition(IDocument* source, IDocument* target, const int16* force, PMString* outName) {
    EngineState& state = gEngineState;
    if (outName) outName->Clear();
    if (!source) return kDocumentDefinitionStop;
    MemoryHandle text = nullptr;
    // This loads the source's setup record into CurrentSetupRecord. A document without one counts
    // as having no text.
    if (ReadSetupRecord(source, kProductModeMerge)) text = ReadDefinitionText(source, kProductModeMerge);
    if (!text) return kDocumentDefinitionNoText;

    unsigned char work[kRecordNameSize] = {};
    TakeFirstStoredName(text, work);
    // Kept apart because `work` may become the built-in name below, while the install still has to
    // find the definition in the text by its stored name.
    unsigned char sourceName[kRecordNameSize];
    PStrCopyLimited(sourceName, work, kRecordNameSize);
    if (outName) PStrToPMString(*outName, sourceName, 0);

    // The local status keeps a failed lookup out of RunStatus, where it would block the install.
    // The test uses the stored name, before the preference can replace it.
    int16 lookup = 0;
    const bool installed = IsInstalled(work, &lookup);
    unsigned char builtIn[kRecordNameSize];
    GetBuiltInDefinitionName(builtIn);
    if (MainPrefs.Get(kPrefUseBuiltInDefinition) != 0) PStrCopyLimited(work, builtIn, kRecordNameSize);

    int16 result = 0;
    if ((!installed || (force && *force != 0)) && InstallStoredDefinition(text, sourceName, work)) {
        SelectCurrentDefinition(work);
        if (target) {
            // Replaces the name that came in with the source's record before the record is written
            // to the target.
            SetSetupRecordName(GetCurrentDefinitionName());
            if (!WriteSetupRecord(target, kProductModeMerge))
                result = kDocumentDefinitionStop;
            else if (PStrCompare(work, builtIn) == 0)
                StoreSetupWithDocument(target);
        }
        state.RedrawViewsPending = 1;
    }
    FreeMemoryHandle(text);
    return result;
}

// Reads the definition from a document file, opening it only if needed, then settles the name with
// the user, installs the definition and records it in the front document. Cancelling the name
// dialog returns kImportFromDocumentFailed with nothing installed.
int16 ImportDDFFromDocument(const char* file, int16 storeFlag, unsigned char* outName) {
    EngineState& state = gEngineState;
    if (outName) outName[0] = 0;
    if (!DocumentManager::GetDocumentList() || !file || !file[0]) {
        (void)ReportError(nullptr, kDocumentUnavailableError);
        return kImportFromDocumentFailed;
    }
    IDocument* document = DocumentManager::FindDocumentByFile(file);
    const bool openedHere = document == nullptr;
    // Taken before the file is opened, because opening may bring another document to the front.
    IDocument* previousFront = DocumentManager::GetFrontDocument();
    if (openedHere) {
        document = DocumentManager::OpenDocument(file);
        if (!document) {
            (void)ReportError(nullptr, kDocumentUnavailableError);
            return kImportFromDocumentFailed;
        }
    }
    // A local record only tests whether the document has a setup; CurrentSetupRecord keeps
    // describing the user's own document.
    unsigned char record[kSetupRecordSize] = {};
    MemoryHandle text = nullptr;
    if (AccessDocumentSetupRecord(document, kItemDataRead, record, state.ProductMode))
        text = ReadDefinitionText(document, state.ProductMode);
    // A document opened only to be read goes again at once; the user's front document is front again.
    if (openedHere) {
        (void)DocumentManager::CloseDocument(document);
        if (previousFront) DocumentManager::SetFrontDocument(previousFront);
    }
    // The document may be closed by now. From here on only the text handle is used.
    document = nullptr;
    if (!text) {
        (void)ReportError(nullptr, kChosenDocumentHasNoDefinitionError);
        return kImportFromDocumentFailed;
    }

    // Larger than a record name because the dialog edits it in place; the length is cut back
    // afterwards.
    unsigned char work[256] = {};
    TakeFirstStoredName(text, work);
    unsigned char sourceName[kRecordNameSize];
    PStrCopyLimited(sourceName, work, kRecordNameSize);
    unsigned char builtIn[kRecordNameSize];
    GetBuiltInDefinitionName(builtIn);
    const bool useBuiltIn = MainPrefs.Get(kPrefUseBuiltInDefinition) != 0;
    // Asks about the setup record in use, not the chosen file. When it already names the built-in
    // definition, neither the name dialog nor the replace question appears.
    const bool setupNamesOther = PStrCompare(SetupRecordName(), builtIn) != 0;
    if (!useBuiltIn && setupNamesOther &&
        RunGetNameDialog(PMString(kImportNameTitleKey), false, 1, static_cast<int16>(kRecordNameSize), work, sizeof work) != kGetNameOK) {
        FreeMemoryHandle(text);
        return kImportFromDocumentFailed;
    }
    // Limits the length byte so that the name and its length byte fit a buffer of kRecordNameSize
    // bytes.
    work[0] = static_cast<unsigned char>(std::min<int>(work[0], kRecordNameSize - 1));

    bool store = storeFlag != 0;
    bool import = true;
    int16 lookup = 0;
    const bool installed = IsInstalled(work, &lookup);
    if (useBuiltIn) {
        PStrCopyLimited(work, builtIn, kRecordNameSize);
    } else if (setupNamesOther && lookup == 0 && installed) {
        unsigned char kind[256];
        CStrToPStr(kind, "Database Definition");
        unsigned char question[256];
        GetMessagePStr(question, kNameExistsQuestionMessage);
        import = ConfirmAlertPStrWithArgs(question, kind, work, nullptr, 1, 0);
        // Once the name was found installed, the setup is not stored with the document, even if
        // the user agrees to replace: a `storeFlag` of 1 ends as false here.
        store = false;
    }
    if (import && InstallStoredDefinition(text, sourceName, work)) {
        SelectCurrentDefinition(work);
        if (IDocument* front = DocumentManager::GetFrontDocument()) {
            SetSetupRecordName(GetCurrentDefinitionName());
            if (!WriteSetupRecord(front, kProductModeMerge))
                ReportErrorKey(kSetupNotStoredKey);
            else if (store && PStrCompare(work, builtIn) == 0)
                StoreSetupWithDocument(front);
        }
        state.RedrawViewsPending = 1;
    }
    // The settled name is reported, and 0 returned, also when the user declined to replace or the
    // install failed; RunStatus holds an install's status.
    if (outName) PStrCopyLimited(outName, work, kRecordNameSize);
    FreeMemoryHandle(text);
    return 0;
}

// Writes the definitions of the first set in the definitions file into one text in memory, and
// touches the target only when all of them were written without error.
int16 SaveRecordDefinitionsToPath(const char* path) {
    if (!path || !path[0]) return kDocumentDefinitionStop;
    // The length must leave room for the terminating zero, so a path of exactly kPathBufferSize
    // characters is already too long.
    if (std::strlen(path) >= static_cast<size_t>(kPathBufferSize)) return kDefSetExportCreateFailed;
    // The path comes from a requester: only a regular file is ever replaced; a folder, a link or a
    // device there is left alone.
    struct stat info {};
    // lstat examines a link itself where stat would follow it to its target. A path that does not
    // exist makes the call fail and passes, as a new file may be created there.
    if (::lstat(path, &info) == 0 && !S_ISREG(info.st_mode)) return kDefSetExportDeleteFailed;

    DefinitionSet* ring = nullptr;
    int16 status = OpenRecordDefinitionsFile(false, &ring, 0);
    DefinitionSet* set = ring;
    MemoryHandle text = status == 0 ? AllocateMemoryHandle(0) : nullptr;
    if (status == 0 && !text) status = kDefTextNoMemoryForText;
    if (status == 0 && set && set->definitions) {
        // The definitions form a ring, so the loop body runs before the comparison with the first
        // node; testing first would end it at once.
        DefinitionNode* node = set->definitions;
        do {
            status = WriteDefinitionText(node->definition, kNoFile, text, status);
            node = node->next;
        } while (status == 0 && node != set->definitions);
    }
    while (ring) FreeDefinitionSet(ring, &ring);
    if (status == 0) {
        // Written whole to a file of a unique name beside the target, then renamed over it.
        int16 osError = 0;
        const int32 size = GetMemoryHandleSize(text);
        // An empty text is written as an empty string, without reading through the handle.
        const int16 written = FileWriteReplacing(path, size > 0 ? *text : "", size, &osError, 0);
        if (written == kFileCreateError) status = kDefSetExportCreateFailed;
        else if (written != 0) status = kDefTextWriteFailed;
    }
    FreeMemoryHandle(text);
    return status;
}

// The result points to one static buffer that the next call overwrites, so a caller that needs the
// name longer must copy it. Outside a catalog batch run it is the current definition's name;
// inside one, a preference chooses between the document's setup name and a fixed name from the
// preferences.
const unsigned char* GetActiveDDFName() {
    static unsigned char active[kEnginePStrSize];
    if (!IsCatalogBatchRun())
        PStrCopyLimited(active, GetCurrentDefinitionName(), kEnginePStrSize);
    else if (MainPrefs.Get(kPrefCatalogUsesDocDefinition) != 0)
        PStrCopyLimited(active, SetupRecordName(), kEnginePStrSize);
    else
        PStrCopyLimited(active, MainPrefs.Text(kPrefCatalogDefinitionName), kEnginePStrSize);
    return active;
}

// With `warn` 0 this is a silent test; the result is the same either way.
bool WarnIfDataPreviewActive(int16 warn) {
    if (!IsDataPreviewOpen()) return false;
    if (warn) CAlert::WarningAlert(PMString(kPreviewOpenKey));
    return true;
}

// The preference alone is not enough: outside a running merge this is false whatever the
// preference says.
bool IsCatalogBatchRun() { return gEngineState.MergeRunning != 0 && MainPrefs.Get(kPrefCatalogBatchRun) != 0; }

