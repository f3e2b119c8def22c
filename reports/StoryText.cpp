// Story text edits; see StoryText.h.
#include "StoryText.h"

#include "IAttrImportExport.h"
#include "TaggedText.h"
#include "TextUtils.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

bool InsideText(ITextModel* story, int32 start, int32 length) {
    const int32 total = story->TotalLength();
    return start >= 0 && length >= 0 && start <= total && length <= total - start;
}

}  // namespace

ErrorCode InsertStoryText(ITextModel* story, int32 index, const std::string& text) {
    if (!story) return 1;
    return TextUtils::InsertText(::GetUIDRef(story), index, WideString(text));
}

ErrorCode DeleteStoryText(ITextModel* story, int32* position, int32 length) {
    if (!story || !position) return 1;
    if (length <= 0) return 0;
    if (!InsideText(story, *position, length)) return 1;
    return TextUtils::DeleteText(::GetUIDRef(story), *position, length);
}

ErrorCode ReplaceStoryText(ITextModel* story, int32* start, int32 length, const WideString& text) {
    if (!story || !start || !InsideText(story, *start, length)) return 1;
    if (*start + length == story->TotalLength() && length > 0) --length;
    return TextUtils::ReplaceText(::GetUIDRef(story), *start, length, text);
}

ErrorCode InsertTaggedTextData(ITextModel* story, int32* start, int32 length, const WideString& text, int16 filter,
                               int16* inserted, int32* insertedLength, int16* addedReturn, std::string* message) {
    if (inserted) *inserted = 0;
    if (insertedLength) *insertedLength = 0;
    if (addedReturn) *addedReturn = 0;
    if (!story || !start) return 1;
    if (filter != kImportFilterTaggedTextData) {
        if (message) *message = "no import reads data of filter " + std::to_string(filter);
        return 1;
    }
    // The data is text already, handed over as UTF-16: a header that names a single-byte encoding
    // names the UTF-16 one of its platform instead.
    std::u16string units(text.GetUTF16String());
    if (units.rfind(u"<ASCII-", 0) == 0) units.replace(1, 5, u"UNICODE");
    std::vector<uint8> bytes(units.size() * sizeof(char16_t));
    if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    int32 count = 0;
    const ErrorCode err = TaggedTextUtils::ImportTextOver(::GetUIDRef(story), *start, length, TextImportFormat::kTaggedText,
                                                          bytes, kTaggedTextUnicode, &count, message);
    if (err != kSuccess) return err;
    if (inserted) *inserted = 1;
    if (insertedLength) *insertedLength = count;
    return 0;
}

ErrorCode ImportTextFileIntoStory(ITextModel* story, int32* start, int32 length, const std::string& path,
                                  bool checkOnly, int16* inserted, int32* insertedLength, std::string* message) {
    if (inserted) *inserted = 0;
    if (insertedLength) *insertedLength = 0;
    if (!story || !start) return 1;
    if (path.empty() || path.size() > kLinkedTextPathMax || path[0] != '/' ||
        path.find('\0') != std::string::npos) {
        if (message) *message = "the linked text file's path is no native path of at most 1,024 bytes";
        return 1;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error)) {
        if (message) *message = "the linked text file " + path + " is missing";
        return 1;
    }
    if (checkOnly) return 0;
    int32 count = 0;
    if (TaggedTextUtils::ImportTextFile(::GetUIDRef(story), *start, length, path, &count, message) != kSuccess)
        return 1;
    if (inserted) *inserted = 1;
    if (insertedLength) *insertedLength = count;
    return 0;
}
