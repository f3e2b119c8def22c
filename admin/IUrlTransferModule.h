// The URL transfer of VRQ Ostrel-UI: a module on the session (module code "AQMl") that downloads a
// URL into a file, optionally only when the remote file is newer, or fetches a URL into a string.
// Senders reach it like every other module: query the session for IUrlTransferModule and hand
// HandleRequest a request block in the large form, whose extended record carries the arguments.
//
// The request block and the extended record are byte layouts shared by every plug-in, so they are
// given here as offsets, not as structs: read and write them with UrlTransfer::ReadField and
// UrlTransfer::WriteField (memcpy), never by casting the memory to a struct.
//
// Decisions about what the slots hold:
// - Texts (URL, file path, body, error text) are the sender's own std::string objects, passed by
//   address: both sides are built with the same compiler and library, and a std::string carries
//   its own length, so an output can never overrun its destination and a URL or path may hold any
//   byte but NUL (a text holding NUL is refused, since libcurl and the file system would cut it).
// - How much an output may receive is bounded by the module instead: a body (string or file) is
//   refused beyond the limits below with libcurl's "file size exceeded" code (63), and error texts
//   are the short fixed texts of libcurl or the C library.
// - Numbers are int32 in the sender's memory; an address slot may be null where the table says so.
// - Only http and https URLs are transferred, also when a server redirects; redirects are
//   followed, at most 5 of them. Proxy and TLS settings are libcurl's defaults.
// - A download writes into a new file of a unique name beside the target and renames it over the
//   target only when the server answered 2xx with the whole body. Any other outcome (failure,
//   not-modified, an error page, a time condition the remote file did not meet) leaves an
//   existing target untouched and creates none.
#pragma once

#include "IModuleInterface.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

constexpr InterfaceID IID_IURLTRANSFERMODULE{0xFA406};
constexpr ImplementationID kUrlTransferModuleImpl{0xFA406};

// The module code under which senders route to this module: "AQMl", first letter most significant.
constexpr uint32 kUrlTransferModuleCode = 0x41514D6C;

// Opcodes.
constexpr int32 kUrlFetchToStringOp = 1319;
constexpr int32 kUrlDownloadToFileOp = 1322;

// Block results: 0 when the transfer's result code is 0, kUrlTransferFailed otherwise (the code
// itself goes into the record's result slot), kUrlUnknownRequest for any other opcode or a block
// without an extended record.
constexpr int32 kUrlTransferFailed = -6080;
constexpr int32 kUrlUnknownRequest = -1;

// Limits of every transfer of one module (one session). Each session starts with the defaults;
// SetLimits changes them for later requests of that session. Nothing is read from the environment.
//
// A transfer has no limit on its whole duration: a large asset on a slow link may take as long as
// it needs while it keeps coming. What ends a transfer that does not finish is the connect limit,
// the low-speed limit (a server that stalls, before its answer or in the middle of a body) and the
// size limit (a body that never ends).
struct UrlTransferLimits {
    // Connecting to the server.
    int32 connectSeconds = 30;
    // The low-speed limit: a transfer whose speed stays below lowSpeedBytes bytes per second for
    // lowSpeedSeconds seconds in a row ends with libcurl's timeout (28), fetch and download alike.
    int32 lowSpeedBytes = 1024;
    int32 lowSpeedSeconds = 60;
    // Body bytes a fetch may put into its string.
    int64 maxStringBytes = int64{64} << 20;
    // Body bytes a download may write into its file (and a download without a file may read).
    int64 maxFileBytes = int64{1} << 30;
};

class IUrlTransferModule : public IModuleInterface {
public:
    static constexpr InterfaceID kDefaultIID = IID_IURLTRANSFERMODULE;
    // HandleRequest (inherited) serves kUrlFetchToStringOp and kUrlDownloadToFileOp.
    virtual UrlTransferLimits GetLimits() const = 0;
    // Values below 1 are taken as 1 (a second, a byte): a transfer always has its bounds.
    virtual void SetLimits(const UrlTransferLimits& limits) = 0;
};

namespace UrlTransfer {

// The extended record: 2,440 bytes; the module reads only the slots below.
namespace Args {
constexpr std::size_t kSize = 2440;

// Both requests: const std::string* holding the URL.
constexpr std::size_t kUrl = 584;

// Download (kUrlDownloadToFileOp).
// const std::string*: the target file path in UTF-8, or null to read the body without keeping it.
constexpr std::size_t kFilePath = 592;
// int32* or null. In: -1 asks for the remote file time only (no body, no file), 0 downloads
// unconditionally, any other value is seconds since 1970 and downloads only when the remote file
// was modified later. Out, after a transfer that ran: the remote file time as the server gave it,
// -1 when it gave none (or one an int32 cannot hold).
constexpr std::size_t kTime = 600;
// int32* or null. Out: 0, libcurl's error code, or the C library's error number when the file
// cannot be created or put in place; -1 without a URL or a transfer handle.
constexpr std::size_t kResultCode = 608;
// std::string* or null. Out on failure: libcurl's text for its code or the C library's message.
constexpr std::size_t kErrorText = 616;
// int32* or null. Out, after a transfer that ran: the HTTP response code (of the last response
// when redirects were followed).
constexpr std::size_t kResponseCode = 624;

// Fetch (kUrlFetchToStringOp).
// std::string*. Out: the body on success (replacing what the string held), libcurl's error text
// on failure.
constexpr std::size_t kBody = 592;
// int32*. Out: the transfer's result code (0, libcurl's code, or -1 without URL, string or handle).
constexpr std::size_t kFetchResultCode = 600;
}  // namespace Args

// Reads a value of T from `record` at `offset` (unaligned access is fine).
template <class T>
T ReadField(const void* record, std::size_t offset) {
    static_assert(std::is_trivially_copyable<T>::value, "record fields are plain values");
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

// Writes `value` into `record` at `offset`.
template <class T>
void WriteField(void* record, std::size_t offset, T value) {
    static_assert(std::is_trivially_copyable<T>::value, "record fields are plain values");
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

}  // namespace UrlTransfer
