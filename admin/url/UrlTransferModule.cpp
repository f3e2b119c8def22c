// The module's request handler: reads the extended record's slots, runs the transfer and answers
// in the block and the sender's variables.
#include "UrlTransferModule.h"

#include "ModuleRequest.h"
#include "UrlTransfer.h"

#include <algorithm>

using UrlTransfer::ReadField;
using UrlTransfer::WriteField;
namespace Args = UrlTransfer::Args;

// Turns a sender's request block into one blocking transfer. HandleRequest picks the transfer by
// opcode and passes it the record's pointers with fLimits, so outputs land directly in the
// sender's variables. SetLimits replaces fLimits, which GetLimits returns by value.
UrlTransferModule::UrlTransferModule(BossObject* boss) : CPMUnknown<IUrlTransferModule>(boss) {}

void UrlTransferModule::HandleRequest(void* block) {
    if (!block) return;
    TGPXModuleRequest::SetResult(block, 0);
    const int32 opcode = TGPXModuleRequest::GetOpcode(block);
    void* const extra = TGPXModuleRequest::GetExtra(block);
    if ((opcode != kUrlFetchToStringOp && opcode != kUrlDownloadToFileOp) || !extra) {
        TGPXModuleRequest::SetResult(block, kUrlUnknownRequest);
        return;
    }

    const auto* url = ReadField<const std::string*>(extra, Args::kUrl);
    int32 code = 0;
    // Offsets 592 and 600 change meaning with the opcode: file path and time here, body string and
    // result code for a fetch. Reading them before this test would mistake one pointer type for
    // another.
    if (opcode == kUrlDownloadToFileOp) {
        code = DownloadUrlToFile(url, ReadField<const std::string*>(extra, Args::kFilePath),
                                 ReadField<int32*>(extra, Args::kTime), ReadField<std::string*>(extra, Args::kErrorText),
                                 ReadField<int32*>(extra, Args::kResponseCode), fLimits);
        if (int32* slot = ReadField<int32*>(extra, Args::kResultCode)) *slot = code;
    } else {
        code = FetchUrlToString(url, ReadField<std::string*>(extra, Args::kBody), fLimits);
        if (int32* slot = ReadField<int32*>(extra, Args::kFetchResultCode)) *slot = code;
    }
    // A stalled transfer, for example, leaves 28 in the sender's result slot and -6080 in the
    // block.
    TGPXModuleRequest::SetResult(block, code == 0 ? 0 : kUrlTransferFailed);
}

UrlTransferLimits UrlTransferModule::GetLimits() const { return fLimits; }

void UrlTransferModule::SetLimits(const UrlTransferLimits& limits) {
    // Clamping before storing makes GetLimits report the values in force: 0 or -5 seconds reads
    // back as 1.
    fLimits.connectSeconds = std::max<int32>(limits.connectSeconds, 1);
    fLimits.lowSpeedBytes = std::max<int32>(limits.lowSpeedBytes, 1);
    fLimits.lowSpeedSeconds = std::max<int32>(limits.lowSpeedSeconds, 1);
    fLimits.maxStringBytes = std::max<int64>(limits.maxStringBytes, 1);
    fLimits.maxFileBytes = std::max<int64>(limits.maxFileBytes, 1);
}
