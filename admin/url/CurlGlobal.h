// libcurl pieces every plug-in that transfers with it shares: the pin on its process-wide state,
// its global set-up, the safe transfer options and the body sink.
//
// libcurl and the libraries below it (TLS, Kerberos, ...) keep process-wide state: thread-local
// storage, exit handlers, libcurl's global set-up. Unloading them together with a plug-in at the
// end of a session would leave that state dangling, so loading a plug-in that includes this
// header pins libcurl (and with it what it uses) for the rest of the process.
#pragma once

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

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

// The options every transfer shares: the URL, only http and https (also where a redirect leads),
// at most five redirects, the user agent, a connect timeout without signals (the host may run
// other threads), and a cap on the body a server announces. How long the transfer itself may take
// is the caller's choice (a total limit, or a low-speed limit: see below). Returns libcurl's code
// of the first option it refused.
inline CURLcode SetSafeTransferBase(CURL* h, const char* url, const char* userAgent, long connectSeconds,
                                    curl_off_t maxBody) {
    constexpr const char* kAllowedProtocols = "http,https";
    CURLcode rc = CURLE_OK;
    auto set = [&rc](CURLcode r) {
        if (rc == CURLE_OK) rc = r;
    };
    set(curl_easy_setopt(h, CURLOPT_URL, url));
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L));
    set(curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent));
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectSeconds));
    set(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, maxBody));
    return rc;
}

// The shared options with a limit on the whole transfer, for requests whose answers are small.
inline CURLcode SetSafeTransferOptions(CURL* h, const char* url, const char* userAgent, long totalSeconds,
                                       long connectSeconds, curl_off_t maxBody) {
    CURLcode rc = SetSafeTransferBase(h, url, userAgent, connectSeconds, maxBody);
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, CURLOPT_TIMEOUT, totalSeconds);
    return rc;
}

// The shared options with a low-speed limit in place of a total one, for bodies of any size: a
// transfer ends (libcurl's timeout) once its speed has stayed below `bytesPerSecond` for
// `seconds` in a row, waiting for the answer included, however long a steady transfer takes.
inline CURLcode SetSafeStreamingOptions(CURL* h, const char* url, const char* userAgent, long connectSeconds,
                                        long bytesPerSecond, long seconds, curl_off_t maxBody) {
    CURLcode rc = SetSafeTransferBase(h, url, userAgent, connectSeconds, maxBody);
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, bytesPerSecond);
    if (rc == CURLE_OK) rc = curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, seconds);
    return rc;
}

// Where a transfer's body bytes go (a file, a string, or both) and how many may come; set
// ReceiveBody as the write function and the sink as its data. A body over the limit, a failed
// write or a string that cannot grow ends the transfer with libcurl's write error, and the
// flags tell which.
struct BodySink {
    std::FILE* file = nullptr;     // written when set
    std::string* text = nullptr;   // appended to when set
    std::uint64_t limit = 0;
    std::uint64_t received = 0;
    bool overLimit = false;
    bool outOfMemory = false;
};

inline size_t ReceiveBody(char* data, size_t size, size_t count, void* user) {
    BodySink* sink = static_cast<BodySink*>(user);
    const size_t bytes = size * count;
    if (bytes > sink->limit - sink->received) {
        sink->overLimit = true;
        return 0;  // ends the transfer with a write error
    }
    if (sink->file && std::fwrite(data, 1, bytes, sink->file) != bytes) return 0;
    if (sink->text) {
        try {
            sink->text->append(data, bytes);
        } catch (const std::bad_alloc&) {
            sink->outOfMemory = true;
            return 0;
        }
    }
    sink->received += bytes;
    return bytes;
}
