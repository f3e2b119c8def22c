/*
 * Replaces inline placeholders in a text with record data, or checks their names, in one scan from
 * left to right. FindPlaceholder gives the next opener and closer, and ExpandPlaceholders works
 * out name and record, fetches the data and edits the text in place, moving its scan position to
 * match each change in length. ExpandPlaceholdersInBuffer wraps this for raw bytes by decoding,
 * expanding and encoding again. Names are looked up in the current definition, so that has to be
 * set beforehand.
 */
#include "Placeholders.h"

#include "BuildTables.h"
#include "CurrentDefinitionState.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "LinkData.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "SystemServices.h"
#include "TextEncoding.h"
#include "TextTrim.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const PMString kEscape("\\");

struct Delimiters {
    PMString opener;
    PMString closer;
};

// "<$" ... ">" when an "<$" has a ">" after it; else "[$" ... "]".
Delimiters ChooseDelimiters(const PMString& text) {
    const int32 angle = text.IndexOf(PMString("<$"));
    // Testing the first "<$" is enough, since a ">" after a later one also follows the first.
    if (angle >= 0 && text.IndexOf(u'>', angle + 2) >= 0) return {PMString("<$"), PMString(">")};
    return {PMString("[$"), PMString("]")};
}

// The next placeholder from `from`: the first opener, the first closer after it, and the last
// opener still before that closer ('<$a <$b>' is '<$b>'). False when no opener or closer is left.
bool FindPlaceholder(const PMString& text, const Delimiters& d, int32 from, int32* opener, int32* closer) {
    int32 o = text.IndexOf(d.opener, from);
    if (o < 0) return false;
    const int32 c = text.IndexOf(d.closer, o + d.opener.CharCount());
    if (c < 0) return false;
    // In '<$a <$b>' the openers are at 0 and 4 and the closer at 7; 4 + 2 <= 7, so the opener
    // moves to 4. The bound keeps an opener from overlapping the closer.
    for (int32 next = text.IndexOf(d.opener, o + 1); next >= 0 && next + d.opener.CharCount() <= c;
         next = text.IndexOf(d.opener, next + 1))
        o = next;
    *opener = o;
    *closer = c;
    return true;
}

// Escaped: the text's first backslash stands right before the opener and the first backslash at
// or after the opener right before the closer.
bool IsEscaped(const PMString& text, int32 opener, int32 closer) {
    // In '\<$a\>' the opener is at 1 and the closer at 5, with backslashes at 0 and 4, so both
    // tests hold. A stray backslash earlier in the text makes the first test fail.
    return opener > 0 && text.IndexOf(u'\\') == opener - 1 && text.IndexOf(u'\\', opener) == closer - 1;
}

// The name as the definition stores names: platform bytes, length-prefixed.
void NameToPStr(const PMString& name, unsigned char* destination, int32 limit) {
    destination[0] = 0;
    PMStringToPStrLimited(name, destination, limit);
}

bool IsVariableLinkName(const PMString& name) {
    RecordDefinition* definition = nullptr;
    if (FindDefinitionByName(GetCurrentDefinitionName(), &definition, 0) != 0 || !definition) return false;
    unsigned char wanted[256] = {};
    NameToPStr(name, wanted, 255);
    // The loop has no count to go by: the first index that yields no record ends it, and the name
    // is then unknown.
    for (int32 index = 0;; ++index) {
        ExtractionRecord* extraction = nullptr;
        if (GetExtractionRecordAt(definition, index, &extraction, 0) != 0 || !extraction) return false;
        if (PStrCompare(extraction->name, wanted) == 0) return true;
    }
}

// The `nodata` setting of the current definition's extraction record `name`; false when there is
// none.
bool NoDataModeOf(const unsigned char* name, int16* mode) {
    RecordDefinition* definition = nullptr;
    ExtractionRecord* extraction = nullptr;
    if (FindDefinitionByName(GetCurrentDefinitionName(), &definition, 0) != 0 || !definition) return false;
    if (FindExtractionRecord(definition, name, &extraction, 0) != 0 || !extraction) return false;
    *mode = extraction->nodata;
    return true;
}

// With kNoDataUseString these decide what a placeholder without data becomes: 1 leaves it
// standing, 0 and kNoDataUseString put in the text the fetch returned, and any other mode removes
// it.
constexpr int16 kNoDataKeepPlaceholder = 1;
constexpr int16 kNoDataUseDefault = 0;

}  // namespace

int16 ExpandPlaceholders(PMString& text, int32 record, int16 fetch, int32* count, const UIDRef* item) {
    // Chosen once, before any data goes in, so inserted text cannot switch the delimiter kind
    // midway.
    const Delimiters d = ChooseDelimiters(text);
    const int32 openerSize = d.opener.CharCount();
    int32 met = 0;
    int16 result = 0;
    int32 scan = 0;
    int32 opener = 0, closer = 0;
    while (FindPlaceholder(text, d, scan, &opener, &closer)) {
        ++met;
        if (IsEscaped(text, opener, closer)) {
            // This runs in check mode too, so the text can change there as well. The scan steps
            // back by what was removed: with closer 5 and two marks gone it resumes at 4, just
            // behind the closer.
            const int32 removed = RemoveEscapeMarks(text, kEscape, d.opener, d.closer, opener - 1, closer + 1);
            scan = closer + 1 - removed;
            continue;
        }
        // An empty name is counted and stepped over, leaving the result as it was.
        if (closer == opener + openerSize) {  // '<$>'
            scan = closer + 1;
            continue;
        }
        PMString name = text.Substring(opener + openerSize, closer - opener - openerSize);
        int32 wanted = record;
        const int32 nameLength = name.CharCount();
        if (nameLength >= 2 && name.Substring(nameLength - 2) == PMString("++")) {
            name = name.Substring(0, nameLength - 2);
            ++wanted;
        } else if (nameLength >= 2 && name.Substring(nameLength - 2) == PMString("--")) {
            name = name.Substring(0, nameLength - 2);
            // The previous record stops at the first data record: when record 0 is skipped, '--'
            // at record 1 gives max(0, 1) = 1. '++' has no such bound, as running past the end is
            // handled after RegisterPageRecord.
            const int32 firstData = IsSkipFirstRecord() ? 1 : 0;
            wanted = std::max(wanted - 1, firstData);
        }

        if (!fetch) {
            // Nothing resets the -1 in check mode, so one unknown name decides the result whatever
            // follows.
            if (!IsVariableLinkName(name)) result = -1;
            scan = closer + 1;
            continue;
        }

        dbLinkRec link{};
        NameToPStr(name, link.extractionRecord, kPlaceholderNameMax);
        NumToPStr(wanted, link.searchKey);
        uint8* data = nullptr;
        int32 length = 0;
        int16 dataType = kDataSingleByte;
        int16 dataStatus = 0;
        int16 padCode = 0;
        result = RegisterPageRecord(-1, wanted, &data, &length, &padCode, 0);
        if (result != 0) {
            dataStatus = result;
        } else if (padCode == kPastEndRecordCode) {
            // Beyond the run's records: the pad text goes in its place, in the run's data type.
            dataType = EditMergeRunState().openSecondCode;
            // Counting as found sends the pad text through the ordinary replacement below, while
            // the result still reports the past-end code.
            dataStatus = kFetchFound;
            result = kPastEndRecordCode;
        } else {
            int32 position = wanted;
            result = FetchLinkDescriptorData(&link, position, &length, &data, nullptr, &dataType, item, nullptr);
            dataStatus = link.foundFlag;
        }

        const int32 end = closer + 1;
        if (dataStatus == kFetchFound) {
            // The data is text in the source's own encoding.
            const PMString value = FetchedDataToPMString(data, length, dataType);
            text.Remove(opener, end - opener);
            text.Insert(value, opener);
            // Scanning resumes behind the inserted value, so data that itself contains '<$b>' is
            // not expanded again.
            scan = opener + value.CharCount();
        } else if (dataStatus == kFetchNoData) {
            int16 mode = 0;
            if (!NoDataModeOf(link.extractionRecord, &mode)) {
                scan = end;
            } else if (mode == kNoDataKeepPlaceholder) {
                // The placeholder stays in the text, and the result tells the caller that data was
                // missing.
                result = kFetchNoData;
                scan = end;
            } else {
                const PMString value = mode == kNoDataUseDefault || mode == kNoDataUseString
                                           ? FetchedDataToPMString(data, length, dataType)
                                           : PMString();
                text.Remove(opener, end - opener);
                text.Insert(value, opener);
                scan = opener + value.CharCount();
            }
        } else {
            // A fetch can return 0 and still set another status in the link; that status then
            // becomes the result.
            if (result == 0) result = dataStatus;
            scan = end;
        }
        // Each pass that got as far as fetching ends here, once the data's text is in place; the
        // earlier 'continue' paths hold no block yet.
        FreeMemoryBlock(data);
    }
    if (count) *count = met;
    return result;
}

int16 ExpandPlaceholdersInBuffer(uint8** buffer, int32* length, int32 record, const UIDRef* item, int16 utf8) {
    if (!buffer || !*buffer || !length || *length <= 0) return 0;
    const std::string original(reinterpret_cast<const char*>(*buffer), size_t(*length));
    PMString text(utf8 != 0 ? UTF8ToWide(original) : Windows1252ToUTF16(original));
    text.SetTranslatable(false);
    int32 met = 0;
    const int16 result = ExpandPlaceholders(text, record, 1, &met, item);
    // The caller's block stays untouched here, and edits made to the decoded copy are dropped.
    // Escaped placeholders count as met, so a text with only those is still written back, without
    // its backslashes.
    if (result != 0 || met == 0) return result;
    // Written back in the encoding it was read in: the text around the placeholders and the data
    // put in their place share one encoding.
    const std::string bytes = utf8 != 0 ? WideToUTF8(text.GetUTF16String()) : UTF16ToWindows1252(text.GetUTF16String());
    const int32 size = static_cast<int32>(bytes.size());
    // The extra byte holds the terminator, which the reported length leaves out.
    uint8* expanded = static_cast<uint8*>(AllocateMemoryBlock(size + 1));
    if (!expanded) return result;
    std::memcpy(expanded, bytes.data(), bytes.size());
    expanded[size] = 0;
    // The old block goes only after the new one is filled, so a failed allocation leaves the
    // caller with valid data.
    FreeMemoryBlock(*buffer);
    *buffer = expanded;
    *length = size;
    return result;
}

// Has to run before the expansion, which recognises only "--" as the mark for the previous record.
void RepairEmDashInPlaceholders(PMString& text) {
    const Delimiters d = ChooseDelimiters(text);
    const int32 openerSize = d.opener.CharCount();
    int32 scan = 0, opener = 0, closer = 0;
    while (FindPlaceholder(text, d, scan, &opener, &closer)) {
        scan = closer + 1;
        if (IsEscaped(text, opener, closer) || closer == opener + openerSize) continue;
        if (text[closer - 1] != u'\u2014') continue;
        text.Remove(closer - 1, 1);
        text.Insert(PMString("--"), closer - 1);
        // The text grew by one: for a dash at 3 and closer at 4, the closer is now at 5 and the
        // scan goes on at 6.
        scan = closer + 2;
    }
}
