#include "JobDocumentRequests.h"

#include "BuildDocument.h"
#include "BuildTables.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "ErrorFile.h"
#include "FieldData.h"
#include "FileLayer.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "JobDocuments.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MergePasses.h"
#include "MergeRecordRanges.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "ModuleRequestService.h"
#include "PluginFolders.h"
#include "PStrings.h"
#include "RequestRecords.h"
#include "RequesterBookkeeping.h"
#include "ResourceCheck.h"
#include "ResourceLists.h"
#include "RunCounters.h"
#include "RunFlags.h"
#include "SessionScripts.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

using RecordBytes::Flag;
using RecordBytes::Number;
using RecordBytes::Put;
using RecordBytes::SlotAs;
using RecordBytes::SlotDocument;

// A byte input that is 1 when the sender leaves it out.
uint8 ByteOr1(void* args, int32 k) {
    const uint8* value = SlotAs<const uint8>(args, k);
    return value ? *value : uint8(1);
}

// Op 1277 without a place for the path, or with a path it cannot hand out whole.
constexpr int16 kRequestNotDone = 1;

// The running status the document operations take and give back: a failure's number is shown
// after the request.
int16& RunStatus() { return gEngineState.RunStatus; }

// ---- Group pictures (59) -------------------------------------------------------------------------

// S0 is the host's document interface itself. The walk's own stop word ends it when the user
// cancels; the sender's stop byte is set when the walk was stopped.
int16 ServeDeleteGroupPictures(void*, void* args) {
    uint8* stop = SlotAs<uint8>(args, 1);
    if (stop) *stop = 0;
    IDocument* named = SlotAs<IDocument>(args, 0);
    IDocumentList* list = DocumentManager::GetDocumentList();
    IDocument* document = nullptr;
    for (int32 i = 0; named && list && i < list->GetDocCount(); ++i)
        if (list->GetNthDoc(i) == named) document = named;
    if (!document) return 0;
    int16 cancel = 0;
    const int32 walked = DeleteAllGroupPictures(document, &cancel);
    if (stop && cancel != 0) *stop = 1;
    return static_cast<int16>(walked);
}

// ---- Record range (504) --------------------------------------------------------------------------

// S2 to S7, S9 and S10 are required (the frame refuses the request without them).
int16 ServeProcessRecordRange(void*, void* args) {
    const int32 first = Number(args, 0), last = Number(args, 1);
    const int32 recordsPerPage = Number(args, 2), layoutKind = Number(args, 3);
    // The run divides by the records per page: a range laid out with none is refused whole.
    if (recordsPerPage < 1) return kRequestArgumentMissing;
    (void)SetCurrentRecordNumber(first);  // a record outside the data leaves the current one
    (void)SetRecordsProcessed(0);
    const int64 count = int64(last) - first;
    (void)SetRecordsToProcess(static_cast<int32>(count < 0 ? 0 : count > INT32_MAX ? INT32_MAX : count));
    (void)SetRecordsPerPage(recordsPerPage);
    (void)SetLayoutKind(layoutKind);

    SetPlacedPictureReuse(Flag(args, 1) != 0);
    SetGeometryMatching(Flag(args, 2) != 0);
    for (int32 k = 0; k < kOverhangParamCount; ++k) gEngineState.OverhangParams[k] = *SlotAs<const int32>(args, 2 + k);
    SetJobCounts(*SlotAs<const int32>(args, 9), *SlotAs<const int32>(args, 10));

    const uint8 merge = Flag(args, 0);
    IDocument* document = SlotDocument(args, 0);
    int16 stopped = 0;
    const int16 status = ProcessRecordRange(document, MainPrefs.Get(kPrefPassOrder), merge, Flag(args, 3), &stopped, 0);
    if (status != 0) RunStatus() = status;
    OrPadFlags();

    MergeRunRecord& run = EditMergeRunState();
    if (run.overflowFlag == 1 && run.overflowWarningFlag == 1) {
        (void)ReportError(nullptr, 198);
        run.overflowWarningFlag = 0;
    }
    Put<int32>(args, 1, run.runProgress);
    if (merge != 0) AccumulateCopies();
    return stopped != 0 ? kRequestRangeStopped : int16(0);
}

// ---- The job's documents (530 to 534) ------------------------------------------------------------

int16 ServeSaveJobCopy(void*, void* args) {
    RunStatus() = SaveJobCopyForRequest(SlotDocument(args, 0), Flag(args, 0), RunStatus());
    return 0;
}

int16 ServeOpenJobDocument(void*, void* args) {
    RunStatus() = OpenJobDocumentForRequest(SlotAs<UIDRef>(args, 0), RunStatus());
    return 0;
}

int16 ServeCloseJobDocument(void*, void* args) {
    UIDRef* document = SlotAs<UIDRef>(args, 0);
    if (!document) {
        // Nothing is closed for a sender that gives no place for the reference: it is told so.
        NotifyRequesterDone(0, -1);
        if (RunStatus() == 0) RunStatus() = kJobDocumentNotClosed;
        return 0;
    }
    RunStatus() = CloseJobDocument(document, RunStatus());
    // The reference the sender gets back is cleared whole, all 16 bytes.
    if (!document->GetDataBase()) std::memset(static_cast<void*>(document), 0, sizeof(UIDRef));
    return 0;
}

int16 ServeSaveDocument(void*, void* args) {
    RunStatus() = SaveDocumentForRequest(SlotDocument(args, 0), RunStatus());
    return 0;
}

int16 ServeOpenDocument(void*, void* args) {
    RunStatus() = OpenDocumentForRequest(SlotAs<UIDRef>(args, 0), RunStatus());
    return 0;
}

// ---- Folders and names (537, 538) ------------------------------------------------------------------

int16 ServeGetTempFilesPath(void*, void* args) {
    char** path = SlotAs<char*>(args, 0);
    if (!path) return kRequestArgumentMissing;
    *path = nullptr;
    return GetPluginDataFolderPath(kTempFilesFolderName, path);
}

// The format codes of the output names, by name (ASCII case ignored); anything else is 0.
constexpr const char* kFormatNames[] = {"None", "Native", "EPS", "PDF", "PostScript", "PPML", "VIPP", "VPS", "JDT"};

int32 FormatCodeOf(const unsigned char* name) {
    if (!name) return 0;
    for (int32 code = 0; code < static_cast<int32>(std::size(kFormatNames)); ++code)
        if (CStrComparePStrNoCase(kFormatNames[code], name) == 0) return code;
    return 0;
}

int16 ServeMakeOutputFileName(void*, void* args) {
    unsigned char* name = SlotAs<unsigned char>(args, 3);
    if (!name) return kRequestArgumentMissing;
    static const unsigned char kEmpty[1] = {0};
    const auto* first = SlotAs<const unsigned char>(args, 1);
    const auto* second = SlotAs<const unsigned char>(args, 2);
    return BuildOutputFileName(FormatCodeOf(SlotAs<const unsigned char>(args, 0)), first ? first : kEmpty,
                               second ? second : kEmpty, name);
}

// ---- Items (548) -----------------------------------------------------------------------------------

int16 ServeItemHasLinks(void*, void* args) {
    int16 flag = 0;
    if (const UIDRef* item = SlotAs<const UIDRef>(args, 0)) (void)PageItemHasLinks(*item, &flag);  // none: 0
    Put<uint8>(args, 1, flag != 0 ? 1 : 0);
    return 0;
}

// ---- Resource check and fonts (570, 572) -------------------------------------------------------------

bool IsRequester(uint32 code, const char (&name)[5]) { return code == MakeModuleCode(name); }

int16 ServeCheckDocumentResources(void*, void* args) {
    IDocument* document = SlotDocument(args, 0);
    const int16 countFirst = ByteOr1(args, 4) != 0 && MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    int16 special = 0;
    const int16 checked =
        CheckDocumentResources(document, countFirst, SlotAs<uint8>(args, 5) != nullptr ? 1 : 0, 0, &special);

    int32 links = 0, overset = 0, missingFonts = 0, eps = 0, epsLinked = 0;
    GetLinkProblemCount(&links);
    GetOversetTextCount(&overset);
    GetMissingFontCount(&missingFonts);
    if (MainPrefs.Get(kPrefReportEpsFonts) != 0 && ByteOr1(args, 6) != 0) GetResourceCheckCounts(&eps, &epsLinked);

    const DocumentMergeSurvey& survey = GetDocumentMergeSurvey();
    Put<uint8>(args, 5, special != 0 ? 1 : 0);
    Put<uint8>(args, 7, survey.insideSpline != 0 ? 1 : 0);
    Put<uint8>(args, 8, survey.ruleCodes14To18 != 0 ? 1 : 0);
    Put<uint8>(args, 9, survey.textFrameWithoutColumn != 0 ? 1 : 0);

    const uint32 requester = static_cast<uint32>(GetPendingRequesterCode());
    const bool forEps = eps != 0 && IsRequester(requester, "ZazD");
    const bool forLinked = epsLinked != 0 && (IsRequester(requester, "AQMf") || IsRequester(requester, "AQMh"));
    uint8 goOn = 0;
    if (Flag(args, 0) != 0 && (links != 0 || overset != 0 || missingFonts != 0 || forEps || forLinked))
        goOn = ConfirmResourceProblems(requester, links != 0, overset != 0, missingFonts != 0, forEps, forLinked) == 0;

    ClearLinkProblemList();
    ClearLinkCounts();
    ClearOversetTextList();
    ClearMissingFontList();
    NotifyRequesterDone(goOn, checked);
    // The outcome reaches the sender in the completion alone.
    RunStatus() = 0;
    return 0;
}


int16 ServeBuildFontInventory(void*, void* args) {
    const int16 built = BuildDocumentFontInventory(SlotDocument(args, 0), SlotAs<const char>(args, 1),
                                                   SlotAs<FontResourceEntry*>(args, 2), SlotAs<unsigned char>(args, 3),
                                                   ByteOr1(args, 4) != 0 ? 1 : 0, 0);
    NotifyRequesterDone(0, built);
    RunStatus() = 0;
    return 0;
}

// ---- Build document (573) -------------------------------------------------------------------------

// The record sets one pass of the build may make: 1 unless a limit is asked for (B2) and the
// document has no control boxes; else the sequence numbers left (249 without them) shared out
// over the run's record sets, and N0 when that is smaller. A run of no record sets counts as one,
// and a limit below 1 asks for none.
int32 PagesPerPass(const void* args) {
    if (Flag(args, 2) == 0 || GetControlBoxesFound()) return 1;
    int32 sets = 0;
    GetRecordSetCount(&sets);
    if (sets < 1) sets = 1;
    const int32 available =
        MainPrefs.Get(kPrefNoSequenceNumber) != 0 ? kNoSequencePagesLimit : MainPrefs.Get(kPrefOutputSequenceNumber) - 1;
    int32 limit = available / sets + 1;
    const int32 asked = Number(args, 0);
    if (asked >= 1 && asked < limit) limit = asked;
    return limit;
}

int16 ServeBuildDocument(void*, void* args) {
    // A preprocessing script that answers anything but 0 stops the build without a message.
    if (RunWfPreprocessingScript() != 0) return 0;
    IDocument* document = SlotDocument(args, 0);
    int16 status = 0;
    if (MainPrefs.Get(kPrefTaggingOption) != 0) {
        status = static_cast<int16>(RunSmartTagsPass(document));
        SetSmartTagsFlag(1);  // the build loop need not pass the stories again
    }
    if (status == 0 && Flag(args, 0) != 0) status = static_cast<int16>(OptimizeDocument(document));
    const UIDRef ref = DocumentRootRef(document);
    status = ResetBuildTables(ref, status);
    (void)SetRecordSetCount(PagesPerPass(args));
    BuildDocumentOptions options;
    options.timingGuard = MainPrefs.Get(kPrefNoSequenceNumber) == 1;
    options.showProgress = Flag(args, 1) != 0;
    options.recreateSections = Flag(args, 3) != 0;
    options.deleteGroupPictures = true;
    options.detachMasters = Flag(args, 4) != 0;
    status = BuildDocumentFromRecords(ref, options, status);
    if (status != 0) RunStatus() = status;
    return 0;
}

// ---- Self-opened documents, set counter, job files (614, 615, 621, 1277, 1296) ---------------------------

int16 ServeNoteSelfOpenedDocument(void*, void* args) {
    NoteSelfOpenedDocument(SlotAs<const std::filesystem::path>(args, 0)->string().c_str());
    return 0;
}

int16 ServeForgetSelfOpenedDocument(void*, void*) {
    ForgetSelfOpenedDocument();
    return 0;
}

int16 ServeResetSetCounter(void*, void*) {
    EditMergeRunState().jobSheetCopyTotal = 0;
    return 0;
}

int16 ServeGetJobFilePath(void*, void* args) {
    PMString* out = SlotAs<PMString>(args, 0);
    if (!out) return kRequestNotDone;
    out->Clear();
    std::string file;
    if (IDocument* job = OpenDocumentOf(GetJobDocument()))
        file = job->GetFilePath();
    else
        file = GetSourceDocumentFile();
    if (file.empty()) return kRequestNoJob;
    // A path the buffer cannot hold whole is not handed out cut.
    if (file.size() >= static_cast<size_t>(kPathBufferSize)) return kRequestNotDone;
    char slashPath[kPathBufferSize] = {};
    if (NativePathToSlashPath(slashPath, file.c_str(), 0) != 0) return kRequestNotDone;
    out->SetUTF8String(slashPath);
    out->SetTranslatable(false);
    return 0;
}

int16 ServeGetJobDocument(void*, void* args) {
    PMString* path = SlotAs<PMString>(args, 0);
    UIDRef* document = SlotAs<UIDRef>(args, 1);
    if (path) path->Clear();
    if (document) std::memset(static_cast<void*>(document), 0, sizeof(UIDRef));
    if (!HasJobCopy()) return 0;
    if (path) {
        path->SetUTF8String(GetJobDocumentFile());
        path->SetTranslatable(false);
    }
    if (document) *document = GetJobDocument();
    return 0;
}

const RegisteredRequestOp kJobDocumentOps[] = {
    {kReqDeleteGroupPictures, RequestForm::Large, ServeDeleteGroupPictures, nullptr},
    {kReqProcessRecordRange, RequestForm::Large, ServeProcessRecordRange, nullptr,
     RequiredSlots({2, 3, 4, 5, 6, 7, 9, 10})},
    // The document requests name no required slot: each answers its sender with exactly one
    // completion, also for what it is not given.
    {kReqSaveJobCopy, RequestForm::Large, ServeSaveJobCopy, nullptr},
    {kReqOpenJobDocument, RequestForm::Large, ServeOpenJobDocument, nullptr},
    {kReqCloseJobDocument, RequestForm::Large, ServeCloseJobDocument, nullptr},
    {kReqSaveDocument, RequestForm::Large, ServeSaveDocument, nullptr},
    {kReqOpenDocument, RequestForm::Large, ServeOpenDocument, nullptr},
    {kReqGetTempFilesPath, RequestForm::Large, ServeGetTempFilesPath, nullptr},
    {kReqMakeOutputFileName, RequestForm::Large, ServeMakeOutputFileName, nullptr},
    {kReqItemHasLinks, RequestForm::Large, ServeItemHasLinks, nullptr},
    {kReqCheckDocumentResources, RequestForm::Large, ServeCheckDocumentResources, nullptr},
    {kReqBuildFontInventory, RequestForm::Large, ServeBuildFontInventory, nullptr},
    {kReqBuildDocument, RequestForm::Large, ServeBuildDocument, nullptr},
    {kReqNoteSelfOpenedDocument, RequestForm::Large, ServeNoteSelfOpenedDocument, nullptr, RequiredSlots({0})},
    {kReqForgetSelfOpenedDocument, RequestForm::Large, ServeForgetSelfOpenedDocument, nullptr},
    {kReqResetSetCounter, RequestForm::Large, ServeResetSetCounter, nullptr},
    {kReqGetJobFilePath, RequestForm::Large, ServeGetJobFilePath, nullptr},
    {kReqGetJobDocument, RequestForm::Large, ServeGetJobDocument, nullptr},
};

}  // namespace

void RegisterJobDocumentRequests() {
    // The table is sound (every entry large-form with its handler): registering it cannot fail.
    (void)RegisterRequestOps(kJobDocumentOps, static_cast<int32>(std::size(kJobDocumentOps)));
}
