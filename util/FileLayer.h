// The engine's file layer: status-chained wrappers over POSIX descriptor input and output taking
// UTF-8 paths, helpers for paths held in memory blocks, the conversions between the engine's
// Windows-form paths and slash paths, file tests, and the hardware address text that makes
// temporary file names unique.
//
// Every file operation that takes a status returns a non-zero status unchanged without doing
// anything (FileDelete excepted). The optional OS error out-parameter is set to 0 first and to the
// system's error number on failure; two operations use it for a condition that is no failure
// (kOSErrorFileMissing when a file to delete was missing, kOSErrorEndOfFile when a read met the
// end of the file).
#pragma once

#include "PMTypes.h"

#include <vector>

// A descriptor of the file layer: a system file descriptor that fits the signed 16-bit field
// callers store. 0 is a valid descriptor; only negative values mean "no file".
using FileDescriptor = int16;
constexpr FileDescriptor kNoFile = -1;

// Statuses of the file layer.
constexpr int16 kPathHelperError = -1;     // a path helper got no path variable or no memory; no date
constexpr int16 kFileOpenError = -2;
constexpr int16 kFileGetEOFError = -3;
constexpr int16 kFileSetEOFError = -4;
constexpr int16 kFileReadError = -5;
constexpr int16 kFileWriteError = -6;      // also a write of fewer bytes than asked
constexpr int16 kFileGetPosError = -7;
constexpr int16 kFileSetPosError = -8;     // also an unknown positioning mode
constexpr int16 kFileDeleteError = -9;     // for another reason than a missing file
constexpr int16 kFileCreateError = -11;    // also when the file exists
constexpr int16 kFileExchangeError = -12;

// OS error values that report a condition, not a failure.
constexpr int16 kOSErrorFileMissing = 2;
constexpr int16 kOSErrorEndOfFile = -1;

// Permissions of FileOpen.
constexpr int16 kFileReadWrite = 0;         // 3 means read-write too
constexpr int16 kFileReadOnly = 1;          // any value but 0, 2 and 3
constexpr int16 kFileWriteOnly = 2;

// Positioning modes of FileSetPos.
constexpr int16 kFileFromStart = 1;         // 0 means from the start too
constexpr int16 kFileFromEnd = 2;
constexpr int16 kFileFromMark = 3;

// Reads and writes move at most this many bytes per system call.
constexpr int32 kFileChunkSize = 65534;
// Paths are UTF-8 C strings in buffers of this size.
constexpr int32 kPathBufferSize = 1024;

// ---- File operations -------------------------------------------------------------------------

// Creates an empty file (read-write) and closes it; fails with kFileCreateError when the file
// exists. The creator and file-type codes are accepted and not used. A missing path returns 0.
[[nodiscard]] int16 FileCreate(const char* path, uint32 creator, uint32 fileType, int16* osError, int16 status);
// Opens an existing file (never creates): permission 0 or 3 read-write, 2 write-only, other values
// read-only. Stores the descriptor, kNoFile on failure (kFileOpenError). A missing path or
// descriptor pointer returns 0 and does nothing.
[[nodiscard]]
int16 FileOpen(const char* path, int16 permission, FileDescriptor* descriptor, int16* osError, int16 status);
// Closes a descriptor of 0 or above; negative values are ignored.
void FileClose(FileDescriptor descriptor);
// Moves `*count` bytes in chunks of at most kFileChunkSize and stores the count actually moved.
// A read that meets the end of the file stops there with status 0 and the OS error
// kOSErrorEndOfFile. A failed read gives kFileReadError, a failed or short write kFileWriteError
// (a short write with the OS error 0). A missing count returns the status.
[[nodiscard]] int16 FileRead(FileDescriptor descriptor, void* buffer, int32* count, int16* osError, int16 status);
[[nodiscard]] int16 FileWrite(FileDescriptor descriptor, const void* data, int32* count, int16* osError, int16 status);
// The file's length, the position kept; kFileGetEOFError (length -1) when it cannot be learned or
// passes the 32-bit range. A missing length pointer returns the status.
[[nodiscard]] int16 FileGetEOF(FileDescriptor descriptor, int32* length, int16* osError, int16 status);
// Cuts or extends the file to `length` bytes; kFileSetEOFError on failure.
[[nodiscard]] int16 FileSetEOF(FileDescriptor descriptor, int32 length, int16* osError, int16 status);
// The current position; kFileGetPosError on failure with the position untouched.
[[nodiscard]] int16 FileGetPos(FileDescriptor descriptor, int32* position, int16* osError, int16 status);
// Mode 0 or 1 from the start, 2 from the end, 3 from the current position; another mode returns
// kFileSetPosError at once (OS error 0), as does a failed seek (with the OS error).
[[nodiscard]] int16 FileSetPos(FileDescriptor descriptor, int16 mode, int32 offset, int16* osError, int16 status);
// Deletes the file whatever status comes in (failure paths remove half-written files and pass
// their failure along). A missing file sets the OS error to kOSErrorFileMissing and returns the
// status; another failure gives kFileDeleteError; success returns the incoming status.
[[nodiscard]] int16 FileDelete(const char* path, int16* osError, int16 status);
// Swaps the two files: A gets B's contents and B gets A's. Where the file system can exchange two
// names in one step (renameat2 with RENAME_EXCHANGE) it does, so that at no moment is either name
// missing; elsewhere it falls back to FileExchangeByRenames. Returns 0 (also when either path is
// missing) or kFileExchangeError, and after a failure both files keep their old names.
[[nodiscard]] int16 FileExchange(const char* pathA, const char* pathB, int16 status);
// The exchange through a third name, for file systems without an exchange of their own: A is
// renamed to a unique temporary name in A's folder (kExchangeTempPrefix, six characters,
// kExchangeTempSuffix), B to A, and the temporary name to B; a failed step renames back what it
// had moved. Between the second and the third rename B's name is missing, and a crash there
// leaves A's former contents under the temporary name (see IsExchangeTempName). Same contract as
// FileExchange.
[[nodiscard]] int16 FileExchangeByRenames(const char* pathA, const char* pathB, int16 status);
// The temporary names of FileExchangeByRenames: "NW072548-" and six characters, then ".TMP".
constexpr const char* kExchangeTempPrefix = "NW072548-";
constexpr const char* kExchangeTempSuffix = ".TMP";
// True when the file name (no folder) is one that FileExchangeByRenames makes.
bool IsExchangeTempName(const char* fileName);
// Flushes the file's data to the disk (fsync); kFileWriteError with the OS error when it fails.
[[nodiscard]] int16 FileSync(FileDescriptor descriptor, int16* osError, int16 status);
// Flushes the folder itself (fsync of the folder), so that names created, renamed or deleted in
// it survive a crash; kFileWriteError with the OS error when it fails. A file system that cannot
// flush a folder (EINVAL) counts as success.
[[nodiscard]] int16 FileSyncFolder(const char* folderPath, int16* osError, int16 status);
// Makes `count` bytes the whole contents of the file at `path` so that a crash or a failure leaves
// either the old file or the new one, never a cut one: the bytes go to a temporary file of a name
// no one else holds in the same folder (the file's name, a dot, six characters, ".tmp"), are
// flushed to the disk, the temporary file is renamed over the file and the folder is flushed.
// A file that existed keeps its permissions. On failure the temporary file is deleted and the file
// is as it was: kFileCreateError when no temporary file can be made, kFileWriteError when writing,
// flushing or the rename fails (the OS error says why). A missing path returns 0. A save holds a
// lock (flock) on its temporary file until the rename; temporary files of the same file that no
// save holds, which only a crash leaves, are deleted by the next save.
[[nodiscard]] int16 FileWriteReplacing(const char* path, const void* data, int32 count, int16* osError, int16 status);
// ---- Fault injection (a test hook) ----------------------------------------------------------
//
// Compiled in always and inert unless the environment variable VRQ_FILE_FAULT is set. Its value
// "<action>:<operation>:<N>[:<path text>]" is read at the first read, write, flush or rename that
// finds it set and kept from then on: at the Nth operation of the kind ("read" a read system call
// of FileRead, "write" a write system call of FileWrite, "flush" FileSync, "rename" a rename or
// exchange of two names) whose file's path holds the path text, the action "enospc" fails that one
// operation as a full disk would (ENOSPC; a read fails as an I/O error, EIO) and "kill" stops the
// process there (SIGKILL to itself). VRQ_FILE_EXCHANGE=renames makes
// FileExchange take the road through a third name, as on a file system without the exchange.
// Kill, full-disk and crash-recovery tests drive saves with it (tests/kill).
constexpr const char* kFileFaultVariable = "VRQ_FILE_FAULT";
constexpr const char* kFileExchangeVariable = "VRQ_FILE_EXCHANGE";

// Report writers call this after writing; the system needs nothing flushed here.
[[nodiscard]] int16 FileFlushVolume(int16 volume, int32 unused, int16* osError, int16 status);
// True when the path names an existing file that is not a folder.
bool FileExists(const char* path);
// The file's modification time (seconds since 1970, so a larger value is a later change) and 0;
// kPathHelperError when the path is missing or empty, names nothing or a folder.
[[nodiscard]] int16 FileGetModDate(const char* path, uint32* date);
// The file's length (opened read-only and closed again); 0 with the OS error when it cannot be
// opened, -1 with the OS error when its length cannot be learned or passes the 32-bit range.
int32 FileGetSizeByPath(const char* path, int16* osError);
// The folder part of the path, up to and including its last slash (empty when there is none),
// written as a UTF-8 C string cut to the destination's size.
void GetPathFolderUTF8(const char* path, char* destination, int32 destinationSize);

// Shows the host's folder chooser with `title` (not translated). When the user picks a folder,
// writes its path as UTF-8 into `destination` (cut to destinationSize - 1 bytes, terminated)
// and returns true; false when cancelled, and the destination is left alone.
[[nodiscard]] bool ChooseFolderPath(const unsigned char* title, char* destination, int32 destinationSize);

// ---- Heap paths ------------------------------------------------------------------------------
//
// A heap path is a C string in a memory block of the memory service, owned through a pointer
// variable that these helpers replace and free. Each returns 0, or kPathHelperError when the
// variable's address is missing or no memory is obtained. The separator is the system's, '/'.

// Frees the old path and stores a zero-filled copy of the string (a missing string counts as
// empty); the variable is left null when no block is obtained.
[[nodiscard]] int16 PathAssign(char** pathVar, const char* text);
// Stores the folder part of the path, up to and including its last slash (empty when there is
// none or the path is missing); the old path stays when no block is obtained.
[[nodiscard]] int16 PathAssignFolder(char** pathVar, const char* path);
// Stores the old path, a slash when the old path is not empty and does not already end in one, and
// the component (which may be missing). The old path stays when no block is obtained.
[[nodiscard]] int16 PathAppend(char** pathVar, const char* component);
// Frees the path and sets the variable to null.
[[nodiscard]] int16 PathFree(char** pathVar);

// ---- Slash-path conversions ------------------------------------------------------------------
//
// Paths that cross to scripts and to the HTTP asset code are slash paths of the Mac form; the
// engine's stored paths are of the Windows form. Both conversions are string functions: they
// never look at the file system. Results are cut to 1,023 bytes.

// A path beginning with a slash is copied unchanged. Otherwise the result is "/Volumes/" and the
// whole path (flag 0), or "/" and what follows the first backslash (flag not 0), with backslashes
// turned into slashes and slashes into colons: 'C:\a\b' gives '/Volumes/C:/a/b' with flag 0 and
// '/a/b' with flag 1. Returns kPathHelperError for a missing destination or a missing or empty
// path, else 0. The destination holds kPathBufferSize bytes.
[[nodiscard]] int16 NativePathToSlashPath(char* destination, const char* path, int16 flag);
// A source not beginning with a slash is copied unchanged. Otherwise the leading "/Volumes/" (in
// any case) or the leading slash is dropped, the first component becomes the volume followed by a
// colon when more follows, and slashes become backslashes: '/Volumes/C/a/b' and '/C/a/b' give
// 'C:\a\b', '/D' gives 'D'. Source and destination may be the same buffer of kPathBufferSize bytes.
void SlashPathToNative(const char* source, char* destination);

// ---- Hardware address ------------------------------------------------------------------------

// One network interface as the address text needs it.
struct NetworkAdapterInfo {
    int32 index = 0;           // the system's interface index
    bool loopback = false;
    std::vector<uint8> address;  // the hardware address
};

// Writes the first six bytes of the hardware address of the adapter with the lowest index (the
// first listed among equal indexes), skipping loopback adapters and adapters with fewer than six
// address bytes, as "%02x:%02x:%02x:%02x:%02x:%02x" into a destination of at least 18 bytes.
// Returns 0, or ENODEV when no adapter qualifies (the destination untouched).
int32 FormatAdapterAddressText(const std::vector<NetworkAdapterInfo>& adapters, char* destination);
// The same over the machine's interfaces (getifaddrs, AF_PACKET entries). Returns 0, the system's
// error number when the interfaces cannot be listed, or ENODEV when none qualifies; the
// destination is untouched unless 0 is returned. Callers remove the colons and use the twelve
// digits in temporary file names.
int32 GetMacAddressText(char* destination);
