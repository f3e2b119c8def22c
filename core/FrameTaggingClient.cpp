// Requests to the frame-tagging plug-in.
#include "FrameTaggingClient.h"

#include "ModuleRouter.h"
#include "RequestRecords.h"

using RecordBytes::Set;

// Staged: the one frame-tagging request the field data helpers need; the client's other requests
// (editing a data frame, the data-frame test) come with the frame-tagging commands.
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
