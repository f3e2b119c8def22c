// What the tests of the job document and build table requests send and read: a request as
// another plug-in builds it, with the test plug-in's module (AQMw) as its sender, and the
// completion requests that module received.
#pragma once

#include "ISession.h"
#include "ModuleRequest.h"
#include "RequestRecords.h"
#include "UIDRef.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace job_requests {

// A zeroed status record carrying the sender's module code, a zeroed argument record, and a block
// pointing at them.
struct Request {
    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    std::vector<unsigned char> args = std::vector<unsigned char>(LargeRequestArgs::kSize, 0);
    TGPXModuleRequest block;

    explicit Request(int32 opcode, bool withArgs = true)
        : block(kModuleAbsentResult, opcode, status, withArgs ? args.data() : nullptr) {
        RecordBytes::Set<uint32>(status, ModuleStatusRecord::kRequesterCode, MakeModuleCode("AQMw"));
    }
    void SetSlot(int32 k, const void* p) { RecordBytes::Set<const void*>(args.data(), LargeRequestArgs::SlotOffset(k), p); }
    void SetFlag(int32 k, uint8 v) { args[LargeRequestArgs::FlagOffset(k)] = v; }
    void SetNumber(int32 k, int32 v) { RecordBytes::Set<int32>(args.data(), LargeRequestArgs::NumberOffset(k), v); }
    int32 Status() const { return RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus); }
};

inline std::vector<unsigned char> PStr(const std::string& text) {
    std::vector<unsigned char> bytes(256, 0);
    bytes[0] = static_cast<unsigned char>(text.size());
    std::memcpy(bytes.data() + 1, text.data(), text.size());
    return bytes;
}

inline UIDRef RefOf(IDocument* document) {
    IDataBase* db = document->GetDocDataBase();
    return UIDRef(db, db->GetRootUID());
}

inline bool IsZero(const UIDRef& ref) {
    unsigned char zero[sizeof(UIDRef)] = {};
    return std::memcmp(&ref, zero, sizeof zero) == 0;
}

// A completion request as the sender received it.
struct Completion {
    int32 status;
    int32 opcode;
    int32 flag;
    bool operator==(const Completion& o) const { return status == o.status && opcode == o.opcode && flag == o.flag; }
};
inline std::ostream& operator<<(std::ostream& out, const Completion& c) {
    return out << "{" << c.status << ", " << c.opcode << ", " << c.flag << "}";
}

// The completions the test plug-in's module logged, in order.
inline std::vector<Completion> Completions() {
    InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
    std::vector<Completion> found;
    for (const std::string& line : service->Log()) {
        Completion c{};
        if (std::sscanf(line.c_str(), "AQMw completion status %d opcode %d flag %d", &c.status, &c.opcode, &c.flag) == 3)
            found.push_back(c);
    }
    return found;
}

}  // namespace job_requests
