// Requests to the frame-tagging plug-in.
#include "FrameTaggingClient.h"

#include "MemoryShims.h"
#include "ModuleRouter.h"
#include "RequestRecords.h"

namespace {

// One request in large form: both records cleared, the slots set one by one.
class BrevoltRequest {
public:
    explicit BrevoltRequest(int32 opcode) : fOpcode(opcode) {}
    // Argument slot `slot` (1 to 26) holds `address`.
    BrevoltRequest& Slot(int32 slot, void* address) {
        RecordBytes::Set<void*>(fExtended, LargeRequestArgs::SlotOffset(slot - 1), address);
        return *this;
    }
    // Sends with the preset -1018; the low 16 bits of the result.
    [[nodiscard]] int16 Send() {
        TGPXModuleRequest request(kModuleAbsentResult, fOpcode, fStatus, fExtended);
        (void)SendModuleMessage(kBrevoltModuleCode, 0, &request);  // an absent module leaves the preset
        return request.GetStatus();
    }

private:
    int32 fOpcode;
    alignas(8) unsigned char fStatus[ModuleStatusRecord::kSize] = {};
    alignas(8) unsigned char fExtended[LargeRequestArgs::kSize] = {};
};

}  // namespace

int16 BrevoltEditDataFrame(const UIDRef& frame) {
    UIDRef target = frame;
    return BrevoltRequest(kBrevoltEditDataFrameOp).Slot(1, &target).Send();
}

int16 BrevoltGetDataFrameInfo(const UIDRef& item, int16* answer, const DataFrameInfoTexts* texts) {
    if (!answer) return kBrevoltRequestNotSent;
    UIDRef itemVar = item;
    BrevoltRequest request(kBrevoltGetDataFrameInfoOp);
    request.Slot(1, &itemVar).Slot(2, answer);
    if (texts) request.Slot(3, texts->text).Slot(4, texts->typeName).Slot(5, texts->scopeName).Slot(6, texts->name);
    return request.Send();
}

int16 BrevoltReadDataFrameValues(const UIDRef& item, int16 kind, void** block, int32* length) {
    if (!block || !length) return kBrevoltRequestNotSent;
    *block = nullptr;
    *length = 0;
    UIDRef itemVar = item;
    int16 kindVar = kind;
    return BrevoltRequest(kBrevoltReadDataFrameValuesOp).Slot(1, &itemVar).Slot(2, &kindVar).Slot(3, block).Slot(4, length).Send();
}

int16 GetDataFrameType(const UIDRef& item) {
    int16 type = 0;  // stays 0 when the plug-in does not answer
    (void)BrevoltGetDataFrameInfo(item, &type);  // the type is the answer; an absent plug-in leaves it 0
    return type;
}

void ReadDataFrameValues(const UIDRef& item) {
    void* block = nullptr;
    int32 length = 0;
    const int16 result = BrevoltReadDataFrameValues(item, kDataFrameKindLabels, &block, &length);
    // The block is the caller's whatever the answer; freeing it only on success would leak it.
    if (block) FreeMemoryBlock(block);
    (void)result;  // the plug-in shows its own errors; this caller has nothing to add
}
