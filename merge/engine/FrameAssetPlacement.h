// Frame asset placement: for a tagged frame that does not take its link's value as text, the frame
// merge walker treats the value as the name of an asset (a picture or PDF file, a layout document
// placed as a group picture, or a linked text file) and these steps resolve the name to a file,
// place it into the frame with the link's position and PDF options, use again a picture the run
// already placed, ask the user about missing or damaged files, put marker texts into frames whose
// asset is missing or damaged, delete frames when the link says so, and count every asset use for
// pre-flight while assets are collected.
//
// The walker keeps the link's state in a LinkStepState (the link data steps, LinkSteps.h) and the
// asset's in a FrameAsset, and calls ResolveFrameAsset, then PlaceFrameAsset, from its merge of one
// frame. Both do nothing in a line test (nothing is placed there) and pass a non-zero running status
// on. A user's abort in a question, or a group picture that failed, sets bit 0 of the link state's
// stop flag (LinkStepState::stopFlag), which the walker carries to its own.
#pragma once

#include "LinkStepState.h"
#include "PMString.h"
#include "PMTypes.h"
#include "ResolvedAssets.h"
#include "UIDRef.h"

// Placement results (FrameAsset::resultCode).
constexpr int16 kFrameAssetPlaced = 0;              // placed, or nothing to place
constexpr int16 kGroupPictureImportFailed = 1000;   // the run is to stop
constexpr int16 kFrameAssetDamaged = 1001;          // placing the file failed
constexpr int16 kFramePdfPageImportFailed = 1002;   // importing the PDF page failed
constexpr int16 kFrameAssetMissing = 20000;
// The run's result code after a group picture failed.
constexpr int16 kGroupPictureRunResult = -1006;

// Extraction record `type` values placed otherwise than as a picture or PDF page.
constexpr int16 kLinkTypeArticle = 2;       // a linked text file
constexpr int16 kLinkTypeGroupPicture = 3;  // a layout document or group picture

// The marker texts of a frame whose asset could not be placed.
constexpr const char* kMissingAssetMarker = "<MISSING!> ";
constexpr const char* kDamagedAssetMarker = "<DAMAGED!> ";
// The text of a missing asset whose replacement text is empty.
constexpr const char* kNoReplacementAssetText = "???";

// The asset state of one frame (the walker resets it for each frame with ResetFrameAsset).
struct FrameAsset {
    PMString value;        // the value as a host string, later the resolved path or the replacement text
    PMString currentPath;  // the path of the link of the graphic the frame holds, empty when none
    unsigned char keyText[256] = {};  // length-prefixed: the key the record was looked up by
    AssetInfo assetStatus;     // the download status of the asset
    int32 assetIndex = -1;            // index in the resolved-asset table, -1 when none
    bool assetFound = false;
    int32 assetKind = 0;              // the asset kinds of MergeAssets.h
    bool barcodeImage = false;        // the value was replaced by the path of a rendered barcode image
    int16 picturePosition = 0;
    int16 hAlign = 0;
    int16 vAlign = 0;
    int32 pdfPage = 1;
    int32 pdfCrop = 0;
    int16 pdfTransparent = 0;
    // The PDF page a frame rule set for the frame while assets are collected (-1 when none): it
    // takes the place of the frame's own page number. The walker sets it when it decides whether
    // to merge the frame, before the frame's reset, which keeps it.
    int32 rulePdfPage = -1;
    int16 resultCode = kFrameAssetPlaced;

    // The walker's, for the whole walk: the flags that allow the missing-file question for linked
    // text files and for every other asset (null: allowed), and its count of placed items, which a
    // group picture raises (may be null).
    int16* articlePromptFlag = nullptr;
    int16* picturePromptFlag = nullptr;
    int32* totalCount = nullptr;
};

// Back to the state before a frame's resolution; the walker's pointers and keyText stay.
void ResetFrameAsset(FrameAsset& asset);

// The resolution step: the value as text, the link's position and PDF options, then (with data)
// the name resolved to a file, collected, and its use counted. A frame without data counts a use of
// asset index -1, unless its no-data text names a file (`nodata` 3), which is resolved like data.
[[nodiscard]] int16 ResolveFrameAsset(FrameAsset& asset, LinkStepState& link, int16 status);

// The placement step: a frame without data takes the no-data, no-match or bad-tag handling of its
// link; a frame with data gets its asset (DecideAndPlace), and one that failed is marked
// (MarkFailedAsset).
[[nodiscard]] int16 PlaceFrameAsset(FrameAsset& asset, LinkStepState& link, int16 status);

// The full path of the link of the graphic in `item`'s first child into `*path` (empty when the
// item holds no linked graphic): false when the item no longer exists.
bool GetCurrentLinkPath(const UIDRef& item, PMString* path);

// The replacement-asset rule of an extraction record whose `missingasset` is 3: an empty
// replacement text makes the value kNoReplacementAssetText; otherwise the replacement text is
// resolved, collected and counted, and the value becomes the file found or the text itself.
// Returns whether an asset was found (unchanged for any other `missingasset`).
bool UseReplacementAsset(FrameAsset& asset, LinkStepState& link);

// What DecideAndPlace may do.
struct PlacementPermissions {
    bool placeAllowed = false;     // the link updates content, has data and is not locked
    bool collecting = false;       // assets are collected: nothing is placed
    bool questionAllowed = false;  // the missing-file question may be asked
    bool barcodeImage = false;     // a rendered barcode image is placed
};

// Decides what to do with the frame's asset and places it: a result code.
int16 DecideAndPlace(FrameAsset& asset, LinkStepState& link, const PlacementPermissions& permissions);

// Places the file `asset.value` into the frame (a picture, PDF page or linked text file, using
// again a picture the run placed before; a group picture through the group-picture module): a
// result code.
int16 PlaceAssetFile(FrameAsset& asset, LinkStepState& link, bool barcodeImage);

// The handling of a frame whose placement failed (asset.resultCode not 0): a failed group picture
// stops the run; a damaged file may be asked about and replaced; then a frame that may be changed is
// left, deleted or marked with a marker text as the link and the marking option say.
void MarkFailedAsset(FrameAsset& asset, LinkStepState& link, bool questionFlag, bool barcodeImage);

// Counts one use of asset `assetIndex` with the PDF options for the frame in the pre-flight
// frame-asset table, only while assets are collected.
void RecordFrameAssetUse(UID frame, int32 assetIndex, int32 pdfPage, int32 pdfCrop, int16 pdfTransparent);
