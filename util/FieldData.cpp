// Field value helpers that need no record definition.
#include "FieldData.h"

#include "FileLayer.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PStrings.h"
#include "TextEncoding.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct SelfOpenedDocumentState {
    bool marked = false;
    std::string path;
};
SelfOpenedDocumentState gSelfOpened;

// Two paths name the same file: compared as the file system resolves them where it can.
bool SameFile(const std::string& a, const std::string& b) {
    // Empty paths never match, not even each other, so a document without a file is not taken for
    // a remembered file whose path is empty.
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    // `equivalent` needs both files to exist. When one is missing, the paths are compared after
    // resolving links and dots as far as they exist, and as plain text if even that fails.
    const auto canonicalA = std::filesystem::weakly_canonical(a, error);
    if (error) return a == b;
    const auto canonicalB = std::filesystem::weakly_canonical(b, error);
    if (error) return a == b;
    return canonicalA == canonicalB;
}

PMString DefaultTextOfTextLinks(int32 entry) {
    PMString text;
    PMStringSetPString(text, MainPrefs.Text(DefaultText(kDefaultTextGroupText, entry)), 0);
    return text;
}

}  // namespace

void TrimFieldDataSpaces(char* block, int32* length) {
    // A length of zero or less also ends here, so the scans below start with at least one
    // character.
    if (!block || !length || *length <= 0 || !MainPrefs.IsSet(kPrefTrimFieldSpaces)) return;
    int32 first = 0, end = *length;
    while (first < end && block[first] == ' ') ++first;
    while (end > first && block[end - 1] == ' ') --end;
    if (first == 0 && end == *length) return;
    // The ranges may overlap, hence memmove. For "  ab " with length 5, first is 2 and end is 4:
    // two bytes move to the front and the length becomes 2. A value of nothing but spaces ends
    // with length 0.
    if (first > 0) std::memmove(block, block + first, static_cast<size_t>(end - first));
    *length = end - first;
    ResizeMemoryBlock(block, *length);
}

bool IsNoDataPlaceholderText(const PMString& text) {
    for (int32 entry : {kDefaultTextEndOfFile, kDefaultTextStackPad, kDefaultTextNoData})
        if (text == DefaultTextOfTextLinks(entry)) return true;
    return false;
}

bool IsHttpUrl(PMString text) {
    // Only A to Z are lowered, by arithmetic on the code units, so the result does not depend on
    // the locale.
    std::u16string lower = text.GetUTF16String();
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return lower.rfind(u"http:", 0) == 0 || lower.rfind(u"https:", 0) == 0;
}

PMString ReadFileToString(const char* path) {
    PMString text;
    text.SetTranslatable(false);
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (!path || FileOpen(path, kFileReadOnly, &file, &osError, 0) != 0) return text;
    int32 size = 0;
    const int16 measured = FileGetEOF(file, &size, &osError, 0);
    // A file too long for the length to hold is too large as well.
    const bool tooLarge = (measured == 0 && size > kMaxTextFileSize) || (measured != 0 && osError == EOVERFLOW);
    // An empty file and one whose length cannot be measured both give empty text without a
    // message; only the size limit is reported to the user.
    if (!tooLarge && (measured != 0 || size <= 0)) {
        FileClose(file);
        return text;
    }
    if (tooLarge) {
        FileClose(file);
        PMString name;
        UTF8CStrToPMString(path, name);
        name.SetTranslatable(false);
        ReportErrorKeyWithArgs("0x1B9E00kTGPXTextFileTooLargeKey", &name);
        return text;
    }
    // One byte more than the file holds, for the NUL written after the read.
    char* block = static_cast<char*>(AllocateMemoryBlock(size + 1));
    if (!block) {
        FileClose(file);
        return text;
    }
    int32 count = size;
    const int16 status = FileRead(file, block, &count, &osError, 0);
    FileClose(file);
    if (status == 0) {
        // `count` is now the number of bytes really read, which is below `size` if the file shrank
        // meanwhile, so the terminator goes there.
        block[count] = '\0';
        text.SetUTF16String(Windows1252ToUTF16(std::string(block, std::strlen(block))));
    }
    FreeMemoryBlock(block);
    return text;
}

bool PStrNotEqual(const unsigned char* a, const unsigned char* b) { return PStrCompare(a, b) != 0; }

void NoteSelfOpenedDocument(const char* path) {
    // A null path still sets the mark, but the empty path stored matches no document.
    gSelfOpened.path = path ? path : "";
    gSelfOpened.marked = true;
}

// The path stays behind; it has no effect, because IsSelfOpenedDocument tests the mark first.
void ForgetSelfOpenedDocument() { gSelfOpened.marked = false; }

bool IsSelfOpenedDocument(const IDocument* document) {
    if (!gSelfOpened.marked || !document) return false;
    return SameFile(document->GetFilePath(), gSelfOpened.path);
}
