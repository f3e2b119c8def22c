// Staged: the document drivers of reports are not built yet; until then the walk visits the
// spreads, then the master spreads, their layers back to front and the items of each layer last
// to first with their children and the inline items of the stories that begin in them, with a
// frame walker only. Stories and the drivers' filters come with the story walker and the reports.
// The drivers that run walkers over a whole document.
#pragma once

#include "FrameWalker.h"
#include "PMTypes.h"

class IDataBase;

// Runs the frame walker over every page item of every spread and then every master spread of the
// document in `db`: layers back to front, the items of a layer last to first, each item before its
// children (group members and the like), and after a text frame that is its story's first frame,
// the page items anchored in that story in text order. A walker that is not ready (GetStatus not 0) walks
// nothing and its status is returned. The walk goes on with the item that ProcessFrame hands back
// (a hook may replace an item) and visits children only when ProcessFrame answered 0; it ends at
// the first non-zero answer, which is returned, or when the stop flag is set. 0 otherwise.
[[nodiscard]] int32 WalkDocumentWithCallbacks(IDataBase* db, IFrameCallback* frameWalker);
// The number of page items WalkDocumentWithCallbacks hands over, for the walkers' progress.
int32 CountDocumentPageItems(IDataBase* db);
