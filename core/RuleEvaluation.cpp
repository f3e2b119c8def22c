#include "RuleEvaluation.h"

#include "../data/DefinitionEdits.h"
#include "../data/DefinitionSet.h"
#include "../data/RecordIndex.h"
#include "BuildTables.h"
#include "CurrentDefinitionState.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "IDocument.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "RequestRecords.h"
#include "RulesClient.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using RecordBytes::At;
using RecordBytes::Get;
using RecordBytes::Set;

struct RuleEvaluationState {
    alignas(8) unsigned char Context[RuleContext::kSize] = {};
};
RuleEvaluationState gRules;

unsigned char* Context() { return gRules.Context; }

void PutUIDRef(std::size_t offset, const UIDRef& ref) { RecordBytes::SetUIDRef(Context(), offset, ref); }

void PutText(std::size_t offset, const unsigned char* text) {
    if (text) PStrCopyLimited(At(Context(), offset), text, RuleContext::kTextSize);
}

// The number read from a link's search key, or 0.
int32 NumberOf(const unsigned char* text) {
    int32 value = 0;
    if (!text || text[0] == 0 || ParseDecimalText(text + 1, text[0], &value) != 0) return 0;
    return value;
}

// The slot number a rule record's text gives: at least 1.
int32 SlotNumberOf(const unsigned char* text) {
    const int32 value = NumberOf(text);
    return value < 1 ? 1 : value;
}

// The rules option byte of the preferences goes into the context; when the byte was set and the
// rules changed the context's copy, the preferences take the new value.
void PutOptionByte() { Set<uint8>(Context(), RuleContext::kOptionByte, MainPrefs.Get(kPrefRulesDialogOption)); }

void WriteBackOptionByte() {
    const uint8 before = MainPrefs.Get(kPrefRulesDialogOption);
    const uint8 after = Get<uint8>(Context(), RuleContext::kOptionByte);
    if (before == 0 || before == after) return;
    MainPrefs.Set(kPrefRulesDialogOption, after);
    if (const int16 saved = SavePrefsFile(); saved != 0) gEngineState.RunStatus = saved;
}

// The spread number (1-based) of document page `pageNumber` (1-based), or 0 when there is none.
int32 SpreadNumberOfPage(IDataBase* db, int32 pageNumber) {
    if (!db || pageNumber < 1 || pageNumber > LayoutUtils::GetPageCount(db)) return 0;
    const UIDRef spread = LayoutUtils::GetSpread(LayoutUtils::GetNthPage(db, pageNumber - 1));
    const int32 index = LayoutUtils::GetSpreadIndex(spread);
    return index < 0 ? 0 : index + 1;
}

// The 1-based number of the page that owns `item` and the item's 1-based page within its spread;
// 1 for each that cannot be found.
void ItemPageNumbers(const UIDRef& item, int32* pageNumber, int32* pageOrdinal) {
    int32 pageIndex = -1;
    const UIDRef page = LayoutUtils::GetOwnerPage(item, &pageIndex);
    int32 ordinal = -1;
    if (InterfacePtr<ISpread> spread(LayoutUtils::GetSpread(item), UseDefaultIID()); spread && page.IsValid())
        ordinal = spread->GetPageIndex(page.GetUID());
    *pageNumber = pageIndex < 0 ? 1 : pageIndex + 1;
    *pageOrdinal = ordinal < 0 ? 1 : ordinal + 1;
}

// Fills the page values of the context: page number, the second page value, page position and
// spread number. In build-document runs the position is the page's place among the template
// pages, and the spread is that template page's.
void PutPageValues(IDataBase* db, int32 pageNumber, int32 secondValue, int16 lookupMode) {
    int32 position = pageNumber;
    if (lookupMode == kRuleLookupBuildDocument) {
        int32 templatePages = 0;
        GetTemplatePageCount(&templatePages);
        position = RulePagePosition(pageNumber, templatePages);
    }
    const int32 spread = SpreadNumberOfPage(db, position);
    Set<int32>(Context(), RuleContext::kPageNumber, pageNumber);
    Set<int32>(Context(), RuleContext::kSecondPageValue, secondValue);
    Set<int32>(Context(), RuleContext::kPagePosition, position);
    Set<int32>(Context(), RuleContext::kSpreadNumber, spread > 0 ? spread : secondValue);
}

// The record number of an item with a rule record, by lookup mode.
int32 RecordNumberFor(int16 lookupMode, int32 pageNumber, int32 slot, OpenDataSource* source,
                      const unsigned char* keyText) {
    if (lookupMode == kRuleLookupByKey) {
        PutText(RuleContext::kKeyText, keyText);
        return RuleRecordNumberByKey(source, keyText);
    }
    if (lookupMode == kRuleLookupBuildDocument) {
        const int32 first = GetPageFirstRecord(pageNumber - 1);
        return first < 0 ? 0 : first + GetSlotRecordOffset(slot);
    }
    return 0;
}

void PutRecordNumber(int32 recordNumber) {
    Set<int32>(Context(), RuleContext::kRecordNumber, recordNumber);
    // The rules count from 0 while the run's record-number offset option is set.
    const int32 offset = IsRecordNumberOffsetSet() ? 1 : 0;
    Set<int32>(Context(), RuleContext::kRulesRecordNumber, recordNumber - offset);
}

void StartContext(const unsigned char* ruleName) {
    std::memset(Context(), 0, RuleContext::kSize);
    PutText(RuleContext::kDefinitionName, GetCurrentDefinitionName());
    PutText(RuleContext::kRuleName, ruleName);
    PutOptionByte();
}

// A rules answer as the merge takes it: no rules plug-in counts as no rule, errors go through the
// error report, positive answers pass.
[[nodiscard]] int16 TakeRulesAnswer(int16 result, const unsigned char* ruleName, int16 ruleType) {
    if (result == kModuleAbsentResult) return 0;
    if (result < 0) return ReportRuleError(ruleName, ruleType, result);
    return result;
}

// The answer of an evaluation request: the context was filled and sent, so the rules may have
// changed its option byte.
[[nodiscard]] int16 FinishEvaluation(int16 result, const unsigned char* ruleName, int16 ruleType) {
    WriteBackOptionByte();
    return TakeRulesAnswer(result, ruleName, ruleType);
}

// ---- Rule error texts ------------------------------------------------------------------------

struct StatusKey {
    int16 status;
    const char* key;
};
constexpr StatusKey kRuleErrorKeys[] = {
    {-1000, "0x1B9E00kTGPXRuleErrorVariableLinkNotDefined"},
    {-1001, "0x1B9E00kTGPXRuleErrorRecordNotFound"},
    {-1002, "0x1B9E00kTGPXRuleErrorEmptyField"},
    {-1003, "0x1B9E00kTGPXRuleErrorInternalError"},
    {-1004, "0x1B9E00kTGPXRuleErrorBoxRuleNotFound"},
    {-1005, "0x1B9E00kTGPXRuleErrorPageRuleNotFound"},
    {-1006, "0x1B9E00kTGPXRuleErrorDocRuleSetNotFound"},
    {-1007, "0x1B9E00kTGPXRuleErrorRuleSetNotDefined"},
    {-1008, "0x1B9E00kTGPXRuleErrorRuleSetsNotDefined"},
    {-1009, "0x1B9E00kTGPXRuleErrorRuleSetsFull"},
    {-1010, "0x1B9E00kTGPXRuleErrorRuleSetVerificationFailed"},
    {-1011, "0x1B9E00kTGPXRuleErrorRuleSetsReadError"},
    {-1012, "0x1B9E00kTGPXRuleErrorRuleSetsWriteError"},
    {-1013, "0x1B9E00kTGPXRuleErrorEvaluateRuleError"},
    {-1014, "0x1B9E00kTGPXRuleErrorUndefinedRule"},
    {-1015, "0x1B9E00kTGPXRuleErrorUndefinedAction"},
    {-1016, "0x1B9E00kTGPXRuleErrorExecuteActionError"},
    {-1017, "0x1B9E00kTGPXRuleErrorDeleteDefaultRuleSetError"},
    {-1018, "0x1B9E00kTGPXRuleErrorCommandNotProcessed"},
    {-1019, "0x1B9E00kTGPXRuleErrorInvalidDocument"},
    {-1020, "0x1B9E00kTGPXRuleErrorInvalidPage"},
    {-1021, "0x1B9E00kTGPXRuleErrorInvalidBox"},
    {-1022, "0x1B9E00kTGPXRuleErrorInvalidType"},
    {-1023, "0x1B9E00kTGPXRuleErrorScriptingModuleNotAvailable"},
    {-1024, "0x1B9E00kTGPXRuleErrorInvalidVersion"},
    {-1070, "0x1B9E00kTGPXRuleErrorLaunchingExternalScript"},
    {-1071, "0x1B9E00kTGPXRuleErrorLaunchingExternalScript"},
    {-1072, "0x1B9E00kTGPXRuleErrorLaunchingExternalScript"},
    {-1073, "0x1B9E00kTGPXRuleErrorLaunchingExternalScript"},
};
constexpr const char* kRuleErrorUnknownKey = "0x1B9E00kTGPXRuleErrorUnknown";
constexpr const char* kRuleErrorContinuePromptKey = "0x1B9E00kTGPXRuleErrorContinuePrompt";
constexpr const char* kGenericRuleManagerErrorKey = "0x1B9E00kTGPXGenericRuleManagerError";

const char* RuleTypeKey(int16 ruleType) {
    switch (ruleType) {
        case kRuleTypeLink: return "0x1B9E00kTGPXLinkTypeRuleErrorWithName";
        case kRuleTypeFrame: return "0x1B9E00kTGPXBoxTypeRuleErrorWithName";
        case kRuleTypePage: return "0x1B9E00kTGPXPageTypeRuleErrorWithName";
        default: return "0x1B9E00kTGPXUnknownTypeRuleErrorWithName";
    }
}

const char* RuleStatusKey(int16 status) {
    for (const StatusKey& entry : kRuleErrorKeys)
        if (entry.status == status) return entry.key;
    return kRuleErrorUnknownKey;
}

// The rules' own reasons to stop a merge and the run result code each becomes.
struct StopCode {
    int16 status;
    int16 runResult;
};
constexpr StopCode kRuleStopCodes[] = {
    {-1060, -6104}, {-1064, -6101}, {-1065, -6099}, {-1066, -6100}, {-1067, -6103}, {-1068, -6102},
};

PMString Translated(const char* key) {
    PMString text(key);
    text.Translate();
    return text;
}

}  // namespace

unsigned char* GetRuleContextRecord() { return gRules.Context; }

void ResetRuleEvaluationState() { gRules = RuleEvaluationState(); }

int32 RuleRecordNumberByKey(OpenDataSource* source, const unsigned char* key) {
    if (!source || !key || key[0] == 0) return 0;
    int32 recordNumber = -1;
    bool found = false;
    const int16 status = FindRecordByKey(source, key, &recordNumber, &found, 0);
    // A damaged index is the merge's to report: the status waits to be shown like any other.
    if (status != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = status;
    return status == 0 && found && recordNumber >= 0 ? recordNumber + 1 : 0;
}

int32 RulePagePosition(int32 pageNumber, int32 templatePages) {
    if (templatePages <= 0) return pageNumber;
    const int32 remainder = pageNumber % templatePages;
    return remainder == 0 ? templatePages : remainder;
}

int16 ReportRuleError(const unsigned char* ruleName, int16 ruleType, int16 ruleStatus) {
    if (ruleStatus == 0 || ruleStatus == kRulesStopMerge) return ruleStatus;
    for (const StopCode& stop : kRuleStopCodes)
        if (stop.status == ruleStatus) {
            SetRunResult(stop.runResult);
            return kRulesStopMerge;
        }

    PMString message;
    if (ruleName && ruleName[0] != 0) {
        message = Translated(RuleTypeKey(ruleType));
        PMString name;
        PStrToPMString(name, ruleName, 0);
        ReplaceCaretArgs(message, &name);
    } else {
        message = Translated(kGenericRuleManagerErrorKey);
    }
    message += u'\r';
    message += Translated(RuleStatusKey(ruleStatus));

    const EngineState& state = gEngineState;
    if (state.RequestRunActive && !state.RequesterWantsAlerts) return kRulesStopMerge;
    message += u'\r';
    message += Translated(kRuleErrorContinuePromptKey);
    return ConfirmAlert(message, 0, 0) ? int16(0) : kRulesStopMerge;
}

int16 EvaluateFrameRule(const UIDRef& frame, int16 lookupMode, OpenDataSource* source, unsigned char* buffer,
                        int16 option) {
    if (lookupMode == kRuleLookupNoRules) return 0;

    int32 pageNumber = 1, pageOrdinal = 1;
    ItemPageNumbers(frame, &pageNumber, &pageOrdinal);

    alignas(8) unsigned char ruleRecord[RuleRecord::kSize] = {};
    int16 result = RulesGetFrameRuleRecord(frame, ruleRecord, nullptr);
    if (result == kModuleAbsentResult || result == kRuleErrorNoFrameRule) return 0;
    const unsigned char* ruleName = ruleRecord + RuleRecord::kRuleName;
    if (result != 0) return TakeRulesAnswer(result, ruleName, kRuleTypeFrame);

    const unsigned char* slotText = ruleRecord + RuleRecord::kSlotText;
    const int32 slot = SlotNumberOf(slotText);
    StartContext(ruleName);
    PutPageValues(frame.GetDataBase(), pageNumber, pageOrdinal, lookupMode);
    PutRecordNumber(RecordNumberFor(lookupMode, pageNumber, slot, source, slotText));
    PutUIDRef(RuleContext::kItem, frame);
    PutUIDRef(RuleContext::kPage, kInvalidUIDRef);
    Set<int32>(Context(), RuleContext::kSlotNumber, slot);

    // The rule notes its record on the page's set as a walker would; a record that finds no free
    // slot of its set stays unnoted, which the rule itself does not depend on.
    (void)RegisterPageRecord(pageNumber - 1, Get<int32>(Context(), RuleContext::kRecordNumber), nullptr, nullptr,
                             nullptr, 0);
    int16 optionValue = option;
    result = RulesEvaluateFrameRule(Context(), buffer, &optionValue);
    return FinishEvaluation(result, ruleName, kRuleTypeFrame);
}

int16 EvaluateLinkRule(const UIDRef& item, const unsigned char* ruleName, void** data, int16* dataLength,
                       int16* flagWord, unsigned char* actions, int32 recordNumber, int16 lookupMode,
                       const LinkRuleTexts& texts, int16 option) {
    if (lookupMode == kRuleLookupNoRules) return 0;

    int32 pageNumber = 1, pageOrdinal = 1;
    if (item.IsValid()) ItemPageNumbers(item, &pageNumber, &pageOrdinal);

    StartContext(ruleName);
    PutPageValues(item.GetDataBase(), pageNumber, pageOrdinal, lookupMode);
    PutRecordNumber(recordNumber);
    PutUIDRef(RuleContext::kItem, item);
    PutUIDRef(RuleContext::kPage, kInvalidUIDRef);
    PutText(RuleContext::kCallerText, texts.callerText);
    PutText(RuleContext::kKeyText, texts.searchKey);
    PutText(RuleContext::kCriteriaName, texts.criteriaName);
    PutText(RuleContext::kStyleName, texts.styleName);
    Set<int32>(Context(), RuleContext::kSlotNumber, NumberOf(texts.searchKey));

    int16 optionValue = option;
    const int16 result = RulesEvaluateLinkRule(Context(), data, dataLength, flagWord, actions, &optionValue);
    return FinishEvaluation(result, ruleName, kRuleTypeLink);
}

int16 EvaluatePageRules(IDocument* document, int32 firstSpread, int32 lastSpread, int32 firstPage, int32 lastPage,
                        int16 lookupMode, OpenDataSource* source, int16 option) {
    if (lookupMode == kRuleLookupNoRules || IsCollectingAssets() || !document) return 0;
    IDataBase* db = document->GetDocDataBase();
    const bool ranged = firstPage != 0 || lastPage != 0;
    const int32 spreads = LayoutUtils::GetSpreadCount(db);
    int16 result = 0;

    for (int32 spreadNumber = firstSpread < 1 ? 1 : firstSpread; spreadNumber <= lastSpread && spreadNumber <= spreads;
         ++spreadNumber) {
        InterfacePtr<ISpread> spread(LayoutUtils::GetNthSpread(db, spreadNumber - 1), UseDefaultIID());
        if (!spread) continue;
        for (int32 inSpread = 0; inSpread < spread->GetNumPages(); ++inSpread) {
            const UIDRef page(db, spread->GetNthPageUID(inSpread));
            const int32 pageNumber = LayoutUtils::GetPageIndex(page) + 1;
            if (ranged && (pageNumber < firstPage || pageNumber > lastPage)) continue;

            alignas(8) unsigned char ruleRecord[RuleRecord::kSize] = {};
            result = RulesGetPageRuleRecord(document, pageNumber, ruleRecord, nullptr);
            const unsigned char* ruleName = ruleRecord + RuleRecord::kRuleName;
            if (result == kModuleAbsentResult || result == kRuleErrorNoPageRule) {
                result = 0;
                continue;
            }
            if (result < 0) {
                result = ReportRuleError(ruleName, kRuleTypePage, result);
                if (result == kRulesStopMerge) return result;
                continue;
            }
            if (result > 0) continue;  // an answer that names no rule

            const unsigned char* slotText = ruleRecord + RuleRecord::kSlotText;
            const int32 slot = SlotNumberOf(slotText);
            StartContext(ruleName);
            PutPageValues(db, pageNumber, spreadNumber, lookupMode);
            PutRecordNumber(RecordNumberFor(lookupMode, pageNumber, slot, source, slotText));
            PutUIDRef(RuleContext::kItem, kInvalidUIDRef);
            PutUIDRef(RuleContext::kPage, page);
            Set<int32>(Context(), RuleContext::kSlotNumber, slot);

            // As for a frame rule: the record is noted on the page's set when a slot takes it.
            (void)RegisterPageRecord(pageNumber - 1, Get<int32>(Context(), RuleContext::kRecordNumber), nullptr,
                                     nullptr, nullptr, 0);
            result = FinishEvaluation(RulesEvaluatePageRule(document, Context(), option), ruleName, kRuleTypePage);
            if (result == kRulesStopMerge) return result;
        }
    }
    return result;
}

int16 GetRuleContextValues(const RuleContextOutputs& out) {
    const auto number = [](PMString* target, int32 value) {
        if (!target) return;
        *target = PMString();
        target->AppendNumber(value);
    };
    const auto text = [](unsigned char* target, std::size_t offset) {
        if (target) PStrCopy(target, At(Context(), offset));
    };
    number(out.recordNumber, Get<int32>(Context(), RuleContext::kRulesRecordNumber));
    number(out.pagePosition, Get<int32>(Context(), RuleContext::kPagePosition));
    if (out.spreadNumber) *out.spreadNumber = Get<int32>(Context(), RuleContext::kSpreadNumber);
    text(out.ruleName, RuleContext::kRuleName);
    number(out.pageNumber, Get<int32>(Context(), RuleContext::kPageNumber));
    number(out.ordinal, Get<int32>(Context(), RuleContext::kSecondPageValue));
    if (out.runMode) GetSequencingMode(out.runMode);
    if (out.item) *out.item = RecordBytes::GetUIDRef(Context(), RuleContext::kItem);
    if (out.slotNumber) *out.slotNumber = Get<int32>(Context(), RuleContext::kSlotNumber);
    text(out.callerText, RuleContext::kCallerText);
    text(out.keyText, RuleContext::kKeyText);
    text(out.criteriaName, RuleContext::kCriteriaName);
    text(out.styleName, RuleContext::kStyleName);
    if (gEngineState.ProductMode == kProductModeMerge && GetRunState() == kMergeRunIdle) return kRuleContextNoRun;
    return 0;
}

namespace {
// True when the rules plug-in's answer to 2014 holds the rule set it states: `length` bytes
// inside the memory block it handed over (no block only for an empty rule set).
bool HoldsRuleSet(const void* block, int32 length) {
    if (length < 0) return false;
    if (!block) return length == 0;
    return length <= GetMemoryBlockSize(block);
}

// The current definition stored again through the definition edit: read, marked as using rules
// and, when `ruleSet` (a memory block) is given, with a copy of it as its rule-set block, then put
// back under its own name. A failure leaves the definition as it was.
[[nodiscard]]
int16 StoreCurrentDefinitionRules(void* ruleSet) {
    auto edit = std::make_unique<DefinitionEdit>();
    PStrCopyLimited(edit->name, GetCurrentDefinitionName(), kRecordNameSize);
    edit->op = kEditGet;
    int16 status = ApplyDefinitionEditToStore(edit.get(), 0);
    if (status != 0) return status;
    if (edit->result != kEditDone) return kRequestNoCurrentDefinition;
    edit->body.Set(kDefRuleSetFlag, uint8(1));
    edit->body.SetRuleSetVariable(ruleSet ? &ruleSet : nullptr);
    edit->op = kEditAddOrReplaceKeepingSource;
    status = ApplyDefinitionEditToStore(edit.get(), status);
    if (status == 0 && edit->result != kEditDone) status = kRequestNoCurrentDefinition;
    return status;
}

// A failure of the store itself is also left to be shown as a numbered message after the
// request, unless a status is pending already.
[[nodiscard]] int16 KeepStoreStatus(int16 status) {
    EngineState& state = gEngineState;
    if (status != 0 && state.RunStatus == 0) state.RunStatus = status;
    return status;
}
}  // namespace

int16 StoreRulesFromRulesPlugIn() {
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return kRequestNoCurrentDefinition;

    void* block = nullptr;
    int32 length = 0;
    int16 status = RulesExportRuleSetBlock(&block, &length);
    if (status == 0 && !HoldsRuleSet(block, length)) status = kRequestArgumentMissing;
    if (status != 0) {
        FreeMemoryBlock(block);
        return status;
    }
    // The definition takes a copy of exactly the bytes the rules plug-in states; its block is ours
    // to free either way.
    void* ruleSet = block;
    if (!block || GetMemoryBlockSize(block) != length) {
        ruleSet = AllocateMemoryBlock(length);
        if (ruleSet && length > 0) std::memcpy(ruleSet, block, static_cast<size_t>(length));
    }
    status = ruleSet ? StoreCurrentDefinitionRules(ruleSet) : kRuleSetBlockNoMemory;
    if (ruleSet != block) FreeMemoryBlock(ruleSet);
    FreeMemoryBlock(block);
    return KeepStoreStatus(SaveSetupToFrontDocument(status));
}

int16 UpdateDefinitionWithoutRules() {
    if (!RefreshCurrentDefinition()) return kRequestNoCurrentDefinition;
    const int16 status = StoreCurrentDefinitionRules(nullptr);
    return KeepStoreStatus(SaveSetupToFrontDocument(status));
}
