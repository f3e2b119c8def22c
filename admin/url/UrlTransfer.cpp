// URL transfers with libcurl's easy interface.
#include "UrlTransfer.h"

#include "CurlGlobal.h"

#include <curl/curl.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <random>

namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:89.0) Gecko/20100101 Firefox/89.0";

// A transfer handle that is released on every path.
class EasyHandle {
public:
    EasyHandle() : fHandle(CurlReady() ? curl_easy_init() : nullptr) {}
    ~EasyHandle() {
        if (fHandle) curl_easy_cleanup(fHandle);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    CURL* get() const { return fHandle; }

private:
    CURL* fHandle;
};

int32 AtLeastOne(int32 v) { return std::max<int32>(v, 1); }
int64 AtLeastOne(int64 v) { return std::max<int64>(v, 1); }

// The options every transfer shares. Returns libcurl's code of the first option it refused.
CURLcode SetCommonOptions(CURL* h, const std::string& url, const UrlTransferLimits& limits, int64 maxBody,
                          BodySink* sink) {
    CURLcode rc = CURLE_OK;
    auto set = [&rc](CURLcode r) {
        if (rc == CURLE_OK) rc = r;
    };
    // A body announced larger than the limit is refused before it comes; one that does not say
    // its size is stopped by ReceiveBody.
    set(SetSafeStreamingOptions(h, url.c_str(), kUserAgent, AtLeastOne(limits.connectSeconds),
                                AtLeastOne(limits.lowSpeedBytes), AtLeastOne(limits.lowSpeedSeconds),
                                static_cast<curl_off_t>(AtLeastOne(maxBody))));
    set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ReceiveBody));
    set(curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(sink)));
    sink->limit = static_cast<uint64>(AtLeastOne(maxBody));
    return rc;
}

// The transfer's result with the sink's reasons for a write error made plain.
CURLcode Perform(CURL* h, const BodySink& sink) {
    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_WRITE_ERROR && sink.overLimit) return CURLE_FILESIZE_EXCEEDED;
    if (rc == CURLE_WRITE_ERROR && sink.outOfMemory) return CURLE_OUT_OF_MEMORY;
    return rc;
}

bool HoldsNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// The file a download writes into: a new file of a unique name in the target's folder, renamed
// over the target when the download is complete and deleted otherwise.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() { Discard(); }

    // 0, or the C library's error number.
    int Create(const std::string& target) {
        if (target.empty()) return ENOENT;
        if (HoldsNul(target)) return EINVAL;
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        static std::mt19937_64 random{std::random_device{}()};
        static uint64 counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[96];
            std::snprintf(name, sizeof name, ".vrq-download-%ld-%llu-%016llx", static_cast<long>(::getpid()),
                          static_cast<unsigned long long>(++counter), static_cast<unsigned long long>(random()));
            const std::string path = folder + name;
            // 0666 so that the umask gives the file the permissions a plain create would.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return errno;
            }
            fFile = ::fdopen(fd, "wb");
            if (!fFile) {
                const int error = errno;
                ::close(fd);
                ::unlink(path.c_str());
                return error;
            }
            fPath = path;
            return 0;
        }
        return EEXIST;
    }

    std::FILE* File() const { return fFile; }

    // Closes the file and renames it over the target: 0, or the C library's error number (the
    // pending file is then deleted and the target left as it was).
    int Commit(const std::string& target) {
        const int closed = std::fclose(fFile);
        fFile = nullptr;
        int error = closed == 0 ? 0 : errno;
        if (error == 0 && std::rename(fPath.c_str(), target.c_str()) != 0) error = errno;
        if (error == 0) fPath.clear();
        Discard();
        return error;
    }

    void Discard() {
        if (fFile) std::fclose(fFile);
        fFile = nullptr;
        if (!fPath.empty()) ::unlink(fPath.c_str());
        fPath.clear();
    }

private:
    std::string fPath;
    std::FILE* fFile = nullptr;
};

void SetText(std::string* out, const char* text) {
    if (out) out->assign(text ? text : "");
}

}  // namespace

int16 DownloadUrlToFile(const std::string* url, const std::string* filePath, int32* time, std::string* errorText,
                        int32* responseCode, const UrlTransferLimits& limits) {
    if (!url) return -1;
    EasyHandle handle;
    CURL* h = handle.get();
    if (!h) return -1;

    const bool timeOnly = time && *time == -1;
    PendingFile pending;
    if (filePath && !timeOnly) {
        if (const int error = pending.Create(*filePath)) {
            SetText(errorText, std::strerror(error));
            return static_cast<int16>(error);
        }
    }

    BodySink sink;
    sink.file = pending.File();
    CURLcode rc = HoldsNul(*url) ? CURLE_URL_MALFORMAT : SetCommonOptions(h, *url, limits, limits.maxFileBytes, &sink);
    if (rc == CURLE_OK && time) {
        rc = curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
        if (rc == CURLE_OK && *time == -1) {
            // Headers only: no body comes, so the size a server announces is no reason to refuse.
            rc = curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
            if (rc == CURLE_OK) rc = curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
        } else if (rc == CURLE_OK && *time != 0) {
            rc = curl_easy_setopt(h, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
            if (rc == CURLE_OK) rc = curl_easy_setopt(h, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(*time));
        }
    }
    if (rc == CURLE_OK) rc = Perform(h, sink);
    if (rc != CURLE_OK) {
        SetText(errorText, curl_easy_strerror(rc));
        return static_cast<int16>(rc);
    }

    long response = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response);
    long conditionUnmet = 0;
    curl_easy_getinfo(h, CURLINFO_CONDITION_UNMET, &conditionUnmet);
    if (responseCode) *responseCode = static_cast<int32>(response);
    if (time) {
        curl_off_t remote = -1;
        if (curl_easy_getinfo(h, CURLINFO_FILETIME_T, &remote) != CURLE_OK) remote = -1;
        const bool fits = remote >= 0 && remote <= std::numeric_limits<int32>::max();
        *time = fits ? static_cast<int32>(remote) : -1;
    }
    // Only a complete successful answer replaces the target.
    if (pending.File() && response >= 200 && response <= 299 && !conditionUnmet) {
        if (const int error = pending.Commit(*filePath)) {
            SetText(errorText, std::strerror(error));
            return static_cast<int16>(error);
        }
    }
    return 0;
}

int16 FetchUrlToString(const std::string* url, std::string* text, const UrlTransferLimits& limits) {
    if (!url || !text) return -1;
    EasyHandle handle;
    CURL* h = handle.get();
    if (!h) return -1;

    std::string body;
    BodySink sink;
    sink.text = &body;
    CURLcode rc = HoldsNul(*url) ? CURLE_URL_MALFORMAT : SetCommonOptions(h, *url, limits, limits.maxStringBytes, &sink);
    if (rc == CURLE_OK) rc = Perform(h, sink);
    if (rc != CURLE_OK) {
        SetText(text, curl_easy_strerror(rc));
        return static_cast<int16>(rc);
    }
    *text = std::move(body);
    return 0;
}
