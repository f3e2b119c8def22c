// Small file-system helpers of the merge engine and the index-file scan: splitting a stored
// Windows-form path into folder and file name, telling whether an asset names a document or a
// group picture, comparing the modification dates of two files, and copying a folder tree.
//
// Stored paths use the backslash as separator and only the last one counts. Files and folders of
// the host are UTF-8 paths (the host's own currency for files, as DocumentManager takes them).
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <string>

// ---- Splitting stored paths --------------------------------------------------------------------
//
// Both splitters write into destinations of the given sizes and never past them: a part that does
// not fit (a length-prefixed field of N bytes holds N - 1 characters, a C-string buffer of N bytes
// N - 1 bytes and a NUL) fails the whole split, and both destinations are then left empty, so a
// cut folder or name is never taken for a real one.

// Splits the length-prefixed path at its last backslash at position k (counting characters from
// 0; k is 0 when there is none). The folder is the first k + 1 characters, the backslash included,
// when k is above 0, else empty; the name is the rest. 'C:\a\b.txt' gives 'C:\a\' and 'b.txt'; a
// path whose only backslash is its first character gives an empty folder and the whole path.
// Returns 0; kPathHelperError when an argument is missing or a size is below 1 (nothing is
// written) or a part does not fit.
[[nodiscard]]
int16 SplitPStrPath(const unsigned char* path, unsigned char* folder, int32 folderSize, unsigned char* name,
                    int32 nameSize);
// Splits the C-string path at its last backslash at index n (0 when there is none). The folder is
// the first n bytes, without the backslash; the name is the whole path when n is 0, else what
// follows the backslash. 'C:\a\b.txt' gives 'C:\a' and 'b.txt'. Returns as SplitPStrPath.
[[nodiscard]] int16 SplitCStrPath(const char* path, char* folder, int32 folderSize, char* name, int32 nameSize);

// ---- Asset kinds -------------------------------------------------------------------------------

// File kinds of an asset as the merge engine's asset resolution stores them.
constexpr int16 kAssetOtherFile = 0;
constexpr int16 kAssetDocumentOrGroupPicture = 1;
constexpr int16 kAssetForcedKind = 3;

// kAssetForcedKind when `forced` is not 0; otherwise kAssetDocumentOrGroupPicture when the file
// name's extension (GetFileExtension) is ".indd" or ".gp" in any case of ASCII letters, else
// kAssetOtherFile (also for a missing path).
int16 IsDocumentOrGroupPictureFile(const char* path, int16 forced);

// ---- File dates --------------------------------------------------------------------------------

// True when both modification times can be read and A's is earlier than B's, to the file
// system's full resolution (files written within one second are still told apart).
bool IsFileOlderThan(std::string fileA, std::string fileB);

// ---- Folder copy -------------------------------------------------------------------------------

constexpr int16 kCopyFolderDone = 0;
constexpr int16 kCopyFolderFailed = 1;

// Copies the files of `source` into `destination`, creating `destination` when it is missing
// (one level), and with `recursive` its subfolders the same way into folders of the same names.
// Entries are taken in the order the file system lists them; names beginning with "." are not
// copied unless they are folders (copied when recursive). A file is never copied over an entry
// of its name that exists in the destination.
//
// Symbolic links are never followed, on either side: a link in the source is copied as a link
// with the same target text (a link to a folder is not walked into), and the copy never writes
// through a link that stands in the destination under an entry's name. Entries that are neither
// folders, files nor links (pipes, sockets, devices) are skipped: they have no contents to copy.
//
// Returns kCopyFolderDone, or kCopyFolderFailed when the source does not exist (the error text is
// then not touched) or a step failed (the destination cannot be made, the source cannot be listed,
// an entry cannot be copied): the first failure stops the walk, its file-system error text goes
// into `errorText`, and what was copied before it stays (a file whose copy failed half-way is
// removed). `source` and `destination` themselves may be links to folders: the caller named them.
[[nodiscard]]
int16 CopyFolderTree(const std::string& source, const std::string& destination, bool recursive, PMString& errorText);

// ---- Paths a requester names for the engine to write later --------------------------------------

// What a requested output path must be, or become once written.
enum class RequestedPathKind { RegularFile, Folder };
// True when `path` (UTF-8) may be taken as an output the engine writes later: absolute, without
// "." or ".." parts, every folder on the way an existing folder reached through no symbolic link,
// and the last part either missing (it will be made) or an existing regular file (RegularFile) or
// folder (Folder) that is not a link itself. Nothing is made, changed or deleted.
[[nodiscard]] bool IsTakeableOutputPath(const char* path, RequestedPathKind kind);
