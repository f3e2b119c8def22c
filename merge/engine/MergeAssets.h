// Merge asset resolution: turning a reference from record data (an absolute path, a path relative
// to the document, a bare file name, a URL, or a master spread's name) into the file (or master
// spread) a merge places, and downloading URL assets once into the folder "HTTP-ASSETS" beside the
// document through the URL transfer (module "AQMl", request 1322).
//
// Paths are POSIX and UTF-8. A reference beginning with "/" is absolute as it stands; "./"
// references join the base folder (GetAssetBaseFolder, JobDocuments.h) with "/"; drive-letter ("C:\...") and
// volume ("Disk:Folder:File") forms are foreign and never found; anything else is a name to be
// searched for: only what follows its last "/" or "\" is looked for, in the document's folder, the
// data file's folder, the caller's folder and the ten search folders of the preferences, then
// among the master spreads.
//
// Record data is untrusted, so:
// - a document without a file has no base folder: "./" references and URLs are not found (never
//   resolved against the working directory);
// - only http and https URLs with a host are transferred, never one holding a control character;
//   bytes a URL may not carry are percent-encoded before the transfer;
// - a URL's file name never carries its user information; a name that is no safe file-name
//   component (too long, not UTF-8) is replaced by a hash of the URL;
// - every path is held in kAssetPathSize bytes; one that does not fit with its terminating zero is
//   not found, and nothing is ever written past a buffer;
// - a download that failed leaves no file behind.
#pragma once

#include "PathUtils.h"
#include "PMString.h"
#include "PMTypes.h"
#include "ResolvedAssets.h"
#include "StoryText.h"

#include <string>

class IDataBase;

// Paths are held in buffers of this size: at most kAssetPathSize - 1 bytes and a zero.
constexpr int32 kAssetPathSize = 1024;

// Asset kinds besides the file kinds of PathUtils.h (kAssetOtherFile 0,
// kAssetDocumentOrGroupPicture 1, kAssetForcedKind 3, the barcode image).
constexpr int32 kAssetMasterSpread = 2;

// Download modes: URLs are not URLs; a URL is only probed (headers, nothing saved, never found);
// a URL is downloaded into "HTTP-ASSETS".
constexpr int32 kAssetUrlsIgnored = -1;
constexpr int32 kAssetUrlProbe = 0;
constexpr int32 kAssetUrlDownload = 1;

// The folder beside the document that holds downloaded URL assets.
constexpr const char* kHttpAssetsFolderName = "HTTP-ASSETS";

// FindFileInFolder's answer when the folder (tree) cannot be walked.
constexpr int16 kFolderWalkFailed = -1;

// How to resolve a reference.
struct AssetResolveOptions {
    bool utf8 = true;                // the reference and the search folder are UTF-8, else platform text
    const char* searchFolder = "";   // the definition's picture search folder, or empty
    bool searchSubfolders = false;   // ... searched with its subfolders
    bool masterSpreads = false;      // a name may be a master spread of the document
    bool useTable = false;           // remember and reuse outcomes (merge mode only)
    bool barcodeImage = false;       // the asset is a barcode image (kind kAssetForcedKind)
    int32 downloadMode = kAssetUrlDownload;
};

// What a reference resolved to.
struct ResolvedMergeAsset {
    // The file's path, the master spread's name, or (not found) the rewritten reference; a URL that
    // was not obtained leaves it as it was.
    char path[kAssetPathSize] = {};
    bool found = false;
    int32 kind = kAssetOtherFile;
    // The transfer's outcome, or the remembered one (code -1 when no transfer was made).
    AssetInfo fetch;
    // The entry in the resolved-asset table, -1 when the table was not used.
    int32 tableIndex = -1;
};

// Resolves `reference` (at most kAssetPathSize - 1 bytes; a longer one is not found) for the
// document of `database` (may be null: no base folder, no master spreads). Returns a non-zero
// running status unchanged; otherwise the URL step's status, or 0. A missing reference or search
// folder gives 0 with nothing done.
[[nodiscard]] int16 ResolveMergeAssetPath(IDataBase* database, const char* reference,
                                          const AssetResolveOptions& options, ResolvedMergeAsset& answer,
                                          int16 status);

// The URL step of ResolveMergeAssetPath: `*handled` is false for a reference that is no http or
// https URL, or with kAssetUrlsIgnored; otherwise the URL was looked up, downloaded or refused.
// Returns 0 or the transfer step's status.
[[nodiscard]] int16 ResolveHttpAsset(IDataBase* database, const char* reference, const AssetResolveOptions& options,
                                     ResolvedMergeAsset& answer, bool* handled);

// One transfer of `url` (UTF-8, as record data gave it) into `target`. With `exists` the target's
// path is the answer and nothing is transferred. Otherwise (download mode not 0) the target's
// folder is made, the URL is checked and encoded (EncodeUrlForTransfer) and request 1322 is sent;
// `*fetch` (when given) receives the outcome in words, and `*resultPath` (when given) the target's
// path after a download answered 200. Any other outcome deletes the target file (never a folder).
// A non-zero running status is returned unchanged; otherwise 0.
[[nodiscard]] int16 FetchHttpAsset(std::string url, std::string target, bool exists, int32 downloadMode,
                                   std::string* resultPath, AssetInfo* fetch, int16 status);

// Why a URL is refused, or empty when it may be transferred: http or https, "//" and a host, and no
// control character (bytes below 0x20, 0x7F).
std::string CheckAssetUrl(const std::string& url);

// The URL as it is sent: spaces and every byte a URL may not carry (control bytes, bytes from
// 0x80, and " < > \ ^ ` { | }) written as "%XX"; everything else, '%' included, stays.
std::string EncodeUrlForTransfer(const std::string& url);

// The file name in "HTTP-ASSETS" of a URL: its text without user information, with every ':', '/'
// and '\' turned into '-' ("https://ex.com/a b.jpg" gives "https---ex.com-a b.jpg"). A name that
// is no safe file-name component (longer than 255 bytes, not valid UTF-8, "." or "..") becomes
// "url-" and 32 hex digits of a hash of the URL, followed by the URL's extension when it has a
// short one.
std::string HttpAssetFileName(const std::string& url);

// Looks for `name` in `folder` and, with `subfolders`, in every folder below it, depth first in
// the order the file system lists entries; links to folders are never entered, so a link loop
// ends. `found` tells whether `file` (the file's UTF-8 path) was set. Returns 0, or
// kFolderWalkFailed when `folder` cannot be opened (a folder below it that cannot be read is
// skipped).
[[nodiscard]] int16 FindFileInFolder(const std::string& name, const char* folder, bool subfolders, std::string& file,
                                     bool& found);

// The folder of the document's file (UTF-8, no trailing "/") into `buffer` of `size` bytes; false,
// with `buffer` empty, when the document has no file or the folder does not fit.
[[nodiscard]] bool GetDocumentFolder(IDataBase* database, char* buffer, int32 size);

// The folder of the file at `file` (a UTF-8 POSIX path) as GetDocumentFolder gives a document's.
[[nodiscard]] bool GetFileFolder(const std::string& file, char* buffer, int32 size);

// The resolution of a linked text file's name (UTF-8) that the story text import asks for
// (registered with SetLinkedTextFileResolver at start-up): ResolveMergeAssetPath with the search
// folder given, no master spreads, and URLs downloaded. Returns its status.
[[nodiscard]] int16 ResolveLinkedTextFile(IDataBase* database, const std::string& name,
                                          const LinkedTextFileSearch& search, LinkedTextFileFound& answer);
