// The two URL transfers behind the module's requests. Synchronous, on the caller's thread, with
// libcurl's easy interface; libcurl's global state is set up once, on the first transfer, and
// released when the code is unloaded. The slot decisions of IUrlTransferModule.h hold here too.
#pragma once

#include "IUrlTransferModule.h"

#include <string>

// Downloads `url` into the file at `filePath` (UTF-8; null: the body is read and dropped).
// `time` (may be null) is the time condition in and the remote file time out, as the extended
// record's time slot describes; -1 makes a headers-only request and creates no file. Returns 0,
// libcurl's error code (with its text in `errorText`), the C library's error number when the file
// cannot be created or renamed into place (with its message), or -1 without URL or handle. The
// response code and remote time are stored only after a transfer that ran (result 0).
[[nodiscard]]
int16 DownloadUrlToFile(const std::string* url, const std::string* filePath, int32* time,
                        std::string* errorText, int32* responseCode, const UrlTransferLimits& limits);

// Fetches `url` into `text`: on success the body replaces the text, on failure libcurl's text for
// the error code does. Returns 0, libcurl's error code, or -1 without URL, text or handle (then
// the text is left alone).
[[nodiscard]] int16 FetchUrlToString(const std::string* url, std::string* text, const UrlTransferLimits& limits);
