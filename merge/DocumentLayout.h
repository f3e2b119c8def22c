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

// The story that the page item shows (`which`: kStoryOfFrameText or kStoryOfPathText) into
// `*story`, and for frame text the frame's multi-column item into `*multiColumn` (when asked
// for); invalid references when the item shows no such story.
void GetStoryOfPageItem(UIDRef* story, const UIDRef& item, int16 which, UIDRef* multiColumn);

// Whether text of the story lies beyond what its frames show: `*overset` (when given) is set to 1
// when it does, else 0. With `recompose` not 0 the story is composed through its end first; with 0
// its composition is asked as it stands. A story set along a frame's path has no frames: it is
// asked through `pathFrame`, the frame that carries it; a story that no frame shows (no frames and
// not the path story of `pathFrame`) is not overset, as no page shows it. 0, or 1 when `story` is
// no story, or the composer's error.
[[nodiscard]] int16 CheckStoryOverset(const UIDRef& story, int16 recompose, int16* overset,
                                      const UIDRef& pathFrame = UIDRef());

// Sets `*frame` to the multi-column item of the frame that shows text index `index` of the story;
// leaves it unchanged when no frame shows it (overset, or outside the text).
void GetFrameContainingTextIndex(const UIDRef& story, int32 index, UIDRef* frame);

// The bounds of the composed lines of the characters from `start` to `end` (exclusive) in the
// inner coordinates of the frame that shows `start`'s part of the range: 0 when the range has
// composed lines there, 1 (`*bounds` untouched) for an empty or reversed range or text that no
// frame shows.
[[nodiscard]] int32 GetTextRangeBounds(const UIDRef& story, int32 start, int32 end, PMRect* bounds);

// Appends the story's characters from `start` up to `end` (not included) to `text` and returns
// it. The text is read a whole character at a time: a surrogate pair that starts before `end` is
// copied whole, never split; a lone half is copied as it stands. The range is clamped to the text.
WideString& CopyTextRange(WideString& text, const ITextModel* story, int32 start, int32 end);

// The story of the item's text frame: `count` characters from `start` into `*text` (replacing
// what it held), the range clamped to the story; a count of 0 or less reads to the story's end.
// `*text` is left empty when the item shows no story.
void GetFrameStoryText(const UIDRef& item, PMString* text, int32 start, int32 count);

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
