// A plain UTF-16 string without translation: the form text takes inside stories and documents.
#pragma once

#include <string>

#include "HostAPI.h"
#include "PMString.h"
#include "PMTypes.h"

// Holds one UTF-16 buffer that the constructors fill from other string forms and the getters hand
// back; length, indexing, appending and comparison all work on its raw code units.
class HOST_API WideString {
public:
    WideString() = default;
    explicit WideString(const PMString& text) : fText(text.GetUTF16String()) {}
    explicit WideString(const char* utf8);
    explicit WideString(const std::string& utf8);
    explicit WideString(const std::u16string& utf16) : fText(utf16) {}

    PMString GetPMString() const { return PMString(*this); }
    std::string GetUTF8String() const;
    // Refers to the member itself, so a later Append or Clear shows through it.
    const std::u16string& GetUTF16String() const { return fText; }

    // Counts units, not characters: U+1F600 is stored as D83D DE00 and counts as 2.
    int32 CharCount() const { return static_cast<int32>(fText.size()); }
    bool IsEmpty() const { return fText.empty(); }
    void Clear() { fText.clear(); }

    void Append(const WideString& other) { fText += other.fText; }
    // A character above U+FFFF takes two calls, high surrogate first.
    void Append(char16_t unit) { fText += unit; }
    WideString& operator+=(const WideString& other) { Append(other); return *this; }

    // The UTF-16 unit at `index`; 0 outside the string.
    char16_t operator[](int32 index) const {
        return index >= 0 && index < CharCount() ? fText[static_cast<size_t>(index)] : u'\0';
    }

    friend bool operator==(const WideString& a, const WideString& b) { return a.fText == b.fText; }
    friend bool operator!=(const WideString& a, const WideString& b) { return a.fText != b.fText; }
    // Orders by unit value, not by language: "Z" (005A) sorts before "a" (0061).
    friend bool operator<(const WideString& a, const WideString& b) { return a.fText < b.fText; }

    // Same stream form as PMString.
    void ReadWrite(IPMStream* stream);

private:
    std::u16string fText;
};
