// Clients of outside modules.
#include "ModuleClients.h"

#include "ModuleRouter.h"
#include "RequestRecords.h"

#include <cstring>

int16 CopyFitGetMethodName(int16 index, unsigned char* name) {
    if (name) name[0] = 0;
    unsigned char record[CopyFitRecord::kSize] = {};
    RecordBytes::Set<int16>(record, CopyFitRecord::kMethod, index);
    if (SendModuleRequestByOpcode(record, nullptr, kCopyFitGetMethodNameOp) != 0) return -1;
    const unsigned char* answer = RecordBytes::At(record, CopyFitRecord::kMethodName);
    if (name) std::memcpy(name, answer, static_cast<std::size_t>(answer[0]) + 1);
    return RecordBytes::Get<int16>(record, CopyFitRecord::kStatus);
}
