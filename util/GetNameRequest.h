// The get-name request: what the plug-in's get-name dialog (dialog 253) is asked for and answers.
// RunGetNameDialog fills it, opens the dialog modally and reads the answer back.
//
// The request lives for the whole session in one place, an add-in of the data-merge plug-in on
// the session (`ITGPXGetNameRequest`), so that every copy of this code that opens the dialog (each
// plug-in and program links its own) fills the request the dialog reads. Each RunGetNameDialog
// overwrites it; the dialog is modal, so only one request is open at a time.
//
// Names are length-prefixed strings in the platform 8-bit encoding.
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"
#include "PMTypes.h"

constexpr int32 kGetNameDialogRsrcID = 253;

// The dialog's answers.
constexpr int16 kGetNameOK = 0;
constexpr int16 kGetNameCancelled = -1;

constexpr InterfaceID IID_ITGPXGETNAMEREQUEST{0x1B9B17};
constexpr ImplementationID kTGPXGetNameRequestImpl{0x1B9B17};

struct GetNameRequest {
    PMString title;                   // a string key or a text
    unsigned char* name = nullptr;    // the caller's buffer: the proposal on entry, the answer on OK
    int32 bufferSize = 0;             // bytes the dialog may write into it, length byte included
    bool anyCharacters = false;       // false: every character of the name is tested
    int16 minimumLength = 0;
    int16 maximum = 0;                // one more than the longest name taken (the box's limit + 1)
    int16 result = kGetNameCancelled;  // kGetNameOK only once the dialog applied a name
};

class ITGPXGetNameRequest : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXGETNAMEREQUEST;
    virtual GetNameRequest& Request() = 0;
};

class TGPXGetNameRequest : public CPMUnknown<ITGPXGetNameRequest> {
public:
    explicit TGPXGetNameRequest(BossObject* boss) : CPMUnknown<ITGPXGetNameRequest>(boss) {}
    GetNameRequest& Request() override { return fRequest; }

private:
    GetNameRequest fRequest;
};

// The session's request; null when the data-merge plug-in is not loaded.
GetNameRequest* GetSessionNameRequest();

// Asks the user for a name in the get-name dialog: `title` (a key is translated), the proposal in
// `name` (a length-prefixed string in a buffer of `bufferSize` bytes), names of `minimumLength`
// to `maximum` - 1 characters, each character tested unless `anyCharacters`. kGetNameOK with the
// name typed in `name`, or kGetNameCancelled with `name` unchanged (also when there is no buffer,
// or the dialog cannot be shown, which is reported).
[[nodiscard]] int16 RunGetNameDialog(const PMString& title, bool anyCharacters, int16 minimumLength, int16 maximum,
                                     unsigned char* name, int32 bufferSize);
