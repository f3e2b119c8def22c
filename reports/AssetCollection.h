// The asset collection of an output or pre-flight run: while one is active, the merge walkers do
// not change the document but hand every asset reference they meet to CollectAsset, which files
// it under the current record's group. Page rules are skipped while a collection runs.
//
// Staged: the output hand-off and the pre-flight run that will begin a collection, start a group
// per record and read the groups do not exist yet; SetCollectingAssets and StartAssetRecordGroup
// stand in for their steps (tests call them). The collection ends with EndAssetCollection, which
// shut-down calls too. Main thread only; the state is reached only through these functions.
#pragma once

#include "PMTypes.h"

#include <string>
#include <vector>

// What a link handed in: text links (kind 0) and frame links (kind 1).
constexpr int16 kCollectedTextAsset = 0;
constexpr int16 kCollectedFrameAsset = 1;
// CollectAsset's answer to data it cannot take: a missing block with a length, or a length below 0.
constexpr int16 kCollectAssetBadData = -1;

// One reference of a record group.
struct CollectedAsset {
    std::string extractionRecord;  // the link's extraction record name (its bytes)
    int16 kind = kCollectedTextAsset;
    std::string data;              // the reference as the link's data gave it
    // The data's encoding as its link states it: 0 platform text, otherwise UTF-8 (a text link gives
    // its definition's data type, a frame link its source's UTF-8 flag).
    int16 encoding = 0;
    int32 tableIndex = -1;         // its entry in the resolved-asset table, -1 when none
};

// The references collected for one record.
struct AssetRecordGroup {
    int32 record = -1;
    std::vector<CollectedAsset> assets;
};

// True while a collection is active.
[[nodiscard]] bool IsCollectingAssets();
// On: begins a new, empty collection (one that is active is ended first). Off: ends it.
void SetCollectingAssets(bool on);

// Starts the group of `record`; the references collected from now on go into it. Nothing while no
// collection is active.
void StartAssetRecordGroup(int32 record);

// Adds the reference `data` (`length` bytes in `encoding`) of a link of extraction record
// `extractionRecord` (length-prefixed) and `kind` to the current record group, unless that group
// already holds the same record, kind and data. A collection without a group starts one for record
// -1. Returns a non-zero running status unchanged; kCollectAssetBadData for data it cannot take
// (nothing is added); otherwise 0, also when no collection is active (nothing is added then).
[[nodiscard]] int16 CollectAsset(const unsigned char* extractionRecord, int16 kind, const char* data, int32 length,
                                 int16 encoding, int32 tableIndex, int16 status);

// The groups of the active collection (empty when none is active).
const std::vector<AssetRecordGroup>& GetAssetRecordGroups();

// Frees the active collection when there is one; returns the status unchanged.
[[nodiscard]] int16 EndAssetCollection(int16 status);
