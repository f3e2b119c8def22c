// The placed-picture table of a merge run: one entry for each picture or group picture the run
// placed, so that a later placement of the same file into an equivalent frame can use the earlier
// result again. The run's placements add the entries; the reuse lookup reads them.
// Staged: the merge engine's placements do not exist yet; the table is kept as they will keep
// it, and entries are added by whoever records a placement (tests, until the engine does).
#pragma once

#include "PMGeometry.h"
#include "PMString.h"
#include "PMTypes.h"

// The placement kind whose frame's first child (the placed graphic) is compared as well.
constexpr int32 kPlacementWithGraphic = 4;
// The kind the graphic placement of the merge engine records and looks up.
constexpr int32 kPlacementGraphic = 2;

// The four values of an item's transform, in the order the host tells them (IItemTransform.h).
struct PlacedTransform {
    PMReal values[4] = {};
};

struct PlacedPictureEntry {
    int32 kind = 0;    // the placement kind (kPlacementWithGraphic: the graphic is compared too)
    int32 option = 0;  // the placement's option value
    PMRect frameBounds;      // the frame's bounds in spread coordinates
    PMRect marginOverhang;   // MeasureItemOverhangBeyondMargins of the frame when placed
    PMRect boxOverhang;      // MeasureItemOverhangBeyondCenteredBox of the frame when placed
    PMString filePath;       // the placed file
    int32 pagePosition = 0;  // the frame's page index modulo the template's page count
    int32 frameClass = 0;    // the frame's class in the document database
    PlacedTransform frameTransform;
    int32 graphicClass = 0;  // the class of the frame's first child
    PMRect graphicOffset;    // the child's top-left relative to the frame's (top and left used)
    PlacedTransform graphicTransform;
};

// Entries in the order recorded; the index of an entry is its position.
int32 GetPlacedPictureCount();
// The entry at `index`; null outside 0 to the count.
const PlacedPictureEntry* GetPlacedPictureEntry(int32 index);
// Appends an entry; answers its index.
int32 RecordPlacedPicture(const PlacedPictureEntry& entry);
// Empties the table and gives its storage back (a run starts, the plug-in starts or stops).
void ResetPlacedPictureTable();
// Empties the table and keeps its storage for the next run (a run ends).
void EmptyPlacedPictureTable();
