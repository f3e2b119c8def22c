// The host's global error code: a command or responder sets it to make the operation in progress
// fail; the operation reads it when the callee returns.
#pragma once

#include "HostAPI.h"
#include "PMTypes.h"

class ErrorUtils {
public:
    HOST_API static void PMSetGlobalErrorCode(ErrorCode code);
    HOST_API static ErrorCode PMGetGlobalErrorCode();
};
