#include "LinkKeySteps.h"

#include "DataTagManager.h"
#include "DocumentLayout.h"
#include "EngineState.h"
#include "ISession.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "FrameLinkRecord.h"
#include "IPageItemData.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "PStrings.h"
#include "PageItemInfo.h"
#include "RunFlags.h"
#include "TagCommands.h"
#include "TextUtils.h"

#include <cstring>

namespace {

void SetNoLinkKey(unsigned char* key) {
    const size_t length = std::strlen(kNoLinkKey);
    key[0] = static_cast<unsigned char>(length);
    std::memcpy(key + 1, kNoLinkKey, length);
}

bool IsFirstOnKind(int16 kind) { return kind == kLinkKeyFirstOnPage || kind == kLinkKeyFirstOnSpread; }
bool IsTagRunKind(int16 kind) { return kind >= kLinkKeyPreviousRunText && kind <= kLinkKeyNextRunKey; }
bool SearchesBackward(int16 kind) { return kind == kLinkKeyPreviousRunText || kind == kLinkKeyPreviousRunKey; }
bool TakesRunKey(int16 kind) { return kind == kLinkKeyPreviousRunKey || kind == kLinkKeyNextRunKey; }

// The key of the first link on the item's page or spread, by the first-on kind, else "<No Link>".
void TakeFirstOnKey(const LinkStepState& state, FirstOnLinkTracker& tracker, int16 kind, unsigned char* key) {
    const ExtractionRecord* extraction = state.extractionRecord;
    SetNoLinkKey(key);
    const int32 pageIndex = PageIndexOfItem(state.item);
    if (pageIndex < 0) return;
    dbLinkRec first{};
    bool found = false;
    if (kind == kLinkKeyFirstOnPage) {
        found = tracker.FindFirstOnPageLink(pageIndex, extraction->magicKey[1], extraction->magicKey[2],
                                            extraction->magicKeyText, &first);
    } else {
        int32 spreadIndex = -1;
        int32 pageInSpread = -1;
        FindPagePositionInSpread(state.item.GetDataBase(), pageIndex, &spreadIndex, &pageInSpread);
        found = spreadIndex >= 0 && tracker.FindFirstOnSpreadLink(spreadIndex, extraction->magicKey[1],
                                                                  extraction->magicKey[2], extraction->magicKeyText,
                                                                  &first);
    }
    if (found) std::memcpy(key, first.searchKey, kLinkKeySize);
}

// Which passes of a catalog processing merge a link of `kind`: the first-on kinds are counted and
// left for the second pass, every other kind is merged in the first pass only.
bool MergedInThisPass(int16 kind) {
    const bool firstOn = IsFirstOnKind(kind);
    if (GetSecondPassFlag() == 0) {
        if (firstOn) CountFirstOnLink();
        return !firstOn;
    }
    return firstOn;
}

// A tag run that a key search may take: a tag of this product whose link parses and names an
// extraction record of the definition (in *extraction). Frees the block.
bool QualifyingRun(const LinkStepState& state, const tagDataRec& names, void* block, dbLinkRec* link,
                   ExtractionRecord** extraction) {
    PMString table, key, field, value;
    GetSlugNames(table, key, field, value, gEngineState.ProductMode);
    if (block == nullptr) return false;
    if (names.table != table) {
        FreeMemoryBlock(block);
        return false;
    }
    if (ParseLinkRecord(block, true, link, 0) != 0) return false;
    *extraction = nullptr;
    return FindExtractionRecord(state.definition, link->extractionRecord, extraction, 0) == 0 &&
           *extraction != nullptr;
}

// A parsed link whose extra keys go with it.
struct ParsedLink {
    dbLinkRec link{};
    ParsedLink() = default;
    ParsedLink(const ParsedLink&) = delete;
    ParsedLink& operator=(const ParsedLink&) = delete;
    ~ParsedLink() {
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
    }
};

bool SameName(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, size_t(a[0]) + 1) == 0; }

// Extraction record types that decide how a link's value is taken.
constexpr int16 kExtractionTypeData = 0;       // the value is text
constexpr int16 kExtractionTypeFile = 2;       // the value names a file to place
constexpr int16 kExtractionTypeGroupFile = 3;  // a file placed as a group picture or a master spread

// While a merge-mode job only collects its assets, the option at 22141 leaves every link out that
// names no file.
bool AssetLinksOnly(int16 mergeKind) {
    return mergeKind == kMergeKindMerge && IsCollectingAssets() && MainPrefs.Get(kPrefPullWalkerOption22141) != 0;
}

// A frame brings an asset when it takes its link's value as a file to place.
bool FrameBringsAsset(const LinkStepState& state) { return !FrameTakesText(state.item, state.extractionRecord); }
// A text link brings an asset when its value names a file.
bool TextLinkBringsAsset(const LinkStepState& state) {
    return state.extractionRecord != nullptr && state.extractionRecord->type == kExtractionTypeFile;
}

// The start of both walkers' run preparation: the link's extraction record is found (a failure
// status is returned). While a merge-mode job collects its assets with the asset-links-only
// option on, `bringsAsset` decides whether the link is merged; outside catalog processing, and
// without an extraction record, it is merged as it stands. Otherwise *byKeyKind is set: the
// extraction record's key kind decides.
[[nodiscard]] int16 StartLinkRun(LinkStepState& state, bool (*bringsAsset)(const LinkStepState&), bool* process,
                                 bool* byKeyKind, int16 status) {
    *process = false;
    *byKeyKind = false;
    if (status != 0) return status;
    if (state.linkRecord == nullptr) return 0;
    state.extractionRecord = nullptr;
    status = FindExtractionRecord(state.definition, state.linkRecord->extractionRecord, &state.extractionRecord, 0);
    if (status != 0) return status;
    if (AssetLinksOnly(state.mergeKind)) {
        *process = bringsAsset(state);
        return 0;
    }
    if (state.mergeKind != kMergeKindCatalog || state.extractionRecord == nullptr) {
        *process = true;
        return 0;
    }
    *byKeyKind = true;
    return 0;
}

}  // namespace

bool FrameTakesText(const UIDRef& frame, const ExtractionRecord* extraction) {
    const int16 type = extraction ? extraction->type : kExtractionTypeData;
    if (TextUtils::GetStoryOfFrame(frame).IsValid()) {
        if (type != kExtractionTypeFile && type != kExtractionTypeGroupFile) return true;
        // A barcode frame of the 2D-barcode module builds its barcode from whatever the link holds.
        return MainPrefs.Get(kPrefModuleFlagTwoDBarcode) != 0 && Is2DBarcodeFrame(frame, 0, nullptr);
    }
    InterfacePtr<IGraphicFrameData> content(frame, UseDefaultIID());
    if (content && content->IsGraphicFrame()) return false;
    return type == kExtractionTypeData;
}

int16 PrepareFrameLinkRun(LinkStepState& state, FirstOnLinkTracker& tracker, bool* process, int16 status) {
    bool byKeyKind = false;
    status = StartLinkRun(state, FrameBringsAsset, process, &byKeyKind, status);
    if (status != 0 || !byKeyKind) return status;
    // The frame walker knows only the first-on kinds: every other kind counts as the link's own key.
    const int16 kind = state.extractionRecord->magicKey[0];
    const bool firstOn = IsFirstOnKind(kind);
    *process = MergedInThisPass(firstOn ? kind : int16(kLinkKeyOwn));
    if (!*process || !firstOn) return 0;
    TakeFirstOnKey(state, tracker, kind, state.linkRecord->searchKey);
    dbLinkRec& link = *state.linkRecord;
    if (WriteFrameLinkRecord(state.item, &link, 0) != 0) {
        *process = false;
        return kFrameLinkNotStored;
    }
    return 0;
}

int16 PrepareTextLinkRun(LinkStepState& state, ITextModel* story, TextLinkRun& run, FirstOnLinkTracker& tracker,
                         bool* process, int16 status) {
    *process = false;
    if (status != 0) return status;
    if (state.linkRecord == nullptr || story == nullptr) return 0;
    // Without the smart-tags pass over the document, each run is trimmed as it is merged, so that
    // the data replaces the text and not the breaks around it.
    int32 moved = 0;
    if (MainPrefs.Get(kPrefTaggingOption) != 0 && GetSmartTagsFlag() == 0 && run.tag != nullptr) {
        const ErrorCode trimmed =
            TrimTagRangeWhitespace(story, &run.start, &run.length, run.atThreadEnd, run.tag, &moved);
        if (trimmed != kSuccess) return static_cast<int16>(trimmed);
        if (moved > 0 && run.length - run.atThreadEnd <= 0) return 0;
    }
    bool byKeyKind = false;
    status = StartLinkRun(state, TextLinkBringsAsset, process, &byKeyKind, status);
    if (status != 0 || !byKeyKind) return status;
    const ExtractionRecord* extraction = state.extractionRecord;
    const int16 kind = extraction->magicKey[0];
    if (!MergedInThisPass(kind)) return 0;
    const int32 start = run.start;
    const int32 length = run.length;
    // A trimmed run's tag lies where the trim applied it again, short of the flagged last
    // character: after breaks moved out at the run's end, that character is a break, not the
    // thread's closing one.
    const int32 tagged = moved > 0 ? length - run.atThreadEnd : length;
    *process = true;
    if (kind == kLinkKeyOwn) return 0;  // nothing to write back

    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return 0;
    unsigned char key[kLinkKeySize] = {};
    SetNoLinkKey(key);
    if (IsFirstOnKind(kind)) {
        TakeFirstOnKey(state, tracker, kind, key);
    } else if (IsTagRunKind(kind)) {
        const bool backward = SearchesBackward(kind);
        int32 position = start;
        int32 span = length;
        for (;;) {
            tagDataRec names;
            void* block = nullptr;
            int32 foundStart = -1;
            int32 foundLength = -1;
            const int32 from = position;  // the manager writes the run it finds into position and span
            if (kind == kLinkKeyRunText)
                (void)manager->GetTagRunAt(story, names, position, span, &block, &foundStart, &foundLength);
            else if (backward)
                (void)manager->GetPreviousTagRun(story, names, position, span, &block, &foundStart, &foundLength);
            else
                (void)manager->GetNextTagRun(story, names, position, span, &block, &foundStart, &foundLength);
            // Before the story's first run the manager finds only that run again: a run that
            // lies no further than where the search stood means there is none left that way, and
            // the search ends rather than meet the same run forever.
            if (foundStart < 0 || (kind != kLinkKeyRunText && (backward ? foundStart >= from : foundStart <= from))) {
                if (block) FreeMemoryBlock(block);
                break;
            }
            ParsedLink parsed;
            const dbLinkRec& found = parsed.link;
            ExtractionRecord* foundExtraction = nullptr;
            if (!QualifyingRun(state, names, block, &parsed.link, &foundExtraction)) break;
            if (kind != kLinkKeyRunText) {
                const bool passOver =
                    (!backward && foundExtraction->magicKey[0] != kLinkKeyOwn) ||
                    (extraction->magicKeyText[0] != 0 && !SameName(foundExtraction->name, extraction->magicKeyText));
                if (passOver) {
                    position = foundStart;
                    span = foundLength;
                    continue;
                }
            }
            if (TakesRunKey(kind))
                std::memcpy(key, found.searchKey, kLinkKeySize);
            else
                CutTextToLinkKey(story->GetText(foundStart, foundLength).GetUTF8String(), state.sourceIsUTF8, key);
            break;
        }
    }

    // The run's tag again with the new key: the open tag's names and the serialised link.
    std::memcpy(state.linkRecord->searchKey, key, kLinkKeySize);
    void* block = nullptr;
    status = SerializeLinkRecord(state.linkRecord, &block, 0);
    if (status != 0) {
        *process = false;
        return status;
    }
    tagDataRec names;
    int32 runStart = start;
    int32 runLength = length;
    (void)manager->GetTagRunAt(story, names, runStart, runLength, nullptr, nullptr, nullptr);
    const ErrorCode applied = manager->ApplyTagToText(story, names, block, start, tagged);
    if (applied != kSuccess) {
        *process = false;
        return static_cast<int16>(applied);
    }
    return 0;
}
