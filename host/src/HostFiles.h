// Files the host writes for itself (documents, the session workspace). Not part of the public SDK.
#pragma once

#include "PMTypes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace hostimpl {

// CRC-32 (the polynomial of zip and PNG) of `size` bytes; the host's files end with it.
uint32 Crc32(const uint8* data, size_t size);
// Writes `bytes` beside `path` and renames the copy over it, so a failed write leaves the old
// file whole and no temporary file behind.
[[nodiscard]] ErrorCode WriteFileReplacing(const std::vector<uint8>& bytes, const std::string& path);
// The file writer's fault switch, a test hook read as the engine's file layer reads it: inert
// unless VRQ_FILE_FAULT ("<kill|enospc>:<write|flush|rename>:<N>[:<path text>]") is set, read at
// the first operation that finds it set. At the Nth operation of the kind whose path holds the path
// text it stops the process (SIGKILL) or answers true: the caller fails that operation as on a
// full disk (errno ENOSPC).
enum class HostFileFault { kWrite, kFlush, kRename };
inline bool InjectedFileFault(HostFileFault operation, const std::string& path) {
    struct Switch {
        bool read = false, kill = false;
        std::string operation, within;
        long at = 0, seen = 0;
    };
    static Switch fault;
    if (!fault.read) {
        const char* value = std::getenv("VRQ_FILE_FAULT");
        if (!value || !*value) return false;
        fault.read = true;
        const std::string text = value;
        const size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
        if (b == std::string::npos) return false;
        const size_t c = text.find(':', b + 1);
        fault.kill = text.compare(0, a, "kill") == 0;
        if (!fault.kill && text.compare(0, a, "enospc") != 0) return false;
        fault.operation = text.substr(a + 1, b - a - 1);
        fault.at = std::atol(text.substr(b + 1, c == std::string::npos ? c : c - b - 1).c_str());
        if (c != std::string::npos) fault.within = text.substr(c + 1);
    }
    static const char* const kNames[] = {"write", "flush", "rename"};
    if (fault.at <= 0 || fault.operation != kNames[static_cast<int>(operation)]) return false;
    if (path.find(fault.within) == std::string::npos || ++fault.seen != fault.at) return false;
    if (fault.kill) ::kill(::getpid(), SIGKILL);
    errno = ENOSPC;
    return true;
}

// Every host file is framed alike: an 8-byte magic, a 32-bit big-endian format version, the body,
// and the CRC-32 of everything before it.
enum class FileFrame { kSound, kForeign, kDamaged, kOtherVersion };
// Checks the frame of `bytes` (magic first, then checksum, then version); when sound, the body
// lies at [bodyAt, bodyAt + bodySize). `version` receives the version found.
FileFrame CheckFileFrame(const std::vector<uint8>& bytes, const char (&magic)[8], uint32 expectedVersion,
                         uint32& version, size_t& bodyAt, size_t& bodySize);
// The same file, compared by canonical path (the file need not exist).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace hostimpl
