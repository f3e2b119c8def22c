// Staged: the pre-flight services the frame asset placement needs; see PreflightAssets.h.
#include "PreflightAssets.h"

#include "DocumentLayout.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "IPDFPlacePrefs.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"
#include "MergeLaunch.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <utility>

namespace {

struct PreflightAssets {
    std::vector<PreflightFrameAssets> frames;
    std::vector<PreflightAsset> assets;
    PreflightEngineServices engine;
    const IDataBase* document = nullptr;  // the tables' document, when loaded from its results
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
std::vector<PreflightFrameAssets>& EditPreflightFrameAssets() { return State().frames; }
std::vector<PreflightAsset>& EditPreflightAssetTable() { return State().assets; }

void SetPreflightEngineServices(const PreflightEngineServices& services) { State().engine = services; }

void SetPreflightTablesDocument(const IDataBase* database) { State().document = database; }
const IDataBase* GetPreflightTablesDocument() { return State().document; }

void ClearPreflightFrameAssets() {
    State().document = nullptr;
    State().frames.clear();
    State().assets.clear();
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

// ---- The stored pre-flight checked against the document --------------------------------------

bool CanClonePreflightFrame(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    if (!db || !item.GetUID().IsValid() || !db->IsValidUID(item.GetUID())) return false;
    if (db->GetClass(item.GetUID()) == kInvalidClass) return false;
    if (IsInsideSplineItem(item)) return false;
    const PreflightEngineServices& engine = State().engine;
    if (engine.frameRulesChangeLook && engine.frameRulesChangeLook(item)) return false;
    if (IsNonTextGraphicFrame(item) || !IsSplineItem(item)) return true;
    // A text frame is cloned only alone: a copy of one frame of a thread would cut the thread.
    UIDRef previous;
    UIDRef next;
    GetPreviousThreadedFrame(&previous, item);
    GetNextThreadedFrame(&next, item);
    return !previous.IsValid() && !next.IsValid();
}

bool CheckPreflightAssetFiles(IDocument* document, int16* changed) {
    if (!document) return true;
    IDataBase* db = document->GetDocDataBase();
    bool missing = false;
    bool anyChanged = false;
    std::vector<PreflightAsset>& assets = State().assets;
    for (PreflightAsset& asset : assets) {
        std::string path;
        const auto resolve = State().engine.resolveAsset;
        const bool found = resolve && resolve(db, asset.data.GetUTF8String(), asset.fileType == kPreflightAssetKindMaster, &path);
        if (!found) path.clear();
        // A state is what the results store of it: the file found, and whether it was.
        const bool wasFound = asset.status == PMString(kPreflightAssetFound);
        if (found != wasFound || path != asset.path.GetUTF8String()) anyChanged = true;
        asset.path.SetUTF8String(path);
        asset.status = PMString(found ? kPreflightAssetFound : kPreflightAssetMissing);
        missing = missing || !found;
    }
    if (changed && anyChanged) *changed = 1;
    return missing;
}

namespace {

// Collects the frames that place assets among `item` and what it holds.
void CollectAssetFrames(IDataBase* db, UID item, std::vector<UID>& frames, int32 depth) {
    // Groups nest only as deep as a document can hold; the limit keeps a damaged tree finite.
    constexpr int32 kMaxDepth = 64;
    if (depth > kMaxDepth) return;
    const UIDRef ref(db, item);
    const auto placesAssets = State().engine.framePlacesAssets;
    if (IsSplineItem(ref) && placesAssets && placesAssets(ref)) frames.push_back(item);
    InterfacePtr<IHierarchy> node(ref, UseDefaultIID());
    for (int32 i = 0; node && i < node->GetChildCount(); ++i) {
        const UID child = node->GetChildUID(i);
        if (db->IsValidUID(child)) CollectAssetFrames(db, child, frames, depth + 1);
    }
}

// The frames of the document's spreads that place assets: visible layers, pasteboard items left
// out.
std::vector<UID> DocumentAssetFrames(IDataBase* db) {
    std::vector<UID> frames;
    for (int32 s = 0; s < LayoutUtils::GetSpreadCount(db); ++s) {
        UIDList layers(db);
        if (LayoutUtils::GetSpreadLayers(LayoutUtils::GetNthSpread(db, s), layers) != kSuccess) continue;
        for (UID layer : layers) {
            InterfacePtr<ISpreadLayer> spreadLayer(db, layer, UseDefaultIID());
            if (!spreadLayer || !spreadLayer->IsVisible()) continue;
            InterfacePtr<IHierarchy> node(db, layer, UseDefaultIID());
            for (int32 i = 0; node && i < node->GetChildCount(); ++i) {
                const UID top = node->GetChildUID(i);
                int32 pageIndex = -1;
                if (!db->IsValidUID(top)) continue;
                (void)LayoutUtils::GetOwnerPage(UIDRef(db, top), &pageIndex);
                if (pageIndex < 0) continue;  // on the pasteboard
                CollectAssetFrames(db, top, frames, 0);
            }
        }
    }
    return frames;
}

}  // namespace

int32 IsDocumentChangedSincePreflight(IDocument* document, int16* changed) {
    if (!document || !document->GetDocDataBase()) return 1;
    const std::vector<UID> frames = DocumentAssetFrames(document->GetDocDataBase());
    std::vector<PreflightFrameAssets>& items = State().frames;
    const auto hasEntry = [&items](UID frame) {
        return std::any_of(items.begin(), items.end(), [frame](const PreflightFrameAssets& e) { return e.frame == frame; });
    };
    if (!std::all_of(frames.begin(), frames.end(), hasEntry)) return 1;
    const auto gone = [&frames](const PreflightFrameAssets& e) {
        return std::find(frames.begin(), frames.end(), e.frame) == frames.end();
    };
    const auto stale = std::count_if(items.begin(), items.end(), gone);
    if (stale >= kPreflightStaleItemLimit) return 1;
    if (stale > 0) {
        items.erase(std::remove_if(items.begin(), items.end(), gone), items.end());
        if (changed) *changed = 1;
    }
    return 0;
}
