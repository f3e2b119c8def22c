// IDs of the host's own classes, interfaces, implementations and services.
//
// Where the plug-ins speak of a host ID by its number (document signals, the document list's
// subject and protocol), the host uses that number; its other IDs lie in 0x7Fxxxxxx, a range no
// plug-in of the family uses.
#pragma once

#include "PMTypes.h"

// Classes
constexpr ClassID kSessionBoss{0x7F000001};
constexpr ClassID kIdleTaskBoss{0x7F000002};

// Interfaces
constexpr InterfaceID IID_ISESSION{0x7F000101};
constexpr InterfaceID IID_ISTARTUPSHUTDOWN{0x7F000102};
constexpr InterfaceID IID_IIDLETASK{0x7F000103};
constexpr InterfaceID IID_ISUBJECT{0x7F000104};
constexpr InterfaceID IID_IOBSERVER{0x7F000105};

// Implementations the host registers itself
constexpr ImplementationID kSessionImpl{0x7F000201};
constexpr ImplementationID kSubjectImpl{0x7F000202};

// Services
constexpr ServiceID kStartupShutdownService{0x7F000301};
