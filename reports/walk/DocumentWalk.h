// Staged: the document drivers of reports are not built yet; until then the walk visits the
// spreads, then the master spreads, their layers back to front and the items of each layer last
// to first with their children and the inline items of the stories that begin in them, with a
// frame walker and an optional story walker that walks each story whole at its first frame, and
// ForEachStory hands every story of the story list to a story walker. The drivers' filters come
// with the reports.
// The drivers that run walkers over a whole document.
#pragma once

#include "FrameCallback.h"
#include "StoryCallback.h"
#include "PMTypes.h"

class IDataBase;

// Runs the frame walker over every page item of every spread and then every master spread of the
// document in `db`: layers back to front, the items of a layer last to first, each item before its
// children (group members and the like), and after a text frame that is its story's first frame,
// the page items anchored in that story in text order. With a story walker, each story is walked
// whole (from 0 over its total length, the frame handed over) right after the frame walker has
// taken the story's first frame and before that frame's children: once per story however many
// frames it threads through, and the stories of anchored text frames in their turn. A walker that
// is not ready (GetStatus not 0) walks nothing and its status is returned. The walk goes on with
// the item that ProcessFrame hands back (a hook may replace an item) and visits its story and
// children only when ProcessFrame answered 0; it ends at the first non-zero answer of either
// walker, which is returned, or when the stop flag (shared by both walkers) is set. 0 otherwise.
[[nodiscard]] int32 WalkDocumentWithCallbacks(IDataBase* db, IFrameCallback* frameWalker,
                                              IStoryCallback* storyWalker = nullptr);
// Hands every story of the document's story list, in list order, to the story walker: from 0 over
// the story's total length, with an invalid frame reference and no stop flag. The first non-zero
// answer of ProcessStory ends the walk and is returned; a walker that is not ready walks nothing
// and its status is returned; 0 otherwise.
[[nodiscard]] int32 ForEachStory(IDataBase* db, IStoryCallback* storyWalker);
// The number of page items WalkDocumentWithCallbacks hands over, for the walkers' progress.
int32 CountDocumentPageItems(IDataBase* db);
