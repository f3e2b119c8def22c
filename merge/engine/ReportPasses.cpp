#include "ReportPasses.h"

#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "MergePassCallbacks.h"

namespace {

constexpr const char* kFramesProgressKey = "0x1B9B00kTGPXProcessingDocumentFramesMessageStringKey";
constexpr const char* kTextProgressKey = "0x1B9B00kTGPXProcessingDocumentTextMessageStringKey";

// The progress display's total: the frames a walk of the document visits, counted only when
// progress shows.
int32 ProgressTotal(IDataBase* db, int16 show) {
    int32 frames = 0;
    if (show) (void)WalkWholeDocument(db, nullptr, nullptr, &frames);  // a walk without walkers cannot fail
    return frames;
}

}  // namespace

void CollectFrameLinksForReport(IDocument* document, bool* abort) {
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db) return;
    const int16 show = MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    TGPXVarLnkRptFrameCallback frames(show, ProgressTotal(db, show), PMString(kFramesProgressKey),
                                      TGPXFrameCallback::kPassOtherFrames);
    if (frames.GetStatus() != 0 || WalkWholeDocument(db, &frames) != 0) *abort = true;
}

void CollectLinksForReport(IDocument* document, bool* abort) {
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db) return;
    const int16 show = MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    const int32 total = ProgressTotal(db, show);
    TGPXVarLnkRptFrameCallback frames(show, total, PMString(kFramesProgressKey), TGPXFrameCallback::kPassTextFrames);
    TGPXVarLnkRptTextCallback text(show, total, PMString(kTextProgressKey));
    if (frames.GetStatus() != 0 || text.GetStatus() != 0) {
        *abort = true;
        return;
    }
    if (WalkWholeDocument(db, &frames, &text) != 0) *abort = true;
}

int16 CollectVariableLinkUsage(IDocument* document, int16 passChoice, int16 status) {
    if (status != 0) return status;
    bool abort = false;
    switch (passChoice) {
    case kReportPassText:
        CollectLinksForReport(document, &abort);
        break;
    case kReportPassFrames:
        CollectFrameLinksForReport(document, &abort);
        break;
    default:
        if (MainPrefs.Get(kPrefFramesPassFirst) != 0) {
            CollectFrameLinksForReport(document, &abort);
            if (!abort) CollectLinksForReport(document, &abort);
        } else {
            CollectLinksForReport(document, &abort);
            if (!abort) CollectFrameLinksForReport(document, &abort);
        }
        break;
    }
    return gEngineState.RunStatus;
}
