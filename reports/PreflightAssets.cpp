// Staged: the pre-flight services the frame asset placement needs; see PreflightAssets.h.
#include "PreflightAssets.h"

#include "IPDFPlacePrefs.h"
#include "MergeLaunch.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <utility>

namespace {

struct PreflightAssets {
    std::vector<PreflightFrameAssets> frames;
    std::vector<std::pair<UID, int16>> groupMarks;  // companion item, its clone group's ungroup mark
};

PreflightAssets& State() {
    static PreflightAssets state;
    return state;
}

}  // namespace

void AddPreflightFrameAssetUse(UID frame, int32 assetIndex, int32 pdfPage, int32 pdfCrop, int16 pdfTransparent) {
    std::vector<PreflightFrameAssets>& frames = State().frames;
    auto entry = std::find_if(frames.begin(), frames.end(),
                              [frame](const PreflightFrameAssets& e) { return e.frame == frame; });
    if (entry == frames.end()) {
        frames.push_back(PreflightFrameAssets{frame, {}});
        entry = frames.end() - 1;
    }
    for (PreflightAssetUse& use : entry->uses) {
        if (use.assetIndex == assetIndex && use.pdfPage == pdfPage && use.pdfCrop == pdfCrop &&
            use.pdfTransparent == pdfTransparent) {
            ++use.useCount;
            return;
        }
    }
    entry->uses.push_back(PreflightAssetUse{assetIndex, 1, pdfPage, pdfCrop, pdfTransparent});
}

const std::vector<PreflightFrameAssets>& GetPreflightFrameAssets() { return State().frames; }

void ClearPreflightFrameAssets() {
    State().frames.clear();
    State().groupMarks.clear();
}

void ClearPreflightAssetList() { ClearPreflightFrameAssets(); }

int16 GetPreflightCloneGroupMark(UID companion) {
    for (const auto& [item, mark] : State().groupMarks) {
        if (item == companion) return mark;
    }
    return 0;
}

void RecordPreflightCloneGroupMark(UID companion, int16 mark) {
    for (auto& [item, recorded] : State().groupMarks) {
        if (item == companion) {
            recorded = mark;
            return;
        }
    }
    State().groupMarks.emplace_back(companion, mark);
}

int16 GetPdfPlaceOptions(const UIDRef&, int32* page, int32* crop, int16* transparent) {
    InterfacePtr<IPDFPlacePrefs> prefs(GetSessionWorkspace(), UseDefaultIID());
    if (!prefs) return 1;
    // A frame without options places its PDF's first page.
    if (page) *page = 1;
    // The engine's kinds name the host's boxes 0 and 2 to 7; the preferences' box when it is
    // another (the crop box, their default) is kept by crop 0, "the current default", rather than
    // read as the engine's kind 1, the media box.
    const int32 hostCrop = static_cast<int32>(prefs->GetCrop());
    const int32 engineCrop = MapHostPdfCropToEngine(hostCrop);
    // (Every box the kinds name changes its number on the way; one they do not name passes as it is.)
    if (crop) *crop = engineCrop != hostCrop ? engineCrop : 0;
    if (transparent) *transparent = prefs->GetTransparentBackground() ? 1 : 0;
    return 0;
}

int16 FindPreflightAssetClone(const UIDRef&, const char*, int32, int32, int16, int32* itemCount) {
    if (itemCount) *itemCount = 0;
    return 0;
}

bool PlaceRecordedItemClone(const UIDRef&) { return false; }
bool IsPreflightCloneGroup(const UIDRef&) { return false; }

