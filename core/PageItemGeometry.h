// Page-item geometry and placed content: measuring page items in the host's coordinate spaces,
// testing whether a frame suits the kind of data linked to it, and reading what the host and this
// plug-in keep about the content placed in a frame. Thin, exact operations over the host's
// page-item interfaces; the callers decide what to do with the results. Nothing here reports to
// the user: a missing interface gives the zero rectangle, 0 or false.
#pragma once

#include "IPlacedContentAttributes.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;
struct ExtractionRecord;

// Values within this distance count as equal when items are compared and measured.
constexpr PMReal kGeometryTolerance = 1e-8;

// The item's bounds in spread coordinates; the zero rectangle when it has no geometry.
void GetItemBoundsInSpread(PMRect* bounds, const UIDRef& item);
// The item's bounds in the coordinates of the page that owns it; the zero rectangle when the item
// has no hierarchy or lies on no page.
void GetItemBoundsOnPage(PMRect* bounds, const UIDRef& item);

// By how much, per side, the item's spread bounds pass beyond its page grown by the overhang
// offsets (top, left, bottom and right of the engine's overhang parameters; each grows the page's
// width or height, its top-left corner staying put). Sides it does not pass stay 0, as does the
// whole rectangle for an item without geometry or page.
void MeasureItemOverhangBeyondMargins(PMRect* overhang, const UIDRef& item);
// The same against a box of the overhang parameters' width and height centred on the item's page.
void MeasureItemOverhangBeyondCenteredBox(PMRect* overhang, const UIDRef& item);

// True when the placed contents (first children) of two frames are placed alike: of the same
// class, with the same transform, at the same offset from their frame's top-left corner; also when
// neither frame has a child with a transform.
[[nodiscard]] bool HaveSameContentPlacement(const UIDRef& frameA, const UIDRef& frameB);

// The first value of the placed-content attributes of the frame's first child, and (when asked
// for) their first flag; 0 when the frame has no child or the child no such attributes. The merge
// engine places a group picture again when this is 0 or the flag is 1.
int32 GetPlacedContentInfo(const UIDRef& frame, uint8* flag);
// The same first value, and all the attributes into `attributes` (when asked for); 0 when the
// frame has no child or the child no such attributes, `attributes` then left alone.
int32 GetPlacedContentAttributes(const UIDRef& frame, PlacedContentAttributes* attributes);

// The kinds of placed content whose int16 value SetPlacedContentAttributes writes, and the value
// it writes for every other kind.
constexpr int32 kPlacedKindWithValueA = 2;
constexpr int32 kPlacedKindWithValueB = 3;
constexpr int16 kPlacedKindNoValue = -1;

// Where the two int16 values stand among the attributes' shorts.
constexpr int32 kPlacedShortA = 0;
constexpr int32 kPlacedShortB = 1;

// What SetPlacedContentAttributes writes. Of the two int16 values the kind decides which is
// written: `int16B` for kind 3, `int16A` for kind 2, -1 (into A's place) for any other kind.
struct PlacedContentValues {
    int32 kind = 0;
    int64 value8 = 0;
    uint64 pointerValue = 0;
    uint8 flags[kPlacedContentFlagCount] = {};
    int16 int16A = 0;
    int16 int16B = 0;
};
// Writes the values back onto the placed content (first child) of the frame through the host's
// placed-content attribute command (so undo takes them back): the kind, the one int16 the kind
// chooses (each into its own place, where GetPlacedContentAttributes reads it), the 8-byte value,
// the pointer value and the five flags; the other int16 stays as the content had it. Nothing happens for a frame without a child; the
// command's status otherwise (the host refuses a child that is no placed content).
[[nodiscard]] ErrorCode SetPlacedContentAttributes(const UIDRef& frame, const PlacedContentValues& values);

// Sets the item's bounds to `boundsInSpread`, a rectangle in spread coordinates, carried into the
// item through its inner-to-spread matrix, through the host's resize command. The command's
// status; kFailure for an item outside a spread or whose matrix cannot be inverted.
[[nodiscard]] ErrorCode SetItemBoundsInSpread(const UIDRef& item, const PMRect& boundsInSpread);

// The placed-picture mark of a frame: the index of its entry in the run's placed-picture table
// and its flag (SetPlacedPictureIndex, PlacedPictures.h). True, with the outputs (each may be
// null) set, when the frame carries a mark of the right size; false, outputs untouched, when not.
[[nodiscard]] bool GetPlacedPictureIndex(const UIDRef& item, int32* index, int16* flag);

// 1 when the frame takes its link's value as text, else 0: a graphic frame that holds no text
// never does; a text frame does unless the link brings a picture or a group picture (and always
// when `barcode` is set and it is a 2D-barcode frame); any other item (an empty frame, which a
// text link makes a text frame, a group) does for a text link.
int16 CheckFrameFieldKind(const UIDRef& frame, const ExtractionRecord* record, int16 barcode);

// The position of the first master spread of the document whose name ("A-Parent") equals `name`
// exactly. `*index` (when given) is set to -1 first. False when none has it.
[[nodiscard]] bool FindMasterSpreadByName(IDocument* document, const char* name, int32* index);

// Runs the host's document command (0x527, its data 0x53B with the document and the values 0 and
// 1) on the document, as the build-document loop does once per document before it builds pages.
// kSuccess, or the command's error (kFailure for a reference that names no open document, or
// when the host cannot make the command or its data).
[[nodiscard]] ErrorCode RunDocumentCommand(const UIDRef& document);
