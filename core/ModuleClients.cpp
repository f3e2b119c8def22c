// Clients of outside modules.
#include "ModuleClients.h"

#include "ModuleRouter.h"

#include <cstring>

int16 CopyFitGetMethodName(int16 index, unsigned char* name) {
    if (name) name[0] = 0;
    unsigned char record[CopyFitRecord::kSize] = {};
    std::memcpy(record + CopyFitRecord::kMethod, &index, sizeof index);
    if (SendModuleRequestByOpcode(record, nullptr, kCopyFitGetMethodNameOp) != 0) return -1;
    int16 status = 0;
    std::memcpy(&status, record + CopyFitRecord::kStatus, sizeof status);
    const unsigned char* answer = record + CopyFitRecord::kMethodName;
    if (name) std::memcpy(name, answer, static_cast<std::size_t>(answer[0]) + 1);
    return status;
}
