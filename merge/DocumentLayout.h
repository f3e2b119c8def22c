// Where page items and text lie in a document, and what a story range holds: the merge engine's
// questions about stories, frames, pages and spreads, answered from the host's layout and
// composition. Nothing here changes a document or reports to the user; a question without an
// answer leaves invalid references, -1 or the outputs as they were, as each function says.
#pragma once

#include "PMGeometry.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"
#include "WideString.h"

class IDataBase;
class ITextModel;

constexpr int16 kStoryOfFrameText = 0;  // the text the frame shows in its columns
constexpr int16 kStoryOfPathText = 1;   // the text set along the frame's path

// The story that the page item shows into `*story`: with kStoryOfFrameText the story of the item's
// first child when that is a multi-column text frame, and that frame into `*multiColumn` (when
// asked for); with kStoryOfPathText the story set along the item's path, and the item itself into
// `*multiColumn` (the host sets text on a path along the frame, without a column of its own).
// Invalid references when the item shows no such story.
void GetStoryOfPageItem(UIDRef* story, const UIDRef& item, int16 which, UIDRef* multiColumn);

// The graphic frame that holds the first column of the story (the frame where its text begins);
// the invalid reference for a story without frames (text on a path has none) or no story.
UIDRef GetFirstFrameOfTextModel(const ITextModel* story);
UIDRef GetFirstFrameOfStory(const UIDRef& story);

// The graphic frame whose text the story continues in after `frame` (the frame of the column after
// `frame`'s last one), or before it (the frame of the column before `frame`'s first one), into
// `*next` / `*previous`: the invalid reference at the thread's end or start, and for a frame that
// shows no text.
void GetNextThreadedFrame(UIDRef* next, const UIDRef& frame);
void GetPreviousThreadedFrame(UIDRef* previous, const UIDRef& frame);

// The page item that holds the text frame `textFrame` (a multi-column item) into `*owner`: the
// nearest ancestor with graphic-frame data. A frame that carries text on its path stands for its
// own path text (what GetStoryOfPageItem gives with kStoryOfPathText) and answers itself. 0, or
// kNoOwnerFrame (`*owner` invalid) for anything else.
constexpr int32 kNoOwnerFrame = 1;
[[nodiscard]] int32 GetOwnerFrameOfTextFrame(const UIDRef& textFrame, UIDRef* owner);

// True for a frame that the host counts as a graphic frame (it holds or will hold a picture), not
// a text frame: the frames a picture link can fill.
bool IsNonTextGraphicFrame(const UIDRef& item);
// True for a frame (the host's spline item).
bool IsSplineItem(const UIDRef& item);
// True for an item that lies directly inside a frame: the frame's content (its text area, its
// placed graphic).
bool IsInsideSplineItem(const UIDRef& item);
// True for an item anchored in text: its parent is an inline item of a story.
bool IsAnchoredItem(const UIDRef& item);

// Whether text of the story lies beyond what its frames show: `*overset` (when given) is set to 1
// when it does, else 0. With `recompose` not 0 the story is composed through its end first; with 0
// its composition is asked as it stands. A story set along a frame's path has no frames: it is
// asked through `pathFrame`, the frame that carries it; a story that no frame shows (no frames and
// not the path story of `pathFrame`) is not overset, as no page shows it. 0, or 1 when `story` is
// no story, or the composer's error; `*overset` is set only with an answer (status 0).
[[nodiscard]] int16 CheckStoryOverset(const UIDRef& story, int16 recompose, int16* overset,
                                      const UIDRef& pathFrame = UIDRef());

// Sets `*frame` to the multi-column item of the frame that shows text index `index` of the story;
// leaves it unchanged when no frame shows it (overset, or outside the text).
void GetFrameContainingTextIndex(const UIDRef& story, int32 index, UIDRef* frame);

// The bounds of the characters from `start` to `end` (exclusive) that the frame showing `start`
// holds, in that frame's inner coordinates: the union of their glyph boxes. 0 when that frame
// shows the whole range; 1 when some of it lies in a later frame or is overset (`*bounds` then
// holds the part found), and 1 for an empty or reversed range or a start that no frame shows
// (`*bounds` then holds kNoTextBounds, which is inverted: left and top above right and bottom).
// A missing story gives 1 and leaves `*bounds` untouched.
constexpr PMRect kNoTextBounds(1000000, 1000000, -1000000, -1000000);
[[nodiscard]] int32 GetTextRangeBounds(const UIDRef& story, int32 start, int32 end, PMRect* bounds);

// Appends the story's characters from `start` up to `end` (not included) to `text` and returns
// it. The text is read a whole character at a time: a surrogate pair that starts before `end` is
// copied whole, never split; a lone half is copied as it stands. The range is clamped to the text.
WideString& CopyTextRange(WideString& text, const ITextModel* story, int32 start, int32 end);
// The same into an emptied `*text`.
void CopyStoryRangeText(const ITextModel* story, int32 start, int32 end, WideString* text);

// `count` characters of the story of the item's text frame from `start` into `*text` (replacing
// what it held), never the story's closing character. A start below 0 reads from 0 up to
// start + count; a count of 0 or less, or one that runs past the text, reads to the text's end; a
// start at or past the text's end reads nothing. `*text` is left empty when the item shows no
// story.
void GetFrameStoryText(const UIDRef& item, PMString* text, int32 start, int32 count);
// The same range of a story; with `bounds` given, GetTextRangeBounds of that range fills it and
// its status is the answer. 0, or 1 without a story.
[[nodiscard]] int32 GetStoryTextRange(const ITextModel* story, PMString* text, int32 start, int32 count,
                                      PMRect* bounds = nullptr);

// Gives [start, start + length) of the story the application's default font: its family and its
// style, as two attribute overrides in one apply command (one undo step). Text whose own font
// failed to show something (a barcode's error text) is made readable this way. The command's
// status; 1 without a story or for an empty range.
[[nodiscard]] ErrorCode ApplyDefaultFontToTextRange(ITextModel* story, int32 start, int32 length);

// Composes every story of the document that holds the item, completely, so that its frames show
// the text they will print. With `markAll` every story is marked first and set again even when
// nothing it is set from changed; without, only stories with changes not yet composed are. Always
// 0; an item outside an open document is left alone.
int32 RecomposeDocumentOfItem(const UIDRef& item, int16 markAll);
