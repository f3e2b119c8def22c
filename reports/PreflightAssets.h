// Staged: the pre-flight report and its asset clones do not exist yet. Here stand the services of
// pre-flight that the merge's frame asset placement needs now: the frame-asset table it fills
// while assets are collected, the frame's PDF place options (the application's PDF place
// preferences, as no frame keeps options of its own yet), and the recorded clones, of which there are none yet (nothing is ever moved into place), and the
// ungroup marks of clone groups, recorded by companion item (RecordPreflightCloneGroupMark; tests
// record them until pre-flight's cloning does).
//
// The pre-flight frame-asset table: one entry per frame, each with the list of the frame's uses of
// assets; a use is an index in the resolved-asset table (ResolvedAssets.h; -1 when the frame had no
// data) with a PDF page, crop and transparent option, and how often the run met it. Emptied, with
// the clone groups' ungroup marks, by ClearPreflightFrameAssets and by the run state's reset.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

struct PreflightAssetUse {
    int32 assetIndex = -1;
    int32 useCount = 0;
    int32 pdfPage = 0;
    int32 pdfCrop = 0;
    int16 pdfTransparent = 0;
};

struct PreflightFrameAssets {
    UID frame;
    std::vector<PreflightAssetUse> uses;
};

// Counts one use in the frame's entry: the use with the same asset index, page, crop and
// transparent option gets its count raised by one, else a use with count 1 is appended; a frame
// without an entry gets one holding that use.
void AddPreflightFrameAssetUse(UID frame, int32 assetIndex, int32 pdfPage, int32 pdfCrop, int16 pdfTransparent);
// The entries in the order their frames were first met.
const std::vector<PreflightFrameAssets>& GetPreflightFrameAssets();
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

// Whether the group is one that pre-flight recorded as the clone of an object it placed (the walks
// leave such groups out of their spread passes). False while pre-flight records no clones (always,
// until pre-flight makes clones).
bool IsPreflightCloneGroup(const UIDRef& group);

