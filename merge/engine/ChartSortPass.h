// The chart-tag pass of a merge: orders the document's chart-tagged frames (tags/FrameCallbacks.h,
// TGPXTolveSortFrameCallback) once per merge.
// Staged: the run's chart-tag conditions are not built yet; until then they always hold, and the
// pass runs whenever its flag is set and the frame list is empty.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

class IDataBase;

// Only when `flag` is set, the run's chart-tag conditions hold and the chart frame list is empty:
// counts the document's page items when the preferences show progress, walks the document with the
// sort walker (data code "AQMq", the preferences' show-progress setting, that count and
// `progressText`). Answers 1; a walk that fails leaves its status in the running status.
int16 RunChartSortPass(IDataBase* db, int16 flag, const PMString& progressText);
