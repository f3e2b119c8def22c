// Files the host writes for itself (documents, the session workspace). Not part of the public SDK.
#pragma once

#include "PMTypes.h"

#include <string>
#include <vector>

namespace hostimpl {

// CRC-32 (the polynomial of zip and PNG) of `size` bytes; the host's files end with it.
uint32 Crc32(const uint8* data, size_t size);
// Writes `bytes` beside `path`, flushes the copy to the disk, renames it over the file and
// flushes the folder, so a failed write leaves the old file whole and no temporary file behind,
// and a crash after a successful save cannot leave the file empty.
[[nodiscard]] ErrorCode WriteFileReplacing(const std::vector<uint8>& bytes, const std::string& path);
// The most bytes the host reads of its session workspace file (documents: DocumentManager::
// kMaxFileBytes; command files: CommandFile::kMaxCommandFileBytes).
constexpr uint64 kMaxWorkspaceFileBytes = uint64(16) << 20;
// Reads the whole regular file at `path` into `bytes`. A missing file answers kFileNotFoundError;
// anything that is no regular file (a folder, a pipe, a device), a file of more than `maxBytes`
// and a failed read answer kIOError, with `message` saying why ("the file X cannot be read: it is
// a pipe"). A pipe is refused without being opened, so it never blocks.
[[nodiscard]] ErrorCode ReadWholeFile(const std::string& path, std::vector<uint8>& bytes, std::string& message,
                                      uint64 maxBytes);
// What `path` names when it exists and is no regular file ("it is a folder", "it is a pipe", "it is
// a device"), else null. Asked of the path without opening it: writing into a pipe would wait for
// a reader, and writing a device would not make a file.
const char* NotARegularFile(const std::string& path);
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
