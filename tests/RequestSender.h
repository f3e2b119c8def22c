// What the tests of the module requests send and read: a request as another plug-in builds it (a
// status record and an argument record, zeroed, and a block pointing at them), sent to the
// data-merge plug-in's module interfaces on the session or handed to the test program's own
// dispatcher; length-prefixed texts; and, for requests the test plug-in's module (AQMw) sends, the
// completion requests that module received.
#pragma once

#include "IDocument.h"
#include "IModuleInterface.h"
#include "ISession.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "TestHelpers.h"
#include "UIDRef.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace request_sender {

struct Request {
    // Whether the block points at the status record; a sender may leave it out.
    enum class StatusRecord { kGiven, kLeftOut };

    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    std::vector<unsigned char> args = std::vector<unsigned char>(LargeRequestArgs::kSize, 0);
    TGPXModuleRequest block;

    explicit Request(int32 opcode, bool withArgs = true, StatusRecord statusRecord = StatusRecord::kGiven)
        : block(kModuleAbsentResult, opcode, statusRecord == StatusRecord::kGiven ? status : nullptr,
                withArgs ? args.data() : nullptr) {}
    // The block points into this request: a copy would point into the original.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    void SetSlot(int32 k, const void* p) { RecordBytes::Set<const void*>(args.data(), LargeRequestArgs::SlotOffset(k), p); }
    void SetFlag(int32 k, uint8 v) { args[LargeRequestArgs::FlagOffset(k)] = v; }
    void SetNumber(int32 k, int32 v) { RecordBytes::Set<int32>(args.data(), LargeRequestArgs::NumberOffset(k), v); }
    int32 Status() const { return RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus); }
};

// A request whose status record names the test plug-in's module as its sender: the completions of
// the request go to that module.
struct TestModuleRequest : Request {
    explicit TestModuleRequest(int32 opcode, bool withArgs = true) : Request(opcode, withArgs) {
        RecordBytes::Set<uint32>(status, ModuleStatusRecord::kRequesterCode, MakeModuleCode("AQMw"));
    }
};

// The request handed to the data-merge plug-in's module interface `face` on the session, as the
// router of another plug-in hands it.
inline void Deliver(Request& request, InterfaceID face = IID_ITGPXPLEXORAMODULE) {
    InterfacePtr<IModuleInterface> module(GetExecutionContextSession(), face);
    ASSERT_TRUE(module) << "the data-merge plug-in's module interface is not on the session";
    module->HandleRequest(request.block.Bytes());
}
// Delivered, and served: the block's result is 0.
inline void Send(Request& request, InterfaceID face = IID_ITGPXPLEXORAMODULE) {
    Deliver(request, face);
    EXPECT_EQ(request.block.GetResult(), 0);
}

// A request of `opcode` without each of its required slots in turn, and then without its argument
// record: every other required slot points at `given(slot)`, and `sendAndCheck` sets the outputs it
// watches, sends the request and checks that it was refused (each case traced by what it lacks).
// `R` is the kind of request built (a Request, or a TestModuleRequest for completions to the test
// plug-in's module).
template <class R = Request, class Given, class SendAndCheck>
void ForEachRequestMissingAnInput(int32 opcode, const std::vector<int32>& required, Given given,
                                  SendAndCheck sendAndCheck) {
    std::vector<int32> missing = required;
    missing.push_back(-1);  // the argument record itself
    for (const int32 left : missing) {
        SCOPED_TRACE(::testing::Message() << "op " << opcode << " without " << (left < 0 ? "arguments" : "S") << left);
        R request(opcode, left >= 0);
        for (const int32 slot : required)
            if (slot != left) request.SetSlot(slot, given(slot));
        sendAndCheck(request);
    }
}

// The product mode as op 1256 reports it.
inline int16 ProductModeNow() {
    Request request(kReqGetProductMode);
    int16 mode = -1;
    request.SetSlot(1, &mode);
    Send(request);
    return mode;
}

// Handed to this test program's own copy of the engine (its dispatcher, the families registered as
// at start-up), whose state the test reads; served: the block's result is 0. The run flag the
// dispatcher answers is read where it matters.
inline void Dispatch(Request& request) {
    (void)DispatchModuleRequest(request.block.Bytes());
    EXPECT_EQ(request.block.GetResult(), 0);
}

// A length-prefixed copy of `text` in a text[256] (at most 255 bytes).
inline std::vector<unsigned char> PStr(const std::string& text) {
    const testing_helpers::P bytes(text);
    return std::vector<unsigned char>(bytes.bytes, bytes.bytes + sizeof bytes.bytes);
}
// The text of a length-prefixed text.
inline std::string FromPStr(const unsigned char* p) { return testing_helpers::Str(p); }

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

}  // namespace request_sender
