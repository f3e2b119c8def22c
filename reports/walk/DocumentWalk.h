// The drivers that carry every pass over a document: WalkDocumentWithCallbacks hands the page items
// of the spreads, then of the master spreads, then the items the current merge run created to a
// frame walker, and each story, once, at the frame where it begins, to a story walker;
// ForEachStory hands every story of the document's story list to a story walker. The drivers
// decide which items and stories reach the walkers and when the pass stops; the walkers do the
// work and show the progress.
//
// Walk order: spreads in list order; on each spread the document layers from the second entry of
// the layer list on (the pages layer holds no page items); on each layer its items from the last
// child to the first, each item before its children and the children last to first; a text
// frame's story where its first frame's text-column item is met, followed by the page items
// anchored in that story in text order; then the master spreads the same way; then the created
// items in list order.
//
// Filters (frames and text-column items only; groups always reach the frame walker):
// - scope: which items count by the page they lie on (WalkScope);
// - skipPasteboardItems: a frame that lies on no page and no master page is left out, whatever
//   the page range;
// - firstPage, lastPage (1-based; both 0: none): an item on a document page outside the range is
//   left out; master-page and pasteboard items are not filtered by the range;
// - skipHiddenLayers: a layer that is not visible is left out, unless includeHiddenLayers is set.
// A left-out item is left with all its children.
//
// A locked layer is unlocked for the time of its own visit and locked again right after it, also
// when the status word ends the walk there; the host counts neither as a change of the document, so
// a walk that only reads leaves it unmodified and adds no undo step.
#pragma once

#include "FrameCallback.h"
#include "PMTypes.h"
#include "StoryCallback.h"

class IDataBase;
class IDocument;

// Which items count by the page they lie on.
enum WalkScope : int32 {
    kWalkDocumentPages = 0,             // items on master pages are left out
    kWalkMasterPages = 1,               // items not on a master page are left out
    kWalkAllPages = 2,                  // both
    kWalkDocumentAndUsedMasters = 3,    // document pages and the master pages whose master is in use
};

// Walks `document` (none: does nothing and answers 0) with a frame walker and a story walker,
// either or both absent: without walkers the walk only counts, to size a progress display before
// the real pass.
// - frameCount (optional) is set to 0 first, then raised by one for every frame visited and for
//   every group visited outside text; text-column items are not counted.
// - textCount (optional) is not reset; it is raised by the length of every story visited, less
//   one (the closing return).
// - status (optional) is the running status word, handed to the walkers; non-zero ends the walk.
// A walker that is not ready (GetStatus not 0) walks nothing and its status is the answer.
// Answers 0 when the walk ran to its end or the status word ended it; 1 when the host cannot
// supply the layers of a spread; otherwise the non-zero answer of an item of the created-items
// pass. A walker's non-zero answer elsewhere keeps the item's children and its remaining siblings
// from being visited and the walk goes on with the next layer.
[[nodiscard]] int32 WalkDocumentWithCallbacks(IDocument* document, IFrameCallback* frameCallback,
                                              IStoryCallback* storyCallback, int32 firstPage, int32 lastPage,
                                              int32 scope, int16 skipHiddenLayers, int16 skipPasteboardItems,
                                              int32* frameCount, int32* textCount, int16* status,
                                              int16 includeHiddenLayers);

// Hands every story of the document's story list, in list order, to the story walker: from 0 over
// the story's total length (the closing return included), with an empty frame reference and no
// status word. Answers 0, the first non-zero answer of the walker (which ends the loop), or the
// status of a walker that is not ready (nothing is walked then).
[[nodiscard]] int32 ForEachStory(IDocument* document, IStoryCallback* storyCallback);

// The pass of a document utility over the whole document of `db`: every spread, master spread and
// created item (kWalkAllPages, no page range), hidden layers and pasteboard items included, with a
// status word of its own that the walkers may set to end the walk; `frameCount` as in
// WalkDocumentWithCallbacks. A walk without walkers only counts.
[[nodiscard]] int32 WalkWholeDocument(IDataBase* db, IFrameCallback* frameCallback,
                                      IStoryCallback* storyCallback = nullptr, int32* frameCount = nullptr);

// The page items anchored in `story`, in text order, visited as the walk visits them (groups
// opened, each frame to the frame walker, its stories and their own inline items to the story
// walker), with no filters and no counts; the walkers' answers are not used. 1 when the story's
// text cannot be read, else 0.
[[nodiscard]] int32 WalkInlineItemsOfStory(const UIDRef& story, IFrameCallback* frameCallback,
                                           IStoryCallback* storyCallback, int16* status);
