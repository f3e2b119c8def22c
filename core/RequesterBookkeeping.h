// Requester bookkeeping of the module request service: the document requests (530 to 534) and
// the checks 570 and 572 answer their sender twice, at once through the status record and later
// through the completion request 402, which goes to the sender remembered here.
#pragma once

#include "PMTypes.h"

constexpr int32 kReqRequesterDone = 402;  // the completion request this plug-in sends

// Remembers the sender of a request that earns a completion request (the code at offset 360 of
// its status record) and clears the notice for `opcode`. A sender still waiting for its own
// completion is answered at once with status -1 before it is replaced, so that no requester waits
// for a completion that will never come.
void NoteRequester(int32 requesterCode, int32 opcode);
// Sends the completion request 402 to the remembered sender (result preset -1, args the notice,
// no extra) with the notice's status and flag set, then forgets the sender. Without a remembered
// sender nothing is sent. A sender that is gone loses the completion.
void NotifyRequesterDone(uint8 flag, int16 status);
// The remembered sender's module code, or 0.
int32 GetPendingRequesterCode();
// The notice record (RequesterNotice layout) sent with the completion request.
const unsigned char* GetRequesterNotice();

// Forgets the remembered sender without answering it and clears the notice (start-up, shut-down).
void ResetRequesterBookkeeping();
