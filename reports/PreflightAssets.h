// Staged: the pre-flight report and its asset clones do not exist yet. Here stand the services of
// pre-flight that the merge's frame asset placement and the pre-flight requests need now: the
// pre-flight item table (the frame-asset table the merge fills while assets are collected, and
// which the pre-flight results load) and asset table, the frame's PDF place options (the
// application's PDF place preferences, as no frame keeps options of its own yet), the checks of a
// stored pre-flight against the document (whether a frame may be cloned, the assets found again,
// the frames still matching), and the recorded clones, which the merge does not use yet (it never
// puts one in place), and the ungroup marks of clone groups, recorded by companion item
// (RecordPreflightCloneGroupMark; tests record them until pre-flight's cloning does).
//
// The pre-flight item table: one entry per frame, each with the list of the frame's uses of
// assets; a use is an index in the resolved-asset table (ResolvedAssets.h; -1 when the frame had no
// data) while a run collects them, in the pre-flight asset table once results are loaded, with a
// PDF page, crop and transparent option, and how often the run met it. Emptied, with the asset
// table and the clone groups' ungroup marks, by ClearPreflightFrameAssets and by the run state's
// reset.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>
#include <vector>

class IDataBase;
class IDocument;

// One distinct variant (asset, PDF page, crop, transparent option) that a frame places. The
// clone group and clone entry name where the frame cloned for the variant stands among its asset's
// clone groups (-1 until pre-flight's cloning sets them).
struct PreflightAssetUse {
    int32 assetIndex = -1;
    int32 useCount = 0;
    int32 pdfPage = 0;
    int32 pdfCrop = 0;
    int16 pdfTransparent = 0;
    int32 cloneGroup = -1;
    int32 cloneEntry = -1;
};

// A frame of the pre-flight item table: its UID, the copy of the whole frame that pre-flight's
// cloning parked on the pasteboard (0 when none) and its variants.
struct PreflightFrameAssets {
    UID frame;
    std::vector<PreflightAssetUse> uses;
    UID duplicate = kInvalidUID;
};

// A pair of a clone group: the clone frame holding the asset, and a second item the placement of
// the asset brought with it (0 when none).
struct PreflightClonePair {
    UID clone = kInvalidUID;
    UID companion = kInvalidUID;
};

// The frames cloned for one group of equivalent frames that show an asset with the same PDF
// options: the frame the group was made for, the variant's options, the uses of the asset by the
// group's frames together, whether the clone has a second item, whether the clone is to be fitted
// when it is put in place, and the pairs: the first the clone the group shares, each further one a
// frame's own copy of it.
struct PreflightCloneGroup {
    UID frame = kInvalidUID;
    int32 pdfPage = 0;
    int32 pdfCrop = 0;
    int16 pdfTransparent = 0;
    int32 useCount = 0;
    int32 hasSecondItem = 0;
    int16 fitFlag = 0;
    std::vector<PreflightClonePair> pairs;
};

// An asset of the pre-flight asset table: the local file found for it (empty when missing), the
// reference as the data gave it, its status text ("OK" when found), its kind (the resolved-asset
// kinds: 0 generic, 1 group picture, 2 group picture master, 3 and above bar code) and the clone
// groups pre-flight's cloning made for it (never stored).
struct PreflightAsset {
    PMString path;
    PMString data;
    PMString status;
    int32 fileType = 0;
    std::vector<PreflightCloneGroup> cloneGroups;
};

// The asset kind whose data names a master spread of the document.
constexpr int32 kPreflightAssetKindMaster = 2;

// The asset status texts.
constexpr const char* kPreflightAssetFound = "OK";
constexpr const char* kPreflightAssetMissingWritten = "Missing";  // as the results text stores it
constexpr const char* kPreflightAssetMissing = "MISSING";         // as the asset check marks it

// Counts one use in the frame's entry: the use with the same asset index, page, crop and
// transparent option gets its count raised by one, else a use with count 1 is appended; a frame
// without an entry gets one holding that use.
void AddPreflightFrameAssetUse(UID frame, int32 assetIndex, int32 pdfPage, int32 pdfCrop, int16 pdfTransparent);
// The entries in the order their frames were first met.
const std::vector<PreflightFrameAssets>& GetPreflightFrameAssets();
// The item table for the pre-flight results' load and the cloning, which fill and change it.
std::vector<PreflightFrameAssets>& EditPreflightFrameAssets();
// The pre-flight asset table, filled by the pre-flight results' load; read and changed by the
// cloning and the asset check.
std::vector<PreflightAsset>& EditPreflightAssetTable();
// The document whose stored results the tables were loaded from (null when none, or when they
// were filled otherwise): their UIDs name page items of that document only.
void SetPreflightTablesDocument(const IDataBase* database);
const IDataBase* GetPreflightTablesDocument();
// Empties the item table, the asset table and the clone groups' ungroup marks, and forgets the
// document.
void ClearPreflightFrameAssets();
// Empties the pre-flight asset list of a run: a merge run's end and a pre-flight run's start call
// it. The pre-flight asset and item tables do not exist yet: it empties the frame-asset table.
void ClearPreflightAssetList();

// The frame's PDF place options: the page (1), the crop (the engine's crop kinds 1 to 7 for the box
// of the application's PDF place preferences, 0 "the current default" for a box the kinds do not
// name) and the preferences' transparent-background flag. 0, or 1 when the preferences cannot be
// reached (the outputs then stay as they were).
[[nodiscard]] int16 GetPdfPlaceOptions(const UIDRef& item, int32* page, int32* crop, int16* transparent);

// Whether pre-flight recorded a clone of the item for `path` with these PDF options and moved it
// into place: 0 when it recorded none (always, until pre-flight makes clones); `*itemCount` (when
// given) receives the items moved.
[[nodiscard]] int16 FindPreflightAssetClone(const UIDRef& item, const char* path, int32 pdfPage, int32 pdfCrop,
                                            int16 pdfTransparent, int32* itemCount);
// Moves a clone that pre-flight recorded for the item onto its position: false when there is none
// (always, until pre-flight makes clones).
[[nodiscard]] bool PlaceRecordedItemClone(const UIDRef& item);

// The ungroup mark of the clone group whose clone entry names `companion` as its companion item:
// a placed clone group with a non-zero mark is taken apart after the merge's passes. 0 for an item
// that no clone group names. Recording again for the same companion replaces its mark.
int16 GetPreflightCloneGroupMark(UID companion);
void RecordPreflightCloneGroupMark(UID companion, int16 mark);

// ---- The stored pre-flight checked against the document --------------------------------------

// What the pre-flight checks need of the merge engine, which stands above this library: whether a
// frame's rules carry an action of codes 14 to 18 (its look changes per record, so a clone made
// before the merge would show the wrong one), whether a frame places assets (its link can be
// read, names an extraction record of the current definition, and the record's data fits the
// frame), and an asset's data text (UTF-8) resolved as the merge resolves it (master spreads of
// the document when `masterSpread`), nothing remembered: true and its path when found. The merge
// engine registers them at start-up (RegisterMergeEngine) and clears them at shut-down; until then
// no frame carries such rules, no frame places assets and no asset is found.
struct PreflightEngineServices {
    bool (*frameRulesChangeLook)(const UIDRef& frame) = nullptr;
    bool (*framePlacesAssets)(const UIDRef& frame) = nullptr;
    bool (*resolveAsset)(IDataBase* database, const std::string& data, bool masterSpread, std::string* path) = nullptr;
};
void SetPreflightEngineServices(const PreflightEngineServices& services);

// Whether pre-flight's cloning may clone the item: a page item of a readable class, not inside a
// frame, whose rules carry no action of codes 14 to 18, and, for a text frame, one alone in its
// thread.
[[nodiscard]] bool CanClonePreflightFrame(const UIDRef& item);

// Resolves every asset of the pre-flight asset table again: found, its path becomes the file found
// and its status "OK"; not found, its path empty and its status "MISSING". *changed (when given) is
// set to 1 when an asset's path or whether it was found changed (the stored states are then to be
// written again), and left alone otherwise. True when an asset is missing, also when there is no
// document.
[[nodiscard]] bool CheckPreflightAssetFiles(IDocument* document, int16* changed);

// Whether the document no longer matches the item table: 0 when every frame of its pages that
// places assets (visible layers, pasteboard left out) has an entry; then entries of frames that are
// gone are removed when they are fewer than kPreflightStaleItemLimit (and *changed, when given, is
// set to 1 if any was), while that many or more count as a changed document. 1 for a changed
// document or none.
constexpr int32 kPreflightStaleItemLimit = 7;
[[nodiscard]] int32 IsDocumentChangedSincePreflight(IDocument* document, int16* changed);

// Whether the group is one that pre-flight recorded as the clone of an object it placed (the walks
// leave such groups out of their spread passes). False while pre-flight records no clones (always,
// until pre-flight makes clones).
bool IsPreflightCloneGroup(const UIDRef& group);

