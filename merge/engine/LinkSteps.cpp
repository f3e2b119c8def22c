#include "LinkSteps.h"

#include "AssetCollection.h"
#include "BuildTables.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DocumentSetup.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "FieldData.h"
#include "KeywordLinks.h"
#include "LinkData.h"
#include "LineLengthTest.h"
#include "LinkFieldData.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "PStrings.h"
#include "PageItemInfo.h"
#include "Placeholders.h"
#include "RequestRecords.h"
#include "RuleEvaluation.h"
#include "RulesClient.h"
#include "RunFlags.h"
#include "SystemServices.h"
#include "TextEncoding.h"
#include "TransTables.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The message a merge-mode link reports when its definition lacks a record it names.
constexpr int16 kMissingDefinitionRecordMessage = 196;
constexpr int16 kMissingDefinitionResultCode = -6029;

bool IsSlotNumber(const unsigned char* key) {
    if (key == nullptr || key[0] == 0) return false;
    bool digits = false;
    for (int i = 1; i <= key[0]; ++i) {
        const int c = key[i];
        if (c == ' ' && !digits) continue;
        if (!std::isdigit(c)) return false;
        digits = true;
    }
    return digits;
}

std::string DataBytes(const uint8* data, int32 length) {
    return data && length > 0 ? std::string(reinterpret_cast<const char*>(data), size_t(length)) : std::string();
}

// The rule's answer in the encoding of the link's data, when the rule changed the encoding.
std::string InEncoding(std::string bytes, int16 ruleUTF8, int16 utf8) {
    if ((ruleUTF8 != 0) == (utf8 != 0)) return bytes;
    return utf8 != 0 ? WideToUTF8(Windows1252ToUTF16(bytes)) : UTF16ToWindows1252(UTF8ToWide(bytes));
}

// The data as the rule's caller text: at most 255 bytes, cut on a character boundary in UTF-8.
void DataAsCallerText(const std::string& bytes, int16 utf8, unsigned char* text) {
    size_t n = bytes.size() < 255 ? bytes.size() : 255;
    if (utf8 != 0 && n < bytes.size())
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, bytes.data(), n);
}

// Placeholders the data holds, expanded for the link's record. A placeholder that finds nothing
// stays as it is written; its outcome is the placeholder's, not the link's.
void ExpandDataPlaceholders(LinkStepState& state) {
    (void)ExpandPlaceholdersInBuffer(&state.data, &state.dataLength, state.recordNumber, &state.item,
                                     state.sourceIsUTF8);
}

// Rules on, a rule named, and an outcome the rule may work on (not a bad tag, not a key without
// a match).
bool LinkRuleApplies(const LinkStepState& state) {
    const dbLinkRec* link = state.linkRecord;
    if (MainPrefs.Get(kPrefRulesOn) == 0 || link == nullptr || link->ruleName[0] == 0) return false;
    return state.fetchStatus != kFetchBadTag && state.fetchStatus != kFetchNoMatch;
}

}  // namespace

void FreeLinkStepData(LinkStepState& state) {
    FreeMemoryBlock(state.data);
    state.data = nullptr;
    state.dataLength = 0;
}

int16 SlotKeyRecord(int32 pageIndex, const unsigned char* key, int32* record) {
    // A key that is no slot number would name a record before the page's first one, another
    // page's data: it matches nothing.
    if (!IsSlotNumber(key)) return kFetchNoMatch;
    int32 slot = 0;
    PStrToNum(key, &slot);
    if (slot <= 0) return kFetchNoMatch;
    const int32 first = GetPageFirstRecord(pageIndex < 0 ? 0 : pageIndex);
    if (first < 0) return kFetchNoMatch;
    // Offsets count from 1; a layout that gives the slot none would name the page before's record.
    const int32 offset = GetSlotRecordOffset(slot);
    if (offset < 1) return kFetchNoMatch;
    *record = first + offset - 1;
    return 0;
}

int16 FetchLinkStepData(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    int32 record = -1;
    int16 recordStatus = kFetchFound;
    uint8* padText = nullptr;
    int32 padLength = 0;
    int16 padCode = 0;
    if (state.mergeKind == kMergeKindMerge) {
        const int32 pageIndex = PageIndexOfItem(state.item);
        recordStatus = SlotKeyRecord(pageIndex, state.linkRecord ? state.linkRecord->searchKey : nullptr, &record);
        if (recordStatus == 0) {
            status = RegisterPageRecord(pageIndex < 0 ? 0 : pageIndex, record, &padText, &padLength, &padCode, 0);
            if (status != 0) return status;
        }
    } else if (state.mergeKind == kMergeKindLineTest) {
        // The record the line test found for the link's extraction record; the first without one.
        const int32 tested = FindLineTestRecord(state.linkRecord ? state.linkRecord->extractionRecord : nullptr);
        record = tested < 0 ? 0 : tested;
    }
    FreeLinkStepData(state);
    state.fetchStatus = recordStatus;
    // The state goes from item to item: no record is no record, and the style record is this
    // link's, which the fetch finds (it takes a style record it is given as found).
    state.recordNumber = record;
    state.styleRecord = nullptr;
    if (padCode == kPastEndRecordCode) {
        // A slot past the end of the data: its pad text (none while the text is switched off)
        // stands in for the record, with the past-end outcome.
        state.data = padText;
        state.dataLength = padLength;
        state.fetchStatus = kPastEndRecordCode;
        return 0;
    }
    if (recordStatus == kFetchNoMatch) {
        // No record for the slot: the no-match text stands in, as for a key that finds none.
        status = CopyStandInText(kFetchNoMatch, state.linkKind, state.extractionRecord, state.sourceIsUTF8,
                                 &state.data, &state.dataLength, status);
        if (status != 0) return status;
    } else {
        LinkFetch fetch;
        fetch.definition = state.definition;
        fetch.source = state.dataSource;
        fetch.link = state.linkRecord;
        fetch.utf8 = state.sourceIsUTF8;
        fetch.slot = state.linkKind;
        fetch.labelTree = state.labelTree;
        fetch.pageItem = state.item;
        fetch.extraction = state.extractionRecord;
        fetch.kind = state.fetchStatus;
        status = FetchLinkDataForRecord(fetch, record, 0);
        state.data = fetch.data;
        state.dataLength = fetch.length;
        state.fetchStatus = fetch.kind;
        state.extractionRecord = fetch.extraction;
        state.styleRecord = fetch.style;
        state.recordNumber = record;
        if (status != 0) return status;
    }
    if (state.fetchStatus == kFetchNoMatch && MainPrefs.Get(kPrefNoDataHandling) == 0) state.fetchStatus = kFetchFound;
    return 0;
}

int16 FinishLinkStepData(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    if (state.data == nullptr) return 0;
    const ExtractionRecord* extraction = state.extractionRecord;
    if (extraction != nullptr) {
        TrimFieldDataSpaces(reinterpret_cast<char*>(state.data), &state.dataLength);
        // Only found data becomes no data: a bad tag or a key without a match keeps its outcome.
        if (state.dataLength <= 0 && state.fetchStatus == kFetchFound) state.fetchStatus = kFetchNoData;
    }
    // The keyword value, prefix and suffix as every fetch applies them (a copy without an
    // extraction record).
    void* block = state.data;
    const int16 result = ApplyLinkPrefixSuffix(extraction, state.styleRecord, state.sourceIsUTF8, &state.fetchStatus,
                                               &block, &state.dataLength, state.item, 1, nullptr, 0,
                                               state.recordNumber, 0);
    state.data = static_cast<uint8*>(block);
    // A keyword that fails (the 2-D barcode module, its placeholders) leaves the link empty and the
    // walk goes on: one failing keyword never stops a merge. Running out of memory does.
    if (result == kLinkValueMemoryError) return result;
    ExpandDataPlaceholders(state);
    return 0;
}

int16 RunLinkRuleStep(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    if (!state.updateContent || !LinkRuleApplies(state)) return 0;
    status = ApplyLinkRule(state, 0);
    if (status != 0) return status;
    ExpandDataPlaceholders(state);
    return 0;
}

int16 ApplyLinkRule(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    if (!LinkRuleApplies(state)) return 0;
    const dbLinkRec* link = state.linkRecord;
    const bool withData = state.fetchStatus != kFetchNoData && state.data != nullptr;
    if (withData && state.dataLength > kLinkRuleDataMax) {
        // The rules plug-in reads the data's length as a 16-bit word: longer data would reach it
        // cut. The link keeps its data, and the user learns that its rule did not run.
        PMString rule;
        PMStringSetPString(rule, link->ruleName, kPStrSystemEncoding);
        rule.SetTranslatable(false);
        ReportErrorKeyWithArgs("0x1B9E00kTGPXLinkRuleDataTooLongKey", &rule);
        return 0;
    }

    // The rule works on a copy, so that a rule that fails leaves the link's data as it was. The
    // data also goes as the caller text, where rules read the link's value.
    const std::string bytes = withData ? DataBytes(state.data, state.dataLength) : std::string();
    void* ruleData = nullptr;
    int16 ruleLength = 0;
    if (withData) {
        int32 length = 0;
        if (!ReplaceMemoryBlockBytes(&ruleData, &length, bytes)) return kLinkValueMemoryError;
        ruleLength = static_cast<int16>(length);
    }
    unsigned char callerText[256] = {};
    DataAsCallerText(bytes, state.sourceIsUTF8, callerText);
    LinkRuleTexts texts;
    texts.callerText = withData ? callerText : nullptr;
    texts.searchKey = link->searchKey;
    texts.criteriaName = link->searchCriteria;
    texts.styleName = link->styleRecord;
    int16 ruleUTF8 = state.sourceIsUTF8;
    const int16 lookup = state.mergeKind == kMergeKindMerge ? kRuleLookupBuildDocument : kRuleLookupByKey;
    const int16 ruleError = EvaluateLinkRule(state.item, link->ruleName, &ruleData, &ruleLength, &ruleUTF8,
                                             state.ruleActions, state.recordNumber + 1, lookup, texts,
                                             state.collectingAssets ? 1 : 0);
    // The rules plug-in's block comes from the shared memory-block service: a length it states
    // beyond the block is read only up to the block's end.
    const int32 available = GetMemoryBlockSize(ruleData);
    const int32 answered = ruleLength < available ? ruleLength : available;
    const std::string answer =
        InEncoding(DataBytes(static_cast<const uint8*>(ruleData), answered), ruleUTF8, state.sourceIsUTF8);
    FreeMemoryBlock(ruleData);
    return ApplyLinkRuleOutcome(state, ruleError,
                                answer.empty() ? nullptr : reinterpret_cast<const uint8*>(answer.data()),
                                static_cast<int32>(answer.size()), 0);
}

int16 ApplyLinkRuleOutcome(LinkStepState& state, int16 ruleError, const uint8* ruleData, int32 ruleLength,
                           int16 status) {
    if (status != 0) return status;
    if (ruleError != 0) {
        if (ruleError == -1014)
            state.fetchStatus = kFetchBadTag;
        else
            state.stopFlag = 1;
        return 0;
    }
    const bool produced = ruleData != nullptr && ruleLength > 0;
    if (state.fetchStatus != kFetchNoData && !produced) {
        state.fetchStatus = kFetchNoData;
        FreeLinkStepData(state);
        // A rule's no-data text is the text links' default, for a picture link too.
        return CopyStandInText(state.fetchStatus, kDefaultTextGroupText, state.extractionRecord, state.sourceIsUTF8,
                               &state.data, &state.dataLength, 0);
    }
    if (produced) {
        int32 length = state.dataLength;
        if (!ReplaceMemoryBlockBytes(reinterpret_cast<void**>(&state.data), &length,
                                     std::string(reinterpret_cast<const char*>(ruleData), size_t(ruleLength))))
            return kFetchTextNoMemory;
        state.dataLength = length;
        if (state.fetchStatus == kFetchNoData) state.fetchStatus = kFetchFound;
    }
    return 0;
}

int16 ApplyRuleStyleActions(LinkStepState& state, ITextModel* story, int32 start, int32 length, int16 status) {
    if (status != 0 || !state.updateContent || state.collectingAssets || !state.ruleActions || !story) return status;
    const unsigned char* actions = state.ruleActions;
    const unsigned char* ruleName = state.linkRecord ? state.linkRecord->ruleName : nullptr;
    const int32 count = RuleActionBlock::EntryCount(actions);
    for (int32 i = 0; i < count; ++i) {
        const int16 code = RuleActionBlock::EntryCode(actions, i);
        if (code != RuleActionBlock::kActionParagraphStyle && code != RuleActionBlock::kActionCharacterStyle) continue;
        const std::string styleName = RuleActionBlock::EntryArgument(actions, i);
        const int16 result =
            code == RuleActionBlock::kActionParagraphStyle
                ? RulesApplyParaStyleAction(story, start, start + length, styleName.c_str(), state.recordNumber,
                                            ruleName, state.item)
                : RulesApplyCharStyleAction(story, start, start + length, styleName.c_str(), state.recordNumber,
                                            ruleName, state.item);
        if (result != 0) state.stopFlag |= 1;
    }
    return status;
}

int16 AnalyseLinkStatus(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    state.fetchedData = state.data != nullptr;
    state.deleteLink = false;
    const ExtractionRecord* extraction = state.extractionRecord;
    if (state.fetchStatus == kFetchNoMatch) CountUnmatchedLinks();
    if (state.fetchStatus == kFetchNoData && extraction != nullptr) {
        switch (extraction->nodata) {
            case 0: CountLinksWithoutData(); break;
            case 1: state.fetchedData = false; break;
            case 2: state.deleteLink = true; break;
            default: break;
        }
    }
    state.deleteLineMode = extraction != nullptr ? extraction->deleteline : 0;
    const dbLinkRec* link = state.linkRecord;
    state.linkLocked = (link != nullptr && link->locked != 0) || (extraction != nullptr && extraction->locked != 0);
    state.associated = (link != nullptr && link->flagAm != 0) || (extraction != nullptr && extraction->associateMe != 0);
    if (state.fetchStatus == kFetchBadTag) {
        if (state.mergeKind == kMergeKindMerge) {
            (void)ReportError(nullptr, kMissingDefinitionRecordMessage);
            SetRunResult(kMissingDefinitionResultCode);
            state.stopFlag |= 1;
        } else {
            SetRunDefinitionError(true);
        }
        CountLinkDefinitionErrors();
    }
    if (state.fetchStatus == kFetchModuleFailure) state.stopFlag |= 1;
    return 0;
}

void CutTextToLinkKey(const std::string& text, int16 utf8, unsigned char* key) {
    if (utf8 == 0) {
        // One byte a character: the characters the key keeps always fit the field.
        const std::string bytes = UTF16ToWindows1252(UTF8ToWide(text));
        const size_t most = size_t(kRunTextKeyCharacters);
        const size_t end = bytes.size() < most ? bytes.size() : most;
        key[0] = static_cast<unsigned char>(end);
        std::memcpy(key + 1, bytes.data(), end);
        PStrStripAngleCodes(key);
        return;
    }
    // Characters up to the most a run's key keeps, and bytes up to what the field holds; a
    // character that would not fit whole is left out.
    const size_t room = size_t(kLinkKeySize - 1);
    size_t end = 0;
    int32 characters = 0;
    while (end < text.size() && characters < kRunTextKeyCharacters) {
        const unsigned char lead = static_cast<unsigned char>(text[end]);
        size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (end + width > text.size()) width = text.size() - end;
        if (end + width > room) break;
        end += width;
        ++characters;
    }
    key[0] = static_cast<unsigned char>(end);
    std::memcpy(key + 1, text.data(), end);
    PStrStripAngleCodes(key);
}

bool PrepareWalkerLinkState(const WalkerSource& source, int16 linkKind, dbLinkRec& linkRecord,
                            LinkStepState& state) {
    linkRecord.auxiliaryKeys = AllocateMemoryHandle(0);
    if (!linkRecord.auxiliaryKeys) return false;
    state.ruleActions = static_cast<unsigned char*>(AllocateMemoryBlock(static_cast<int32>(RuleActionBlock::kSize)));
    if (!state.ruleActions) return false;
    std::memset(state.ruleActions, 0, RuleActionBlock::kSize);

    state.definition = source.definition;
    state.dataSource = source.dataSource;
    state.linkRecord = &linkRecord;
    state.sourceIsUTF8 = source.sourceIsUTF8;
    state.mergeKind = GetRunMergeKind();
    state.linkKind = linkKind;
    state.updateContent = GetUpdateContentFlag() != 0;
    state.collectingAssets = IsCollectingAssets();
    return true;
}

DataSourceOpenOptions PullWalkerSourceOptions(bool batchRun) {
    DataSourceOpenOptions options;
    options.alerts = true;
    if (!batchRun) return options;
    const int32 noDialog =
        MainPrefs.Get(kPrefCatalogUsesDocDefinition) != 0 ? MainPrefs.Get(kPrefPullWalkerOption20026) - 1 : 0;
    options.noDialog = noDialog != 0;
    options.alerts = MainPrefs.Get(kPrefPullWalkerOption20028) != 0;
    return options;
}

WalkerSource GivenWalkerSource(RecordDefinition* definition, OpenDataSource* dataSource, int16 sourceState,
                               const unsigned char* givenText, int16 sourceIsUTF8, unsigned char* sourceText) {
    if (givenText) std::memcpy(sourceText, givenText, static_cast<size_t>(givenText[0]) + 1);
    WalkerSource source;
    source.definition = definition;
    source.dataSource = dataSource;
    source.sourceState = sourceState;
    source.sourceIsUTF8 = sourceIsUTF8;
    source.sourceText = sourceText;
    return source;
}

bool OpenWalkerDefinitionAndSource(WalkerSource& source) {
    if (source.definition && source.dataSource) return true;
    int16& running = gEngineState.RunStatus;
    running = FindDefinitionByName(GetActiveDDFName(), &source.definition, running);
    if (running != 0 || !source.definition) return false;
    // A run that looks keys up without updating content needs the source too when the preference
    // asks for it.
    const bool keySearch = GetKeySearchFlag() != 0 && MainPrefs.Get(kPrefReportUnassignedKeys) != 0;
    if (GetUpdateContentFlag() || keySearch) {
        const DataSourceOpenOptions options = PullWalkerSourceOptions(IsCatalogBatchRun());
        int16 dataType = kDataSingleByte;
        running = OpenDefinitionDataSource(source.definition, options, &source.dataSource, &source.sourceState,
                                           &dataType, source.sourceText, running);
        if (running != 0 || !source.dataSource) return false;
        source.sourceIsUTF8 = dataType == kDataUTF8 ? 1 : 0;
        running = ReindexAttachedDataIfNeeded(GetActiveDDFName(), &source.definition, running);
        if (running != 0 || !source.definition) return false;
    }
    // A merge never goes on with tables other than the ones its definition names.
    unsigned char name[256] = {};
    if (source.definition->Get(kDefTransTableFlag1)) source.definition->GetText(kDefTransTableName1, name);
    if (LoadTransTable(name) != 0) {
        running = kTransTablesNotLoaded;
        return false;
    }
    name[0] = 0;
    if (source.definition->Get(kDefTransTableFlag2)) source.definition->GetText(kDefTransTableName2, name);
    if (LoadExportTransTable(name) != 0) {
        running = kExportTransTableFailed;
        return false;
    }
    return true;
}
