#include "RequesterBookkeeping.h"

#include "ModuleRouter.h"
#include "RequestRecords.h"

#include <cstring>

namespace {

using RecordBytes::Set;

struct RequesterState {
    // The sender to answer with the completion request 402, or 0.
    int32 PendingRequesterCode = 0;
    alignas(8) unsigned char Notice[RequesterNotice::kSize] = {};
};
RequesterState gRequester;

}  // namespace

void NoteRequester(int32 requesterCode, int32 opcode) {
    // The notice still holds the waiting request's opcode: answer it as failed before the new
    // request takes its place.
    if (gRequester.PendingRequesterCode != 0) NotifyRequesterDone(0, -1);
    gRequester.PendingRequesterCode = requesterCode;
    std::memset(gRequester.Notice, 0, sizeof gRequester.Notice);
    Set<int32>(gRequester.Notice, RequesterNotice::kOpcode, opcode);
}

void NotifyRequesterDone(uint8 flag, int16 status) {
    const int32 code = gRequester.PendingRequesterCode;
    if (code == 0) return;
    // Forgotten before sending: the receiver may send a new document request while it handles
    // this one, and that request must not be answered as displaced.
    gRequester.PendingRequesterCode = 0;
    Set<int32>(gRequester.Notice, RequesterNotice::kStatus, int32(status));
    Set<uint8>(gRequester.Notice, RequesterNotice::kFlag, flag);
    TGPXModuleRequest completion(kModuleNotAnsweredResult, kReqRequesterDone, gRequester.Notice, nullptr);
    // A requester that has gone cannot be told, and nothing waits on it.
    (void)SendModuleMessage(static_cast<uint32>(code), 0, &completion);
}

int32 GetPendingRequesterCode() { return gRequester.PendingRequesterCode; }
const unsigned char* GetRequesterNotice() { return gRequester.Notice; }

void ResetRequesterBookkeeping() {
    gRequester.PendingRequesterCode = 0;
    std::memset(gRequester.Notice, 0, sizeof gRequester.Notice);
}
