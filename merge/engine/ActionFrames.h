// Action frames during a merge: the text frames carrying an action-frame record, found story by
// story, kept for the document while a text pass runs, and evaluated after the pass: a frame whose
// merged text passes one of its criteria leaves its page out of print when its first action is 1.
//
// The lists live here, reached only through the functions below; the merge runs on the host's
// main thread only.
#pragma once

#include "ActionFrameRecords.h"
#include "UIDRef.h"

#include <vector>

class ITextModel;

// The page items of the story's frames, in the story's frame order, each once (the columns of one
// frame give one item): the frame's parent in the page-item hierarchy. 1 when the story has no
// frame list or a column, its frame or the frame's parent cannot be reached (the items found
// before stay in `items`); else 0.
[[nodiscard]] int32 CollectStoryFrames(const UIDRef& story, std::vector<UIDRef>* items);

// Reads the action-frame records of the story's frames: adds the number of frames that carry one
// to `*counter` (when given) and, with `collect` set, puts each with a copy of its record into the
// story's list (emptied by every call). The frame collection's failure or a failing read ends the
// call with that status; else 0.
[[nodiscard]] int32 EvaluateActionFrames(const UIDRef& story, int16 collect, int32* counter);

// Appends the story's list to the document's list (its walked stories so far in this pass). 0.
int32 KeepEvaluatedActionFrames();

// Evaluates the document's list after a text pass: the document is composed, each frame's text is
// tested, and every page holding a frame whose first action is 1 and whose text passed is left
// out of print with renumbering (OmitBuildPage); frames kept from another document are passed
// over. An empty list: 0, nothing done. A frame whose text cannot be reached stops the evaluation
// before any page is omitted; a page that cannot be omitted stops the omissions after it. Either
// failure is reported (error alert, or the run's error report in a requested run) and its status
// returned. All three lists are empty afterwards.
[[nodiscard]] int32 ApplyActionFrames(const UIDRef& document);

// Tests the text that the page item's frame shows (the story's closing return left out) against
// the criteria: `*passed` tells whether any criterion passed on any of its text ranges (the frame's
// main text, then the cells of tables anchored there). 1 (passed false) when the item has no text
// frame or story; else 0.
[[nodiscard]] int32 MatchActionFrameText(const UIDRef& item, const std::vector<AttrItemRec>& criteria, bool* passed);

// Empties every list (a merge starts or ends, a session goes).
void ClearActionFrameLists();
// How many entries the story's list and the document's list hold.
int32 GetStoryActionFrameCount();
int32 GetDocumentActionFrameCount();

constexpr const char* kActionFrameTextUnreachableKey = "0x1B9B00kTGPXErrorActionFrameTextUnreachable";
constexpr const char* kActionFramePageNotOmittedKey = "0x1B9B00kTGPXErrorActionFramePageNotOmitted";
