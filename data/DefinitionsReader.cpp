// The record definitions text reader; see DefinitionsReader.h.
#include "DefinitionsReader.h"

#include "DefinitionsTokenizer.h"
#include "EngineState.h"
#include "DataProtection.h"
#include "DefinitionSet.h"
#include "EngineMemory.h"
#include "PStrings.h"
#include "RecordDefinition.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Values ------------------------------------------------------------------------------------

using DefinitionText::Bytes;
using DefinitionText::StackNode;
using DefinitionText::TextOf;
using DefinitionText::Token;
using DefinitionText::TokenOf;

// The lengths are compared before CompareText is called, so neither a prefix nor a longer word
// matches: "tru" fails against "true" on length alone.
bool EqualsNoCase(Bytes text, const char* word) {
    const int32 n = static_cast<int32>(std::strlen(word));
    return text.length == n && CompareText(0, text.data, n, reinterpret_cast<const unsigned char*>(word), n) == 0;
}

// Flags compare the token as it stands, quote marks included.
bool IsTrue(const Token& token) { return EqualsNoCase(Bytes{token.bytes, token.length}, "true"); }
// Not the opposite of IsTrue: a token such as "yes" is neither, and the statements that test both
// leave their flag unchanged for it.
bool IsFalse(const Token& token) { return EqualsNoCase(Bytes{token.bytes, token.length}, "false"); }
// The flags of the statements that take numbers with their flag lose a pair of quotes first.
bool IsTrueUnquoted(const Token& token) { return EqualsNoCase(TextOf(token), "true"); }

// A whole decimal number, optionally signed, made of the characters before the first ':'; the
// empty text reads as 0. False, and the value untouched, for anything else.
[[nodiscard]] bool ReadNumber(const Token& token, int32* value) {
    // The scan stops at the first ':' or at the end of the token, so "12:34" is parsed as 12 and a
    // token without a colon is parsed whole.
    int32 n = 0;
    while (n < token.length && token.bytes[n] != ':') ++n;
    return ParseDecimalText(token.bytes, n, value) == 0;
}

// Stores the text as a length-prefixed string in a field of `size` bytes, cut to size - 1
// characters (and 255), the rest of the field zeroed.
void StoreText(unsigned char* field, int32 size, Bytes text) {
    // The three steps together write exactly `size` bytes, and `size` must be at least 1. With a
    // field of 32 bytes, a text of 40 characters is cut to 31 and leaves nothing to zero; a text
    // of 3 leaves 28 bytes to zero.
    int32 n = text.length;
    if (n > size - 1) n = size - 1;
    // The length prefix is a single byte, so a field larger than 256 bytes still holds no more
    // than 255 characters.
    if (n > 255) n = 255;
    field[0] = static_cast<unsigned char>(n);
    if (n > 0) std::memcpy(field + 1, text.data, static_cast<size_t>(n));
    // Zeroing the tail keeps the end of a longer earlier value from staying behind the new one.
    std::memset(field + 1 + n, 0, static_cast<size_t>(size - 1 - n));
}

// Stores the text as a C string in a field of `size` bytes, cut to size - 1 bytes.
void StorePath(char* field, int32 size, Bytes text) {
    // Since n is at most size - 1, the memset below covers at least one byte, and that byte is the
    // terminator even when the text was cut.
    int32 n = text.length;
    if (n > size - 1) n = size - 1;
    if (n > 0) std::memcpy(field, text.data, static_cast<size_t>(n));
    std::memset(field + n, 0, static_cast<size_t>(size - n));
}

// A length-prefixed copy of the text cut to `size` - 1 characters (at most 255).
struct ShortText {
    // `size` must not exceed 256, because StoreText writes exactly `size` bytes here. Bytes past a
    // smaller `size` are not set, so readers have to go by the length prefix.
    unsigned char bytes[256];
    ShortText(Bytes text, int32 size) { StoreText(bytes, size, text); }
};

// The characters a hex block skips: the writer's line layout.
bool IsHexSkip(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// Takes both letter cases and gives -1 for a character that is no hex digit, which DecodeHex turns
// into kDefTextUnreadable.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Fills `out` with the bytes of the hex digits of the text, skipping NUL, TAB, LF, CR and space.
// Returns 0, kDefTextUnreadable for any other character, kDefTextHexOddDigits for an odd count.
[[nodiscard]] int16 DecodeHex(Bytes text, unsigned char* out, int32* count) {
    // `out` needs room for text.length / 2 bytes, since two digits make one byte and skipped
    // characters only lower the number. On a failure `count` is not written, although `out` may
    // already hold the bytes decoded so far.
    int32 bytes = 0;
    // Holds the first digit of a pair until its partner arrives; -1 means that no digit is
    // waiting. Skipped characters do not touch it, so a pair may be split over two lines: "4", a
    // line feed and "A" still give 0x4A.
    int high = -1;
    for (int32 i = 0; i < text.length; ++i) {
        const unsigned char c = text.data[i];
        if (IsHexSkip(c)) continue;
        const int digit = HexValue(c);
        if (digit < 0) return kDefTextUnreadable;
        if (high < 0) {
            high = digit;
        } else {
            out[bytes++] = static_cast<unsigned char>((high << 4) | digit);
            high = -1;
        }
    }
    // A digit still waiting at the end has no partner, as the last one in "4A5" has none.
    if (high >= 0) return kDefTextHexOddDigits;
    *count = bytes;
    return 0;
}

// ---- The reader --------------------------------------------------------------------------------

// What the current record is; statements act only on their own kind.
enum class Current { kNone, kDefinition, kCriteria, kFieldSearch, kExtraction, kStyle, kPrice, kCurrency, kPictureSearch };

// What a statement does with the values left below its keyword once it has acted.
enum class Take {
    kDiscard,  // every value on the stack goes
    kCount,    // only the values it took go (the rest stay for a later statement)
    kLeave,    // it was ignored or stopped early: every value stays
};

// What a handler tells RunStatement: the status ends the reading when it is not 0, and `take` says
// what becomes of the values. `count` is looked at only with Take::kCount. The defaults mean
// success with the stack cleared.
struct Outcome {
    int16 status = 0;
    Take take = Take::kDiscard;
    int32 count = 0;
};

// Status 0 makes an ignored statement no error: the reading goes on, and the values stay on the
// stack until a later statement takes or discards them.
Outcome Leave() { return Outcome{0, Take::kLeave, 0}; }
Outcome Discard() { return Outcome{}; }
// For failures that must end the reading. Damage that costs only one statement is reported with
// NoteDamage instead, as RuleSetDataStatement does.
Outcome Failed(int16 status) { return Outcome{status, Take::kDiscard, 0}; }

// The tokenizer's state, and beside it the context the statements act on.
struct Reader : DefinitionText::Tokenizer {
    // Filled in by ReadDefinitionText before the first character is fed. New definitions are
    // appended to it, and their blocks come from its pool.
    DefinitionSet* set = nullptr;

    // The reader context.
    RecordDefinition* definition = nullptr;
    // Goes together with the pointers below: a handler acts only when `current` names its kind and
    // the matching pointer is set. Change them together.
    Current current = Current::kNone;
    SearchCriteria* criteria = nullptr;
    // The number of field searches opened in the current criteria record, and so the index of the
    // next slot to open.
    int32 fieldSearchCount = 0;
    FieldSearch* fieldSearch = nullptr;
    ExtractionRecord* extraction = nullptr;
    StyleRecord* style = nullptr;
    // Prices and currencies are counted apart, each count being the index of the next element of
    // the style's `pairs` to fill for its kind.
    int32 priceCount = 0;
    int32 currencyCount = 0;
    PriceBlock* price = nullptr;
    CurrencyBlock* currency = nullptr;
    // Belongs to one definition: set when its picture search opens, and reset by the next
    // `recordDefinition`.
    bool pictureSearchOpened = false;
    // Belongs to the whole text and is not reset by a new definition, so a single signature is
    // enough for all of them.
    bool signatureSeen = false;

    // Dereferences `set`, so it may be used only once `set` is filled in.
    TrackedBlockPool* Pool() { return &set->pool; }

    // Forgets the open sub-records without freeing them: they were inserted into their definition
    // when they opened. `definition` and `current` are left alone, so each caller sets `current`
    // itself. The counts return to 0 so that the next record starts at its first slot.
    void CloseRecords() {
        criteria = nullptr;
        fieldSearch = nullptr;
        extraction = nullptr;
        style = nullptr;
        price = nullptr;
        currency = nullptr;
        fieldSearchCount = priceCount = currencyCount = 0;
    }
};

// ---- Statement handlers --------------------------------------------------------------------------

using Handler = Outcome (*)(Reader&, const char* keyword);

// True only between a `recordDefinition` and the first sub-record or picture search after it.
// Nothing but the next `recordDefinition` sets kDefinition again, so statements about the
// definition itself have to be written before its sub-records.
bool OnDefinition(const Reader& r) { return r.definition && r.current == Current::kDefinition; }
bool OnPrice(const Reader& r) { return r.current == Current::kPrice && r.price; }
bool OnCurrency(const Reader& r) { return r.current == Current::kCurrency && r.currency; }
bool OnExtraction(const Reader& r) { return r.current == Current::kExtraction && r.extraction; }
bool OnCriteria(const Reader& r) { return r.current == Current::kCriteria && r.criteria; }

// Opens a new definition and makes it current. The context changes only after the definition is in
// the set, so a failure on the way leaves `r.definition` as it was.
Outcome RecordDefinitionStatement(Reader& r, const char*) {
    Token value;
    if (!r.Value(0, &value)) return Leave();
    // The name is cut to the size of a record name before the definition is made, so the new
    // record never sees a longer one.
    const ShortText name(TextOf(value), kRecordNameSize);
    RecordDefinition* definition = nullptr;
    int16 status = NewRecordDefinition(r.Pool(), name.bytes, nullptr, &definition, 0);
    if (status) return Failed(status);
    DefinitionNode* node = nullptr;
    // Appended here and put in name order once the whole text is read (ReadDefinitionText).
    status = AppendDefinitionToSet(r.set, definition, &node, status);
    if (status) {
        // The set did not take the definition, so it is freed here; nothing else refers to it.
        FreeRecordDefinition(definition, r.Pool());
        return Failed(status);
    }
    r.definition = definition;
    r.current = Current::kDefinition;
    r.pictureSearchOpened = false;
    // The sub-records of the previous definition must not stay open, or statements meant for the
    // new one could reach them.
    r.CloseRecords();
    return Discard();
}

Outcome SignatureStatement(Reader& r, const char*) {
    Token value;
    if (!OnDefinition(r) || !r.Value(0, &value)) return Leave();
    // 256 is the largest size ShortText takes, so a signature keeps up to 255 characters.
    const ShortText signature(TextOf(value), 256);
    const int16 status = SetDefinitionSignature(r.definition, signature.bytes, r.Pool(), 0);
    if (status) return Failed(status);
    // Set only after the signature was stored. ReadDefinitionText stops with kDefTextNoSignature
    // when this is still false once a buffer's worth of text has been read, or at the end.
    r.signatureSeen = true;
    // Only the signature itself is popped; values written before it remain for the statement that
    // follows.
    return Outcome{0, Take::kCount, 1};
}

// The engine-form field of a text statement of the definition.
ByteText DefinitionTextField(const char* keyword) {
    // Each keyword that kStatements sends to DefinitionTextStatement or PasswordStatement needs a
    // line here. The fallback at the end has size 0, which StoreText cannot work with, so a new
    // keyword has to be added in both places.
    if (!std::strcmp(keyword, "odbcDataSourceName")) return kDefOdbcDataSourceName;
    if (!std::strcmp(keyword, "odbcUserId")) return kDefOdbcUserId;
    if (!std::strcmp(keyword, "httpDataSourceName")) return kDefHttpDataSourceName;
    if (!std::strcmp(keyword, "httpUserId")) return kDefHttpUserId;
    if (!std::strcmp(keyword, "odbcPassword")) return kDefOdbcPassword;
    if (!std::strcmp(keyword, "httpPassword")) return kDefHttpPassword;
    if (!std::strcmp(keyword, "keyField")) return kDefKeyField;
    if (!std::strcmp(keyword, "fDelimiter")) return kDefFDelimiter;
    return ByteText{0, 0};
}

Outcome DatabasePathStatement(Reader& r, const char* keyword) {
    Token value;
    // While database paths are to be skipped the statement counts as ignored: the definition keeps
    // its path fields, and the value stays on the stack.
    if (!OnDefinition(r) || GetSkipDatabasePaths() || !r.Value(0, &value)) return Leave();
    const ByteCString field = !std::strcmp(keyword, "databasePath") ? kDefDatabasePath : kDefDatabaseFullPath;
    // These two fields are C strings, unlike the length-prefixed texts of DefinitionTextStatement,
    // hence StorePath.
    StorePath(r.definition->CString(field), field.size, TextOf(value));
    return Discard();
}

Outcome DefinitionTextStatement(Reader& r, const char* keyword) {
    Token value;
    if (!OnDefinition(r) || !r.Value(0, &value)) return Leave();
    const ByteText field = DefinitionTextField(keyword);
    // The field's own size sets the cut, so one handler serves fields of different lengths.
    StoreText(r.definition->Text(field), field.size, TextOf(value));
    // The key field statement takes only its own value.
    if (!std::strcmp(keyword, "keyField")) return Outcome{0, Take::kCount, 1};
    // The other texts clear the stack, so values left over from ignored statements before them go
    // as well.
    return Discard();
}

// A password written protected for the user is restored; any other value is a password written
// in plain by an older writer and is taken as it stands. A protected value that cannot be restored
// (another user's, another machine's, a damaged one) leaves the field empty. The whole value is
// looked at: a protected password is longer than the field.
Outcome PasswordStatement(Reader& r, const char* keyword) {
    Token value;
    if (!OnDefinition(r) || !r.Value(0, &value)) return Leave();
    // The target field comes from the same keyword mapping that DefinitionTextStatement uses.
    const ByteText field = DefinitionTextField(keyword);
    const Bytes text = TextOf(value);
    std::string stored(reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.length));
    std::string plain;
    if (DataProtection::IsProtected(stored)) {
        if (!DataProtection::Unprotect(stored, plain)) DataProtection::Wipe(plain);
    } else {
        // Swapping moves the plain password instead of copying it, which leaves `stored` empty
        // rather than holding a second copy.
        plain.swap(stored);
    }
    StoreText(r.definition->Text(field), field.size,
              Bytes{reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int32>(plain.size())});
    // The wipes must follow StoreText, which still reads the bytes of `plain`. Both strings are
    // wiped whichever branch was taken, so a change to the branches needs no cleanup of its own.
    DataProtection::Wipe(plain);
    DataProtection::Wipe(stored);
    return Discard();
}

Outcome LastUpdateStatement(Reader& r, const char*) {
    Token value;
    int32 number = 0;
    // The conditions run in order, and a value that is no number makes the statement ignored, so
    // the old date stays. The same pattern is used by the other statements that take one number.
    if (!OnDefinition(r) || !r.Value(0, &value) || !ReadNumber(value, &number)) return Leave();
    r.definition->Set(kDefLastUpdate, number);
    return Discard();
}

// One entry of the field table: a number, a colon and a name. A quoted name stands for its
// characters (colons included); an unquoted one runs to the next colon and, when it is a decimal
// number below 256, stands for the one character of that code.
void AddFieldTableEntry(RecordDefinition* definition, const Token& entry) {
    // Some entries traced: 12:Title gives field 12 the name "Title"; 5:65 gives field 5 the one
    // character "A"; 5:300 keeps the text "300", as it is not below 256; 5:"65" keeps the two
    // characters "65".
    int32 colon = 0;
    while (colon < entry.length && entry.bytes[colon] != ':') ++colon;
    int32 number = 0;
    // An entry without a colon, or with something other than a number before it, is skipped; the
    // other entries of the statement are still added.
    if (colon >= entry.length || ParseDecimalText(entry.bytes, colon, &number) != 0) return;
    const int32 start = colon + 1;
    Bytes name;
    // Declared out here because `name` may point at it, and it has to live until ShortText has
    // copied the character.
    unsigned char code = 0;
    // `marks` tells where the token has a quote mark. The name then runs from the character after
    // it to the next marked one, or to the end of the token when there is none.
    if (start < entry.length && entry.marks[start]) {
        int32 end = start + 1;
        while (end < entry.length && !entry.marks[end]) ++end;
        name = Bytes{entry.bytes + start + 1, end - start - 1};
    } else {
        int32 end = start;
        while (end < entry.length && entry.bytes[end] != ':') ++end;
        name = Bytes{entry.bytes + start, end - start};
        // The limit of three digits keeps `value` at 999 or less, so the sum below cannot
        // overflow. Leading zeros are accepted: 065 is the same code as 65.
        bool digits = name.length > 0 && name.length <= 3;
        int32 value = 0;
        for (int32 i = 0; digits && i < name.length; ++i) {
            digits = name.data[i] >= '0' && name.data[i] <= '9';
            value = value * 10 + (name.data[i] - '0');
        }
        if (digits && value < 256) {
            code = static_cast<unsigned char>(value);
            name = Bytes{&code, 1};
        }
    }
    // Entries such as 7: and 7:"" carry no name and add nothing.
    if (name.length == 0) return;
    const ShortText text(name, kRecordNameSize);
    AddFieldEntry(definition, static_cast<int16>(number), text.bytes);
}

// Every value on the stack, the first written first.
std::vector<Token> AllValues(const Reader& r) {
    // The stack is linked from the top down, so the walk meets the last written value first;
    // building the result from the reverse iterators restores the written order.
    std::vector<Token> values;
    for (const StackNode* node = r.top; node; node = node->below) values.push_back(TokenOf(node));
    return std::vector<Token>(values.rbegin(), values.rend());
}

Outcome FieldNameStatement(Reader& r, const char*) {
    if (!OnDefinition(r)) return Leave();
    // One statement carries the whole table, so everything on the stack is tried as an entry,
    // values left by earlier ignored statements included. Those that do not have the form of an
    // entry are passed over by AddFieldTableEntry.
    for (const Token& entry : AllValues(r)) AddFieldTableEntry(r.definition, entry);
    return Discard();
}

// The number is accepted but not stored. Discarding it matters all the same: a `fieldName` after
// it takes every value on the stack.
Outcome MaxFieldsStatement(Reader& r, const char*) { return OnDefinition(r) ? Discard() : Leave(); }

Outcome UseKeyfieldCaseStatement(Reader& r, const char*) {
    Token value;
    if (!OnDefinition(r)) return Leave();
    // Without a value the flag keeps its setting. With one, anything but a bare true stores 0;
    // that includes "true" in quotes, because IsTrue compares the quote marks too.
    if (r.Value(0, &value)) r.definition->Set(kDefUseKeyfieldCase, static_cast<uint8>(IsTrue(value)));
    return Discard();
}

Outcome StatementsUnconfirmedStatement(Reader& r, const char*) {
    Token value;
    if (!OnDefinition(r)) return Leave();
    // Works as in UseKeyfieldCaseStatement: no value, no change.
    if (r.Value(0, &value)) r.definition->Set(kDefStatementsUnconfirmed, static_cast<uint8>(IsTrue(value)));
    return Discard();
}

Outcome DefinitionNumberStatement(Reader& r, const char* keyword) {
    Token value;
    int32 number = 0;
    if (!OnDefinition(r) || !r.Value(0, &value) || !ReadNumber(value, &number)) return Leave();
    // The starting choice serves `dataAccessMode`; the three lines below replace it for the other
    // keywords. `osType` is the one whose field has a different name: it sets the record
    // delimiter.
    ByteInt16 field = kDefDataAccessMode;
    if (!std::strcmp(keyword, "dataType")) field = kDefDataType;
    if (!std::strcmp(keyword, "fileType")) field = kDefFileType;
    if (!std::strcmp(keyword, "osType")) field = kDefRecordDelimiter;
    // The number is narrowed to 16 bits and is not checked against the values the field knows.
    r.definition->Set(field, static_cast<int16>(number));
    return Discard();
}

// `fieldDelimiter` and `recordDelimiter`, which older writers wrote: the character codes of every
// value on the stack form a text.
Outcome DelimiterCodesStatement(Reader& r, const char* keyword) {
    if (!OnDefinition(r)) return Leave();
    // Traced for `recordDelimiter`: the values 13 and 10 build the text "\r\n", which selects
    // kRecordDelimiterCRLF; 13 alone selects kRecordDelimiterCR.
    std::string text;
    for (const Token& value : AllValues(r)) {
        int32 code = 0;
        if (!ReadNumber(value, &code)) {
            // One value that is no number spoils the whole text. The empty text matches none of
            // the cases below, so the field keeps its setting.
            text.clear();
            break;
        }
        text.push_back(static_cast<char>(code & 0xFF));
    }
    if (!std::strcmp(keyword, "fieldDelimiter")) {
        // Stored in the same field as `fileType`, so when a text has both statements the later one
        // wins. A delimiter other than tab or comma changes nothing here.
        if (text == "\t") r.definition->Set(kDefFileType, static_cast<int16>(kFieldDelimiterTab));
        if (text == ",") r.definition->Set(kDefFileType, static_cast<int16>(kFieldDelimiterComma));
    } else {
        // Shares its field with `osType` in the same way.
        if (text == "\r") r.definition->Set(kDefRecordDelimiter, static_cast<int16>(kRecordDelimiterCR));
        if (text == "\r\n") r.definition->Set(kDefRecordDelimiter, static_cast<int16>(kRecordDelimiterCRLF));
        if (text == "\n") r.definition->Set(kDefRecordDelimiter, static_cast<int16>(kRecordDelimiterLF));
    }
    return Discard();
}

// A flag and a text in that order: the text is stored and the flag set, then cleared when a flag
// value is there and is not "true".
void StoreFlaggedText(Reader& r, uint8* flag, unsigned char* field, int32 size) {
    // The caller must have checked that Value(0) exists, because its result is not looked at here.
    // The text was written last and is therefore on top, with its flag one below.
    Token text;
    Token flagValue;
    r.Value(0, &text);
    StoreText(field, size, TextOf(text));
    *flag = 1;
    // A missing flag counts as set. A flag that is there must be a bare true to stay set.
    if (r.Value(1, &flagValue) && !IsTrue(flagValue)) *flag = 0;
}

Outcome TextQualifierStatement(Reader& r, const char*) {
    Token value;
    if (!OnDefinition(r) || !r.Value(0, &value)) return Leave();
    // StoreFlaggedText writes through a pointer, while the definition takes its flags through Set,
    // so the flag passes through a local variable.
    uint8 flag = 0;
    StoreFlaggedText(r, &flag, r.definition->Text(kDefTextQualifier), kRecordNameSize);
    r.definition->Set(kDefTextQualifierFlag, flag);
    return Discard();
}

// The flag is kept as written, so that the text form carries the whole definition.
Outcome VtTranslationStatement(Reader& r, const char*) {
    Token value;
    Token flag;
    if (!OnDefinition(r) || !r.Value(0, &value)) return Leave();
    StoreText(r.definition->Text(kDefVtTranslation), kRecordNameSize, TextOf(value));
    // Here a missing flag stores 0, whereas TextQualifierStatement takes a missing flag as set.
    r.definition->Set(kDefVtTranslationFlag, static_cast<uint8>(r.Value(1, &flag) && IsTrue(flag)));
    return Discard();
}

// `transTable` and `bsrSet`: flag 2, text 2, flag 1, text 1 in the text, so the first pair is on
// top. Each flag is true only for "true"; the statement stops at the first missing value.
Outcome NamedPairStatement(Reader& r, const char* keyword) {
    if (!OnDefinition(r)) return Leave();
    const bool tables = !std::strcmp(keyword, "transTable");
    const ByteText names[2] = {tables ? kDefTransTableName1 : kDefBsrSetName1,
                               tables ? kDefTransTableName2 : kDefBsrSetName2};
    const ByteFlag flags[2] = {tables ? kDefTransTableFlag1 : kDefBsrSetFlag1,
                               tables ? kDefTransTableFlag2 : kDefBsrSetFlag2};
    // The stack positions are 0 for text 1, 1 for flag 1, 2 for text 2 and 3 for flag 2, which
    // pair * 2 and pair * 2 + 1 walk through. What was stored before a missing value stays stored.
    for (int32 pair = 0; pair < 2; ++pair) {
        Token name;
        Token flag;
        if (!r.Value(pair * 2, &name)) return Leave();
        StoreText(r.definition->Text(names[pair]), names[pair].size, TextOf(name));
        if (!r.Value(pair * 2 + 1, &flag)) return Leave();
        r.definition->Set(flags[pair], static_cast<uint8>(IsTrue(flag)));
    }
    return Discard();
}

Outcome RuleSetStatement(Reader& r, const char*) {
    Token name;
    Token flag;
    if (!OnDefinition(r) || !r.Value(0, &name)) return Leave();
    StoreText(r.definition->Text(kDefRuleSet), kRecordNameSize, TextOf(name));
    // A missing flag leaves the stored one alone, in contrast to the qualifier and translation
    // statements.
    if (r.Value(1, &flag)) r.definition->Set(kDefRuleSetFlag, static_cast<uint8>(IsTrue(flag)));
    return Discard();
}

// Decodes the text into a new pool block cut to the bytes decoded. A block that does not decode is
// freed again and its status returned.
[[nodiscard]] int16 DecodeHexBlock(Reader& r, Bytes text, void** block) {
    *block = nullptr;
    // Half the text length is an upper bound, as two digits make a byte. The text "0A 0B" has 5
    // characters, so 2 bytes are allocated, and 2 are decoded.
    auto* fresh = static_cast<unsigned char*>(AllocTrackedBlock(text.length / 2, r.Pool()));
    if (!fresh) return kDefTextHexNoMemory;
    int32 count = 0;
    const int16 status = DecodeHex(text, fresh, &count);
    if (status) {
        FreeTrackedBlock(fresh, r.Pool());
        return status;
    }
    // Line breaks and spaces in the text make the first size too large. The block's size is all
    // that tells how much data it holds, and RuleSetDataStatement reads size 0 as empty.
    ResizeMemoryBlock(fresh, count);
    *block = fresh;
    return 0;
}

Outcome RuleSetDataStatement(Reader& r, const char* keyword) {
    Token value;
    if (!OnDefinition(r) || !r.Value(0, &value)) return Leave();
    const Bytes text = TextOf(value);
    const bool second = !std::strcmp(keyword, "ruleSetData2");
    void* block = nullptr;
    // Decoding comes before the old block is freed, so a text that cannot be decoded costs the
    // definition nothing.
    const int16 status = DecodeHexBlock(r, text, &block);
    // Running out of memory ends the whole reading; bad characters or an odd digit count cost only
    // this statement.
    if (status == kDefTextHexNoMemory) return Failed(status);
    if (status) {
        // The statement is skipped: the definition keeps its old block, and the reading goes on.
        r.NoteDamage(status, value.line);
        return Discard();
    }
    RecordDefinition* definition = r.definition;
    if (second) {
        // The definition owns its block, so the old one is freed just before the new one takes its
        // place.
        FreeTrackedBlock(definition->RuleSetData2(), r.Pool());
        definition->SetRuleSetData2(block);
        return Discard();
    }
    FreeTrackedBlock(definition->RuleSetData(), r.Pool());
    definition->SetRuleSetData(block);
    // A text that holds only the second block serves the rules plug-in with it as well.
    void* current = definition->RuleSetData2();
    // Applies only to a second block that exists but has no bytes; a second block with data is
    // left alone, and a missing one is not created.
    if (current && GetMemoryBlockSize(current) == 0) {
        void* copy = nullptr;
        // The text is decoded a second time instead of sharing `block`, because each of the two
        // blocks is freed on its own when it is replaced.
        const int16 copyStatus = DecodeHexBlock(r, text, &copy);
        if (copyStatus) return Failed(copyStatus);
        FreeTrackedBlock(current, r.Pool());
        definition->SetRuleSetData2(copy);
    }
    return Discard();
}

// The position in kNames is the slot number given to StatementText and StatementFlag, so the order
// of the names must agree with theirs. The six keywords that lead here are all in the list, which
// leaves the final 0 as a mere fallback.
int32 StatementSlot(const char* keyword) {
    static const char* const kNames[kDefinitionStatementCount] = {"sqlPrologue", "sqlEpilogue", "sqlRowCount",
                                                                 "reqPrologue", "reqEpilogue", "reqRowCount"};
    for (int32 i = 0; i < kDefinitionStatementCount; ++i)
        if (!std::strcmp(keyword, kNames[i])) return i;
    return 0;
}

Outcome StatementSlotStatement(Reader& r, const char* keyword) {
    Token value;
    if (!OnDefinition(r) || !r.Value(0, &value)) return Leave();
    const int32 slot = StatementSlot(keyword);
    uint8 flag = 0;
    // The text is on top with its optional flag below, so a statement without a flag is stored as
    // switched on.
    StoreFlaggedText(r, &flag, r.definition->Text(StatementText(slot)), kRecordTextSize);
    r.definition->Set(StatementFlag(slot), flag);
    return Discard();
}

Outcome PictureSearchStatement(Reader& r, const char*) {
    const bool here = r.definition && (r.current == Current::kDefinition || r.current == Current::kPictureSearch);
    // Opens once per definition; a repeated `pictureSearch` is ignored and leaves an open one as
    // it is. It must come before the first sub-record, since opening one moves `current` away from
    // kDefinition.
    if (!here || r.pictureSearchOpened) return Leave();
    r.pictureSearchOpened = true;
    r.current = Current::kPictureSearch;
    return Discard();
}

Outcome SearchPathStatement(Reader& r, const char*) {
    Token value;
    // No test of `r.definition` is needed: kPictureSearch is set only while a definition is there,
    // and the pointer is never cleared afterwards.
    if (r.current != Current::kPictureSearch || !r.Value(0, &value)) return Leave();
    StorePath(r.definition->CString(kDefPictureSearchPath), kDefPictureSearchPath.size, TextOf(value));
    return Discard();
}

Outcome SubDirsStatement(Reader& r, const char*) {
    Token value;
    if (r.current != Current::kPictureSearch) return Leave();
    // The keyword alone switches the flag on; a value other than a bare true switches it off.
    r.definition->Set(kDefPictureSearchSubDirs, static_cast<uint8>(!r.Value(0, &value) || IsTrue(value)));
    return Discard();
}

// ---- Sub-records -------------------------------------------------------------------------------

Outcome SearchCriteriaStatement(Reader& r, const char*) {
    Token value;
    if (!r.definition || !r.Value(0, &value)) return Leave();
    // The previous record is closed before anything can end the statement early. Otherwise, with a
    // full table, the statements of the dropped record would change the one before it.
    r.CloseRecords();
    r.current = Current::kNone;
    // A full table drops the record; what follows changes nothing until the next record opens.
    if (CountSearchCriteria(r.definition) >= kMaxSearchCriteria) return Discard();
    const ShortText name(TextOf(value), kRecordNameSize);
    SearchCriteria* record = nullptr;
    const int16 status = NewSearchCriteria(r.Pool(), name.bytes, &record, 0);
    // The failure ends the reading, with no record open.
    if (status) return Failed(status);
    (void)InsertSearchCriteria(r.definition, record);  // room was checked above
    // Opened only after the insertion, so the record that later statements change already belongs
    // to the definition.
    r.criteria = record;
    r.current = Current::kCriteria;
    return Discard();
}

Outcome ExtractionRecordStatement(Reader& r, const char*) {
    Token value;
    if (!r.definition || !r.Value(0, &value)) return Leave();
    // The same order as in SearchCriteriaStatement: close, check the room, create, insert, open.
    // Only a definition is required, so the kinds of sub-records may follow one another freely.
    r.CloseRecords();
    r.current = Current::kNone;
    if (CountExtractionRecords(r.definition) >= kMaxExtractionRecords) return Discard();
    const ShortText name(TextOf(value), kRecordNameSize);
    ExtractionRecord* record = nullptr;
    const int16 status = NewExtractionRecord(r.Pool(), name.bytes, &record, 0);
    if (status) return Failed(status);
    (void)InsertExtractionRecord(r.definition, record);  // room was checked above
    r.extraction = record;
    r.current = Current::kExtraction;
    return Discard();
}

Outcome StyleRecordStatement(Reader& r, const char*) {
    Token value;
    if (!r.definition || !r.Value(0, &value)) return Leave();
    // Closing also sets the price and currency counts to 0, so the new style fills its `pairs`
    // from the first element.
    r.CloseRecords();
    r.current = Current::kNone;
    if (CountStyleRecords(r.definition) >= kMaxStyleRecords) return Discard();
    const ShortText name(TextOf(value), kRecordNameSize);
    StyleRecord* record = nullptr;
    const int16 status = NewStyleRecord(r.Pool(), name.bytes, &record, 0);
    if (status) return Failed(status);
    (void)InsertStyleRecord(r.definition, record);  // room was checked above
    r.style = record;
    r.current = Current::kStyle;
    return Discard();
}

Outcome PrefixSuffixStatement(Reader& r, const char* keyword) {
    Token value;
    if (!r.Value(0, &value)) return Leave();
    const bool prefix = !std::strcmp(keyword, "prefix");
    if (OnCriteria(r)) {
        SearchCriteria* c = r.criteria;
        // The same keyword fills fields of different sizes: a criteria record cuts at the name
        // size, an extraction record at the text size. The flag is set even when the text is
        // empty.
        StoreText(prefix ? c->prefix : c->suffix, kRecordNameSize, TextOf(value));
        (prefix ? c->prefixFlag : c->suffixFlag) = 1;
        return Discard();
    }
    if (OnExtraction(r)) {
        ExtractionRecord* e = r.extraction;
        StoreText(prefix ? e->prefix : e->suffix, kRecordTextSize, TextOf(value));
        (prefix ? e->prefixFlag : e->suffixFlag) = 1;
        return Discard();
    }
    return Leave();
}

Outcome ContextStatement(Reader& r, const char*) {
    Token value;
    if (!OnCriteria(r)) return Leave();
    if (!r.Value(0, &value)) {
        // A bare `context` means none, while a word that is not one of the three below leaves the
        // setting as it was.
        r.criteria->context = kSearchContextNone;
        return Discard();
    }
    // TextOf removes a pair of quotes, so these words match with or without them, unlike the flags
    // read by IsTrue.
    const Bytes text = TextOf(value);
    if (EqualsNoCase(text, "none")) r.criteria->context = kSearchContextNone;
    if (EqualsNoCase(text, "and")) r.criteria->context = kSearchContextAnd;
    if (EqualsNoCase(text, "or")) r.criteria->context = kSearchContextOr;
    return Discard();
}

Outcome CaseSenseStatement(Reader& r, const char*) {
    // The keyword alone sets the flag. No value is read, so false before it would not clear it.
    if (!OnCriteria(r)) return Leave();
    r.criteria->caseSense = 1;
    return Discard();
}

// The field searches open in turn, first, second, third; a fourth is ignored. (Counting them,
// rather than taking the first slot with an empty field name, keeps a field search written with
// an empty field name from being overwritten by the next one.)
Outcome FieldSearchStatement(Reader& r, const char*) {
    Token value;
    // Allowed from an open field search too, so that the second and third can follow the first.
    // Once one is open, OnCriteria is false, so `prefix`, `context` and the like have to come
    // before the first `fieldSearch`.
    const bool here = r.criteria && (r.current == Current::kCriteria || r.current == Current::kFieldSearch);
    if (!here || !r.Value(0, &value) || r.fieldSearchCount >= 3) return Leave();
    FieldSearch* search = &r.criteria->fieldSearch[r.fieldSearchCount++];
    StoreText(search->field, kRecordNameSize, TextOf(value));
    r.fieldSearch = search;
    r.current = Current::kFieldSearch;
    return Discard();
}

Outcome StringStatement(Reader& r, const char*) {
    Token value;
    if (!r.Value(0, &value)) return Leave();
    // The open record decides what the string is: the search text of a field search, or the symbol
    // of a currency block.
    if (r.current == Current::kFieldSearch && r.fieldSearch) {
        StoreText(r.fieldSearch->string, kRecordNameSize, TextOf(value));
        return Discard();
    }
    if (OnCurrency(r)) {
        StoreText(r.currency->string, kCurrencySymbolSize, TextOf(value));
        return Discard();
    }
    return Leave();
}

Outcome EnableStatement(Reader& r, const char*) {
    Token value;
    // Worked out before the kind of record is known, which does no harm: reading a value does not
    // take it off the stack, so the ignored case below still leaves everything there.
    const uint8 flag = static_cast<uint8>(!r.Value(0, &value) || IsTrue(value));
    if (r.current == Current::kFieldSearch && r.fieldSearch) {
        r.fieldSearch->enable = flag;
    } else if (OnCurrency(r)) {
        r.currency->enable = flag;
    } else if (r.current == Current::kPictureSearch) {
        r.definition->Set(kDefPictureSearchEnable, flag);
    } else {
        return Leave();
    }
    return Discard();
}

Outcome FragmentStatement(Reader& r, const char* keyword) {
    Token value;
    if (!r.Value(0, &value)) return Leave();
    const bool sql = !std::strcmp(keyword, "sqlFragment");
    if (OnCriteria(r)) {
        SearchCriteria* c = r.criteria;
        // The text is on top and its flag below, as StoreFlaggedText expects. The keyword picks
        // the sql or the req pair, and the open record picks whose.
        StoreFlaggedText(r, sql ? &c->sqlFragmentFlag : &c->reqFragmentFlag, sql ? c->sqlFragment : c->reqFragment,
                         kRecordTextSize);
        return Discard();
    }
    if (OnExtraction(r)) {
        ExtractionRecord* e = r.extraction;
        StoreFlaggedText(r, sql ? &e->sqlFragmentFlag : &e->reqFragmentFlag, sql ? e->sqlFragment : e->reqFragment,
                         kRecordTextSize);
        return Discard();
    }
    return Leave();
}

Outcome FieldStatement(Reader& r, const char*) {
    Token value;
    if (!OnExtraction(r) || !r.Value(0, &value)) return Leave();
    StoreText(r.extraction->field, kRecordNameSize, TextOf(value));
    return Discard();
}

Outcome UseColorAttrStatement(Reader& r, const char*) {
    // Written as first, second, third, flag, so the flag is on top: 1 2 3 true fills `colorAttr`
    // with 1, 2, 3 and sets `useColorAttr`.
    Token flag, third, second, first;
    int32 c1 = 0, c2 = 0, c3 = 0;
    if (!OnExtraction(r) || !r.Value(0, &flag) || !r.Value(1, &third) || !r.Value(2, &second) ||
        !r.Value(3, &first))
        return Leave();
    // All three numbers are parsed before the first is stored, so a bad one leaves the record's
    // old colours complete.
    if (!ReadNumber(first, &c1) || !ReadNumber(second, &c2) || !ReadNumber(third, &c3)) return Leave();
    ExtractionRecord* e = r.extraction;
    e->colorAttr[0] = static_cast<uint16>(c1);
    e->colorAttr[1] = static_cast<uint16>(c2);
    e->colorAttr[2] = static_cast<uint16>(c3);
    e->useColorAttr = static_cast<uint8>(IsTrueUnquoted(flag));
    return Discard();
}

Outcome ExtractionFlagStatement(Reader& r, const char* keyword) {
    if (!OnExtraction(r)) return Leave();
    ExtractionRecord* e = r.extraction;
    // These keywords only ever set their flag. The text has no form that clears one, so a flag
    // that is not mentioned keeps the value the new record came with.
    if (!std::strcmp(keyword, "locked")) e->locked = 1;
    if (!std::strcmp(keyword, "mailMerge")) e->mailMerge = 1;
    if (!std::strcmp(keyword, "ignoreLink")) e->ignoreLink = 1;
    if (!std::strcmp(keyword, "associateMe")) e->associateMe = 1;
    if (!std::strcmp(keyword, "shared")) e->shared = 1;
    return Discard();
}

// Gives the address of the field so that one handler can serve all these keywords.
// ExtractionNumberStatement uses the result without a null test, so a keyword sent there by
// kStatements must be listed here too.
int16* ExtractionNumberField(ExtractionRecord* e, const char* keyword) {
    struct Entry {
        const char* name;
        int16 ExtractionRecord::*field;
    };
    static const Entry kFields[] = {
        {"type", &ExtractionRecord::type},
        {"pdfExportType", &ExtractionRecord::pdfExportType},
        {"nodata", &ExtractionRecord::nodata},
        {"deleteline", &ExtractionRecord::deleteline},
        {"missingasset", &ExtractionRecord::missingasset},
        {"importFilter", &ExtractionRecord::importFilter},
        {"picturePosition", &ExtractionRecord::picturePosition},
        {"hAlign", &ExtractionRecord::hAlign},
        {"vAlign", &ExtractionRecord::vAlign},
        {"pictureBoxAction", &ExtractionRecord::pictureBoxAction},
        {"importPosition", &ExtractionRecord::importPosition},
    };
    for (const Entry& entry : kFields)
        if (!std::strcmp(keyword, entry.name)) return &(e->*entry.field);
    return nullptr;
}

Outcome ExtractionNumberStatement(Reader& r, const char* keyword) {
    Token value;
    int32 number = 0;
    // Nothing is stored for a value that is no number; the field keeps its setting.
    if (!OnExtraction(r) || !r.Value(0, &value) || !ReadNumber(value, &number)) return Leave();
    *ExtractionNumberField(r.extraction, keyword) = static_cast<int16>(number);
    return Discard();
}

Outcome ExtractionTextStatement(Reader& r, const char* keyword) {
    Token value;
    if (!OnExtraction(r) || !r.Value(0, &value)) return Leave();
    // The two texts have different sizes, so each is stored with its own limit.
    if (!std::strcmp(keyword, "notes"))
        StoreText(r.extraction->notes, kRecordTextSize, TextOf(value));
    else
        StoreText(r.extraction->nodatastring, kRecordNameSize, TextOf(value));
    return Discard();
}

Outcome MissingAssetStringStatement(Reader& r, const char*) {
    Token value;
    if (!OnExtraction(r) || !r.Value(0, &value)) return Leave();
    // Stored as a C string, unlike the `nodatastring` text handled above.
    StorePath(r.extraction->missingassetstring, kRecordPathSize, TextOf(value));
    return Discard();
}

Outcome MagicKeyStatement(Reader& r, const char*) {
    Token value;
    if (!OnExtraction(r) || !r.Value(0, &value)) return Leave();
    ExtractionRecord* e = r.extraction;
    StoreText(e->magicKeyText, kRecordTextSize, TextOf(value));
    // The text is on top and the three numbers lie below it, the last one nearest: i = 2 reads
    // Value(1), i = 1 reads Value(2), i = 0 reads Value(3). Written as 10 20 30 and a text,
    // `magicKey` becomes 10, 20, 30.
    for (int32 i = 2; i >= 0; --i) {
        int32 number = 0;
        // A missing number ends the statement, but the text and the numbers already read stay
        // stored. A value that is no number leaves only its own element unchanged.
        if (!r.Value(3 - i, &value)) return Leave();
        if (ReadNumber(value, &number)) e->magicKey[i] = static_cast<int16>(number);
    }
    return Discard();
}

Outcome XpressTagsStatement(Reader& r, const char*) {
    Token value;
    // Depends on the type the record has at this moment, so a `type` statement counts only when it
    // comes earlier.
    if (!OnExtraction(r) || r.extraction->type != 0 || !r.Value(0, &value)) return Leave();
    // Shares its field with the `importFilter` statement, so the later of the two wins. A value
    // other than true changes nothing.
    if (IsTrue(value)) r.extraction->importFilter = kImportFilterTaggedText;
    return Discard();
}

// "true" sets, "false" clears, anything else leaves the flag as it is. `resetStyles` is taken
// whatever the record's type, so that every flag the writer wrote comes back.
Outcome ExtractionSwitchStatement(Reader& r, const char* keyword) {
    Token value;
    if (!OnExtraction(r) || !r.Value(0, &value)) return Leave();
    ExtractionRecord* e = r.extraction;
    // The starting choice serves `resetStyles`; the other two keywords replace it.
    uint8* flag = &e->resetStyles;
    if (!std::strcmp(keyword, "isafile")) flag = &e->isafile;
    if (!std::strcmp(keyword, "addPicBoxToGroup")) flag = &e->addPicBoxToGroup;
    if (IsTrue(value)) *flag = 1;
    if (IsFalse(value)) *flag = 0;
    return Discard();
}

Outcome DataFunctionStatement(Reader& r, const char*) {
    Token name, number;
    if (!OnExtraction(r) || !r.Value(0, &name)) return Leave();
    ExtractionRecord* e = r.extraction;
    StoreText(e->dataFunction, kRecordNameSize, TextOf(name));
    int32 value = 0;
    // The number is optional. Missing or unreadable, it is stored as 0, so a number from an
    // earlier statement does not survive.
    if (!r.Value(1, &number) || !ReadNumber(number, &value)) value = 0;
    e->dataFunctionNumber = static_cast<int16>(value);
    return Discard();
}

Outcome DataFormatStatement(Reader& r, const char*) {
    Token name, number;
    if (!OnExtraction(r) || !r.Value(0, &name)) return Leave();
    ExtractionRecord* e = r.extraction;
    // Three values, written number, flag, text: StoreFlaggedText reads positions 0 and 1, which
    // leaves the number at position 2.
    StoreFlaggedText(r, &e->dataFormatFlag, e->dataFormat, kRecordNameSize);
    int32 value = 0;
    if (!r.Value(2, &number) || !ReadNumber(number, &value)) value = 0;
    e->dataFormatNumber = static_cast<int16>(value);
    return Discard();
}

// ---- Style records -------------------------------------------------------------------------------

bool InStyle(const Reader& r) {
    // An open price or currency block still belongs to its style, which lets the blocks follow
    // each other without naming the style again.
    return r.style && (r.current == Current::kStyle || r.current == Current::kPrice || r.current == Current::kCurrency);
}

Outcome CheckPriceStatement(Reader& r, const char*) {
    Token value;
    // Needs the style itself to be current, so it has to come before the style's first `price` or
    // `currency`.
    if (r.current != Current::kStyle || !r.style) return Leave();
    r.style->checkPrice = static_cast<uint8>(!r.Value(0, &value) || IsTrue(value));
    return Discard();
}

Outcome PriceStatement(Reader& r, const char*) {
    if (!InStyle(r) || r.priceCount >= kStylePriceCount) return Leave();
    // The n-th price goes to the n-th pair whatever stands between. The order price, price,
    // currency fills pairs[0].price, pairs[1].price and then pairs[0].currency.
    r.price = &r.style->pairs[r.priceCount++].price;
    r.current = Current::kPrice;
    return Discard();
}

Outcome CurrencyStatement(Reader& r, const char*) {
    if (!InStyle(r) || r.currencyCount >= kStylePriceCount) return Leave();
    r.currency = &r.style->pairs[r.currencyCount++].currency;
    r.current = Current::kCurrency;
    return Discard();
}

Outcome FormatStatement(Reader& r, const char*) {
    Token value;
    if (!OnPrice(r) || !r.Value(0, &value)) return Leave();
    const Bytes text = TextOf(value);
    // At most one of these matches; an unknown word leaves the format as it is but still uses up
    // the values.
    if (EqualsNoCase(text, "none")) r.price->format = kPriceFormatNone;
    if (EqualsNoCase(text, "dollars")) r.price->format = kPriceFormatDollars;
    if (EqualsNoCase(text, "cents")) r.price->format = kPriceFormatCents;
    if (EqualsNoCase(text, "all")) r.price->format = kPriceFormatAll;
    return Discard();
}

Outcome UnderlineStatement(Reader& r, const char*) {
    Token value;
    if (!OnPrice(r) || !r.Value(0, &value)) return Leave();
    // Only the two words change the flag, so any other value keeps the earlier setting.
    if (IsTrue(value)) r.price->underline = 1;
    if (IsFalse(value)) r.price->underline = 0;
    return Discard();
}

Outcome UseRadixStatement(Reader& r, const char*) {
    Token value;
    int32 number = 0;
    if (!OnPrice(r) || !r.Value(0, &value) || !ReadNumber(value, &number)) return Leave();
    r.price->useRadix = static_cast<int16>(number);
    return Discard();
}

Outcome DeleteRadixStatement(Reader& r, const char*) {
    Token value;
    if (!OnPrice(r)) return Leave();
    // The opposite sense of `useRadix`, stored in the same field: false before the keyword gives
    // 1, while true or no value at all gives 0.
    r.price->useRadix = r.Value(0, &value) && !IsTrue(value) ? 1 : 0;
    return Discard();
}

// A flag with two int32 values written second, first, flag; stored only all together.
[[nodiscard]] bool ReadFlagAndTwo(const Reader& r, uint8* flag, int32* values) {
    // Written as 20 10 true, the flag is on top, values[0] becomes 10 and values[1] becomes 20.
    // Nothing is stored until all three are there and both numbers have been parsed.
    Token flagValue, firstValue, secondValue;
    int32 first = 0, second = 0;
    if (!r.Value(0, &flagValue) || !r.Value(1, &firstValue) || !r.Value(2, &secondValue)) return false;
    if (!ReadNumber(firstValue, &first) || !ReadNumber(secondValue, &second)) return false;
    *flag = static_cast<uint8>(IsTrueUnquoted(flagValue));
    values[0] = first;
    values[1] = second;
    return true;
}

// A flag with one int32 value written value, flag.
[[nodiscard]] bool ReadFlagAndOne(const Reader& r, uint8* flag, int32* value) {
    // The short form of ReadFlagAndTwo: 15 true stores 15 and sets the flag. A missing or
    // unreadable number leaves both targets alone.
    Token flagValue, numberValue;
    int32 number = 0;
    if (!r.Value(0, &flagValue) || !r.Value(1, &numberValue) || !ReadNumber(numberValue, &number)) return false;
    *flag = static_cast<uint8>(IsTrueUnquoted(flagValue));
    *value = number;
    return true;
}

Outcome SpecialCentsStatement(Reader& r, const char*) {
    // The order of the test matters: OnPrice comes first, so `r.price` is not dereferenced unless
    // a price block is open.
    if (!OnPrice(r) || !ReadFlagAndTwo(r, &r.price->specialCentsFlag, r.price->specialCents)) return Leave();
    return Discard();
}

Outcome KernCentsStatement(Reader& r, const char*) {
    if (!OnPrice(r) || !ReadFlagAndOne(r, &r.price->kernCentsFlag, &r.price->kernCents)) return Leave();
    return Discard();
}

Outcome XpressTagStringStatement(Reader& r, const char*) {
    Token value;
    if (!OnPrice(r) || !r.Value(0, &value)) return Leave();
    StoreText(r.price->xpressTagString, kRecordTextSize, TextOf(value));
    return Discard();
}

Outcome SuperiorStatement(Reader& r, const char*) {
    Token value;
    if (!OnCurrency(r) || !r.Value(0, &value)) return Leave();
    // As with `underline`, a value that is neither true nor false leaves the flag alone.
    if (IsTrue(value)) r.currency->superior = 1;
    if (IsFalse(value)) r.currency->superior = 0;
    return Discard();
}

Outcome InsAfterStatement(Reader& r, const char*) {
    Token value;
    if (!OnCurrency(r)) return Leave();
    // The keyword alone counts as true.
    r.currency->insAfter = static_cast<uint8>(!r.Value(0, &value) || IsTrue(value));
    return Discard();
}

Outcome SizeSymbolStatement(Reader& r, const char*) {
    // OnCurrency guards the pointer here as OnPrice does in SpecialCentsStatement.
    if (!OnCurrency(r) || !ReadFlagAndTwo(r, &r.currency->sizeSymbolFlag, r.currency->sizeSymbol)) return Leave();
    return Discard();
}

Outcome KernSymbolStatement(Reader& r, const char*) {
    if (!OnCurrency(r) || !ReadFlagAndOne(r, &r.currency->kernSymbolFlag, &r.currency->kernSymbol)) return Leave();
    return Discard();
}

// ---- Statement table -----------------------------------------------------------------------------

struct Statement {
    // This spelling, not the one in the text, is what the handler receives.
    const char* keyword;
    Handler handler;
};

// Some handlers choose their field by keyword, so a new entry for a shared handler also needs a
// branch or list entry there; see DefinitionTextField, StatementSlot and ExtractionNumberField.
const Statement kStatements[] = {
    {"recordDefinition", RecordDefinitionStatement},
    {"signature", SignatureStatement},
    {"databasePath", DatabasePathStatement},
    {"databaseFullPath", DatabasePathStatement},
    {"odbcDataSourceName", DefinitionTextStatement},
    {"odbcUserId", DefinitionTextStatement},
    {"httpDataSourceName", DefinitionTextStatement},
    {"httpUserId", DefinitionTextStatement},
    {"odbcPassword", PasswordStatement},
    {"httpPassword", PasswordStatement},
    {"lastUpdate", LastUpdateStatement},
    {"fieldName", FieldNameStatement},
    {"maxFields", MaxFieldsStatement},
    {"keyField", DefinitionTextStatement},
    {"useKeyfieldCase", UseKeyfieldCaseStatement},
    {"statementsUnconfirmed", StatementsUnconfirmedStatement},
    {"dataAccessMode", DefinitionNumberStatement},
    {"dataType", DefinitionNumberStatement},
    {"fileType", DefinitionNumberStatement},
    {"fDelimiter", DefinitionTextStatement},
    {"fieldDelimiter", DelimiterCodesStatement},
    {"recordDelimiter", DelimiterCodesStatement},
    {"osType", DefinitionNumberStatement},
    {"textQualifier", TextQualifierStatement},
    {"vtTranslation", VtTranslationStatement},
    {"transTable", NamedPairStatement},
    {"bsrSet", NamedPairStatement},
    {"ruleSet", RuleSetStatement},
    {"ruleSetData", RuleSetDataStatement},
    {"ruleSetData2", RuleSetDataStatement},
    {"sqlPrologue", StatementSlotStatement},
    {"sqlEpilogue", StatementSlotStatement},
    {"sqlRowCount", StatementSlotStatement},
    {"reqPrologue", StatementSlotStatement},
    {"reqEpilogue", StatementSlotStatement},
    {"reqRowCount", StatementSlotStatement},
    {"pictureSearch", PictureSearchStatement},
    {"searchPath", SearchPathStatement},
    {"subDirs", SubDirsStatement},
    {"searchCriteria", SearchCriteriaStatement},
    {"extractionRecord", ExtractionRecordStatement},
    {"styleRecord", StyleRecordStatement},
    {"prefix", PrefixSuffixStatement},
    {"suffix", PrefixSuffixStatement},
    {"context", ContextStatement},
    {"caseSense", CaseSenseStatement},
    {"fieldSearch", FieldSearchStatement},
    {"string", StringStatement},
    {"enable", EnableStatement},
    {"sqlFragment", FragmentStatement},
    {"reqFragment", FragmentStatement},
    {"field", FieldStatement},
    {"useColorAttr", UseColorAttrStatement},
    {"locked", ExtractionFlagStatement},
    {"mailMerge", ExtractionFlagStatement},
    {"ignoreLink", ExtractionFlagStatement},
    {"associateMe", ExtractionFlagStatement},
    {"shared", ExtractionFlagStatement},
    {"type", ExtractionNumberStatement},
    {"pdfExportType", ExtractionNumberStatement},
    {"nodata", ExtractionNumberStatement},
    {"deleteline", ExtractionNumberStatement},
    {"missingasset", ExtractionNumberStatement},
    {"importFilter", ExtractionNumberStatement},
    {"picturePosition", ExtractionNumberStatement},
    {"hAlign", ExtractionNumberStatement},
    {"vAlign", ExtractionNumberStatement},
    {"pictureBoxAction", ExtractionNumberStatement},
    {"importPosition", ExtractionNumberStatement},
    {"notes", ExtractionTextStatement},
    {"nodatastring", ExtractionTextStatement},
    {"missingassetstring", MissingAssetStringStatement},
    {"magicKey", MagicKeyStatement},
    {"xpressTags", XpressTagsStatement},
    {"resetStyles", ExtractionSwitchStatement},
    {"isafile", ExtractionSwitchStatement},
    {"addPicBoxToGroup", ExtractionSwitchStatement},
    {"dataFunction", DataFunctionStatement},
    {"dataFormat", DataFormatStatement},
    {"checkPrice", CheckPriceStatement},
    {"price", PriceStatement},
    {"currency", CurrencyStatement},
    {"format", FormatStatement},
    {"underline", UnderlineStatement},
    {"useRadix", UseRadixStatement},
    {"deleteRadix", DeleteRadixStatement},
    {"specialCents", SpecialCentsStatement},
    {"kernCents", KernCentsStatement},
    {"xpressTagString", XpressTagStringStatement},
    {"superior", SuperiorStatement},
    {"insAfter", InsAfterStatement},
    {"sizeSymbol", SizeSymbolStatement},
    {"kernSymbol", KernSymbolStatement},
};

// Letter case does not matter, but the whole token must match, quote marks included, so a quoted
// word is not taken for a keyword. The result points into the static table and stays valid after
// the token is popped.
const Statement* FindStatement(const Token& keyword) {
    for (const Statement& statement : kStatements)
        if (EqualsNoCase(Bytes{keyword.bytes, keyword.length}, statement.keyword)) return &statement;
    return nullptr;
}

// ---- Running a statement ------------------------------------------------------------------------

[[nodiscard]] int16 RunStatement(Reader& r) {
    // The keyword is written after its values and so is on top. For "Books" recordDefinition the
    // keyword is popped first, and the handler then finds "Books" as Value(0).
    if (!r.top) return 0;
    const Statement* statement = FindStatement(TokenOf(r.top));
    r.Pop();
    // An unknown keyword is ignored and leaves its values.
    if (!statement) return 0;
    // Handlers compare the keyword with strcmp, so they are given the table's spelling: PREFIX in
    // the text arrives as prefix.
    const Outcome outcome = statement->handler(r, statement->keyword);
    if (outcome.take == Take::kDiscard) r.ClearStack();
    // Take::kLeave needs no branch, as the stack simply stays as the handler found it.
    if (outcome.take == Take::kCount)
        for (int32 i = 0; i < outcome.count; ++i) r.Pop();
    return outcome.status;
}

// Leaves the line number in the message parameter text, the "^1" of the status message.
void ReportDamagedLine(int32 line) {
    CStrToPStr(gEngineState.MessageParamText, std::to_string(line).c_str());
}

}  // namespace

// Reads from `file`, or from `handle` when `file` is kNoFile, block by block, and runs each
// statement as it ends. Definitions read before an error stay in `set`; discarding them is up to
// the caller.
int16 ReadDefinitionText(FileDescriptor file, MemoryHandle handle, DefinitionSet* set, bool* signatureSeen,
                         DefinitionTextDamage* damage, int16 status) {
    // The outputs get their values before the first return, so they are defined even when nothing
    // is read.
    if (signatureSeen) *signatureSeen = false;
    if (damage) *damage = DefinitionTextDamage{};
    if (status) return status;
    if (!set) return 0;

    Reader r;
    r.set = set;
    unsigned char buffer[kDefinitionTextBufferSize];
    int32 total = 0;  // bytes read from where the reading began
    int32 handleOffset = 0;
    // The file need not be at its start, so its position is kept to turn a text position into a
    // file position when the reading has to go back.
    int32 fileStart = 0;
    int16 osError = 0;
    int16 result = DefinitionText::GrowToken(r);
    if (!result && file != kNoFile && FileGetPos(file, &fileStart, &osError, 0) != 0) result = kDefTextReadFailed;
    while (!result) {
        // Tested before each read, so a text without a signature is given up after about one
        // buffer instead of being read to its end.
        if (total >= kDefinitionTextBufferSize && !r.signatureSeen) {
            result = kDefTextNoSignature;
            break;
        }
        // Goes in as the number of bytes wanted and comes back as the number read; 0 means the end
        // of the text.
        int32 count = kDefinitionTextBufferSize;
        if (file != kNoFile) {
            if (FileRead(file, buffer, &count, &osError, 0) != 0) {
                result = kDefTextReadFailed;
                break;
            }
        } else {
            // A null or empty handle counts as size 0, which ends the loop like the end of a file.
            const int32 size = handle && *handle ? GetMemoryHandleSize(handle) : 0;
            if (count > size - handleOffset) count = size - handleOffset;
            if (count > 0) std::memcpy(buffer, static_cast<unsigned char*>(*handle) + handleOffset, static_cast<size_t>(count));
            handleOffset += count;
        }
        if (count <= 0) {
            // The end of the text is really the end only outside quotes. Inside them, an opening
            // quote had no partner and swallowed everything after it, so that part is read again.
            if (!r.quoting) break;
            // Read on from the character after the quote that never closed.
            result = DefinitionText::ReopenAfterStrayQuote(r);
            // Position and `total` are both counted from where the reading began. With the stray
            // quote at position 500, reading resumes at 501, and file and handle are both set back
            // to that point.
            total = r.openQuote.position + 1;
            if (!result && file != kNoFile && FileSetPos(file, kFileFromStart, fileStart + total, &osError, 0) != 0)
                result = kDefTextReadFailed;
            handleOffset = total;
            continue;
        }
        for (int32 i = 0; i < count && !result; ++i) {
            // Set before the character is fed, so that a position the tokenizer records while
            // handling it is counted from the same start as `total`.
            r.position = total + i;
            bool statementEnds = false;
            result = DefinitionText::FeedCharacter(r, buffer[i], &statementEnds);
            // Runs at once, before the next character is fed, because what it opens or takes from
            // the stack is the context of the next statement.
            if (!result && statementEnds) result = RunStatement(r);
        }
        total += count;
    }
    // Reached from every way out of the loop, errors included. Values not taken by a statement are
    // dropped here.
    r.ClearStack();
    FreeMemoryBlock(r.token);
    FreeMemoryBlock(r.marks);
    // Done after an error too, so the set is in name order whatever the result.
    SortDefinitionRing(set);

    // The text taken from a handle leaves it.
    if (file == kNoFile && handle && *handle && handleOffset > 0) {
        // `handleOffset` moves on by whole blocks, so after an error in the middle of a block that
        // entire block still counts as taken.
        const int32 rest = GetMemoryHandleSize(handle) - handleOffset;
        void* kept = AllocateMemoryBlock(rest);
        // Without memory for the rest, the handle keeps its full text and the result is not
        // changed.
        if (kept) {
            if (rest > 0) std::memcpy(kept, static_cast<unsigned char*>(*handle) + handleOffset, static_cast<size_t>(rest));
            FreeMemoryBlock(*handle);
            *handle = kept;
        }
    }

    // The first error wins: one that ended the reading, then a missing signature, then damage that
    // only cost statements. The damage is still passed on through `damage` and the message text
    // when another status is returned.
    if (!result && !r.signatureSeen) result = kDefTextNoSignature;
    if (!result && r.damage.count > 0) result = r.damage.status;
    if (r.damage.count > 0) ReportDamagedLine(r.damage.line);
    if (signatureSeen) *signatureSeen = r.signatureSeen;
    if (damage) *damage = r.damage;
    return result;
}

// Reads a text into a new set in `ring`. `file` is closed on every path, the early one for a
// status passed in included, so the caller must not use it afterwards.
int16 ParseDefinitionsFromHandle(const unsigned char* setName, FileDescriptor file, MemoryHandle handle,
                                 DefinitionSet** ring, DefinitionSet** outSet, bool allowUnsigned, int16 status) {
    if (outSet) *outSet = nullptr;
    if (status) {
        FileClose(file);
        return status;
    }
    DefinitionSet* set = nullptr;
    status = CreateDefinitionSet(setName, ring, &set, status);
    if (!status) status = ReadDefinitionText(file, handle, set, nullptr, status);
    FileClose(file);
    // A text without a signature may be accepted, but its status is still returned. With
    // `allowUnsigned`, a nonzero status can therefore come with a valid `outSet`, and the caller
    // has to look at both.
    if (status == 0 || (status == kDefTextNoSignature && allowUnsigned)) {
        if (outSet) *outSet = set;
        return status;
    }
    // Any other status, that of a damaged statement included, gives up the whole set, although
    // ReadDefinitionText had read on past the damage. `outSet` stays null.
    FreeDefinitionSet(set, ring);
    return status;
}
