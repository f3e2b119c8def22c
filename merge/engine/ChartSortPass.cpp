// Staged: the chart-tag pass; see ChartSortPass.h.
#include "ChartSortPass.h"

#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "MainPrefsBlock.h"
#include "TagBlocks.h"

int16 RunChartSortPass(IDataBase* db, int16 flag, const PMString& progressText) {
    if (!flag || !db || !GetTolveChartFrameList().empty()) return 1;
    const int16 show = MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    int32 count = 0;
    if (show) (void)WalkWholeDocument(db, nullptr, nullptr, &count);  // a walk without walkers cannot fail
    TGPXTolveSortFrameCallback walker(show, count, progressText);
    walker.SetDataCode(static_cast<int32>(kChartTagKey));
    const int32 walked = WalkWholeDocument(db, &walker);
    if (walked != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = static_cast<int16>(walked);
    return 1;
}
