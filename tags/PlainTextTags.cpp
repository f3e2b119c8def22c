#include "PlainTextTags.h"

#include "CAlert.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IPMUnknown.h"
#include "ISession.h"
#include "ISwatchList.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PageItemKeys.h"
#include "StoryText.h"
#include "TagCommands.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int32 kMaxSeparators = 13;
constexpr int32 kNameFieldMax = 255;     // fields 1 to 4 before decoding
constexpr int32 kNoteFieldMax = 765;     // fields 5 to 7 before decoding
constexpr int32 kPlainFieldMax = 30;     // fields 8 to 13
constexpr const char* kMarkerSwatch = "C=0 M=100 Y=0 K=0";

bool IsOpening(const char* p, const char* end) {
    return end - p >= 3 && (p[0] == '<' || p[0] == '[') && p[1] == '!' && p[2] == '$';
}
bool IsEndMarker(const char* p, const char* end) {
    return end - p >= 4 && ((std::memcmp(p, "<!!>", 4) == 0) || (std::memcmp(p, "[!!]", 4) == 0));
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
const char* SkipBlanks(const char* from, const char* to) {
    while (from < to && IsBlank(*from)) ++from;
    return from;
}

// Percent-decodes [from, to), leading blanks skipped, into `out`: 0, or error 27.
int32 PercentDecode(const char* from, const char* to, std::string& out) {
    out.clear();
    for (const char* p = SkipBlanks(from, to); p < to; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (to - p < 3 || HexValue(p[1]) < 0 || HexValue(p[2]) < 0) return kPlainTagBadPercent;
        out += static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2]));
        p += 2;
    }
    return 0;
}

// A decoded field into the length-prefixed `out` of `size` bytes: 0, or error 4 when too long.
int32 StoreDecoded(const std::string& text, unsigned char* out, int32 size) {
    out[0] = 0;
    if (static_cast<int32>(text.size()) > size - 1) return kPlainTagFieldTooLong;
    out[0] = static_cast<unsigned char>(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return 0;
}

// One field percent-decoded into `out`: the field's raw length bounded by `rawMax`, its decoded
// length by the field's size. 0 or the error code.
int32 DecodeField(const char* from, const char* to, int32 rawMax, unsigned char* out, int32 size) {
    out[0] = 0;
    if (to - from > rawMax) return kPlainTagFieldTooLong;
    std::string text;
    if (int32 error = PercentDecode(from, to, text)) return error;
    return StoreDecoded(text, out, size);
}

void ParseFields(const char* header, const char* colon, const std::vector<const char*>& separators,
                 int16 productMode, PlainTextTag& tag) {
    // Field k runs from behind separator k-1 (or the header's start) to separator k; the field
    // after the last separator ends at the colon; later fields are empty.
    const char* from[kMaxSeparators] = {};
    const char* to[kMaxSeparators] = {};
    const int32 count = static_cast<int32>(separators.size());
    for (int32 k = 0; k < kMaxSeparators; ++k) {
        if (k <= count) {
            from[k] = k == 0 ? header : separators[k - 1] + 1;
            to[k] = k < count ? separators[k] : colon;
        } else {
            from[k] = to[k] = colon;
        }
    }
    auto note = [&](int32 error) {
        if (error) tag.error = error;
    };
    dbLinkRec& link = tag.link;
    note(DecodeField(from[0], to[0], kNameFieldMax, link.searchKey, kLinkKeySize));
    note(DecodeField(from[1], to[1], kNameFieldMax, link.extractionRecord, kLinkNameSize));
    // Field 3 holds what its field holds: a rule name is longer than a criteria name, and every rule
    // name the writer writes must read back.
    unsigned char third[kLinkRuleNameSize];
    note(DecodeField(from[2], to[2], kNameFieldMax, third,
                     productMode == kProductModeMerge ? kLinkRuleNameSize : kLinkNameSize));
    if (third[0] != 0) {
        if (productMode == kProductModeCatalog) {
            std::memcpy(link.searchCriteria, third, kLinkNameSize);
        } else if (productMode == kProductModeMerge) {
            std::memcpy(link.ruleName, third, kLinkRuleNameSize);
        } else {
            note(kPlainTagFieldTooLong);
        }
    }
    note(DecodeField(from[3], to[3], kNameFieldMax, link.styleRecord, kLinkNameSize));
    for (int32 n = 0; n < 3; ++n) note(DecodeField(from[4 + n], to[4 + n], kNoteFieldMax, link.notes[n], kLinkNoteSize));

    unsigned char plain[kPlainFieldMax + 2];
    if (CopyTrimmedField(from[7], to[7], plain, kPlainFieldMax + 1) < 0) note(kPlainTagFieldTooLong);
    link.linkKind = plain[0] == 1 && plain[1] >= '0' && plain[1] <= '2' ? static_cast<int16>(plain[1] - '0') : 0;
    if (DecodeHexBlock(SkipBlanks(from[8], to[8]), to[8], tag.data) < 0) note(kPlainTagBadHex);
    if (CopyTrimmedField(from[9], to[9], plain, kPlainFieldMax + 1) < 0) note(kPlainTagFieldTooLong);
    tag.conversionFlag = plain[0] == 1 && plain[1] == '1' ? kPlainTagLeaveAsText : kPlainTagConvert;
    for (int32 n = 0; n < 3; ++n)
        if (CopyTrimmedField(from[10 + n], to[10 + n], tag.names[n], kPlainFieldMax + 1) < 0)
            note(kPlainTagFieldTooLong);

    if (tag.error) return;
    const bool key = link.searchKey[0] != 0, record = link.extractionRecord[0] != 0, data = !tag.data.empty();
    bool complete = true;
    switch (link.linkKind) {
        case 1: complete = data; break;
        case 2: complete = key && record && data; break;
        default: complete = key && record; break;
    }
    if (tag.conversionFlag == kPlainTagLeaveAsText && (!tag.names[0][0] || !tag.names[1][0] || !tag.names[2][0]))
        complete = false;
    if (!complete) tag.error = kPlainTagMissingContents;
}

// One tag starting at `open` (an opening marker), bounded by `bound`. Fills `tag`; on a
// structural error it consumes the three marker characters.
void ParseTag(const char* bytes, const char* open, const char* bound, int16 productMode, PlainTextTag& tag) {
    tag.tagStart = static_cast<int32>(open - bytes);
    tag.consumed = 3;
    const char* header = open + 3;
    const char* closing = header;
    while (closing < bound && *closing != '>' && *closing != ']') ++closing;
    const char* endMarker = header;
    while (endMarker < bound && !IsEndMarker(endMarker, bound)) ++endMarker;
    if (closing >= bound || endMarker < closing) {
        tag.error = kPlainTagNoClosing;
        return;
    }
    std::vector<const char*> separators;
    for (const char* p = header; p < closing && separators.size() <= kMaxSeparators; ++p)
        if (*p == ';') separators.push_back(p);
    if (separators.empty() || separators.size() > kMaxSeparators) {
        tag.error = kPlainTagSeparators;
        return;
    }
    const char* colon = static_cast<const char*>(std::memchr(separators.back(), ':', closing - separators.back()));
    if (!colon) {
        tag.error = kPlainTagSeparators;
        return;
    }
    if (std::memchr(colon + 1, ':', closing - colon - 1)) {
        tag.error = kPlainTagTwoColons;
        return;
    }
    const char* inlineText = SkipBlanks(colon + 1, closing);
    if (inlineText < closing) {
        tag.openingEnd = static_cast<int32>(inlineText - bytes);
        tag.textStart = tag.openingEnd;
        tag.textLength = static_cast<int32>(closing - inlineText);
        tag.consumed = static_cast<int32>(closing + 1 - open);
    } else {
        const char* text = SkipBlanks(closing + 1, bound);
        const char* end = text;
        while (end < bound && !IsEndMarker(end, bound)) ++end;
        // Nothing between the tag and its end marker is no tagged text either: converted, the link
        // would be applied to nothing and lost with the tag characters.
        if (end >= bound || end == text) {
            tag.error = kPlainTagNoEndMarker;
            return;
        }
        tag.openingEnd = static_cast<int32>(closing + 1 - bytes);
        tag.textStart = static_cast<int32>(text - bytes);
        tag.textLength = static_cast<int32>(end - text);
        tag.consumed = static_cast<int32>(end + 4 - open);
    }
    ParseFields(header, colon, separators, productMode, tag);
}

bool AskContinue(const char* key, const PMString* argument) {
    PMString message(key, PMString::kTranslateDuringCall);
    ReplaceCaretArgs(message, argument);
    return CAlert::ModalAlert(message, PMString("0x1B9B00kTGPXContinueButtonTitleKey", PMString::kTranslateDuringCall),
                              PMString("0x1B9B00kTGPXAbortButtonTitleKey", PMString::kTranslateDuringCall)) == 1;
}

// The message of a faulty tag, or null for a tag that may be converted.
const char* TagMessage(const PlainTextTag& tag) {
    const dbLinkRec& link = tag.link;
    if (tag.error == kPlainTagMissingContents) {
        if (link.linkKind == 1) return "0x1B9E00kTGPXErrorInvalidTagBmediaNotAllowed";
        if (link.searchKey[0] == 0) return "0x1B9E00kTGPXErrorInvalidTagNoSearchKey";
        if (link.extractionRecord[0] == 0) return "0x1B9E00kTGPXErrorInvalidTagNoExtractionRecord";
        if (!tag.data.empty()) return "0x1B9E00kTGPXErrorInvalidTagMissingField";
        if (link.linkKind == 2) return "0x1B9E00kTGPXErrorInvalidTagNoBmediaData";
        return "0x1B9E00kTGPXErrorInvalidTagMissingField";
    }
    if (tag.error) return "0x1B9E00kTGPXErrorInvalidTagError";
    // A field's leading blanks are skipped before decoding, so a decoded name that begins with a
    // blank was written percent-encoded on purpose: only an empty name is missing.
    if (link.linkKind != 1) {
        if (link.searchKey[0] == 0) return "0x1B9E00kTGPXErrorInvalidTagNoSearchKey";
        if (link.extractionRecord[0] == 0) return "0x1B9E00kTGPXErrorInvalidTagNoExtractionRecord";
    }
    if ((link.linkKind == 1 || link.linkKind == 2) && tag.data.empty())
        return "0x1B9E00kTGPXErrorInvalidTagNoBmediaData";
    return nullptr;
}

// Turns one valid tag (offsets in the story) into a data tag. The link's block is made first, and
// the apply and the two deletions run in a command sequence of their own: when one of them fails
// the sequence is rolled back, so the tag's text stays as it was. False ends the visit.
bool ConvertTag(ITextModel* model, const PlainTextTag& tag) {
    const PMString failed("0x1B9B00kTGPXErrorApplySequenceFailed", PMString::kTranslateDuringCall);
    void* block = nullptr;
    if (SerializeLinkRecord(&tag.link, &block, kLinkRecordOK) != kLinkRecordOK || !block) {
        if (block) FreeMemoryBlock(block);
        CAlert::ErrorAlert(failed);
        return false;
    }
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    ICommandSequence* sequence = manager ? CmdUtils::BeginCommandSequence() : nullptr;
    if (!sequence) {
        FreeMemoryBlock(block);
        CAlert::ErrorAlert(failed);
        return false;
    }
    // The manager takes the block over.
    ErrorCode result = manager->ApplyTagToText(model, names, block, tag.textStart, tag.textLength);
    if (result == kSuccess) {
        const int32 after = tag.textStart + tag.textLength;
        int32 closing = 0;
        const textchar c = model->GetChar(after);
        if (c == '>' || c == ']') {
            closing = 1;
        } else {
            const WideString marker = model->GetText(after, 4);
            if (marker == WideString("<!!>") || marker == WideString("[!!]")) closing = 4;
        }
        int32 closingAt = after;
        int32 openingAt = tag.tagStart;
        result = DeleteStoryText(model, &closingAt, closing);
        // The opening tag only: blanks between a block tag and its text are the story's (a link
        // written out over " one" reads back with its blank in place).
        if (result == kSuccess) result = DeleteStoryText(model, &openingAt, tag.openingEnd - tag.tagStart);
    }
    if (result != kSuccess && ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
    if (CmdUtils::EndCommandSequence(sequence) != kSuccess) {  // rolled back when a step failed
        CAlert::ErrorAlert(failed);
        return false;
    }
    return true;
}

}  // namespace

int32 DecodeHexBlock(const char* from, const char* to, std::vector<uint8>& out) {
    out.clear();
    if (from >= to) return 0;
    if ((to - from) % 2 != 0) return -2;
    for (const char* p = from; p < to; p += 2) {
        const int high = HexValue(p[0]), low = HexValue(p[1]);
        if (high < 0 || low < 0) {
            out.clear();
            return -2;
        }
        out.push_back(static_cast<uint8>(high * 16 + low));
    }
    return static_cast<int32>(out.size());
}

int32 CopyTrimmedField(const char* from, const char* to, unsigned char* out, int32 size) {
    out[0] = 0;
    from = SkipBlanks(from, to);
    if (to - from > size - 1 || to - from > 255) return -1;
    out[0] = static_cast<unsigned char>(to - from);
    std::memcpy(out + 1, from, static_cast<size_t>(to - from));
    return out[0];
}

std::vector<PlainTextTag> TokenizePlainTextTags(int32 length, const char* bytes, int32* memoryError,
                                                int16 productMode) {
    std::vector<PlainTextTag> tags;
    if (memoryError) *memoryError = 0;
    if (!bytes || length <= 0) return tags;
    const char* end = bytes + length;
    const char* p = bytes;
    while (p < end) {
        if (!IsOpening(p, end)) {
            ++p;
            continue;
        }
        const char* bound = p + 3;
        while (bound < end && !IsOpening(bound, end)) ++bound;
        PlainTextTag tag;
        ParseTag(bytes, p, bound, productMode, tag);
        try {
            tags.push_back(tag);
        } catch (const std::bad_alloc&) {
            if (memoryError) *memoryError = kPlainTagNoMemory;
            return tags;
        }
        p += tag.consumed;
    }
    return tags;
}

std::string EncodePlainTagField(const unsigned char* name) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    bool leading = true;
    for (int32 i = 1; i <= name[0]; ++i) {
        const unsigned char c = name[i];
        const bool blank = c == ' ' || c == '\t';
        const bool special = c < 0x20 || c > 0x7E || std::strchr("%;:<>[]", c) != nullptr;
        if (special || (leading && blank)) {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
        if (!blank) leading = false;
    }
    return out;
}

ErrorCode WritePlainTextTag(ITextModel* model, int32 start, int32 length, const dbLinkRec& link,
                            int32* openingLength, int32* endLength) {
    if (openingLength) *openingLength = 0;
    if (endLength) *endLength = 0;
    if (!model) return kFailure;
    const unsigned char* third =
        gEngineState.ProductMode == kProductModeCatalog ? link.searchCriteria : link.ruleName;
    const std::string opening = "<!$" + EncodePlainTagField(link.searchKey) + "; " +
                                EncodePlainTagField(link.extractionRecord) + "; " + EncodePlainTagField(third) +
                                "; " + EncodePlainTagField(link.styleRecord) + "; : >";
    const std::string endMarker = "<!!>";
    // The end marker first, so that the run's start stays where it is.
    if (ErrorCode status = InsertStoryText(model, start + length, endMarker)) return status;
    if (ErrorCode status = InsertStoryText(model, start, opening)) return status;
    const int32 openLength = static_cast<int32>(opening.size());
    if (openingLength) *openingLength = openLength;
    if (endLength) *endLength = static_cast<int32>(endMarker.size());

    CMYKValues magenta;
    magenta.magenta = 100;
    // The document's swatch of that name as it stands (its values may have been changed); made only
    // when the document has none.
    IDataBase* db = ::GetUIDRef(model).GetDataBase();
    UID swatch = WorkspaceUtils::FindSwatch(db, PMString(kMarkerSwatch));
    if (swatch == kInvalidUID) swatch = WorkspaceUtils::CreateProcessSwatch(db, magenta, PMString(kMarkerSwatch));
    InterfacePtr<IPMUnknown> size(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 1.0));
    InterfacePtr<IPMUnknown> fill(swatch == kInvalidUID ? nullptr
                                                        : TextAttrUtils::CreateUIDAttr(kTextAttrFillColorBoss, swatch));
    if (!size || !fill) return kFailure;
    const int32 endStart = start + openLength + length;
    for (const IPMUnknown* attribute : {size.get(), fill.get()}) {
        if (ErrorCode status = ApplyTextAttribute(model, start, openLength, attribute)) return status;
        if (ErrorCode status = ApplyTextAttribute(model, endStart, 4, attribute)) return status;
    }
    return kSuccess;
}

ErrorCode ConvertPlainTextTags(ITextModel* model, int32 start, int32 end) {
    if (!model) return kSuccess;
    end = std::min(end, model->TotalLength());
    start = std::max(start, 0);
    if (end <= start) return kSuccess;
    // One byte per story character, so that offsets map back to story positions.
    std::string bytes(static_cast<size_t>(end - start), ' ');
    for (int32 i = start; i < end; ++i) {
        const textchar c = model->GetChar(i);
        if (c >= 0x20 && c <= 0x7E) bytes[static_cast<size_t>(i - start)] = static_cast<char>(c);
    }
    int32 memoryError = 0;
    std::vector<PlainTextTag> tags =
        TokenizePlainTextTags(end - start, bytes.data(), &memoryError, gEngineState.ProductMode);
    if (memoryError) return kPlainTagNoMemory;
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        PlainTextTag& tag = *it;
        tag.tagStart += start;
        tag.openingEnd += start;
        tag.textStart += start;
        if (const char* message = TagMessage(tag)) {
            const PMString code(std::to_string(tag.error).c_str());
            if (!AskContinue(message, tag.error && tag.error != kPlainTagMissingContents ? &code : nullptr)) break;
            continue;
        }
        if (tag.conversionFlag == kPlainTagLeaveAsText) continue;
        if (!ConvertTag(model, tag)) break;
    }
    return kSuccess;
}

ErrorCode ConvertTextFrameTags(const UIDRef& pageItem) {
    const UIDRef story = TextUtils::GetStoryOfFrame(pageItem);
    if (!story.IsValid()) return kSuccess;
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    if (!model) return kSuccess;
    return ConvertPlainTextTags(model.get(), 0, model->TotalLength() - 1);
}

int32 ChangeTextFrameKeys(const UIDRef& pageItem, const unsigned char* newKey) {
    if (!TextUtils::GetStoryOfFrame(pageItem).IsValid()) return 0;
    return ChangeKeysInPageItem(pageItem, newKey, kChangeKeysAll);
}
