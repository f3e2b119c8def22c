// The placed-picture table of a merge run: one entry for each picture the run placed into a frame
// while reuse of repeated content is on, with the frame's geometry at that moment, so that a later
// placement of the same file into an equivalent frame is recognised and not imported again (the
// lookup is core/PlacedPictures.h; the capture of an entry, which needs the page-item geometry of
// the core, is merge/engine/PlacedPictureRecords.h). Output-format modules read, frame by frame,
// which entry a frame shows.
//
// The table is empty at start-up and emptied when a run finishes; an entry's index is its position
// and stays valid for the run. Indexes stored in frames (the "zazI" mark) are only meaningful
// during the run that wrote them: every reader checks them against the table as it is now.
#pragma once

#include "PMGeometry.h"
#include "PMString.h"
#include "PMTypes.h"

// The placement kind whose frame's first child (the placed content) is compared on lookup as well.
constexpr int32 kPlacementWithGraphic = 4;
// The kind of a rendered label snapshot.
constexpr int32 kPlacementGraphic = 2;

// The four values of an item's transform, in the order the host tells them (IItemTransform.h):
// they fix its scales, rotation and skew; capture and lookup read the same four.
struct PlacedTransform {
    PMReal values[4] = {};
};

struct PlacedPictureEntry {
    int32 kind = 0;    // the placement kind (kPlacementWithGraphic: the content is compared too)
    int32 option = 0;  // the caller's placement option, compared on lookup
    PMRect frameBounds;          // the frame's bounds in spread coordinates
    PMRect boundsOnPage;         // the frame's bounds relative to its page
    PMRect marginOverhang;       // MeasureItemOverhangBeyondMargins of the frame when placed
    PMRect boxOverhang;          // MeasureItemOverhangBeyondCenteredBox of the frame when placed
    PMString spareText;          // empty
    PMString filePath;           // the placed file
    int32 pageIndex = -1;        // index of the frame's page in the document (-1: on none)
    int32 frameClass = 0;        // the frame's class in the document database
    PMRect frameReferenceBounds; // the frame's bounds in spread coordinates, taken again
    PlacedTransform frameTransform;
    int32 contentClass = 0;      // the class of the frame's first child (the placed content)
    // The content's bounds in spread coordinates with top and left made relative to the top and
    // left of frameReferenceBounds (bottom and right stay absolute).
    PMRect contentBounds;
    PlacedTransform contentTransform;
};

// Entries in the order recorded; the index of an entry is its position.
int32 GetPlacedPictureCount();
// The entry at `index`; null for an index below 0 or not below the count (an index a frame kept
// from an earlier run included).
const PlacedPictureEntry* GetPlacedPictureEntry(int32 index);
// Appends a captured entry (copied whole, both texts included); answers its index.
int32 AppendPlacedPictureEntry(const PlacedPictureEntry& entry);
// Empties the table and gives its storage back (the plug-in starts or stops, the run state resets).
void ResetPlacedPictureTable();
// Empties the table and keeps its storage for the next run (a run finishes).
void EmptyPlacedPictureTable();
