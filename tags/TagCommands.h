// Tag commands and text helpers: the host commands the tag and link model needs on text and page
// items, each built, processed and answered with the command's status. None but the tag-run trim
// opens a command sequence of its own: callers wrap them in their named sequences, so that one
// user action stays one undo step.
#pragma once

#include "DataTagTextAttr.h"
#include "ILayoutView.h"
#include "ITextModel.h"
#include "PMTypes.h"
#include "UIDRef.h"

// Puts a copy of `attribute` onto [start, start + length) of the text's character runs. The apply
// command's status; 1 when the command cannot be built.
[[nodiscard]] ErrorCode ApplyTextAttribute(ITextModel* model, int32 start, int32 length, const IPMUnknown* attribute);

// ApplyTextAttribute, except that a range reaching the story's end loses its last character: the
// story's final return is never tagged. Answers the command's status.
[[nodiscard]] ErrorCode ApplyTagAttributeToRange(ITextModel* model, int32 start, int32 length,
                                                 const IPMUnknown* attribute);

// Removes the character overrides of `attributeClass` from the range. The clear command's status;
// 1 when the command cannot be built.
[[nodiscard]] ErrorCode ClearTextAttribute(ITextModel* model, int32 start, int32 length, ClassID attributeClass);

// Applies the root character (paragraph) style to the range, then the style named by the
// length-prefixed `name` when the document has one of that name. The status of the last command
// processed; 1 when the document, its style table or the text is missing.
[[nodiscard]] ErrorCode ApplyCharStyleByName(ITextModel* model, int32 start, int32 length, const unsigned char* name);
[[nodiscard]] ErrorCode ApplyParaStyleByName(ITextModel* model, int32 start, int32 length, const unsigned char* name);

// Inserts an object replacement character (U+FFFC) at `position` of the story and anchors the
// page item at it. 0 when anchored; the failing insert's or anchor's status; 1 when the story has
// no text or the page item is not a page item.
[[nodiscard]] ErrorCode AnchorItemAtTextPosition(const UIDRef& story, int32 position, const UIDRef& pageItem);

// The signed distance between two items' left edges (axis 0) or top edges (any other axis), in
// spread coordinates, as 16.16 fixed point rounded to nearest (halves up). Axis 0: left(b) -
// left(a) when `direction` is 1, else left(a) - left(b). Other axes: top(b) - top(a) when `axis`
// is 3, else top(a) - top(b). In 64 bits: items some 32,768 points apart (a wide spread, the
// pasteboard) are past what 32 bits of 16.16 hold.
int64 ComparePageItemPositions(const UIDRef& a, const UIDRef& b, int32 direction, int32 axis);

// Tells the layout view (its ILayoutControlData) to show the spread that holds the item. 0 when
// the spread was handed over, 1 when the item has no spread or the view cannot show it.
[[nodiscard]] int16 ShowItemSpreadInView(const UIDRef& pageItem, IPMUnknown* layoutView);

// Moves the tab, return and line-feed characters at the two ends of the tag run [*start, *start +
// *length) out of the tag. `threadEnd` is 1 when the run's last character is its thread's closing
// character: that character is neither counted nor touched. The run is untagged and, when text is
// left between the breaks, tagged again with `tag` (the same names and id). `moved` receives the
// number of characters taken out of the tag. The two commands run in a sequence of their own
// (nested in the caller's), so a failed re-tag rolls the untag back. The first failing command's
// status; the range is updated only when everything succeeded.
[[nodiscard]] ErrorCode TrimTagRangeWhitespace(ITextModel* story, int32* start, int32* length, int32 threadEnd,
                                               const ITGPXDataTagTextAttr* tag, int32* moved);

// Takes the current product mode's data tags off the whole story of a text frame (every character
// but the story's closing one), as before a frame's text is replaced or its link removed. The
// clearing command's status; kSuccess for a frame that shows no story (nothing to clear).
[[nodiscard]] ErrorCode ClearFrameTextDataTags(const UIDRef& frame);
