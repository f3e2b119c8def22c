// Page-item and text queries; see PageItemQueries.h.
#include "PageItemQueries.h"

#include "FrameTagData.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IFontFamily.h"
#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "ITextCmdData.h"
#include "ITextStrands.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "PageItemInfo.h"
#include "TagBlocks.h"
#include "TextIDs.h"
#include "TextUtils.h"
#include "WorkspaceIDs.h"
#include "WorkspaceUtils.h"

#include <cstring>

namespace {

bool IsLineBreak(textchar c) { return c == kTextChar_CR || c == kTextChar_LF; }

// The run strand's answer at `index` (offset into its run, the run's length), the run cut after
// each return or line feed inside it, so that a line feed inside a paragraph ends a line too.
// False when the strand has no answer there.
bool RunPieceAt(const ITextModel* story, const ITextRunStrand* strand, int32 index, int32* offset, int32* length) {
    *offset = 0;
    *length = 0;
    int32 t = 0, d = 0;
    if (!strand->GetRunOffset(index, &t, &d) || d <= 0 || t < 0 || t >= d) return false;
    int32 first = index - t;
    int32 last = first + d;  // one past the run
    for (int32 i = index - 1; i >= first; --i) {
        if (IsLineBreak(story->GetChar(i))) {
            first = i + 1;
            break;
        }
    }
    for (int32 i = index; i < last; ++i) {
        if (IsLineBreak(story->GetChar(i))) {
            last = i + 1;
            break;
        }
    }
    *offset = index - first;
    *length = last - first;
    return true;
}

}  // namespace

int16 FindLineBoundsAt(const ITextModel* story, int32 position, int32* lineStart, int32* lineLength,
                       int32* threadStart, int32* threadSpan) {
    if (lineStart) *lineStart = -1;
    if (lineLength) *lineLength = 0;
    if (threadStart) *threadStart = 0;
    if (threadSpan) *threadSpan = 0;
    int32 start = 0, span = 0;
    if (!story || story->GetThreadAt(position, &start, &span) < 0 || span <= 0) return 1;
    const int32 threadEnd = start + span;
    InterfacePtr<ITextRunStrand> strand(
        static_cast<ITextRunStrand*>(story->QueryStrand(kRunStrandBoss, IID_ITEXTRUNSTRAND)));
    // Without the strand every character is a run of its own; a run it cannot tell ends the line at
    // the next character.
    const auto Ask = [&](int32 index, int32* offset, int32* length) {
        if (!strand) {
            *offset = 0;
            *length = 1;
            return true;
        }
        return RunPieceAt(story, strand.get(), index, offset, length);
    };

    int32 t = 0, d = 0;
    (void)Ask(position, &t, &d);  // no answer: offset 0, length 0
    int32 g = position - t;
    // Back over whole runs to the break before the line (or the thread's start).
    while (g > start && !IsLineBreak(story->GetChar(g - 1))) {
        int32 before = 0, u = 0;
        if (!Ask(g - 1, &before, &u)) {
            before = 0;
            u = 1;
        }
        g = g - 1 - before;
        d += u;
    }
    // Forward over whole runs to the line's own break (or the thread's end). The next run is asked
    // at its first character, so a run of one character is never passed over.
    int32 m = d > 0 ? d : 1;
    while (g + m < threadEnd && !IsLineBreak(story->GetChar(g + m - 1))) {
        int32 offset = 0, u = 0;
        if (!Ask(g + m, &offset, &u) || u - offset <= 0) u = offset + 1;
        m += u - offset;
    }
    if (g + m > threadEnd) m = threadEnd - g;
    if (lineStart) *lineStart = g;
    if (lineLength) *lineLength = m - (g + m == threadEnd ? 1 : 0);
    if (threadStart) *threadStart = start;
    if (threadSpan) *threadSpan = span;
    return 0;
}

namespace {

// Whether the item's merge-mode tag data holds a record under `key`.
bool HasMergeModeRecord(const UIDRef& item, uint32 key) {
    if (!item.IsValid()) return false;
    InterfacePtr<ITGPXFrameTagData> tagData(item, FrameTagDataIID(kFrameTagMergeMode));
    return tagData && FindTagRecord(tagData->GetBlock(), key, nullptr, nullptr);
}

// The keywords of the links the merge engine fills itself, in the order they are compared.
constexpr const char* kKeywordLinkKeys[] = {
    "0x1B9D00kTGPXKeywordLinksDateKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksDateLongKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksTimeKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksCurDocNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageNumKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksRecordNumKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksConsecutiveNumberKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageSetPageNumberKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageSetPageCountKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksDayKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksMonthKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksMonthNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksTimeStartKeywordStringKey",
};

}  // namespace

bool GetControlBoxKind(const UIDRef& item, int32* kind) {
    if (!item.IsValid()) return false;
    InterfacePtr<ITGPXFrameTagData> tagData(item, FrameTagDataIID(kFrameTagMergeMode));
    if (!tagData) return false;
    void* data = nullptr;
    int32 length = 0;
    if (!FindTagRecord(tagData->GetBlock(), kControlBoxTagKey, kind ? &data : nullptr, &length)) return false;
    // A record too short for its kind is damaged and marks nothing.
    const bool holdsKind = length >= static_cast<int32>(sizeof(int32));
    if (kind && data && holdsKind) std::memcpy(kind, data, sizeof(int32));
    if (data) FreeMemoryBlock(data);
    return holdsKind;
}

bool IsMarkedAsVariable(const UIDRef& item) { return HasMergeModeRecord(item, kVariableMarkTagKey); }

bool IsImagePassThrough(const UIDRef& item) { return HasMergeModeRecord(item, kPassThroughTagKey); }

bool IsKeywordLinkName(const PMString& name) {
    for (const char* key : kKeywordLinkKeys)
        if (name == PMString(key, PMString::kTranslateDuringCall)) return true;
    return false;
}

int32 FindItemsWithControlBoxKind(const UIDList* items, int32 kind, int32 firstPage, int32 lastPage, UIDList* found) {
    if (!items || !found) return -1;
    // The answer names items of the list's document, whatever document the out list held before.
    *found = UIDList(items->GetDataBase());
    if (MainPrefs.Get(kPrefHonourControlBoxes) == 0) return 0;
    for (int32 i = 0; i < items->Length(); ++i) {
        const UIDRef item = items->GetRef(i);
        // An item whose class cannot be read is gone from its document: nothing to ask it.
        if (!item.IsValid() || !ExistsInDB(item)) continue;
        int32 itemKind = 0;
        if (!GetControlBoxKind(item, &itemKind) || itemKind != kind) continue;
        const int32 page = PageIndexOfItem(item);
        if (page >= firstPage && page <= lastPage) found->Append(item.GetUID());
    }
    return 0;
}

namespace {

InterfacePtr<IAttributeStrand> QueryAttributeStrand(ITextModel* story, ClassID strand) {
    return InterfacePtr<IAttributeStrand>(static_cast<IAttributeStrand*>(story->QueryStrand(strand, IID_IATTRIBUTESTRAND)));
}

// The style of the run of `strand` at `index`; kInvalidUID without the strand.
UID StyleAt(ITextModel* story, ClassID strand, int32 index) {
    const InterfacePtr<IAttributeStrand> runs = QueryAttributeStrand(story, strand);
    return runs ? runs->GetStyleUID(index) : kInvalidUID;
}

}  // namespace

PMString GetCharStyleNameAt(ITextModel* story, int32 position, int32* runLength) {
    if (!story) return PMString();
    const InterfacePtr<IAttributeStrand> runs = QueryAttributeStrand(story, kCharAttrStrandBoss);
    if (!runs) return PMString();
    int32 start = 0, length = 0;
    if (runs->GetRunAt(position, &start, &length) < 0) return PMString();
    if (runLength) *runLength = start + length - position;
    const UID style = runs->GetStyleUID(position);
    if (!style.IsValid()) return PMString();
    InterfacePtr<IStyleInfo> info(UIDRef(::GetUIDRef(story).GetDataBase(), style), UseDefaultIID());
    return info ? info->GetName() : PMString();
}

void GetTextAttributesAt(ITextModel* story, int32 position, const TextAttributesAt& out) {
    if (!story) return;
    const UIDRef ref = ::GetUIDRef(story);
    IDataBase* db = ref.GetDataBase();
    AttributeBossList own, paragraph;
    if (TextAttrUtils::GetRunAt(ref, position, nullptr, nullptr, &own) < 0) return;  // outside the text
    (void)TextAttrUtils::GetRunAt(ref, position, nullptr, nullptr, &paragraph, kParaAttrStrandBoss);
    const StyleAttributes charStyle =
        WorkspaceUtils::GetEffectiveAttributes(db, StyleAt(story, kCharAttrStrandBoss, position));
    UID paraStyleUID = StyleAt(story, kParaAttrStrandBoss, position);
    if (!paraStyleUID.IsValid()) paraStyleUID = WorkspaceUtils::GetRootStyle(db, StyleKind::kParagraph);
    const StyleAttributes paraStyle = WorkspaceUtils::GetEffectiveAttributes(db, paraStyleUID);
    // The value of the first level that sets it: own settings, character style, paragraph
    // settings, paragraph style.
    const auto Pick = [&](auto fromList, auto fromStyle, auto* value) {
        if (fromList(own, value) || fromStyle(charStyle, value) || fromList(paragraph, value) ||
            fromStyle(paraStyle, value))
            return true;
        return false;
    };

    PMString family;
    const bool hasFamily = Pick(
        [&](const AttributeBossList& list, PMString* v) { return TextAttrUtils::GetFontFamilyName(list, db, v); },
        [](const StyleAttributes& style, PMString* v) {
            if (style.fontFamily.IsEmpty()) return false;
            *v = style.fontFamily;
            return true;
        },
        &family);
    PMString faceStyle;
    const bool hasStyle = Pick(
        [](const AttributeBossList& list, PMString* v) {
            return TextAttrUtils::GetString(list, kTextAttrFontStyleBoss, v);
        },
        [](const StyleAttributes& style, PMString* v) {
            if (style.fontStyle.IsEmpty()) return false;
            *v = style.fontStyle;
            return true;
        },
        &faceStyle);
    if (hasFamily && out.fontFamily) *out.fontFamily = family;
    if (hasStyle && out.fontStyle) *out.fontStyle = faceStyle;
    if (hasFamily && out.postScriptName) {
        InterfacePtr<IFontFamily> fontFamily(UIDRef(db, TextAttrUtils::FindFontFamily(db, family)), UseDefaultIID());
        if (fontFamily) out.postScriptName->Append(fontFamily->GetFaceName(faceStyle));
    }

    PMReal size = 0;
    if (out.pointSize &&
        Pick([](const AttributeBossList& list,
                PMReal* v) { return TextAttrUtils::GetReal(list, kTextAttrPointSizeBoss, v) && *v > 0; },
             [](const StyleAttributes& style, PMReal* v) {
                 if (style.pointSize <= 0) return false;
                 *v = style.pointSize;
                 return true;
             },
             &size))
        *out.pointSize = size;

    UID swatch;
    if (out.colorSwatch &&
        Pick([](const AttributeBossList& list,
                UID* v) { return TextAttrUtils::GetUID(list, kTextAttrFillColorBoss, v) && v->IsValid(); },
             [](const StyleAttributes& style, UID* v) {
                 if (!style.fillColor.IsValid()) return false;
                 *v = style.fillColor;
                 return true;
             },
             &swatch))
        *out.colorSwatch = WorkspaceUtils::GetSwatchName(db, swatch);

    int32 alignment = 0;
    if (!out.alignment) return;
    if (TextAttrUtils::GetInt32(paragraph, kTextAttrAlignmentBoss, &alignment))
        *out.alignment = alignment;
    else if (paraStyle.alignment != ParagraphAlignment::kUnset)
        *out.alignment = static_cast<int32>(paraStyle.alignment);
}

UID GetCurrentPageUID(IActiveContext* context) {
    if (!context || !context->GetContextDocument()) return kInvalidUID;
    InterfacePtr<ILayoutControlData> layout(context->GetContextView(), UseDefaultIID());
    return layout ? layout->GetPage() : kInvalidUID;
}

ErrorCode SetDocumentTextSetting(IDocument* document, bool on) {
    if (!document) return kFailure;
    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kSetTextSettingCmdBoss));
    InterfacePtr<IBoolData> data(command, UseDefaultIID());
    if (!command || !data) return kFailure;
    data->Set(on);
    command->SetTargetDataBase(document->GetDocDataBase());
    return CmdUtils::ProcessCommand(command);
}
