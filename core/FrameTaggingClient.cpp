// Requests to the frame-tagging plug-in.
#include "FrameTaggingClient.h"

#include "MemoryShims.h"
#include "ModuleRouter.h"
#include "RequestRecords.h"

using RecordBytes::Set;

// Staged: the frame-tagging requests the field data helpers and the item queries need; the
// client's other requests (tagging and editing a data frame) come with the frame-tagging commands.
int16 BrevoltReadDataFrameValues(const UIDRef& item, int16 kind, void** block, int32* length) {
    if (block) *block = nullptr;
    if (length) *length = 0;
    UIDRef itemVar = item;
    int16 kindVar = kind;
    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    alignas(8) unsigned char args[LargeRequestArgs::kSize] = {};
    Set<void*>(args, LargeRequestArgs::SlotOffset(0), &itemVar);
    Set<void*>(args, LargeRequestArgs::SlotOffset(1), &kindVar);
    Set<void*>(args, LargeRequestArgs::SlotOffset(2), block);
    Set<void*>(args, LargeRequestArgs::SlotOffset(3), length);
    TGPXModuleRequest request(kModuleAbsentResult, kBrevoltReadDataFrameValuesOp, status, args);
    (void)SendModuleMessage(kBrevoltModuleCode, 0, &request);  // an absent module leaves the preset status
    return request.GetStatus();
}

int16 GetDataFrameType(const UIDRef& item) {
    UIDRef itemVar = item;
    int16 type = 0;  // stays 0 when the plug-in does not answer
    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    alignas(8) unsigned char args[LargeRequestArgs::kSize] = {};
    Set<void*>(args, LargeRequestArgs::SlotOffset(0), &itemVar);
    Set<void*>(args, LargeRequestArgs::SlotOffset(1), &type);
    TGPXModuleRequest request(kModuleAbsentResult, kBrevoltGetDataFrameInfoOp, status, args);
    (void)SendModuleMessage(kBrevoltModuleCode, 0, &request);  // an absent module leaves the type at 0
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
