// libcurl's process-wide state, for every plug-in that transfers with it.
//
// libcurl and the libraries below it (TLS, Kerberos, ...) keep process-wide state: thread-local
// storage, exit handlers, libcurl's global set-up. Unloading them together with a plug-in at the
// end of a session would leave that state dangling, so loading a plug-in that includes this
// header pins libcurl (and with it what it uses) for the rest of the process.
#pragma once

#include <curl/curl.h>
#include <dlfcn.h>

struct CurlPin {
    CurlPin() {
        Dl_info info;
        if (::dladdr(reinterpret_cast<void*>(&curl_version), &info) && info.dli_fname)
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
};
// One per plug-in (hidden visibility), made when the plug-in is loaded.
inline const CurlPin gCurlPin;

// libcurl's global set-up, done by the first transfer. curl_global_init must not run around every
// transfer (it is neither cheap nor thread-safe) and is needed once per process: libcurl stays
// loaded (above), so its state is never cleaned up, and a later load only counts one more user of
// the state that is already there.
inline bool CurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return ready;
}
