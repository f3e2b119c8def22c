// The host string: UTF-16 inside, UTF-8 at the C-string boundary.
//
// A string also carries a "translatable" flag. UI text is written in code as a key
// ("kMyPluginMenuKey") and replaced by its translation from the plug-ins' string tables when
// shown. Strings built from UTF-8 text start out translatable; strings built from UTF-16 data or
// read from a stream do not, since they are document data. Code that holds user data marks it with SetTranslatable(false).
#pragma once

#include <functional>
#include <string>

#include "HostAPI.h"
#include "PMTypes.h"

class IPMStream;
class WideString;

// Looks up the translation of `key`. Returns false when there is none.
using PMStringTranslator = bool (*)(const std::u16string& key, std::u16string& out);
// Installs the lookup used by PMString::Translate (nullptr removes it).
HOST_API void SetPMStringTranslator(PMStringTranslator translator);
HOST_API PMStringTranslator GetPMStringTranslator();

// Conversions used by the string classes. Invalid UTF-8 (stray or truncated sequences, overlong
// forms, encoded surrogates, values past U+10FFFF) becomes U+FFFD, one per maximal invalid
// subsequence; an unpaired surrogate in UTF-16 becomes U+FFFD in UTF-8.
HOST_API std::u16string ConvertUTF8ToUTF16(const std::string& utf8);
HOST_API std::string ConvertUTF16ToUTF8(const std::u16string& utf16);

class HOST_API PMString {
public:
    enum TranslateDuringCall { kTranslateDuringCall, kDontTranslateDuringCall };

    PMString() = default;
    PMString(const PMString&) = default;
    PMString(PMString&&) noexcept = default;
    PMString& operator=(const PMString&) = default;
    PMString& operator=(PMString&&) noexcept = default;
    ~PMString() = default;

    // UTF-8 text; a null pointer gives an empty string. Translatable, not yet translated.
    PMString(const char* utf8);
    PMString(const std::string& utf8);
    // kTranslateDuringCall translates right away (see Translate); kDontTranslateDuringCall
    // keeps the text and leaves it translatable for later.
    PMString(const char* utf8, TranslateDuringCall translate);
    // UTF-16 text is data, not a key: these start out not translatable.
    explicit PMString(const std::u16string& utf16);
    explicit PMString(const WideString& text);

    void SetCString(const char* utf8);
    void SetUTF8String(const std::string& utf8);
    void SetUTF16String(const std::u16string& utf16) { fText = utf16; }
    std::string GetUTF8String() const;
    const std::u16string& GetUTF16String() const { return fText; }

    int32 CharCount() const { return static_cast<int32>(fText.size()); }  // UTF-16 units
    bool IsEmpty() const { return fText.empty(); }
    bool IsNull() const { return fText.empty(); }
    void Clear() { fText.clear(); }

    void Append(const PMString& other) { fText += other.fText; }
    void Append(const char* utf8);
    void Append(char16_t unit) { fText += unit; }
    void AppendNumber(int32 number);
    PMString& operator+=(const PMString& other) { Append(other); return *this; }
    PMString& operator+=(const char* utf8) { Append(utf8); return *this; }
    PMString& operator+=(char16_t unit) { Append(unit); return *this; }

    // Parses a decimal integer with optional sign and surrounding white space. Anything else,
    // or a value outside int32, gives 0 and *ok == false.
    int32 AsNumber(bool* ok = nullptr) const;
    int32 GetAsNumber(bool* ok = nullptr) const { return AsNumber(ok); }

    // The UTF-16 unit at `index`; 0 outside the string.
    char16_t operator[](int32 index) const;

    // Positions are clamped to the string; a negative count means "to the end".
    void Insert(const PMString& text, int32 position = 0);
    void Insert(char16_t unit, int32 position = 0);
    void Remove(int32 position = 0, int32 count = 1);
    PMString Substring(int32 position, int32 count = -1) const;
    // First position at or after `start`, or -1.
    int32 IndexOf(const PMString& text, int32 start = 0) const;
    int32 IndexOf(char16_t unit, int32 start = 0) const;
    int32 LastIndexOf(char16_t unit) const;

    // <0, 0, >0 by UTF-16 unit order. Without case sensitivity ASCII and Latin-1 letters fold
    // to lower case before comparing.
    int32 Compare(bool caseSensitive, const PMString& other) const;

    friend bool operator==(const PMString& a, const PMString& b) { return a.fText == b.fText; }
    friend bool operator!=(const PMString& a, const PMString& b) { return a.fText != b.fText; }
    friend bool operator<(const PMString& a, const PMString& b) { return a.fText < b.fText; }
    friend bool operator>(const PMString& a, const PMString& b) { return b.fText < a.fText; }
    friend bool operator<=(const PMString& a, const PMString& b) { return !(b.fText < a.fText); }
    friend bool operator>=(const PMString& a, const PMString& b) { return !(a.fText < b.fText); }
    friend PMString operator+(PMString a, const PMString& b) { a.Append(b); return a; }

    void SetTranslatable(bool translatable) { fTranslatable = translatable; }
    bool IsTranslatable() const { return fTranslatable; }
    // When translatable and a translator is installed: replaces the text by its translation if
    // there is one, and clears the flag either way (the lookup has been done). Without a
    // translator nothing changes. Returns true when the text was replaced.
    bool Translate();
    // Sets text that is already translated (the flag is cleared).
    void SetTranslatedString(const PMString& text);
    void SetTranslatedString(const char* utf8);

    // The stream form: int32 count of UTF-16 units, then each unit as 16 bits in the stream's
    // byte order. A count that is negative or exceeds the remaining bytes marks the stream
    // damaged and leaves the string empty. A string read back is not translatable.
    void ReadWrite(IPMStream* stream);

private:
    std::u16string fText;
    bool fTranslatable = true;
};

namespace std {
template <>
struct hash<PMString> {
    size_t operator()(const PMString& s) const noexcept { return std::hash<std::u16string>()(s.GetUTF16String()); }
};
}  // namespace std
