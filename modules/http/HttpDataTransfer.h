// The HTTP side of the data module: building a request URL from a data-source base URL, a
// statement and parameters, fetching it with libcurl's easy interface, and turning the answer's
// rows into the module's result form (fields separated by TAB, records by CR).
#pragma once

#include "PMTypes.h"

#include <string>
#include <utility>
#include <vector>

// The module's status codes (the int16 status of the argument record).
constexpr int16 kHttpDataOk = 0;
constexpr int16 kHttpDataNotConnected = -10009;   // unknown handles, or no open connection
constexpr int16 kHttpDataNoMatch = -10012;        // the server answered 404: no record matches
constexpr int16 kHttpDataBadSource = -10041;      // the data-source name is no http/https URL
constexpr int16 kHttpDataBadRequest = -10042;     // a malformed argument record or parameter table
constexpr int16 kHttpDataTransferFailed = -10044; // libcurl failed (connect, timeout, size cap ...)
constexpr int16 kHttpDataNoMemory = -10046;       // no memory service on the session, or no memory
constexpr int16 kHttpDataServerError = -10047;    // the server answered another non-2xx code

struct HttpDataLimits {
    long connectSeconds = 10;
    long totalSeconds = 60;
    int64 maxBodyBytes = int64{16} << 20;
};

struct HttpDataAnswer {
    long responseCode = 0;
    std::string body;
    std::string contentType;
    // libcurl's text for a failed transfer, or the response code of an error answer; never holds
    // the credentials.
    std::string errorText;
};

using HttpDataParams = std::vector<std::pair<std::string, std::string>>;

// kHttpDataOk when `base` parses as an absolute http or https URL, else kHttpDataBadSource.
int16 CheckHttpDataSource(const std::string& base);

// The URL of one request: `base` without its fragment, with the query items appended in order,
// each name and value percent-encoded (RFC 3986 unreserved characters stay). Status chaining:
// returns `status` unchanged when it is not 0; else 0, kHttpDataBadSource or kHttpDataNoMemory.
int16 BuildHttpDataUrl(int16 status, const std::string& base, const HttpDataParams& query, std::string& url);

// GET `url`, with HTTP basic authentication when `user` is not empty. 0 for any HTTP answer
// (its code and body in `answer`), else kHttpDataTransferFailed with libcurl's text.
int16 HttpDataGet(const std::string& url, const std::string& user, const std::string& password,
                  const HttpDataLimits& limits, HttpDataAnswer& answer);

// The answer body as records: lines (LF, CRLF or CR ends) become records separated by CR, no CR
// after the last; in CSV (`csv`) the comma-separated, optionally double-quoted fields become
// TAB-separated, in tab-separated text the TABs stay. A TAB, CR or LF inside a quoted CSV field
// becomes a space, since it would split the field or record. Empty lines are dropped.
std::string HttpDataToRecords(const std::string& body, bool csv);
