// Staged: see AssetCollection.h (the runs that will begin collections and read them).
#include "AssetCollection.h"

#include <memory>

namespace {

struct AssetCollectionState {
    // The active collection; none while no collection runs.
    std::unique_ptr<std::vector<AssetRecordGroup>> groups;
};

AssetCollectionState& State() {
    static AssetCollectionState state;
    return state;
}

bool SameAsset(const CollectedAsset& a, const CollectedAsset& b) {
    return a.kind == b.kind && a.extractionRecord == b.extractionRecord && a.data == b.data;
}

}  // namespace

bool IsCollectingAssets() { return State().groups != nullptr; }

void SetCollectingAssets(bool on) {
    State().groups.reset();
    if (on) State().groups = std::make_unique<std::vector<AssetRecordGroup>>();
}

void StartAssetRecordGroup(int32 record) {
    if (!State().groups) return;
    AssetRecordGroup group;
    group.record = record;
    State().groups->push_back(std::move(group));
}

int16 CollectAsset(const unsigned char* extractionRecord, int16 kind, const char* data, int32 length, int16 encoding,
                   int32 tableIndex, int16 status) {
    if (status != 0) return status;
    if (length < 0 || (!data && length > 0)) return kCollectAssetBadData;
    std::vector<AssetRecordGroup>* groups = State().groups.get();
    if (!groups) return 0;
    if (groups->empty()) StartAssetRecordGroup(-1);

    CollectedAsset asset;
    if (extractionRecord)
        asset.extractionRecord.assign(reinterpret_cast<const char*>(extractionRecord + 1), extractionRecord[0]);
    asset.kind = kind;
    if (length > 0) asset.data.assign(data, static_cast<size_t>(length));
    asset.encoding = encoding;
    asset.tableIndex = tableIndex;
    std::vector<CollectedAsset>& current = groups->back().assets;
    for (const CollectedAsset& held : current)
        if (SameAsset(held, asset)) return 0;
    current.push_back(std::move(asset));
    return 0;
}

const std::vector<AssetRecordGroup>& GetAssetRecordGroups() {
    static const std::vector<AssetRecordGroup> none;
    return State().groups ? *State().groups : none;
}

int16 EndAssetCollection(int16 status) {
    State().groups.reset();
    return status;
}
