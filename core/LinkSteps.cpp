/*
 * Carries one link through its steps on a shared LinkStepState: data is fetched for the record the
 * link names, a rule's result is folded in, and the outcome is turned into counters and flags for
 * whatever places the link. The steps pass a status along: a nonzero one coming in is returned at
 * once with the state untouched, while the link's own outcome travels separately in fetchStatus.
 * The analysis reads the data, extraction record and fetchStatus left by the earlier steps, so it
 * has to run last. The state owns its data block, which is freed before new data takes its place.
 */
#include "LinkSteps.h"

#include "LinkData.h"
#include "MainPrefs.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "PStrings.h"
#include "PageItemInfo.h"
#include "SystemServices.h"

#include <cctype>
#include <cstring>

namespace {

// The message a merge-mode link reports when its definition lacks a record it names.
constexpr int16 kMissingDefinitionRecordMessage = 196;
constexpr int16 kMissingDefinitionResultCode = -6029;

// Takes a length-prefixed key. Leading spaces are allowed, but a space after the first digit is
// not: "  12" passes, "1 2" and "12 " fail, and so does a key of spaces alone.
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

// The copy is made before the old block is freed, so when it fails the state still holds its
// previous data and length.
bool ReplaceData(LinkStepState& state, const unsigned char* text, int16 utf8) {
    uint8* block = nullptr;
    int32 length = 0;
    if (CopyTextToBlock(text, utf8, &block, &length, 0) != 0) return false;
    FreeMemoryBlock(state.data);
    state.data = block;
    state.dataLength = length;
    return true;
}

}  // namespace

void FreeLinkStepData(LinkStepState& state) {
    FreeMemoryBlock(state.data);
    state.data = nullptr;
    state.dataLength = 0;
}

// Turns a slot key into a record number counted from the page's first record. The output is
// written only when 0 is returned; with kFetchNoMatch the caller's value stays as it was.
int16 SlotKeyRecord(int32 pageIndex, const unsigned char* key, int32* record) {
    // A key that is no slot number would name a record before the page's first one, another
    // page's data: it matches nothing.
    if (!IsSlotNumber(key)) return kFetchNoMatch;
    int32 slot = 0;
    PStrToNum(key, &slot);
    if (slot <= 0) return kFetchNoMatch;
    // A negative page index counts as page 0. The slot's offset is one-based: with a first record
    // of 40, an offset of 1 gives record 40 and an offset of 3 gives 42.
    const int32 first = GetPageFirstRecord(pageIndex < 0 ? 0 : pageIndex);
    if (first < 0) return kFetchNoMatch;
    *record = first + GetSlotRecordOffset(slot) - 1;
    return 0;
}

// Only merge mode derives a record from the link's search key. The line test uses record 0, and
// other kinds pass -1 on to the fetch.
int16 FetchLinkStepData(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    int32 record = -1;
    int16 recordStatus = kFetchFound;
    if (state.mergeKind == kMergeKindMerge) {
        int32 pageIndex = -1;
        (void)GetPageInfoOfItem(state.item, &pageIndex, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
        recordStatus = SlotKeyRecord(pageIndex, state.linkRecord ? state.linkRecord->searchKey : nullptr, &record);
        if (recordStatus == 0) recordStatus = RegisterPageRecord(pageIndex < 0 ? 0 : pageIndex, record, 0);
    } else if (state.mergeKind == kMergeKindLineTest) {
        record = 0;
    }
    // Emptied before either branch, so a no-match without a default text leaves a null block,
    // which AnalyseLinkStatus reads as nothing fetched.
    FreeLinkStepData(state);
    state.fetchStatus = recordStatus;
    if (recordStatus == kFetchNoMatch) {
        // No record for the slot: the no-match text stands in, as for a key that finds none.
        if (MainPrefs.Get(DefaultTextUsedFlag(state.linkKind, kDefaultTextNoMatch)) != 0 &&
            !ReplaceData(state, MainPrefs.Text(DefaultText(state.linkKind, kDefaultTextNoMatch)), state.sourceIsUTF8))
            return kFetchTextNoMemory;
    } else {
        bool updatable = true;
        status = FetchLinkDataForRecord(state.definition, state.dataSource, state.linkRecord, state.sourceIsUTF8,
                                        state.linkKind, state.labelTree, &state.data, &state.dataLength,
                                        &state.fetchStatus, &updatable, &state.extractionRecord, &state.styleRecord,
                                        record, state.item, 0);
        state.recordNumber = record;
        if (status != 0) return status;
    }
    // With this preference at 0 a missing match passes as found, so AnalyseLinkStatus does not
    // count it as unmatched.
    if (state.fetchStatus == kFetchNoMatch && MainPrefs.Get(kPrefNoDataHandling) == 0) state.fetchStatus = kFetchFound;
    return 0;
}

int16 ApplyLinkRuleOutcome(LinkStepState& state, int16 ruleError, const uint8* ruleData, int32 ruleLength,
                           int16 status) {
    if (status != 0) return status;
    // A rule error leaves the fetched data alone. Code -1014 marks only this link as a bad tag
    // here; other codes set the stop flag.
    if (ruleError != 0) {
        if (ruleError == -1014)
            state.fetchStatus = kFetchBadTag;
        else
            state.stopFlag = 1;
        return 0;
    }
    const bool produced = ruleData != nullptr && ruleLength > 0;
    // An empty rule result discards data that was fetched. The extraction record's own string
    // takes precedence over the default text, and if neither applies the block stays null.
    if (state.fetchStatus != kFetchNoData && !produced) {
        state.fetchStatus = kFetchNoData;
        FreeLinkStepData(state);
        const ExtractionRecord* extraction = state.extractionRecord;
        if (extraction != nullptr && extraction->nodata == kNoDataUseString) {
            if (!ReplaceData(state, extraction->nodatastring, state.sourceIsUTF8)) return kFetchTextNoMemory;
        } else if (MainPrefs.Get(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoData)) != 0) {
            if (!ReplaceData(state, MainPrefs.Text(DefaultText(kDefaultTextGroupText, kDefaultTextNoData)),
                             state.sourceIsUTF8))
                return kFetchTextNoMemory;
        }
        return 0;
    }
    if (produced) {
        int32 length = state.dataLength;
        if (!ReplaceMemoryBlockBytes(reinterpret_cast<void**>(&state.data), &length,
                                     std::string(reinterpret_cast<const char*>(ruleData), size_t(ruleLength))))
            return kFetchTextNoMemory;
        state.dataLength = length;
        // Rule output makes up for missing data, so the no-data action in AnalyseLinkStatus no
        // longer applies.
        if (state.fetchStatus == kFetchNoData) state.fetchStatus = kFetchFound;
    }
    return 0;
}

int16 AnalyseLinkStatus(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    // Follows the block, not the status: a substituted default text counts as fetched too, unless
    // the no-data choice 1 below clears the flag.
    state.fetchedData = state.data != nullptr;
    state.deleteLink = false;
    const ExtractionRecord* extraction = state.extractionRecord;
    if (state.fetchStatus == kFetchNoMatch) (void)CountUnmatchedLinks();
    if (state.fetchStatus == kFetchNoData && extraction != nullptr) {
        switch (extraction->nodata) {
            case 0: (void)CountLinksWithoutData(); break;
            case 1: state.fetchedData = false; break;
            case 2: state.deleteLink = true; break;
            default: break;
        }
    }
    state.deleteLineMode = extraction != nullptr ? extraction->deleteline : 0;
    const dbLinkRec* link = state.linkRecord;
    state.linkLocked = (link != nullptr && link->locked != 0) || (extraction != nullptr && extraction->locked != 0);
    state.associated = (link != nullptr && link->flagAm != 0) || (extraction != nullptr && extraction->associateMe != 0);
    // A bad tag stops the run only in merge mode; other kinds just record the definition error and
    // go on. Both count it.
    if (state.fetchStatus == kFetchBadTag) {
        if (state.mergeKind == kMergeKindMerge) {
            (void)ReportError(nullptr, kMissingDefinitionRecordMessage);
            (void)SetRunResultCode(kMissingDefinitionResultCode);
            state.stopFlag |= 1;
        } else {
            SetRunDefinitionError(true);
        }
        (void)CountLinkDefinitionErrors();
    }
    if (state.fetchStatus == kFetchModuleFailure) state.stopFlag |= 1;
    return 0;
}

void CutTextToLinkKey(const std::string& text, unsigned char* key) {
    // Characters up to the most a run's key keeps, and bytes up to what the field holds; a
    // character that would not fit whole is left out.
    const size_t room = size_t(kLinkKeySize - 1);
    size_t end = 0;
    int32 characters = 0;
    while (end < text.size() && characters < kRunTextKeyCharacters) {
        const unsigned char lead = static_cast<unsigned char>(text[end]);
        size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off at the end of the text is clipped to the bytes left, so the copy
        // never reads past it.
        if (end + width > text.size()) width = text.size() - end;
        if (end + width > room) break;
        end += width;
        ++characters;
    }
    key[0] = static_cast<unsigned char>(end);
    std::memcpy(key + 1, text.data(), end);
    // Codes are stripped after the cut, so their characters have already used up part of the limit
    // and the final key can be shorter than it.
    PStrStripAngleCodes(key);
}
