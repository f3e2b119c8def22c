// Staged: the merge engine's services before the engine exists; see MergeEngine.h.
#include "MergeEngine.h"

#include "DocumentWalk.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "Messages.h"
#include "PullFrameCallback.h"
#include "PullStoryCallback.h"

namespace {

constexpr int16 kNoDocumentMessage = 94;

}  // namespace

int16 AllocBuildDocumentTables(int16 status) { return status; }
int16 FreeBuildDocumentTables(int16 status) { return status; }
int16 RunPendingMerge(int16 status) { return status; }
int16 RunPostMergeSteps(int16 status) { return status; }
int16 RunMergeOnDocument(IDocument* document, const unsigned char* /*documentName*/, int16 /*lastItem*/,
                         int16* stopFlag, int16* processed, int16 status) {
    if (processed) *processed = 0;
    if (status != 0) return status;
    if (!document) {
        (void)ReportError(nullptr, kNoDocumentMessage);  // always 0; the message number is the status
        return kNoDocumentMessage;
    }
    IDataBase* db = document->GetDocDataBase();
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return static_cast<int16>(ErrorUtils::PMGetGlobalErrorCode());

    int32 result = 0;
    int16 stopWord = 0;
    {
        TGPXPullStoryCallback textWalker(0, 0, PMString(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0);
        result = ForEachStory(document, &textWalker);
        stopWord = textWalker.GetStopFlag();
    }
    if (result == 0 && gEngineState.RunStatus == 0 && stopWord == 0) {
        TGPXPullFrameCallback frameWalker(0, 0, PMString(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                          nullptr, 0);
        result = WalkWholeDocument(db, &frameWalker);
    }
    if (result == 0) result = gEngineState.RunStatus;
    if (stopWord != 0 && stopFlag) *stopFlag = 1;
    if (result != 0 && ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const ErrorCode ended = CmdUtils::EndCommandSequence(sequence);
    if (result == 0 && ended != kSuccess) result = ended;
    if (processed) *processed = result >= 0 ? 1 : 0;
    return static_cast<int16>(result);
}
