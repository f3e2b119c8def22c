// The asset collection of a pre-flight (or output) run: for each asset of the resolved-asset table
// (ResolvedAssets.h), the links that referred to it. While a collection exists the merge walkers
// do not change the document (page rules are skipped too) but hand every asset reference they
// resolve to CollectAsset; the pre-flight list reads it row by row through GetPreflightRowTexts.
//
// BeginAssetCollection creates it when a pre-flight run starts; EndAssetCollection destroys it when
// the run finishes, at the run state's reset and at shut-down. Group i belongs to asset index i of
// the table; the walkers resolve an asset (which may append it to the table) before collecting it,
// so groups are made in table order. Main thread only; the state is reached only through these
// functions.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

// BeginAssetCollection's answer when there is no memory for the collection.
constexpr int16 kAssetCollectionNoMemory = 347;
// CollectAsset's answer to a group index beyond the next new group (nothing is added).
constexpr int16 kAssetGroupBeyondNext = 370;
// CollectAsset's answer to a negative length, or a length without its bytes (nothing is added).
constexpr int16 kCollectAssetBadData = -1;

// Where a reference came from: a text link or a frame link.
constexpr int16 kCollectedTextAsset = 0;
constexpr int16 kCollectedFrameAsset = 1;

// Type codes of extraction records that name a row's link type; any other code is a picture.
constexpr int32 kCollectedArticle = 2;
constexpr int32 kCollectedGroupPicture = 3;
constexpr int32 kCollectedPXImage = 4;

// Returns a non-zero running status unchanged. Otherwise creates an empty collection (one that
// exists is destroyed first) and returns 0; without memory for it sets `*failed` (when given) to 1
// and returns kAssetCollectionNoMemory.
[[nodiscard]] int16 BeginAssetCollection(int16* failed, int16 status);

// Destroys the collection, if any; returns the status unchanged.
[[nodiscard]] int16 EndAssetCollection(int16 status);

// True while a collection exists.
[[nodiscard]] bool IsCollectingAssets();

// Adds the reference `source` (`length` bytes, UTF-8 when `encoding` is 1, else platform text) of
// a link of the extraction record named `recordName` (length-prefixed, platform text) of type
// `recordType` to group `groupIndex`, unless the group holds a reference of that record name with
// that source (SameAssetSource) already. In order: a non-zero running status is returned unchanged; without a
// record name or a source nothing is done (0); `*collected` (when given) is cleared, and without a
// collection that is all (0); otherwise `*collected` is set to 1 (the collection took the call). A
// negative group index (an asset outside the table) adds nothing (0); an index beyond the next new
// group gives kAssetGroupBeyondNext, and the next new group's index starts that group. A negative
// length gives kCollectAssetBadData. Otherwise 0.
[[nodiscard]] int16 CollectAsset(const unsigned char* recordName, int32 recordType, int16 fromFrame,
                                 const char* source, int32 length, int16 encoding, int32 groupIndex,
                                 int16* collected, int16 status);

// One row of the pre-flight list: a reference and the asset it resolved to.
struct PreflightRowTexts {
    PMString fileName;      // the asset's source text
    PMString fileType;      // the name of the asset's kind (GetAssetKindName)
    PMString linkName;      // the extraction record's name
    PMString linkType;      // "Article" (" (Frame)" from a frame link), "GroupPicture", "PX Image", "Picture"
    PMString status;        // "OK", "Missing", "Verified" or "Damaged"
    PMString resolvedPath;  // the asset's path
    int32 httpStatus = -1;  // the asset's HTTP status, -1 when no request was made
    PMString message;       // the asset's message
    int32 assetIndex = -1;  // the asset's index in the resolved-asset table
};

// The texts of pre-flight row `row`: rows list, for asset index 0, 1, 2 ... of the resolved-asset
// table, the references of that asset's group whose source is that asset's (SameAssetSource), in
// group order. `*texts` (when given) is cleared first (HTTP status -1, asset index -1). With
// `translate` 0 the texts are plain English (not to be translated), otherwise translated from the
// plug-in's string keys. Non-zero and the row's texts when the row exists; 0 past the last row.
// Rows asked in order 0, 1, 2 ... are served without walking the collection again; a row at or
// before the last one handed out starts from the first asset.
[[nodiscard]] int32 GetPreflightRowTexts(int32 row, int16 translate, PreflightRowTexts* texts);
