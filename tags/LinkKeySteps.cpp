/*
 * Decides for one frame at a time whether it is merged in the current pass, and settles the key of
 * a frame that borrows the first link's key. In catalog processing the first pass only counts such
 * frames and leaves them out; the second pass asks the tracker for the first link and copies its
 * key. The key is changed in the caller's link record first and then stored with the item, so that
 * record must stay valid throughout the call.
 */
#include "LinkKeySteps.h"

#include "DocumentLayout.h"
#include "FrameLinkRecord.h"
#include "PStrings.h"
#include "PageItemInfo.h"
#include "RunFlags.h"

#include <cstring>

namespace {

void SetNoLinkKey(unsigned char* key) {
    const size_t length = std::strlen(kNoLinkKey);
    key[0] = static_cast<unsigned char>(length);
    std::memcpy(key + 1, kNoLinkKey, length);
}

}  // namespace

int16 PrepareFrameLinkRun(LinkStepState& state, FirstOnLinkTracker& tracker, bool* process, int16 status) {
    *process = false;
    if (status != 0) return status;
    if (state.linkRecord == nullptr) return 0;
    state.extractionRecord = nullptr;
    status = FindExtractionRecord(state.definition, state.linkRecord->extractionRecord, &state.extractionRecord, 0);
    if (status != 0) return status;
    const ExtractionRecord* extraction = state.extractionRecord;
    if (state.mergeKind != kMergeKindCatalog || extraction == nullptr) {
        *process = true;
        return 0;
    }
    const int16 kind = extraction->magicKey[0];
    const bool firstOn = kind == 1 || kind == 2;
    if (GetSecondPassFlag() == 0) {
        if (firstOn) CountFirstOnLink();
        *process = !firstOn;
        return 0;
    }
    if (!firstOn) return 0;

    dbLinkRec& link = *state.linkRecord;
    // The placeholder goes in before any lookup, so a missing page, spread or first link leaves a
    // nine-character Pascal string instead of the old key.
    SetNoLinkKey(link.searchKey);
    int32 pageIndex = -1;
    (void)GetPageInfoOfItem(state.item, &pageIndex, nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    if (pageIndex >= 0) {
        dbLinkRec first{};
        bool found = false;
        if (kind == 1) {
            found = tracker.FindFirstOnPageLink(pageIndex, extraction->magicKey[1], extraction->magicKey[2],
                                                extraction->magicKeyText, &first);
        } else {
            int32 spreadIndex = -1;
            int32 pageInSpread = -1;
            FindPagePositionInSpread(state.item.GetDataBase(), pageIndex, &spreadIndex, &pageInSpread);
            found = spreadIndex >= 0 && tracker.FindFirstOnSpreadLink(spreadIndex, extraction->magicKey[1],
                                                                      extraction->magicKey[2],
                                                                      extraction->magicKeyText, &first);
        }
        if (found) std::memcpy(link.searchKey, first.searchKey, sizeof link.searchKey);
    }
    // When storing fails, *process is still false, so the frame is left out although the link in
    // memory already has its new key.
    if (WriteFrameLinkRecord(state.item, &link, 0) != 0) return kFrameLinkNotStored;
    *process = true;
    return 0;
}
