// Font resources cut out of PostScript files, and text widths in 9-point Helvetica.
#include "DocumentFonts.h"

#include "MemoryShims.h"
#include "Messages.h"
#include "Progress.h"
#include "TextEncoding.h"

#include "FontManager.h"
#include "PMString.h"
#include "WideString.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>

namespace {

// Bytes read behind a begin marker to find the font's name.
constexpr int32 kFontNameReadSize = 255;
// The size at which the width is measured.
constexpr double kMeasureTextSize = 9.0;

void SetPStr(unsigned char* destination, const char* text) {
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    destination[0] = static_cast<unsigned char>(n);
    std::memcpy(destination + 1, text, n);
}

// The offset's share of the file in percent, exact for any 32-bit offset.
int16 PercentOf(int32 offset, int32 length) {
    if (length <= 0 || offset <= 0) return 0;
    return static_cast<int16>(std::min<int64>(static_cast<int64>(offset) * 100 / length, 100));
}

// The copy's status: the OS error when the system named one, else the file layer's status.
int16 CopyStatus(int16 status, int16 osError) {
    if (status == 0) return 0;
    return osError != 0 && osError != kOSErrorEndOfFile ? osError : status;
}

// A temporary file beside `path` of a name no one else holds, created without following links;
// its descriptor, or -1 with errno.
int CreateTemporaryBeside(const std::string& path, std::string* temp) {
    static const char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand generator(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = path + '.';
        for (int i = 0; i < 6; ++i) *temp += kNameCharacters[generator() % (sizeof kNameCharacters - 1)];
        *temp += ".tmp";
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Appends a new zero-filled entry for the font to the list behind `*last`; null when no memory.
FontResourceEntry* AppendEntry(FontResourceEntry** listHead, FontResourceEntry** last, const std::string& name) {
    auto* entry = static_cast<FontResourceEntry*>(AllocateClearedMemoryBlock(static_cast<int32>(sizeof(FontResourceEntry))));
    if (!entry) return nullptr;
    entry->status = kFontResourceWritten;
    const size_t n = std::min<size_t>(name.size(), kFontNameFieldSize - 1);
    std::memcpy(entry->fontName, name.data(), n);
    MakeFontFileName(entry->fontName, entry->fileName);
    if (*last)
        (*last)->next = entry;
    else
        *listHead = entry;
    *last = entry;
    return entry;
}

}  // namespace

void MakeFontFileName(const char* fontName, char* destination) {
    std::string name(fontName ? fontName : "", fontName ? strnlen(fontName, kFontNameFieldSize - 1) : 0);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || std::strchr("/\\:*?\"<>|", c)) c = '_';
    }
    if (name.empty()) name = "_";
    if (name[0] == '.') name[0] = '_';
    name += kFontFileExtension;
    std::memcpy(destination, name.c_str(), name.size() + 1);
}

uint8* AllocateLargeWorkBuffer(int32* size) {
    if (size) *size = 0;
    for (int32 wanted = kLargeWorkBufferSize; wanted >= kMinWorkBufferSize; wanted /= 2) {
        if (auto* block = static_cast<uint8*>(AllocateClearedMemoryBlock(wanted))) {
            if (size) *size = wanted;
            return block;
        }
    }
    return nullptr;
}

int32 FindTextInFile(FileDescriptor descriptor, const unsigned char* pattern, uint8* buffer, int32 bufferSize) {
    if (!pattern || pattern[0] == 0 || !buffer) return -1;
    const int32 patternLength = pattern[0];
    // Each read after the first goes back by the pattern's length; a buffer no larger than the
    // pattern would never move on.
    if (bufferSize <= patternLength) return -1;
    for (;;) {
        int32 position = 0;
        int16 osError = 0;
        if (FileGetPos(descriptor, &position, &osError, 0) != 0) return -1;
        int32 count = bufferSize;
        if (FileRead(descriptor, buffer, &count, &osError, 0) != 0 || count == 0) return -1;
        const uint8* const begin = buffer;
        const uint8* const end = buffer + count;
        const uint8* const found = std::search(begin, end, pattern + 1, pattern + 1 + patternLength);
        if (found != end) return position + static_cast<int32>(found - buffer);
        if (count < bufferSize) return -1;
        if (FileSetPos(descriptor, kFileFromMark, -patternLength, &osError, 0) != 0) return -1;
    }
}

int16 CopyFileRange(FileDescriptor source, const char* destinationPath, uint8* buffer, int32 bufferSize, int32 start,
                    int32 end) {
    if (start < 0 || end < 0 || start >= end || !destinationPath) return -1;
    uint8* ownBuffer = nullptr;
    if (!buffer || bufferSize <= 0) {
        ownBuffer = AllocateLargeWorkBuffer(&bufferSize);
        if (!ownBuffer) return -1;
        buffer = ownBuffer;
    }

    const std::string destination = destinationPath;
    std::string temp;
    int16 osError = 0;
    int16 status = 0;
    const int fd = CreateTemporaryBeside(destination, &temp);
    FileDescriptor out = kNoFile;
    if (fd < 0 || fd > INT16_MAX) {
        osError = static_cast<int16>(fd < 0 ? errno : EMFILE);
        status = kFileCreateError;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
    } else {
        out = static_cast<FileDescriptor>(fd);
    }

    // A file that was there keeps its permissions; a link or anything else is simply replaced.
    struct stat old;
    if (status == 0 && ::lstat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(out, old.st_mode & 07777);  // best effort: the font is written either way

    status = FileSetPos(source, kFileFromStart, start, &osError, status);
    int32 remaining = end - start;
    while (status == 0 && remaining > 0) {
        int32 count = std::min(bufferSize, remaining);
        status = FileRead(source, buffer, &count, &osError, status);
        if (status != 0 || count == 0) break;
        status = FileWrite(out, buffer, &count, &osError, status);
        remaining -= count;
    }
    if (status == 0) osError = 0;  // the end of the source is a normal end
    status = FileSync(out, &osError, status);
    if (out != kNoFile && ::close(out) != 0 && status == 0) {
        osError = static_cast<int16>(errno);
        status = kFileWriteError;
    }
    if (status == 0 && ::rename(temp.c_str(), destination.c_str()) != 0) {
        osError = static_cast<int16>(errno);
        status = kFileWriteError;
    }
    if (status != 0 && out != kNoFile) ::unlink(temp.c_str());
    FreeMemoryBlock(ownBuffer);
    return CopyStatus(status, osError);
}

int16 SplitFontResources(const char* postScriptPath, const char* targetFolder, unsigned char* progressText,
                         FontResourceEntry** listHead, int32* fontCount) {
    if (!postScriptPath || !targetFolder || !listHead) return -1;
    FontResourceEntry* last = *listHead;
    while (last && last->next) last = last->next;

    int32 bufferSize = 0;
    uint8* buffer = AllocateLargeWorkBuffer(&bufferSize);
    if (!buffer) return -1;

    unsigned char ownProgress[kFontProgressTextSize] = {0};
    if (!progressText) progressText = ownProgress;
    unsigned char beginMarker[256], endMarker[256];
    SetPStr(beginMarker, kFontResourceBeginMarker);
    SetPStr(endMarker, kFontResourceEndMarker);
    const int32 beginLength = beginMarker[0];

    std::string folder = targetFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';

    FileDescriptor file = kNoFile;
    int16 osError = 0;
    int32 length = 0;
    // Read only: the extraction never writes the PostScript file, which may be read-only.
    int16 status = FileOpen(postScriptPath, kFileReadOnly, &file, &osError, 0);
    status = FileGetEOF(file, &length, &osError, status);
    int32 found = 0;
    while (status == 0) {
        const int32 begin = FindTextInFile(file, beginMarker, buffer, bufferSize);
        if (begin < 0) break;

        // The name runs to the end of the marker's line.
        uint8 line[kFontNameReadSize];
        int32 count = kFontNameReadSize;
        status = FileSetPos(file, kFileFromStart, begin + beginLength, &osError, status);
        status = FileRead(file, line, &count, &osError, status);
        if (status != 0) break;
        const uint8* nameEnd = std::find_if(line, line + count, [](uint8 b) { return b < 0x20; });
        const std::string name(reinterpret_cast<const char*>(line), static_cast<size_t>(nameEnd - line));

        unsigned char nameText[256];
        SetPStr(nameText, std::string(name, 0, kFontNameFieldSize - 1).c_str());
        GetMessagePStr(progressText, kExportingFontMessage);
        ReplaceCaretArgsPStr(progressText, nameText);
        (void)UpdateProgressDialog(progressText, PercentOf(begin, length), 1, 0, 0, 0);  // given 0 it answers 0

        FontResourceEntry* entry = AppendEntry(listHead, &last, name);
        if (!entry) break;
        ++found;

        status = FileSetPos(file, kFileFromStart, begin, &osError, status);
        if (status != 0) break;
        const int32 end = FindTextInFile(file, endMarker, buffer, bufferSize);
        // An end marker behind the next resource's begin marker is that resource's: this one has
        // none, and taking that end would swallow the next font into this one's file.
        int32 next = -1;
        if (end >= 0) {
            status = FileSetPos(file, kFileFromStart, begin + beginLength, &osError, status);
            if (status != 0) break;
            next = FindTextInFile(file, beginMarker, buffer, bufferSize);
        }
        if (end < 0 || (next >= 0 && next < end)) {
            // Without an end the resource is not written; a later resource may still be whole.
            entry->status = kFontResourceFailed;
            status = FileSetPos(file, kFileFromStart, begin + beginLength, &osError, status);
            continue;
        }
        const std::string destination = folder + entry->fileName;
        status = CopyFileRange(file, destination.c_str(), buffer, bufferSize, begin, end);
        if (status != 0) {
            entry->status = kFontResourceFailed;
            break;
        }
        status = FileSetPos(file, kFileFromStart, end, &osError, status);
        (void)UpdateProgressDialog(progressText, PercentOf(end, length), 1, 0, 0, 0);  // given 0 it answers 0
    }
    (void)UpdateProgressDialog(progressText, 100, 1, 0, 0, 0);  // given 0 it answers 0
    if (fontCount) *fontCount += found;
    FileClose(file);
    FreeMemoryBlock(buffer);
    return status;
}

void FreeFontResourceList(FontResourceEntry** listHead) {
    if (!listHead) return;
    while (FontResourceEntry* entry = *listHead) {
        *listHead = entry->next;
        FreeMemoryBlock(entry);
    }
}

int16 ExtractFontResources(const char* postScriptPath, const char* targetFolder, unsigned char* progressText,
                           FontResourceEntry** listHead, bool deleteFile, int32* fontCount) {
    if (!FileExists(postScriptPath)) return 0;
    char ownFolder[kPathBufferSize] = {0};
    if (!targetFolder || !*targetFolder) {
        GetPathFolderUTF8(postScriptPath, ownFolder, kPathBufferSize);
        targetFolder = ownFolder;
    }
    FontResourceEntry* ownList = nullptr;
    int16 status = SplitFontResources(postScriptPath, targetFolder, progressText, listHead ? listHead : &ownList, fontCount);
    FreeFontResourceList(&ownList);
    if (deleteFile) {
        int16 osError = 0;
        status = FileDelete(postScriptPath, &osError, status);
    }
    return status;
}

int32 MeasureTextWidth(const char* text, int32 length, int16 utf8) {
    if (!text || length <= 0) return 0;
    // A family that is not installed is never stood in for by another face here: the widths
    // compared against a limit must be the font's own.
    PMString family("Helvetica");
    if (!FontManager::IsAvailable(family)) {
        family = FontManager::GetDefaultFamily();
        if (!FontManager::IsAvailable(family)) return 0;
    }
    const std::string bytes(text, static_cast<size_t>(length));
    const std::u16string wide = utf8 == 1 ? UTF8ToWide(bytes) : Windows1252ToUTF16(bytes);
    const double width = FontManager::MeasureText(family, PMString("Regular"), kMeasureTextSize, WideString(wide));
    if (!(width > 0)) return 0;
    return width >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32>(width);
}
