// Story text edits; see StoryText.h.
#include "StoryText.h"

#include "TextUtils.h"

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
