/*
 * Takes one page item at a time through the hooks of a derived walker and keeps the progress
 * display in step. ProcessFrame resets the per-item state, gets a copy of the tag record from
 * CopyFrameTagRecord, lends it to the hooks and frees it. The display is drawn only when
 * StartProgress ran with show set, and the destructor closes only a display that was opened.
 */
#include "FrameCallback.h"

#include "EngineState.h"
#include "FrameTagData.h"
#include "IPMUnknown.h"
#include "MemoryShims.h"
#include "Progress.h"
#include "PStrings.h"
#include "TagBlocks.h"
#include "TagsDisplayed.h"

#include <cstdint>

namespace {
// The progress display shows at most this many characters of the progress text.
constexpr int32 kProgressTextLimit = 255;
// The display is drawn again only after the progress grew by this many points.
constexpr int32 kProgressStep = 10;
// A percentage with bit 15 set closes the display.
constexpr int16 kProgressClose = -1;
}  // namespace

void* CopyFrameTagRecord(const UIDRef& item, uint32 key, int16 productMode) {
    if (!item.IsValid()) return nullptr;
    InterfacePtr<ITGPXFrameTagData> tagData(item, FrameTagDataIID(productMode));
    if (!tagData) return nullptr;
    void* data = nullptr;
    if (!FindTagRecord(tagData->GetBlock(), key, &data, nullptr)) return nullptr;
    return data;
}

TGPXFrameCallback::TGPXFrameCallback() : tagsDisplayed(GetTagsDisplayed()) {}

TGPXFrameCallback::~TGPXFrameCallback() {
    if (progressOpen) (void)UpdateProgressDialog(nullptr, kProgressClose, 1, 0, 0, 0);
}

void TGPXFrameCallback::StartProgress(int16 show, int32 total, const PMString& text) {
    showProgress = show;
    totalCount = total;
    progressText = text;
    (void)progressText.Translate();
    if (!showProgress) return;
    unsigned char shown[kProgressTextLimit + 1] = {};
    PMStringToPStrLimited(progressText, shown, kProgressTextLimit);
    (void)UpdateProgressDialog(shown, 0, 1, 0, 0, 0);
    progressOpen = true;
}

int32 TGPXFrameCallback::ComputePercent() const {
    if (totalCount == 0) return 100;
    return static_cast<int32>(static_cast<int64_t>(doneCount) * 100 / totalCount);
}

int16 TGPXFrameCallback::CanProcessFrame(UIDRef*, int16*) { return 1; }
int16 TGPXFrameCallback::OnFrameData(void*) { return 0; }
int32 TGPXFrameCallback::ProcessFrameData() { return 0; }
int32 TGPXFrameCallback::OnFrameDone() { return 0; }

int32 TGPXFrameCallback::ProcessFrame(UIDRef* itemRef, int16* stop) {
    dataBlock = nullptr;
    hasData = 0;
    stopFlag = stop;
    // A null reference becomes an invalid item: no record is read for it, but the hooks still run.
    item = itemRef ? *itemRef : UIDRef();
    int32 result = 0;

    if (CanProcessFrame(&item, stopFlag) != 0) {
        // Read after CanProcessFrame, which gets the address of the item and may replace it.
        void* block = CopyFrameTagRecord(item, static_cast<uint32>(dataCode), gEngineState.ProductMode);
        if (OnFrameData(block) == 1) {
            dataBlock = block;
            hasData = 1;
        }
        if (hasData == 1) {
            (void)ProcessFrameData();
            dataBlock = nullptr;
            hasData = 0;
        }
        // The block is the base's whatever the hooks did with it.
        if (block) FreeMemoryBlock(block);
        result = OnFrameDone();
    }

    ++doneCount;  // skipped items count for the progress too
    CountProgress();
    if (itemRef) *itemRef = item;
    return result;
}

void TGPXFrameCallback::CountProgress() {
    if (!showProgress) return;
    percent = ComputePercent();
    // With a total of 40, the fourth item makes 10 percent and draws; items five to seven (12, 15
    // and 17) do not, and item eight (20) draws again.
    if (percent - lastPercent < kProgressStep) return;
    unsigned char shown[kProgressTextLimit + 1] = {};
    PMStringToPStrLimited(progressText, shown, kProgressTextLimit);
    (void)UpdateProgressDialog(shown, static_cast<int16>(percent > 100 ? 100 : percent), 1, 0, 0, 0);
    lastPercent = percent;
}
