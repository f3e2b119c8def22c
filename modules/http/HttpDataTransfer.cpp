// HTTP requests of the data module with libcurl's easy and URL interfaces.
#include "HttpDataTransfer.h"

#include "url/CurlGlobal.h"

#include <curl/curl.h>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr const char* kUserAgent = "VRQ HTTP Data Module/1";

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
// Strings returned by libcurl must go back through curl_free; the default deleter of unique_ptr
// would use delete on them.
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

bool HoldsNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// The parsed base URL, or null when it is not an absolute http/https URL.
UrlPtr ParseBase(const std::string& base) {
    // The text is passed on as a C string, so a zero byte inside it would cut the URL short
    // without notice.
    if (base.empty() || HoldsNul(base)) return nullptr;
    UrlPtr u(curl_url());
    // With no flags set libcurl does not guess a missing scheme, so a bare host name is refused
    // here.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return nullptr;
    char* raw = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return nullptr;
    const CurlString scheme(raw);
    const std::string s = scheme ? scheme.get() : "";
    if (s != "http" && s != "https") return nullptr;
    return u;
}

// Percent-encodes all but the unreserved characters.
bool Escape(CURL* h, const std::string& text, std::string& out) {
    // The explicit length keeps a zero byte inside the text, encoded as %00. libcurl reads length
    // 0 as "measure the string", which for an empty std::string still gives an empty result.
    const CurlString escaped(curl_easy_escape(h, text.data(), static_cast<int>(text.size())));
    if (!escaped) return false;
    out = escaped.get();
    return true;
}

// Appends one field to `out`, keeping field and record separators out of it.
void AppendField(std::string& out, const std::string& field) {
    for (char c : field) out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

}  // namespace

int16 CheckHttpDataSource(const std::string& base) {
    return ParseBase(base) ? kHttpDataOk : kHttpDataBadSource;
}

int16 BuildHttpDataUrl(int16 status, const std::string& base, const HttpDataParams& query, std::string& url) {
    // An earlier failure passes through and `url` is not touched, so a caller can chain steps and
    // test the status once.
    if (status != 0) return status;
    if (!CurlReady()) return kHttpDataNoMemory;
    UrlPtr u = ParseBase(base);
    if (!u) return kHttpDataBadSource;
    // The fragment never goes to a server; whatever follows a '#' in the base is dropped.
    curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
    EasyPtr h(curl_easy_init());
    if (!h) return kHttpDataNoMemory;
    for (const auto& item : query) {
        std::string name, value;
        if (!Escape(h.get(), item.first, name) || !Escape(h.get(), item.second, value)) return kHttpDataNoMemory;
        // Name and value are encoded separately, so an '&' or '=' inside them can't be taken for a
        // separator. A query already in the base is kept: "?x=1" with the item list=1 becomes
        // "?x=1&list=1".
        const std::string pair = name + "=" + value;
        // Already encoded: appended as it stands, with '&' between items.
        if (curl_url_set(u.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY) != CURLUE_OK)
            return kHttpDataNoMemory;
    }
    char* raw = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) return kHttpDataBadSource;
    const CurlString full(raw);
    url = full.get();
    return kHttpDataOk;
}

int16 HttpDataGet(const std::string& url, const std::string& user, const std::string& password,
                  const HttpDataLimits& limits, HttpDataAnswer& answer) {
    // Reset before anything can fail, so an early return leaves code 0 and empty texts and nothing
    // from an earlier answer.
    answer = HttpDataAnswer();
    if (!CurlReady()) return kHttpDataNoMemory;
    EasyPtr handle(curl_easy_init());
    CURL* h = handle.get();
    if (!h) return kHttpDataNoMemory;
    if (HoldsNul(url) || HoldsNul(user) || HoldsNul(password)) return kHttpDataBadRequest;

    // Limits below 1 are raised to 1, since libcurl takes a total time of 0 as no limit. The
    // connect time can't exceed the total: 10 and 5 seconds give 5 for both.
    const long total = std::max<long>(limits.totalSeconds, 1);
    const long connect = std::min<long>(std::max<long>(limits.connectSeconds, 1), total);
    const int64 cap = std::max<int64>(limits.maxBodyBytes, 1);
    // The sink points into `answer` and is itself handed to libcurl by address, so both must
    // outlive the transfer.
    BodySink sink;
    sink.text = &answer.body;
    sink.limit = static_cast<uint64>(cap);

    CURLcode rc = CURLE_OK;
    // Keeps the first failure. Later options are still set, but the transfer below runs only if
    // none of them failed.
    auto set = [&rc](CURLcode r) {
        if (rc == CURLE_OK) rc = r;
    };
    // Credentials never follow a redirect to another host (libcurl's default,
    // CURLOPT_UNRESTRICTED_AUTH stays off).
    set(SetSafeTransferOptions(h, url.c_str(), kUserAgent, total, connect, static_cast<curl_off_t>(cap)));
    set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ReceiveBody));
    set(curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&sink)));
    // A password without a user name is not sent.
    if (!user.empty()) {
        set(curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
        set(curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str()));
        set(curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str()));
    }
    if (rc == CURLE_OK) rc = curl_easy_perform(h);
    // libcurl reports a callback that stops the transfer as a plain write error. The sink's flags
    // tell the cause, so the error text can name the size limit or the lack of memory.
    if (rc == CURLE_WRITE_ERROR && sink.overLimit) rc = CURLE_FILESIZE_EXCEEDED;
    if (rc == CURLE_WRITE_ERROR && sink.outOfMemory) rc = CURLE_OUT_OF_MEMORY;
    if (rc != CURLE_OK) {
        // Drops what had arrived before the failure, so a partial body can't be taken for a full
        // set of rows.
        answer.body.clear();
        answer.errorText = curl_easy_strerror(rc);
        return kHttpDataTransferFailed;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.responseCode);
    char* type = nullptr;
    // The string belongs to the handle and is released with it, so it is copied before this
    // function returns.
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) answer.contentType = type;
    return kHttpDataOk;
}

// Works through the body one character at a time: `field` collects text, `record` the finished
// fields, `out` the finished records. The CSV body a,"b,c" followed by an empty line and "d""e"
// gives a, TAB, b,c, then CR, then d"e.
std::string HttpDataToRecords(const std::string& body, bool csv) {
    std::string out;
    std::string record;
    std::string field;
    bool quoted = false;      // inside a quoted CSV field
    bool recordHasText = false;
    auto endField = [&]() {
        // `record` alone can't show that a field came before, as the first may be empty. For ",b"
        // the flag set by the first field makes the second add its TAB, so the empty column is
        // kept.
        if (!record.empty() || recordHasText) record += '\t';
        AppendField(record, field);
        recordHasText = true;
        field.clear();
    };
    auto endRecord = [&]() {
        if (csv) endField();
        else AppendField(record, field), field.clear();
        // A record made of nothing but one empty field is an empty line.
        if (!record.empty()) {
            // The CR goes in front of each record but the first, so none trails at the end.
            if (!out.empty()) out += '\r';
            out += record;
        }
        record.clear();
        recordHasText = false;
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (csv && quoted) {
            if (c == '"' && i + 1 < body.size() && body[i + 1] == '"') {
                // A doubled quote stands for one quote character; the extra step of `i` keeps its
                // second half from closing the field.
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            // Skips the separator tests below, so commas and line ends inside quotes stay in the
            // field.
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            endRecord();
        } else if (csv && c == '"' && field.empty()) {
            // A quote opens a quoted field only while the field is still empty; in ab"c it is
            // ordinary text.
            quoted = true;
        } else if (csv && c == ',') {
            endField();
        } else if (!csv && c == '\t') {
            record += field;
            record += '\t';
            field.clear();
        } else {
            field += c;
        }
    }
    // The last line may lack a line end: for "a\nb" the loop stops with "b" still in `field`. A
    // quoted field that is never closed also ends here, with the text it has.
    if (!field.empty() || !record.empty() || quoted) endRecord();
    return out;
}
