// Document utilities of reports that the data-merge plug-in calls on a document's pages.
#pragma once

#include "PMTypes.h"
#include "PMString.h"
#include "UIDRef.h"

#include <vector>

// Results of ApplyMasterSpreadToPages besides the apply command's own error.
constexpr int32 kApplyMasterApplied = 0;
constexpr int32 kApplyMasterMissing = 1;  // no document, no such master index, or no pages

// Staged: the document utilities of reports are not built yet; until then this applies the master
// through the host's apply-master command, as they will.
// Gives every page of the document's spreads the master spread at `*masterIndex` of the
// document's master list, as one command (one step to undo). kApplyMasterApplied, or
// kApplyMasterMissing when the document is not open, the index is missing or names no master, or
// the document has no pages; else the command's error, the pages unchanged.
[[nodiscard]] int32 ApplyMasterSpreadToPages(const UIDRef& document, const int32* masterIndex);

// Composes every story of the document completely, so that each frame shows the text it will
// print. The host recomposes the stories that changed since their last composition; with
// `markAll` set every story is marked first and composed again, changed or not. Always 0; a
// document that is not open is left alone.
[[nodiscard]] int32 RecomposeDocument(const UIDRef& document, int16 markAll);

// The page items anchored in the story's text, in text order (each inline object holds its page
// item as its first child). Empty for an item that is no story.
std::vector<UIDRef> GetAnchoredItemsOfStory(const UIDRef& story);

// The text frame (the spline) that holds `item`: a multi-column item or a column gives the frame
// above it, a text frame itself. `*frame` is the invalid reference for anything that is no part of
// a text frame.
void GetTextFrameOfItem(const UIDRef& item, UIDRef* frame);

// Whether the text frame that `item` is part of (the frame, its multi-column item or a column) has
// lines that are out of date: the document changed since they were composed, or composition has not
// reached them yet. False for an item that is no part of a text frame.
[[nodiscard]] bool TextFrameNeedsRecompose(const UIDRef& item);

// The sum of the total lengths of every story of the front document into `*total` (0 when no
// document is open), for the progress of walks over all its text. Always 0.
int32 GetDocumentTextLength(int32* total);
