#include "GetNameRequest.h"

#include "DialogHelpers.h"
#include "ISession.h"
#include "Messages.h"

namespace {

constexpr const char* kGetNameUnavailableKey = "0x1B9B00kTGPXGetNameUnavailableKey";

}  // namespace

GetNameRequest* GetSessionNameRequest() {
    InterfacePtr<ITGPXGetNameRequest> request(GetExecutionContextSession(), UseDefaultIID());
    // The session holds the add-in for as long as it runs: the request outlives this reference.
    return request ? &request->Request() : nullptr;
}

int16 RunGetNameDialog(const PMString& title, bool anyCharacters, int16 minimumLength, int16 maximum,
                       unsigned char* name, int32 bufferSize) {
    if (!name || bufferSize < 1) return kGetNameCancelled;
    GetNameRequest* request = GetSessionNameRequest();
    if (!request) {
        ReportErrorKey(kGetNameUnavailableKey);
        return kGetNameCancelled;
    }
    // Only the dialog's OK answers kGetNameOK: a dialog closed any other way leaves the caller's
    // name as it was and says so.
    *request = GetNameRequest{title, name, bufferSize, anyCharacters, minimumLength, maximum, kGetNameCancelled};
    if (!OpenPluginDialog(kGetNameDialogRsrcID, kPluginDialogKindStandard, 0, -1, -1, 0)) {
        request->name = nullptr;
        ReportErrorKey(kGetNameUnavailableKey);
        return kGetNameCancelled;
    }
    // The buffer is the caller's: the request forgets it once the dialog has closed.
    request->name = nullptr;
    return request->result;
}
