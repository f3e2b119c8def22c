// The URL transfer stand-in; see TestUrlProbe.h.
#include "TestUrlProbe.h"

#include "../../../util/ModuleRequest.h"
#include "IModuleInterface.h"
#include "ISession.h"
#include "PlugIn.h"

#include <cstring>
#include <fstream>

namespace {

// Two implementations added to the session boss: a module that receives the transfer requests, and
// a control through which a test reads the log and sets the answers. The module finds the control
// through the session on each request, logs the record as it arrived, then answers through the
// pointers the record holds. An answer stays in force until the next SetAnswer.
constexpr PluginID kTestUrlProbePluginID{0x7E7300};
constexpr ImplementationID kTestUrlProbeImpl{0x7E7302};
constexpr ImplementationID kTestUrlModuleImpl{0x7E7303};
constexpr InterfaceID kUrlTransferModuleIID{0xFA406};
constexpr std::size_t kExtendedRecordSize = 2440;

// Copies the bytes out, so the offset needs no particular alignment. T must be trivially copyable
// and must end within the record, as nothing is checked here. For a pointer slot it returns the
// pointer, not what it points to.
template <class T>
T Field(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

// A record whose only non-zero bytes are at 585 and 600 gives "584,600"; an all-zero record gives
// an empty string.
std::string Words(const void* record) {
    std::string words;
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (std::size_t at = 0; at < kExtendedRecordSize; at += 8) {
        bool set = false;
        for (std::size_t i = at; i < at + 8; ++i) set = set || bytes[i] != 0;
        if (set) words += (words.empty() ? "" : ",") + std::to_string(at);
    }
    return words;
}

std::string Text(const void* record, std::size_t offset) {
    const auto* text = Field<const std::string*>(record, offset);
    return text ? *text : "null";
}

class TestUrlProbe : public CPMUnknown<ITestUrlProbe> {
public:
    explicit TestUrlProbe(BossObject* boss) : CPMUnknown<ITestUrlProbe>(boss) {}
    std::vector<std::string>& Log() override { return fLog; }
    void SetAnswer(int32 transferError, const std::string& errorText, int32 response,
                   const std::string& body) override {
        fError = transferError;
        fErrorText = errorText;
        fResponse = response;
        fBody = body;
    }

    // Public because TestUrlModule reads them directly. Until SetAnswer is called, a request
    // succeeds with response 200 and writes no file.
    int32 fError = 0;
    std::string fErrorText;
    int32 fResponse = 200;
    std::string fBody;

private:
    std::vector<std::string> fLog;
};

class TestUrlModule : public CPMUnknown<IModuleInterface> {
public:
    explicit TestUrlModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}
    void HandleRequest(void* block) override {
        InterfacePtr<ITestUrlProbe> control(GetExecutionContextSession(), UseDefaultIID());
        void* extra = TGPXModuleRequest::GetExtra(block);
        // Without the control or the record, the request is neither logged nor given a result.
        if (!control || !extra) return;
        // The downcast holds because this plug-in registers IID_ITESTURLPROBE with TestUrlProbe.
        auto* probe = static_cast<TestUrlProbe*>(control.get());
        const auto* mode = Field<int32*>(extra, 600);
        probe->Log().push_back(std::to_string(TGPXModuleRequest::GetOpcode(block)) + " words " + Words(extra) +
                               " url " + Text(extra, 584) + " target " + Text(extra, 592) + " mode " +
                               (mode ? std::to_string(*mode) : "null"));
        const auto* target = Field<const std::string*>(extra, 592);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the sender sees an answer.
        if (target && !probe->fBody.empty()) std::ofstream(*target, std::ios::binary) << probe->fBody;
        if (auto* error = Field<int32*>(extra, 608)) *error = probe->fError;
        if (auto* text = Field<std::string*>(extra, 616); text && probe->fError != 0) *text = probe->fErrorText;
        // The text is filled in only on an error and the response only on success; otherwise the
        // sender's own value stays in the slot. With error 5, the text is set, the response is
        // left alone and the result is -6080.
        if (auto* response = Field<int32*>(extra, 624); response && probe->fError == 0) *response = probe->fResponse;
        TGPXModuleRequest::SetResult(block, probe->fError == 0 ? 0 : -6080);
    }
};

}  // namespace

DECLARE_GETPLUGIN {
    static PlugIn plugIn(kTestUrlProbePluginID, "Test URL Probe",
                         {Impl<TestUrlProbe>(kTestUrlProbeImpl), Impl<TestUrlModule>(kTestUrlModuleImpl)},
                         PluginResources{{},
                                         {{kSessionBoss,
                                           {{IID_ITESTURLPROBE, kTestUrlProbeImpl},
                                            {kUrlTransferModuleIID, kTestUrlModuleImpl}}}},
                                         {}});
    return &plugIn;
}
