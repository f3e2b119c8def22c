#include "MergeAssets.h"

#include "../../data/RecordDefinition.h"
#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "FieldData.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IUrlTransferModule.h"
#include "JobDocuments.h"
#include "MainPrefs.h"
#include "ModuleRequest.h"
#include "ModuleRouter.h"
#include "PageItemGeometry.h"
#include "TextEncoding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The most bytes a path may have: it must fit kAssetPathSize bytes with its terminating zero.
constexpr size_t kMaxPathBytes = static_cast<size_t>(kAssetPathSize) - 1;
// The longest name one folder entry may have.
constexpr size_t kMaxFileNameBytes = 255;
// The request records of the URL transfer's download request.
constexpr size_t kUrlStatusRecordSize = 368;
// The transfer's mode word: the body into the target, or the headers only.
constexpr int32 kTransferBody = 0;
constexpr int32 kTransferHeadersOnly = -1;
constexpr int32 kHttpOk = 200;

bool FitsAssetPath(const std::string& path) { return path.size() <= kMaxPathBytes; }

// Copies a path that fits into a kAssetPathSize buffer; one that does not leaves the buffer empty.
void CopyAssetPath(char* destination, const std::string& path) {
    if (!FitsAssetPath(path)) {
        destination[0] = 0;
        return;
    }
    std::memcpy(destination, path.c_str(), path.size() + 1);
}

// A C string read no further than `size` bytes.
std::string BoundedText(const char* text, size_t size) { return std::string(text, ::strnlen(text, size)); }

std::string ToUtf8(const std::string& text, bool utf8) { return utf8 ? text : WideToUTF8(Windows1252ToUTF16(text)); }

// An existing entry that is not a folder (a link to a file counts as the file).
bool IsExistingFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// `folder` and `rest` joined by exactly one '/'.
std::string JoinPath(const std::string& folder, const std::string& rest) {
    std::string joined = folder;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined.append(rest, !rest.empty() && rest[0] == '/' ? 1 : 0, std::string::npos);
    return joined;
}

// The folder part of a POSIX file path without its trailing '/' ("/" for a file at the root);
// empty for a path without a '/'.
std::string FolderOfFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool CopyFolderInto(const std::string& folder, char* buffer, int32 size) {
    if (!buffer || size <= 0) return false;
    buffer[0] = 0;
    if (folder.empty() || folder.size() + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return true;
}

// Drive-letter ("C:\a", "C:/a"), volume ("Disk:Folder:File") and other scheme ("ftp://x") forms
// name nothing on this system: a ':' before the first separator.
bool IsForeignPath(const std::string& reference) {
    const size_t colon = reference.find(':');
    if (colon == std::string::npos) return false;
    const size_t separator = reference.find_first_of("/\\");
    return separator == std::string::npos || colon < separator;
}

// What follows the last '/' or '\' of a name to be searched for.
std::string SearchedFileName(const std::string& reference) {
    const size_t separator = reference.find_last_of("/\\");
    return separator == std::string::npos ? reference : reference.substr(separator + 1);
}

int32 FileKind(const std::string& path, bool barcodeImage) {
    return IsDocumentOrGroupPictureFile(path.c_str(), barcodeImage ? 1 : 0);
}

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        uint32 point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            point = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            point = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= text.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF.
        if ((more == 2 && point < 0x800) || (more == 3 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// 64-bit FNV-1a from `seed`.
uint64 Fnv1a(const std::string& text, uint64 seed) {
    uint64 hash = seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The authority of a URL ("user@host:port" of "http://user@host:port/path"): its start and length.
bool FindAuthority(const std::string& url, size_t& start, size_t& length) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    length = (end == std::string::npos ? url.size() : end) - start;
    return true;
}

// The URL without the user information of its authority.
std::string WithoutUserInfo(const std::string& url) {
    size_t start = 0, length = 0;
    if (!FindAuthority(url, start, length)) return url;
    const size_t at = url.substr(start, length).rfind('@');
    if (at == std::string::npos) return url;
    return url.substr(0, start) + url.substr(start + at + 1);
}

// ".jpg" of "http://h/p/a.jpg?x": a '.' and one to eight letters or digits at the end of the
// path's last segment; empty when there is none.
std::string ShortExtension(const std::string& url) {
    size_t start = 0, length = 0;
    std::string path = url;
    if (FindAuthority(url, start, length)) path = url.substr(start + length);
    path = path.substr(0, path.find_first_of("?#"));
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::string();
    const std::string extension = path.substr(dot);
    if (extension.size() < 2 || extension.size() > 9) return std::string();
    for (size_t i = 1; i < extension.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(extension[i]))) return std::string();
    return extension;
}

void SetFetchMessage(AssetInfo* fetch, int32 code, const std::string& message, const std::string& target) {
    if (!fetch) return;
    fetch->code = code;
    fetch->message = PMString(message.c_str());
    fetch->message.SetTranslatable(false);
    fetch->file = target;
}

// Why a URL is not looked for at all, in the words of the fetch status.
constexpr const char* kUrlRefusedPrefix = "URL ERROR: ";

// Request 1322 of the URL transfer: the outputs it fills.
struct UrlTransferAnswer {
    int32 transferError = 0;
    std::string errorText;
    int32 response = 0;
};

UrlTransferAnswer SendUrlDownload(const std::string& encodedUrl, const std::string& target, int32 mode) {
    UrlTransferAnswer answer;
    std::vector<unsigned char> statusRecord(kUrlStatusRecordSize, 0);
    std::vector<unsigned char> args(UrlTransfer::Args::kSize, 0);
    int32 modeWord = mode;
    UrlTransfer::WriteField<const std::string*>(args.data(), UrlTransfer::Args::kUrl, &encodedUrl);
    UrlTransfer::WriteField<const std::string*>(args.data(), UrlTransfer::Args::kFilePath, &target);
    UrlTransfer::WriteField<int32*>(args.data(), UrlTransfer::Args::kTime, &modeWord);
    UrlTransfer::WriteField<int32*>(args.data(), UrlTransfer::Args::kResultCode, &answer.transferError);
    UrlTransfer::WriteField<std::string*>(args.data(), UrlTransfer::Args::kErrorText, &answer.errorText);
    UrlTransfer::WriteField<int32*>(args.data(), UrlTransfer::Args::kResponseCode, &answer.response);
    TGPXModuleRequest block(kModuleNotAnsweredResult, kUrlDownloadToFileOp, statusRecord.data(), args.data());
    // Only the three outputs tell what happened; a transfer module that is not loaded leaves them 0,
    // which reads as response 0.
    (void)SendModuleMessage(kURLTransferModuleCode, 0, &block);
    return answer;
}

// Found outcomes of a name search or an absolute path.
void TakeFound(ResolvedMergeAsset& answer, const std::string& path, int32 kind) {
    CopyAssetPath(answer.path, path);
    answer.found = true;
    answer.kind = kind;
}

void RememberMiss(const char* source, const AssetResolveOptions& options, ResolvedMergeAsset& answer) {
    if (!options.useTable) return;
    std::string known;
    if (LookupResolvedAsset(source, options.utf8, known, nullptr, nullptr, &answer.tableIndex)) return;
    const int32 kind = options.barcodeImage ? kAssetForcedKind : kAssetOtherFile;
    // An empty path always fits the table.
    (void)RememberResolvedAsset(source, std::string(), options.utf8, kind, nullptr, &answer.tableIndex);
}

// Records a found outcome in the run's table (with the table in use). The table keeps no path it
// would have to cut; such a path is then not found either.
void RememberFound(const char* source, const std::string& path, int32 kind, const AssetResolveOptions& options,
                   ResolvedMergeAsset& answer) {
    if (!options.useTable) return;
    if (RememberResolvedAsset(source, path, options.utf8, kind, nullptr, &answer.tableIndex) != 0) answer.found = false;
}

// Each folder a bare name is searched in, with its own subfolder choice.
struct SearchFolder {
    std::string path;
    bool subfolders = false;
};

std::vector<SearchFolder> CandidateFolders(IDataBase* database, const AssetResolveOptions& options) {
    std::vector<SearchFolder> folders;
    const bool subfolders = MainPrefs.Get(kPrefAssetPathOption8795) != 0;
    char base[kAssetPathSize];
    if (MainPrefs.Get(kPrefAssetPathOption8793) != 0 && GetAssetBaseFolder(database, base, sizeof base))
        folders.push_back({base, subfolders});
    const RecordDefinition* definition = GetCurrentDefinition();
    if (MainPrefs.Get(kPrefResolveAssetPaths) != 0 && definition) {
        const std::string dataFile = BoundedText(definition->CString(kDefDatabaseFullPath), kRecordPathSize);
        folders.push_back({FolderOfFile(dataFile), subfolders});
    }
    const std::string callerFolder = ToUtf8(BoundedText(options.searchFolder, kAssetPathSize), options.utf8);
    folders.push_back({callerFolder, options.searchSubfolders});
    for (int32 i = 0; i < kSearchPathCount; ++i)
        folders.push_back({BoundedText(MainPrefs.CString(SearchPath(i)), kSearchPathSize), subfolders});
    return folders;
}

// Tries `name` in `folder`, then (with `subfolders`) in each real folder below it, depth first.
// Candidates longer than a path buffer are never answers, so a folder whose path leaves no room
// for the name is not entered.
bool FindInTree(const fs::path& folder, const std::string& name, std::string& file, bool top, int16& result) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        if (top) result = kFolderWalkFailed;
        return false;
    }
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        std::error_code statusError;
        if (!fs::is_directory(entry.symlink_status(statusError)) || statusError) continue;
        const std::string candidate = JoinPath(entry.path().string(), name);
        if (!FitsAssetPath(candidate)) continue;
        if (IsExistingFile(candidate)) {
            file = candidate;
            return true;
        }
        if (FindInTree(entry.path(), name, file, false, result)) return true;
    }
    return false;
}

}  // namespace

// ---- Folders -----------------------------------------------------------------------------------

bool GetDocumentFolder(IDataBase* database, char* buffer, int32 size) {
    if (buffer && size > 0) buffer[0] = 0;
    IDocument* document = database ? database->GetDocument() : nullptr;
    if (!document) return false;
    return CopyFolderInto(FolderOfFile(document->GetFilePath()), buffer, size);
}

bool GetFileFolder(const std::string& file, char* buffer, int32 size) {
    return CopyFolderInto(FolderOfFile(file), buffer, size);
}

int16 FindFileInFolder(const std::string& name, const char* folder, bool subfolders, std::string& file, bool& found) {
    found = false;
    if (!folder || !*folder) return kFolderWalkFailed;
    // A name with a separator, or one that names a folder entry of its own, is no file name.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return 0;
    const std::string direct = JoinPath(folder, name);
    if (FitsAssetPath(direct) && IsExistingFile(direct)) {
        file = direct;
        found = true;
        return 0;
    }
    if (!subfolders) return 0;
    int16 result = 0;
    found = FindInTree(fs::path(folder), name, file, true, result);
    return result;
}

// ---- URLs --------------------------------------------------------------------------------------

std::string CheckAssetUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return "the URL holds a control character";
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
        return "only http:// and https:// URLs are fetched";
    size_t start = 0, length = 0;
    (void)FindAuthority(url, start, length);  // found: "://" is there
    std::string host = WithoutUserInfo(url).substr(start);
    host = host.substr(0, host.find_first_of("/?#"));
    if (host.empty() || host[0] == ':') return "the URL names no host";
    return std::string();
}

std::string EncodeUrlForTransfer(const std::string& url) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

std::string HttpAssetFileName(const std::string& url) {
    const std::string plain = WithoutUserInfo(url);
    std::string name = plain;
    for (char& c : name)
        if (c == ':' || c == '/' || c == '\\') c = '-';
    bool safe = !name.empty() && name.size() <= kMaxFileNameBytes && name != "." && name != ".." && IsValidUtf8(name);
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) safe = false;
    if (safe) return name;
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(plain, 0xCBF29CE484222325ull)),
                  static_cast<unsigned long long>(Fnv1a(plain, 0x84222325CBF29CE4ull)));
    return std::string("url-") + hex + ShortExtension(plain);
}

int16 FetchHttpAsset(std::string url, std::string target, bool exists, int32 downloadMode, std::string* resultPath,
                     AssetInfo* fetch, int16 status) {
    if (status != 0) return status;
    if (exists) {
        if (resultPath) *resultPath = target;
        return 0;
    }
    const std::string refusal = CheckAssetUrl(url);
    if (!refusal.empty()) {
        SetFetchMessage(fetch, -1, kUrlRefusedPrefix + refusal, target);
        return 0;
    }
    if (target.empty() || !FitsAssetPath(target)) {
        SetFetchMessage(fetch, -1, std::string(kUrlRefusedPrefix) + "the download target's path is empty or too long",
                        target);
        return 0;
    }
    if (downloadMode != kAssetUrlProbe) {
        std::error_code error;
        // A folder that cannot be made fails the transfer, which tells why.
        (void)fs::create_directory(FolderOfFile(target), error);
    }
    const int32 mode = downloadMode != kAssetUrlProbe ? kTransferBody : kTransferHeadersOnly;
    const UrlTransferAnswer answer = SendUrlDownload(EncodeUrlForTransfer(url), target, mode);
    const bool downloaded = answer.transferError == 0 && answer.response == kHttpOk;
    // Whatever the caller asked to hear, a failed download leaves no file to be taken for the asset
    // later (unlink never removes a folder).
    if (!downloaded) (void)::unlink(target.c_str());
    if (answer.transferError != 0) {
        SetFetchMessage(fetch, answer.transferError,
                        "cURL ERROR: " + std::to_string(answer.transferError) + " - " + answer.errorText, target);
    } else if (answer.response == kHttpOk) {
        SetFetchMessage(fetch, answer.response, "HTTP STATUS: OK", target);
    } else {
        SetFetchMessage(fetch, answer.response, "HTTP STATUS: Error " + std::to_string(answer.response), target);
    }
    if (downloaded && downloadMode != kAssetUrlProbe && resultPath) *resultPath = target;
    return 0;
}

int16 ResolveHttpAsset(IDataBase* database, const char* reference, const AssetResolveOptions& options,
                       ResolvedMergeAsset& answer, bool* handled) {
    if (handled) *handled = false;
    if (!reference || options.downloadMode == kAssetUrlsIgnored) return 0;
    const size_t length = ::strnlen(reference, kAssetPathSize);
    const std::string url = ToUtf8(std::string(reference, length), options.utf8);
    PMString text;
    StdStringUTF8ToPMString(url, text);
    if (!IsHttpUrl(text)) return 0;
    if (handled) *handled = true;
    if (length > kMaxPathBytes) {
        SetFetchMessage(&answer.fetch, -1, std::string(kUrlRefusedPrefix) + "the URL is longer than a path may be", "");
        return 0;
    }

    std::string path;
    int32 kind = kAssetOtherFile;
    if (!options.useTable ||
        !LookupResolvedAsset(reference, options.utf8, path, &kind, &answer.fetch, &answer.tableIndex)) {
        char base[kAssetPathSize];
        std::string target;
        if (!GetAssetBaseFolder(database, base, sizeof base)) {
            const std::string why = std::string("the document has no folder for \"") + kHttpAssetsFolderName + "\"";
            SetFetchMessage(&answer.fetch, -1, kUrlRefusedPrefix + why, "");
        } else {
            target = JoinPath(JoinPath(base, kHttpAssetsFolderName), HttpAssetFileName(url));
            const int16 fetched = FetchHttpAsset(url, target, IsExistingFile(target), options.downloadMode, &path,
                                                 &answer.fetch, 0);
            if (fetched != 0) return fetched;
        }
        kind = kAssetOtherFile;
        if (options.useTable &&
            RememberResolvedAsset(reference, path, options.utf8, kind, &answer.fetch, &answer.tableIndex) != 0)
            return 0;  // a download path the table would have to cut is not taken
    }
    if (path.empty() || !FitsAssetPath(path)) return 0;
    TakeFound(answer, path, kind);
    return 0;
}

// ---- Resolution --------------------------------------------------------------------------------

int16 ResolveMergeAssetPath(IDataBase* database, const char* reference, const AssetResolveOptions& given,
                            ResolvedMergeAsset& answer, int16 status) {
    if (status != 0) return status;
    if (!reference || !given.searchFolder) return 0;
    answer.found = false;
    const size_t length = ::strnlen(reference, kAssetPathSize);
    if (length == 0) return 0;

    AssetResolveOptions options = given;
    if (gEngineState.ProductMode != kProductModeMerge) options.useTable = false;

    bool handled = false;
    const int16 urlStatus = ResolveHttpAsset(database, reference, options, answer, &handled);
    if (urlStatus != 0) return urlStatus;
    if (handled) return 0;

    // A reference too long for a path buffer names nothing; nothing past it is read.
    if (length > kMaxPathBytes) {
        answer.path[0] = 0;
        return 0;
    }
    const std::string source = ToUtf8(std::string(reference, length), options.utf8);

    std::string rewritten = source;
    bool absolute = false;
    bool nowhere = false;
    if (source[0] == '/') {
        absolute = true;
    } else if (source.compare(0, 2, "./") == 0) {
        // Relative to the base folder; without one (an unsaved document) it names nothing, and never
        // a file of the working directory.
        char base[kAssetPathSize];
        if (GetAssetBaseFolder(database, base, sizeof base))
            rewritten = JoinPath(base, source.substr(1));
        else
            nowhere = true;
        absolute = true;
    } else if (IsForeignPath(source)) {
        nowhere = true;
    }
    CopyAssetPath(answer.path, rewritten);

    if (absolute || nowhere) {
        if (!nowhere && FitsAssetPath(rewritten) && IsExistingFile(rewritten)) {
            TakeFound(answer, rewritten, FileKind(rewritten, options.barcodeImage));
            RememberFound(reference, rewritten, answer.kind, options, answer);
        } else {
            RememberMiss(reference, options, answer);
        }
        return 0;
    }

    const std::string name = SearchedFileName(source);
    if (options.useTable) {
        std::string known;
        int32 kind = kAssetOtherFile;
        if (LookupResolvedAsset(reference, options.utf8, known, &kind, &answer.fetch, &answer.tableIndex)) {
            if (!known.empty()) TakeFound(answer, known, kind);
            return 0;
        }
    }

    if (!name.empty()) {
        for (const SearchFolder& folder : CandidateFolders(database, options)) {
            if (folder.path.empty()) continue;
            std::string file;
            bool found = false;
            // A folder that cannot be walked holds nothing to find; the next one is tried.
            (void)FindFileInFolder(name, folder.path.c_str(), folder.subfolders, file, found);
            if (!found) continue;
            TakeFound(answer, file, FileKind(file, options.barcodeImage));
            RememberFound(reference, file, answer.kind, options, answer);
            return 0;
        }
        int32 master = -1;
        IDocument* document = database ? database->GetDocument() : nullptr;
        if (options.masterSpreads && document && FindMasterSpreadByName(document, name.c_str(), &master)) {
            TakeFound(answer, name, kAssetMasterSpread);
            RememberFound(reference, name, kAssetMasterSpread, options, answer);
            return 0;
        }
    }
    RememberMiss(reference, options, answer);
    return 0;
}

int16 ResolveLinkedTextFile(IDataBase* database, const std::string& name, const LinkedTextFileSearch& search,
                            LinkedTextFileFound& answer) {
    AssetResolveOptions options;
    options.searchFolder = search.searchFolder ? search.searchFolder : "";
    options.searchSubfolders = search.searchSubfolders;
    options.useTable = search.remember;
    ResolvedMergeAsset resolved;
    const int16 status = ResolveMergeAssetPath(database, name.c_str(), options, resolved, 0);
    answer.found = status == 0 && resolved.found;
    answer.path = answer.found ? std::string(resolved.path) : std::string();
    answer.fetch = resolved.fetch;
    answer.tableIndex = resolved.tableIndex;
    return status;
}
