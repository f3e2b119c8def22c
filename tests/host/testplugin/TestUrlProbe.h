// A stand-in of the URL transfer module ("AQMl") for tests that must see request 1322 byte by byte:
// a test-only plug-in (loaded from "<test plug-ins>/urlprobe", never beside VRQ Ostrel-UI) that
// logs each request and answers as the test asks.
//
// Each request is logged as
//   "<opcode> words <offsets of the non-zero 8-byte words of the 2,440-byte record> url <text at 584>
//    target <text at 592> mode <int32 at 600>"
// (texts are the sender's std::string objects; "null" for an empty slot).
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"

#include <string>
#include <vector>

constexpr InterfaceID IID_ITESTURLPROBE{0x7E7301};

class ITestUrlProbe : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTURLPROBE;
    virtual std::vector<std::string>& Log() = 0;
    // What the next requests answer: the transfer error and its text (608, 616), the response
    // code (624), and the bytes written into the target file (none when `body` is empty), written
    // whatever the other answers say, as a transfer that failed half-way might leave them.
    virtual void SetAnswer(int32 transferError, const std::string& errorText, int32 response,
                           const std::string& body) = 0;
};
