// Library calls whose allocations the leak checker must not count: a library that keeps memory
// for the life of the process (fontconfig's configuration) or drops a few blocks it never frees
// (cairo's font subsetting) would otherwise have its memory pinned on whichever test called it.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HOST_LEAK_CHECKED 1
#endif
#ifdef HOST_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace hostimpl {

// Runs `call` with leak checking off for what it allocates.
template <typename Call>
auto WithoutLeakChecks(Call&& call) -> decltype(call()) {
#ifdef HOST_LEAK_CHECKED
    struct Enable {
        ~Enable() { __lsan_enable(); }
    } enable;
    __lsan_disable();
#endif
    return call();
}

}  // namespace hostimpl
