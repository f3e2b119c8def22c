// Length-prefixed strings and number text; see PStrings.h.
#include "PStrings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "TextEncoding.h"

namespace {

// Copies, joins, trims, compares and converts strings that start with a length byte, and does the
// same kind of work on C strings, host strings, memory blocks and number text. The length byte
// caps such a string at 255 characters, so longer input is cut rather than refused. The small
// helpers up front carry the shared rules: CompareBytes decides order for the ordering
// comparisons, and AppendChars enforces the cap for both append functions. No changing state is
// kept between calls. Results go into buffers the caller supplies, except that
// TrimMemoryBlockSpaces swaps the caller's block for a new one.
constexpr size_t kMaxPStrLength = 255;

// Folds ASCII letters only, by setting bit 0x20: 'A' (0x41) becomes 'a' (0x61). Bytes from 0x80 up
// pass unchanged, so the result doesn't depend on the C locale.
unsigned char FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c; }

bool IsBlank(unsigned char c) { return c <= 0x20 || c == 0xCA; }

bool IsLineBreak(unsigned char c) { return c == 13 || c == 10; }

// Wider than IsLineBreak by the tab, and narrower than IsBlank: a space doesn't count here, so
// trimming with this test stops at one.
bool IsControlBreak(char16_t c) { return c == 9 || c == 10 || c == 13; }

// The characters of a length-prefixed string up to its first NUL, as a C string would see them.
size_t CStrLengthOf(const unsigned char* text) {
    if (!text) return 0;
    // The search covers just the counted characters, so a string without a NUL is never read past
    // its end. With length byte 5 and the bytes a, b, NUL, c, d the answer is 2.
    const void* nul = std::memchr(text + 1, 0, text[0]);
    return nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - (text + 1)) : text[0];
}

// The bound is tested before the byte is read, so at most `max` bytes are touched. A result equal
// to `max` means that no terminator was seen within them.
size_t BoundedCStrLength(const char* text, size_t max) {
    size_t n = 0;
    while (n < max && text[n]) ++n;
    return n;
}

// Byte order of two byte texts, a prefix sorting first.
int16 CompareBytes(const unsigned char* a, size_t lengthA, const unsigned char* b, size_t lengthB, bool fold) {
    // Bytes compare as unsigned values, so those from 0x80 up sort after ASCII. Length matters
    // only once the common part is equal: "ab" against "abc" gives -1, while "b" against "abc"
    // gives 1.
    const size_t common = std::min(lengthA, lengthB);
    for (size_t i = 0; i < common; ++i) {
        const unsigned char x = fold ? FoldLower(a[i]) : a[i];
        const unsigned char y = fold ? FoldLower(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    if (lengthA == lengthB) return 0;
    return lengthA > lengthB ? 1 : -1;
}

bool EqualNoCase(const unsigned char* a, const unsigned char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (FoldLower(a[i]) != FoldLower(b[i])) return false;
    return true;
}

// Appends `count` characters to a length-prefixed string as far as 255 characters reach.
void AppendChars(unsigned char* destination, const unsigned char* chars, size_t count) {
    // What doesn't fit is dropped without notice: with 250 characters present and 10 to add, n is
    // 5 and the length becomes 255. The destination is assumed to have room for the result, up to
    // 256 bytes with the length byte.
    const size_t length = destination[0];
    const size_t n = std::min(count, kMaxPStrLength - length);
    std::memmove(destination + 1 + length, chars, n);
    destination[0] = static_cast<unsigned char>(length + n);
}

}  // namespace

// ---- Copy and convert --------------------------------------------------------------------------

int16 PStrCopy(unsigned char* destination, const unsigned char* source) {
    if (!destination || !source) return 0;
    const size_t length = source[0];
    // Moves the length byte together with the characters. No size is passed in, so the destination
    // must hold source[0] + 1 bytes, 256 at worst.
    std::memmove(destination, source, length + 1);
    return static_cast<int16>(length);
}

// `size` is that of the whole destination buffer, length byte included: a size of 32 keeps at most
// 31 characters. A null source empties the destination, whereas a size below 1 leaves it untouched
// because not even the length byte would fit.
void PStrCopyLimited(unsigned char* destination, const unsigned char* source, int32 size) {
    if (!destination || size < 1) return;
    if (!source) {
        destination[0] = 0;
        return;
    }
    const size_t n = std::min<size_t>({source[0], static_cast<size_t>(size) - 1, kMaxPStrLength});
    std::memmove(destination + 1, source + 1, n);
    destination[0] = static_cast<unsigned char>(n);
}

void PStrCopyUpper(unsigned char* destination, const unsigned char* source) {
    if (!destination || !source) return;
    const size_t length = source[0];
    for (size_t i = 1; i <= length; ++i) {
        const unsigned char c = source[i];
        // Clearing bit 0x20 turns 'a' (0x61) into 'A' (0x41). Accented letters in the upper half
        // of the byte range stay as they are.
        destination[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c & ~0x20) : c;
    }
    destination[0] = static_cast<unsigned char>(length);
}

void PStrCopyWithoutLineBreaks(unsigned char* destination, const unsigned char* source) {
    if (!destination || !source) return;
    // Reading ahead of writing makes an in-place copy safe.
    const size_t length = source[0];
    size_t n = 0;
    for (size_t i = 1; i <= length; ++i)
        if (!IsLineBreak(source[i])) destination[++n] = source[i];
    destination[0] = static_cast<unsigned char>(n);
}

void PStrAppend(unsigned char* destination, const unsigned char* source) {
    if (!destination || !source) return;
    AppendChars(destination, source + 1, source[0]);
}

void PStrAppendCStr(unsigned char* destination, const char* source) {
    if (!destination || !source) return;
    AppendChars(destination, reinterpret_cast<const unsigned char*>(source), BoundedCStrLength(source, kMaxPStrLength));
}

int16 CStrToPStr(unsigned char* destination, const char* source) {
    if (!destination || !source) return 0;
    // Text beyond 255 characters is cut, and the returned count is what was stored, not the length
    // of the source.
    const size_t n = BoundedCStrLength(source, kMaxPStrLength);
    // The characters move before the length byte is written. In an in-place conversion
    // destination[0] is also the first character of the source, and writing the length first would
    // destroy it.
    std::memmove(destination + 1, source, n);
    destination[0] = static_cast<unsigned char>(n);
    return static_cast<int16>(n);
}

void PStrToCStr(char* destination, const unsigned char* source, size_t size) {
    if (!destination || !source || size < 1) return;
    // One byte of `size` is kept for the terminator: a 10-character string going into a size of 4
    // leaves 3 characters and the NUL.
    const size_t n = std::min<size_t>(source[0], size - 1);
    std::memmove(destination, source + 1, n);  // also converts in place
    destination[n] = '\0';
}

void PStrToPMString(PMString& text, const unsigned char* source, int16 translatable) {
    PMStringSetPString(text, source, kPStrSystemEncoding);
    text.SetTranslatable(translatable != 0);
}

// Unlike the size in PStrCopyLimited, `limit` counts characters only, so the destination needs one
// byte more than the characters kept. A negative limit acts as 0 and gives an empty string. If the
// temporary block can't be allocated, the destination keeps its old content, so callers shouldn't
// rely on it being reset.
void PMStringToPStrLimited(PMString text, unsigned char* destination, int32 limit) {
    if (!destination) return;
    // A length-prefixed string holds 255 characters at most, so the block never needs more.
    const int32 length = std::min<int32>(GetPlatformTextLength(text), static_cast<int32>(kMaxPStrLength));
    unsigned char* block = static_cast<unsigned char*>(AllocateMemoryBlock(length + 1));
    if (!block) return;
    PMStringGetPString(text, block, GetMemoryBlockSize(block), kPStrSystemEncoding);
    const size_t n = std::min<size_t>(block[0], static_cast<size_t>(std::max(limit, 0)));
    std::memcpy(destination + 1, block + 1, n);
    destination[0] = static_cast<unsigned char>(n);
    FreeMemoryBlock(block);
}

void GetTranslatedPStr(const char* key, unsigned char* destination) {
    if (!destination) return;
    const PMString text(key, PMString::kTranslateDuringCall);
    // The size passed is fixed at 256, the length byte plus 255 characters, so the destination
    // must be a full-sized string buffer.
    PMStringGetPString(text, destination, 256, kPStrDefaultEncoding);
}

// ---- Compare -----------------------------------------------------------------------------------

int16 PStrCompare(const unsigned char* a, const unsigned char* b) {
    static const unsigned char kEmpty[1] = {0};
    const unsigned char* x = a ? a : kEmpty;
    const unsigned char* y = b ? b : kEmpty;
    return CompareBytes(x + 1, CStrLengthOf(x), y + 1, CStrLengthOf(y), false);
}

int16 PStrCompareNoCase(const unsigned char* a, const unsigned char* b) {
    // Only equality is reported: -1 means "different" and says nothing about order, so this can't
    // serve as a sort comparison. Two null pointers also count as different. The full counted
    // length is compared, embedded NULs included.
    if (!a || !b || a[0] != b[0]) return -1;
    return EqualNoCase(a + 1, b + 1, a[0]) ? 0 : -1;
}

int16 CStrComparePStr(const char* a, const unsigned char* b) {
    static const unsigned char kEmpty[1] = {0};
    const unsigned char* y = b ? b : kEmpty;
    const size_t lengthA = a ? BoundedCStrLength(a, kMaxPStrLength) : 0;
    return CompareBytes(reinterpret_cast<const unsigned char*>(a ? a : ""), lengthA, y + 1, CStrLengthOf(y), false);
}

int16 CStrComparePStrNoCase(const char* a, const unsigned char* b) {
    if (!a || !b) return -1;
    // The bound is 256, one more than a length byte can state. A C string longer than 255
    // characters therefore measures 256 and fails the length test, instead of matching on its
    // first 255.
    const size_t lengthA = BoundedCStrLength(a, kMaxPStrLength + 1);
    if (lengthA != b[0]) return -1;
    return EqualNoCase(reinterpret_cast<const unsigned char*>(a), b + 1, lengthA) ? 0 : -1;
}

int16 CompareText(int16 exact, const unsigned char* a, int32 lengthA, const unsigned char* b, int32 lengthB) {
    // A null text gives 0, the same answer as equal texts, so callers that need to tell the two
    // apart must check first. Negative lengths count as 0.
    if (!a || !b) return 0;
    return CompareBytes(a, static_cast<size_t>(std::max(lengthA, 0)), b, static_cast<size_t>(std::max(lengthB, 0)),
                        exact == 0);
}

// ---- Edit in place -----------------------------------------------------------------------------

void PStrTrimBlanks(unsigned char* text) {
    if (!text || text[0] == 0) return;
    size_t length = text[0];
    // Leaves early when neither end is blank. Otherwise the tail is cut first, so a string of
    // blanks only reaches length 0, the leading scan finds nothing, and the result is empty.
    if (!IsBlank(text[1]) && !IsBlank(text[length])) return;
    while (length > 0 && IsBlank(text[length])) --length;
    size_t lead = 0;
    while (lead < length && IsBlank(text[1 + lead])) ++lead;
    std::memmove(text + 1, text + 1 + lead, length - lead);
    text[0] = static_cast<unsigned char>(length - lead);
}

void PStrCutAtLineBreak(unsigned char* text) {
    if (!text) return;
    for (size_t i = 1; i <= text[0]; ++i) {
        if (IsLineBreak(text[i])) {
            text[0] = static_cast<unsigned char>(i - 1);
            return;
        }
    }
}

void PStrStripAngleCodes(unsigned char* text) {
    if (!text) return;
    size_t i = 0;
    // A group is exactly six bytes: '<', four bytes of any value, '>'. Since the bound is tested
    // against the current length byte, group[5] always lies inside the string.
    while (i + 6 <= text[0]) {
        unsigned char* group = text + 1 + i;
        if (group[0] == '<' && group[5] == '>') {
            const size_t length = text[0];
            std::memmove(group, group + 6, length - i - 6);
            text[0] = static_cast<unsigned char>(length - 6);
            // The scan restarts because a removal can join the two sides into a new group:
            // "<ab<1234>cd>" first becomes "<abcd>", which is then removed as well.
            i = 0;
        } else {
            ++i;
        }
    }
}

void CStrRemoveChar(char c, char* text) {
    if (!text) return;
    // `out` never gets ahead of `in`, so the text can be compacted within its own buffer.
    char* out = text;
    for (const char* in = text; *in; ++in)
        if (*in != c) *out++ = *in;
    *out = '\0';
}

void ReplaceCharInCStr(char sought, char* text, char replacement) {
    if (!text) return;
    for (char* p = text; *p; ++p)
        if (*p == sought) *p = replacement;
}

// Trims spaces only, not other blanks. When something is trimmed, *block is freed and replaced, so
// other pointers to the old block become invalid and the caller owns the new one. The new block
// has no room for a terminator: "  ab " with length 5 gives first 2, end 4 and a block of 2 bytes.
void TrimMemoryBlockSpaces(char** block, int32* length) {
    if (!block || !*block || !length || *length <= 0) return;
    const char* text = *block;
    const size_t size = static_cast<size_t>(*length);
    if (text[0] != ' ' && text[size - 1] != ' ') return;
    size_t first = 0;
    while (first < size && text[first] == ' ') ++first;
    if (first == size) return;  // spaces only: left as it is
    size_t end = size;
    while (end > first && text[end - 1] == ' ') --end;
    const int32 trimmed = static_cast<int32>(end - first);
    char* fresh = static_cast<char*>(AllocateClearedMemoryBlock(trimmed));
    if (!fresh) return;
    std::memcpy(fresh, text + first, static_cast<size_t>(trimmed));
    // The old block is released only after the copy out of it; a failed allocation has already
    // returned with block and length unchanged.
    FreeMemoryBlock(*block);
    *block = fresh;
    *length = trimmed;
}

void GetFileExtension(const char* path, char* destination, size_t size) {
    if (!destination || size < 1) return;
    destination[0] = '\0';
    if (!path) return;
    // The dot is sought after the last separator only, so a dot in a folder name isn't taken for
    // an extension. The result includes the dot: "jobs.v2/list.tar.gz" gives ".gz". A name whose
    // only dot comes first, such as ".profile", has none.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name) return;
    const size_t n = std::strlen(dot);
    if (n >= size) return;  // a cut extension would name another type
    std::memcpy(destination, dot, n + 1);
}

// ---- Host strings ------------------------------------------------------------------------------

void ReplaceAllInPMString(PMString& text, const PMString& sought, const PMString& replacement) {
    if (sought.IsEmpty()) return;
    int32 position = 0;
    while ((position = text.IndexOf(sought, position)) >= 0) {
        text.Remove(position, sought.CharCount());
        text.Insert(replacement, position);
        // Stepping over the inserted text keeps it from being searched again; replacing "a" with
        // "aa" would otherwise never end.
        position += replacement.CharCount();
    }
}

void JoinPMStrings(PMString& result, std::vector<PMString> list, const char* separator) {
    result.Clear();
    for (const PMString& item : list) {
        // The test is on the text gathered so far, not on the item's position. Empty items at the
        // start add no separator, later ones do: "", "a", "", "b" with a comma gives "a,,b".
        if (!result.IsEmpty() && separator) result.Append(separator);
        result.Append(item);
    }
}

// Mode 0 trims the start, 1 the end and 2 both, each taking tabs, line feeds and carriage returns.
// Mode 3 instead drops every unit up to 0x20 anywhere in the text, spaces between words included.
// The result is the number of units removed; any other mode changes nothing and returns 0.
int32 TrimPMStringControls(PMString& text, int32 mode) {
    if (text.IsEmpty()) return 0;
    const std::u16string& units = text.GetUTF16String();
    if (mode == 3) {
        std::u16string kept;
        kept.reserve(units.size());
        for (char16_t c : units)
            if (c > 0x20) kept += c;
        // Counted before the text is replaced, since `units` may refer to the storage that the
        // next call rewrites.
        const int32 removed = static_cast<int32>(units.size() - kept.size());
        text.SetUTF16String(kept);
        return removed;
    }
    if (mode < 0 || mode > 2) return 0;
    int32 removed = 0;
    if (mode == 1 || mode == 2) {
        // The end is trimmed before the start, and each loop checks the current length. In mode 2
        // a text of breaks only is emptied here, so the second pass finds nothing and no unit is
        // counted twice.
        int32 trailing = 0;
        while (trailing < text.CharCount() && IsControlBreak(text[text.CharCount() - 1 - trailing])) ++trailing;
        text.Remove(text.CharCount() - trailing, trailing);
        removed += trailing;
    }
    if (mode == 0 || mode == 2) {
        int32 leading = 0;
        while (leading < text.CharCount() && IsControlBreak(text[leading])) ++leading;
        text.Remove(0, leading);
        removed += leading;
    }
    return removed;
}

void FormatCountWithSeparators(PMString& result, int32 count, char16_t separator) {
    result.Clear();
    // Widened to 64 bits so that the lowest 32-bit value can be negated without overflow.
    const int64 value = count;
    const std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) result.Append(u'-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three. For
        // 1234567 that is at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567 with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) result.Append(separator);
        result.Append(static_cast<char16_t>(digits[i]));
    }
}

// ---- Numbers and bytes -------------------------------------------------------------------------

int16 ParseDecimalText(const unsigned char* text, int32 length, int32* result) {
    bool negative = false;
    if (text && length >= 1 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        ++text;
        --length;
    }
    if (length > 32 || length < 0) return kParseDecimalUnusable;
    if (length > 0 && !text) return kParseDecimalUnusable;
    // The last character that is not a digit is reported first: callers cut their input there.
    for (int32 i = length; i > 0; --i)
        if (text[i - 1] < '0' || text[i - 1] > '9') return static_cast<int16>(i);
    // 32 digits overflow any fixed width: stop as soon as the value leaves the 32-bit range.
    const int64 limit = negative ? 2147483648LL : 2147483647LL;
    int64 value = 0;
    for (int32 i = 0; i < length; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checking after each digit keeps the 64-bit value from overflowing too, as it never
        // exceeds the limit before being multiplied by ten. The negative limit is one higher so
        // that -2147483648 is accepted.
        if (value > limit) return kParseDecimalUnusable;
    }
    if (result) *result = static_cast<int32>(negative ? -value : value);
    return 0;
}

bool IsInOptionalRange(int32 value, int32 lower, int32 upper) {
    // A bound of 0 means "no bound", so 0 itself can't be set as a limit: with lower 0 and upper
    // 10, the value -5 is in range.
    if (lower != 0 && lower > value) return false;
    if (upper != 0 && upper < value) return false;
    return true;
}

bool AreAllCharsAllowed(const unsigned char* bytes, int32 count, int32 classes, const char* alsoAllowed) {
    if (count <= 0) return true;
    if (!bytes) return false;
    const size_t extraLength = alsoAllowed ? std::strlen(alsoAllowed) + 1 : 0;  // the terminator matches NUL
    for (int32 i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        // The classes are bits that can be combined, and a byte passes as soon as one of them or
        // the extra list accepts it. Lower-case letters have no class of their own here; they pass
        // through kAllowPrintable or the list.
        if ((classes & kAllowDigits) && c >= '0' && c <= '9') continue;
        if ((classes & kAllowUpperCase) && c >= 'A' && c <= 'Z') continue;
        if ((classes & kAllowPrintable) && c >= 0x20 && c <= 0x7E) continue;
        if ((classes & kAllowHighBytes) && c >= 0x80) continue;
        if (alsoAllowed && std::memchr(alsoAllowed, c, extraLength)) continue;
        return false;
    }
    return true;
}

bool IsInvalidNameChar(unsigned char c) {
    switch (c) {
        case 13: case '!': case '&': case '/': case ':': case ';': case '<': case '>': case '^':
            return true;
        default:
            return false;
    }
}

void CopyBytes(void* destination, const void* source, int32 count) {
    if (!destination || !source || count < 1) return;
    unsigned char* out = static_cast<unsigned char*>(destination);
    const unsigned char* in = static_cast<const unsigned char*>(source);
    // Runs forward one byte at a time, so overlapping ranges copy correctly only when the
    // destination starts below the source. Otherwise bytes already written would be read again as
    // source.
    for (int32 i = 0; i < count; ++i) out[i] = in[i];
}

void FillBytes(void* buffer, unsigned char value, int32 count) {
    if (buffer && count > 0) std::memset(buffer, value, static_cast<size_t>(count));
}

void ZeroBytes(void* buffer, int32 count) { FillBytes(buffer, 0, count); }

void CopyBytesToHandle(MemoryHandle handle, const void* source, int32 count) {
    ClearMemoryError();
    if (handle && *handle && source && count > 0) {
        // The count is clipped to the handle's present size; the handle is never grown, so a
        // longer source is cut.
        const int32 n = std::min(count, GetMemoryHandleSize(handle));
        CopyBytes(*handle, source, n);
    }
    ClearMemoryError();
}

void CopyFromMemoryHandle(MemoryHandle destination, MemoryHandle source, int32 count) {
    ClearMemoryError();
    if (destination && *destination && source && *source && count > 0) {
        // The smallest of the three sizes wins, so neither handle is read or written past its end.
        // A result of 0 or less is ignored by CopyBytes.
        const int32 n = std::min({count, GetMemoryHandleSize(destination), GetMemoryHandleSize(source)});
        CopyBytes(*destination, *source, n);
    }
    ClearMemoryError();
}
