/*
 * Composes an output file name, reads the value of one extraction record for display, and puts a
 * styled sample into a story; the three share no state here. The first two take length-prefixed
 * strings, edit them as std::string and write them back bounded by the field size. The value
 * reader goes from the current definition to the extraction record and its field number, and only
 * then opens the data source and fetches at the run's current position. Keyword and function links
 * without a field end before the source is opened.
 */
#include "EngineAccessors.h"

#include "../data/DataSource.h"
#include "../data/DefinitionSet.h"
#include "LinkData.h"
#include "../data/RecordDefinition.h"
#include "AttributeBossList.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PStrings.h"
#include "TextEncoding.h"
#include "TextUtils.h"
#include "TransTables.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxNameBytes = 255;

// Byte 0 holds the length, so the text may contain zero bytes; a null pointer reads as empty.
std::string PStrBytes(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// The longest prefix of `text` of at most `limit` bytes that ends between two UTF-8 characters.
std::string CutAtCharacter(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte dropped. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back: "aé" is 3 bytes, and a limit of 2 lands on the
    // second byte of "é" and leaves "a".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The field number as the preview shows it: three digits at least.
std::string FieldNumberText(int32 number) {
    std::string digits = std::to_string(number);
    // 7 becomes "007" and 1234 stays as it is; a negative number is not padded.
    if (number >= 0 && digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

// `fieldSize` counts the length byte too and must be at least 1: a field of 8 holds 7 characters,
// one of 256 holds 255, the most a length byte can express.
void SetPStr(unsigned char* destination, const std::string& text, size_t fieldSize) {
    const size_t n = std::min(text.size(), fieldSize - 1);
    destination[0] = static_cast<unsigned char>(n);
    std::memcpy(destination + 1, text.data(), n);
}

// The translation tables of the definition that its flags switch on.
bool LoadDefinitionTransTables(const RecordDefinition& definition) {
    unsigned char name[256] = {};
    if (definition.Get(kDefTransTableFlag1)) definition.GetText(kDefTransTableName1, name);
    if (LoadTransTable(name) != 0) return false;
    // Emptied again so that the first table's name is not passed on as the second's when the
    // second flag is off.
    name[0] = 0;
    if (definition.Get(kDefTransTableFlag2)) definition.GetText(kDefTransTableName2, name);
    return LoadExportTransTable(name) == 0;
}

}  // namespace

int16 BuildOutputFileName(int32 formatCode, const unsigned char* firstPart, const unsigned char* secondPart,
                          unsigned char* name) {
    if (!name) return 0;
    const int16 place = MainPrefs.Get(kPrefNamingSuffixPlace);
    unsigned char separatorText[256];
    MainPrefs.GetText(kPrefNamingSuffixSeparator, separatorText);
    const std::string separator = PStrBytes(separatorText);
    const std::string first = PStrBytes(firstPart), second = PStrBytes(secondPart);

    // With separator "_", first part "12" and second part "3", place 2 appends "_12-3" and place 1
    // prepends "12-3_". With another place the suffix is built but not used.
    std::string suffix;
    if (place == 2) suffix += separator;
    suffix += first;
    if (!second.empty()) suffix += (first.empty() ? "" : "-") + second;
    if (place == 1) suffix += separator;

    std::string body = PStrBytes(name);
    if (place == 1) body = suffix + body;
    if (place == 2) body += suffix;

    std::string extension;
    int16 result = 0;
    if (formatCode != 0) {
        result = kOutputFormatNotListed;
        for (int32 row = 0; row < kOutputExtensionRowCount; ++row) {
            const int32 code = MainPrefs.Get(OutputExtensionCode(row));
            // A row with code 0 also ends the search: the result is then 0 and the name gets no
            // extension. Only a table whose rows all hold other, non-zero codes leaves
            // kOutputFormatNotListed.
            if (code != formatCode && code != 0) continue;
            unsigned char text[256];
            MainPrefs.GetText(OutputExtensionText(row), text);
            if (code == formatCode) extension = PStrBytes(text);
            result = 0;
            break;
        }
    }
    // A long name loses the end of its body, not its extension, and never half a character.
    const std::string whole =
        CutAtCharacter(body, extension.size() < kMaxNameBytes ? kMaxNameBytes - extension.size() : 0) + extension;
    SetPStr(name, CutAtCharacter(whole, kMaxNameBytes), 256);
    return result;
}

int16 GetExtractionValueAt(int32* index, unsigned char* name, unsigned char* fieldNumberText, PMString* value,
                           int16 status, int32* flags, bool loadTables) {
    if (status != 0) return status;
    if (name) name[0] = 0;
    if (fieldNumberText) fieldNumberText[0] = 0;
    if (value) *value = PMString();
    if (!index || *index < 0) return 0;
    // `*index` stays -1 until a record is found, so a missing definition or a failed lookup
    // reports -1 as well.
    const int32 wanted = *index;
    *index = -1;

    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return 0;
    ExtractionRecord* extraction = nullptr;
    status = GetExtractionRecordAt(definition, wanted, &extraction, status);
    if (status != 0) return status;
    if (!extraction) return 0;

    *index = wanted;
    if (name) PStrCopyLimited(name, extraction->name, 32);
    const int16 fieldNumber = FindFieldNumberByName(definition, extraction->field);
    const bool keyword = extraction->magicKey[0] != 0;
    const bool function = extraction->dataFunction[0] != 0;
    // A field that exists takes precedence over keyword and function. When both of these are set,
    // the label is "KWD" but the value shown is the function's text.
    if (fieldNumber < 0 && (keyword || function)) {
        if (fieldNumberText) SetPStr(fieldNumberText, keyword || !function ? "KWD" : "FNC", 8);
        if (value) PStrToPMString(*value, function ? extraction->dataFunction : extraction->name, 0);
        return 0;
    }
    if (fieldNumberText) SetPStr(fieldNumberText, FieldNumberText(fieldNumber), 8);
    if (loadTables && !LoadDefinitionTransTables(*definition)) return kTransTablesNotLoaded;

    // The preview reads the source as it stands: no dialog, no alert.
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    DataSourceOpenOptions options;
    options.noDialog = true;
    status = OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, status);
    if (status != 0 || !source) return status;

    dbLinkRec link{};
    PStrCopyLimited(link.extractionRecord, extraction->name, kLinkNameSize);
    int32 current = 0, offset = 0;
    GetCurrentRecordNumber(&current);
    GetFirstRecordOffset(&offset);
    // Record numbers count from 1, positions from 0: record 5 with an offset of 2 gives position
    // 6.
    int32 position = current - 1 + offset;
    int16 dataType = kDataSingleByte;
    (void)GetDataSourceDataType(definition, source, &dataType);  // the open source has a known type
    LinkFetch fetch;
    fetch.definition = definition;
    fetch.source = source;
    fetch.link = &link;
    fetch.utf8 = dataType == kDataUTF8 ? 1 : 0;
    fetch.extraction = extraction;
    status = FetchLinkDataForRecord(fetch, position, status);
    uint8* data = fetch.data;
    const int32 length = fetch.length;
    const int16 kind = fetch.kind;
    if (value && data && length > 0) {
        const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        *value = dataType == kDataUTF8 ? PMString(bytes) : PMString(Windows1252ToUTF16(bytes));
    }
    // The fetched block is released here whatever the status; `value` was built from the copy in
    // `bytes`.
    FreeMemoryBlock(data);
    // The bit is only added, never cleared, so the caller has to zero the flags beforehand.
    if (kind == kFetchModuleFailure && flags) *flags |= kExtractionValueModuleFailure;
    if (kind == kFetchNoData && value) *value = PMString();
    return status;
}

int16 InsertFontSample(const UIDRef& story, int32* position, UID fontFamily, const PMString& fontStyle) {
    if (!position || TextUtils::GetTotalLength(story) < 0) return kFontSampleNoStory;
    const ErrorCode inserted = TextUtils::InsertText(story, *position, WideString(u"i "));
    // A failed insertion leaves `*position` where it was.
    if (inserted != kSuccess) return static_cast<int16>(inserted);
    AttributeBossList attributes;
    // The chain stops at the first attribute that cannot be added, and nothing is then applied to
    // the text.
    const bool made = TextAttrUtils::AddReal(attributes, kTextAttrRealValueBoss, 1.0) &&
                      TextAttrUtils::AddUID(attributes, kTextAttrFontFamilyBoss, fontFamily) &&
                      TextAttrUtils::AddString(attributes, kTextAttrFontStyleBoss, fontStyle);
    // Covers the two characters just inserted, so it must run before `*position` advances; the
    // advance happens even when applying fails.
    const ErrorCode applied = made ? TextAttrUtils::ApplyAttributes(story, *position, 2, attributes) : kFailure;
    *position += 2;
    return static_cast<int16>(applied);
}
