/*
 * Feeds the variable-link report by walking a document once or twice with report callbacks. Each
 * walk takes its options from the preferences, counts its items if asked to, builds its callbacks
 * and checks that they are ready before it starts. Trouble is told in two ways: through the abort
 * flag, which is raised here but not cleared, and through the engine's run status, which the entry
 * point returns after the walks.
 */
#include "ReportPasses.h"

#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "MergePassCallbacks.h"
#include "MergePasses.h"
#include "MergeRunState.h"

namespace {

constexpr const char* kFramesProgressKey = "0x1B9B00kTGPXProcessingDocumentFramesMessageStringKey";
constexpr const char* kTextProgressKey = "0x1B9B00kTGPXProcessingDocumentTextMessageStringKey";

// What a report pass counts before its walk when the preferences ask for it.
struct ReportCount {
    int16 show = 0;
    int32 frames = 0;
    int32 text = 0;
};

// False means that the count itself failed, and the callers then give up before building a
// callback. With counting switched off the answer is true and all three fields stay 0.
bool CountForReport(IDocument* document, const PassWalkOptions& options, ReportCount* count) {
    if (!CountsBeforePasses()) return true;
    count->show = 1;
    return CountPassItems(document, options, &count->frames, &count->text) == 0;
}

void Walk(IDocument* document, const PassWalkOptions& options, IFrameCallback* frames, IStoryCallback* stories,
          bool* abort) {
    // A walk can return 0 and still leave its stop word set, so both are tested. The flag is only
    // raised, which keeps an earlier failure standing.
    int16 stop = 0;
    if (WalkPass(document, options, frames, stories, &stop) != 0 || stop != 0) *abort = true;
}

}  // namespace

void CollectFrameLinksForReport(IDocument* document, bool* abort) {
    if (!document) return;
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    ReportCount count;
    if (!CountForReport(document, options, &count)) {
        *abort = true;
        return;
    }
    TGPXVarLnkRptFrameCallback frames(count.show, count.frames, PMString(kFramesProgressKey),
                                      TGPXFrameCallback::kPassOtherFrames);
    if (frames.GetStatus() != 0) {
        *abort = true;
        return;
    }
    Walk(document, options, &frames, nullptr, abort);
}

void CollectLinksForReport(IDocument* document, bool* abort) {
    if (!document) return;
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    ReportCount count;
    if (!CountForReport(document, options, &count)) {
        *abort = true;
        return;
    }
    TGPXVarLnkRptFrameCallback frames(count.show, count.frames, PMString(kFramesProgressKey),
                                      TGPXFrameCallback::kPassTextFrames);
    TGPXVarLnkRptTextCallback text(count.show, count.text, PMString(kTextProgressKey));
    // One walk drives both callbacks, so neither may start unless both are ready.
    if (frames.GetStatus() != 0 || text.GetStatus() != 0) {
        *abort = true;
        return;
    }
    Walk(document, options, &frames, &text, abort);
}

int16 CollectVariableLinkUsage(IDocument* document, int16 passOrder, bool* abort, int16 status) {
    if (status != 0) return status;
    // The local flag stands in for a null pointer, because the walks write through it and the
    // default case reads it between them.
    bool ownAbort = false;
    if (!abort) abort = &ownAbort;
    switch (passOrder) {
    case kReportPassText:
        CollectLinksForReport(document, abort);
        break;
    case kReportPassFrames:
        CollectFrameLinksForReport(document, abort);
        break;
    default:
        if (MainPrefs.Get(kPrefFramesPassFirst) != 0) {
            CollectFrameLinksForReport(document, abort);
            if (!*abort) CollectLinksForReport(document, abort);
        } else {
            CollectLinksForReport(document, abort);
            if (!*abort) CollectFrameLinksForReport(document, abort);
        }
        break;
    }
    // A walk that aborted is counted too; only the early return for a non-zero status skips this.
    CountReportPass();
    return gEngineState.RunStatus;
}
