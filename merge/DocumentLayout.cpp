#include "DocumentLayout.h"

#include "FontManager.h"
#include "IDocument.h"
#include "IPMUnknown.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"
#include "TextComposer.h"
#include "TextUtils.h"

#include <algorithm>

void GetStoryOfPageItem(UIDRef* story, const UIDRef& item, int16 which, UIDRef* multiColumn) {
    if (multiColumn) *multiColumn = UIDRef();
    if (!story) return;
    *story = UIDRef();
    if (!item.IsValid()) return;
    if (which == kStoryOfPathText) {
        *story = TextComposer::GetPathStory(item);
        return;
    }
    if (which != kStoryOfFrameText) return;
    *story = TextUtils::GetStoryOfFrame(item);
    if (multiColumn && story->IsValid()) *multiColumn = TextUtils::GetMultiColumnItem(item);
}

int16 CheckStoryOverset(const UIDRef& story, int16 recompose, int16* overset, const UIDRef& pathFrame) {
    if (overset) *overset = 0;
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!frames || !text) return 1;
    if (frames->GetFrameCount() == 0) {
        InterfacePtr<ITextOnPath> path(pathFrame, UseDefaultIID());
        if (!path || path->GetPathStoryUID() != story.GetUID()) return 0;
        int32 oversetIndex = -1;
        (void)TextComposer::ComposePathText(pathFrame, &oversetIndex);  // only where the text ends
        if (overset) *overset = oversetIndex >= 0 ? 1 : 0;
        return 0;
    }
    if (recompose) {
        if (const ErrorCode composed = TextComposer::RecomposeThrough(story, text->TotalLength() - 1);
            composed != kSuccess)
            return static_cast<int16>(composed);
    }
    const int32 oversetIndex =
        recompose ? TextComposer::GetOversetIndex(story) : TextComposer::GetComposedOversetIndex(story);
    if (overset) *overset = oversetIndex >= 0 ? 1 : 0;
    return 0;
}

void GetFrameContainingTextIndex(const UIDRef& story, int32 index, UIDRef* frame) {
    if (!frame) return;
    const UIDRef shown = TextComposer::GetFrameAt(story, index);
    if (!shown.IsValid()) return;
    const UIDRef multiColumn = TextUtils::GetMultiColumnItem(shown);
    if (multiColumn.IsValid()) *frame = multiColumn;
}

int32 GetTextRangeBounds(const UIDRef& story, int32 start, int32 end, PMRect* bounds) {
    if (!bounds || start < 0 || end <= start) return 1;
    const std::vector<TextRangeBounds> boxes =
        TextComposer::GetRangeBounds(story, start, end - start, CoordinateSpace::kInner);
    if (boxes.empty()) return 1;
    *bounds = boxes.front().bounds;
    return 0;
}

void GetFrameStoryText(const UIDRef& item, PMString* text, int32 start, int32 count) {
    if (!text) return;
    *text = PMString();
    UIDRef story;
    GetStoryOfPageItem(&story, item, kStoryOfFrameText, nullptr);
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    if (!model) return;
    const int32 total = model->TotalLength();
    const int32 from = std::clamp(start, 0, total);
    const int32 to = count <= 0 ? total : static_cast<int32>(std::min<int64>(int64(from) + count, total));
    WideString read;
    *text = PMString(CopyTextRange(read, model.get(), from, to));
}

WideString& CopyTextRange(WideString& text, const ITextModel* story, int32 start, int32 end) {
    if (!story) return text;
    end = std::min(end, story->TotalLength());
    for (int32 at = std::max(start, 0); at < end;) {
        int32 units = 0;
        const uint32 c = story->GetUTF32Char(at, &units);
        if (units <= 0) break;
        if (c > 0xFFFF) {
            text.Append(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.Append(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.Append(static_cast<char16_t>(c));
        }
        at += units;
    }
    return text;
}

ErrorCode ApplyDefaultFontToTextRange(ITextModel* story, int32 start, int32 length) {
    if (!story || length <= 0) return 1;
    AttributeBossList font;
    if (!TextAttrUtils::AddFontFamily(font, ::GetUIDRef(story).GetDataBase(), FontManager::GetDefaultFamily()) ||
        !TextAttrUtils::AddString(font, kTextAttrFontStyleBoss, FontManager::GetDefaultStyle()))
        return 1;
    return TextAttrUtils::ApplyAttributes(::GetUIDRef(story), start, length, font);
}

int32 RecomposeDocumentOfItem(const UIDRef& item, int16 markAll) {
    IDataBase* db = item.GetDataBase();
    if (!db || !DocumentManager::FindDocument(db)) return 0;
    if (markAll) (void)TextComposer::MarkDocumentForRecompose(db);
    (void)TextComposer::RecomposeDocument(db);  // the number of stories composed
    return 0;
}
