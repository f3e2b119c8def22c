// Requests to the index plug-in.
#include "IndexTaggingClient.h"

#include "ModuleRouter.h"
#include "RequestRecords.h"

namespace {

// Sends `opcode` with a cleared extended record carrying `slots` (the first `count` argument
// slots). The record goes to another plug-in, so none of this plug-in's stack may travel in it
// beyond the slots set here.
int16 SendKorvidRequest(int32 opcode, void* const* slots = nullptr, int32 count = 0) {
    alignas(8) unsigned char extended[LargeRequestArgs::kSize] = {};
    for (int32 k = 0; k < count; ++k) RecordBytes::Set<void*>(extended, LargeRequestArgs::SlotOffset(k), slots[k]);
    TGPXModuleRequest request(kModuleAbsentResult, opcode, nullptr, extended);
    (void)SendModuleMessage(kKorvidModuleCode, 0, &request);  // an absent module leaves the preset
    return request.GetStatus();
}

}  // namespace

int16 KorvidQueryState(const KorvidStateFlags& flags) {
    void* const slots[] = {flags.documentOpen, flags.second, flags.panelShown, flags.fourth, flags.fifth};
    return SendKorvidRequest(kKorvidQueryStateOp, slots, 5);
}

int16 KorvidPageProof() { return SendKorvidRequest(kKorvidPageProofOp); }
int16 KorvidBuildIndex() { return SendKorvidRequest(kKorvidBuildIndexOp); }
int16 KorvidTogglePanel() { return SendKorvidRequest(kKorvidTogglePanelOp); }
int16 KorvidShowPrefsDialog() { return SendKorvidRequest(kKorvidShowPrefsDialogOp); }
int16 KorvidOpenMainDialog() { return SendKorvidRequest(kKorvidOpenMainDialogOp); }
