// TaggedTextUtils: story text with its plug-in attributes as tagged text, out and back in.
#include "TaggedText.h"

#include "../HostFiles.h"
#include "../HostInternal.h"
#include "TextInternal.h"
#include "ErrorUtils.h"
#include "ITextAttributes.h"
#include "IStyleTable.h"
#include "IWorkspacePrefs.h"
#include "WorkspaceUtils.h"
#include "ICommand.h"
#include "IPMStream.h"
#include "ITextModel.h"
#include "TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// ---- The platform 8-bit form (Windows-1252) ------------------------------------------------------

// 0x80 to 0x9F; the five bytes the code page leaves undefined stand for the C1 controls of the
// same value, so that every byte survives the way in and out.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t FromWindows1252(uint8 byte) {
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

uint8 ToWindows1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<uint8>(unit);
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == unit) return static_cast<uint8>(0x80 + i);
    }
    return '?';
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// ---- Writing ---------------------------------------------------------------------------------------

class TaggedWriter {
public:
    explicit TaggedWriter(int32 encoding) : fEncoding(encoding) {}
    IPMStream* Stream() { return &fStream; }
    std::vector<uint8> TakeData() { return fStream.TakeData(); }

    // Units as they are (tag punctuation and names).
    void Plain(const std::u16string& units) {
        for (size_t i = 0; i < units.size(); ++i) {
            if (fEncoding == kTaggedTextUnicode) {
                char16_t u = units[i];
                fStream.XferBytes(&u, sizeof u);
                continue;
            }
            // One byte per code point: a surrogate pair is one character the code page lacks.
            if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) ++i;
            uchar byte = IsHighSurrogate(units[i]) || IsLowSurrogate(units[i]) ? uchar('?') : ToWindows1252(units[i]);
            fStream.XferByte(byte);
        }
    }
    // Text characters, with the three units that mean something to the form escaped.
    void Text(const std::u16string& units) {
        std::u16string escaped;
        for (char16_t u : units) {
            if (u == u'<' || u == u'>' || u == u'\\') escaped += u'\\';
            escaped += u;
        }
        Plain(escaped);
    }

private:
    int32 fEncoding;
    MemoryWriteStream fStream;
};

// ---- Reading ---------------------------------------------------------------------------------------

struct TaggedRange {
    std::u16string name;
    PMString value;
    int32 start = 0;
    int32 end = -1;  // -1: open until the end of the text
};

struct ParsedText {
    std::u16string text;
    std::vector<TaggedRange> ranges;
    std::map<std::u16string, CMYKValues> colors;  // the colour table's process colours, by name
};

// Reads up to (not including) the first unescaped `stop`, undoing escapes; false when the units
// run out first.
bool ReadUntil(const std::u16string& u, size_t* i, char16_t stop, std::u16string* out) {
    while (*i < u.size()) {
        const char16_t c = u[*i];
        if (c == stop) {
            ++*i;
            return true;
        }
        if (c == u'\\') {
            if (*i + 1 >= u.size()) return false;
            out->push_back(u[*i + 1]);
            *i += 2;
            continue;
        }
        out->push_back(c);
        ++*i;
    }
    return false;
}

bool Parse(const std::u16string& u, ParsedText* parsed) {
    std::map<std::u16string, size_t> open;  // tag name -> its open range
    size_t i = 0;
    while (i < u.size()) {
        const char16_t c = u[i];
        if (c == u'\\') {
            if (i + 1 >= u.size()) return false;
            parsed->text += u[i + 1];
            i += 2;
            continue;
        }
        if (c == u'>') return false;
        if (c != u'<') {
            parsed->text += c;
            ++i;
            continue;
        }
        ++i;
        std::u16string name, value;
        if (!ReadUntil(u, &i, u':', &name) || name.empty() || !ReadUntil(u, &i, u'>', &value)) return false;
        const int32 at = static_cast<int32>(parsed->text.size());
        auto it = open.find(name);
        if (it != open.end()) {
            parsed->ranges[it->second].end = at;
            open.erase(it);
        } else if (value.empty()) {
            return false;  // a closing tag that closes nothing
        }
        if (value.empty()) continue;
        TaggedRange range;
        range.name = name;
        range.value = PMString(value);
        range.start = at;
        open[name] = parsed->ranges.size();
        parsed->ranges.push_back(std::move(range));
    }
    for (TaggedRange& r : parsed->ranges) {
        if (r.end < 0) r.end = static_cast<int32>(parsed->text.size());
    }
    return true;
}

PMString Translated(PMString text) {
    text.Translate();
    return text;
}

// The attribute class whose translated tag name or abbreviation is `name`: the first class of a
// loaded plug-in, in registration order, that has an IAttrImportExport.
ClassID FindTagClass(const std::u16string& name) {
    hostimpl::Registry& registry = hostimpl::Registry::Get();
    const std::vector<ClassID> classes = registry.Classes();
    for (ClassID cls : classes) {
        const hostimpl::ResolvedClass* resolved = registry.Resolve(cls);
        if (!resolved || resolved->interfaces.count(IID_IATTRIMPORTEXPORT) == 0) continue;
        InterfacePtr<IAttrImportExport> ie(static_cast<IAttrImportExport*>(CreateObject(cls, IID_IATTRIMPORTEXPORT)));
        if (!ie) continue;
        PMString tagName, abbreviation;
        ie->GetTagName(tagName);
        ie->GetTagAbbreviation(abbreviation);
        if (Translated(tagName).GetUTF16String() == name || Translated(abbreviation).GetUTF16String() == name)
            return cls;
    }
    return ClassID();
}

// ---- Encodings of imported text ---------------------------------------------------------------------

// Mac Roman, 0x80 to 0xFF (0xDB is the euro sign, 0xF0 the private-use unit the code page's logo
// was given).
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

enum class ByteCodePage { kWindows1252, kMacRoman };

std::u16string FromCodePage(const uint8* bytes, size_t count, ByteCodePage page) {
    std::u16string units;
    units.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8 b = bytes[i];
        units.push_back(page == ByteCodePage::kMacRoman && b >= 0x80 ? kMacRomanHigh[b - 0x80] : FromWindows1252(b));
    }
    return units;
}

bool MachineIsLittleEndian() {
    const uint16 one = 1;
    uint8 first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Pairs of bytes from `from` as UTF-16 units in the given order; a lone surrogate is no text.
bool ReadUTF16(const std::vector<uint8>& bytes, size_t from, bool little, std::u16string* units, std::string* why) {
    if ((bytes.size() - from) % 2 != 0) {
        *why = "the UTF-16 text has an odd number of bytes (" + std::to_string(bytes.size()) + ")";
        return false;
    }
    for (size_t i = from; i < bytes.size(); i += 2) {
        const char16_t u = little ? char16_t(bytes[i] | bytes[i + 1] << 8) : char16_t(bytes[i] << 8 | bytes[i + 1]);
        units->push_back(u);
    }
    for (size_t i = 0; i < units->size(); ++i) {
        const char16_t u = (*units)[i];
        if (IsHighSurrogate(u) && i + 1 < units->size() && IsLowSurrogate((*units)[i + 1])) {
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            *why = "the UTF-16 text holds a lone surrogate at byte " + std::to_string(from + 2 * i);
            return false;
        }
    }
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ReadUTF8(const std::vector<uint8>& bytes, size_t from, std::u16string* units, std::string* why) {
    for (size_t i = from; i < bytes.size();) {
        const uint8 b = bytes[i];
        size_t count = 0;
        uint32 cp = 0;
        uint8 low = 0x80, high = 0xBF;
        if (b < 0x80) {
            units->push_back(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            count = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            count = 2, cp = b & 0x0F;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            count = 3, cp = b & 0x07;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            *why = "the bytes are not UTF-8: byte " + std::to_string(i) + " cannot start a character";
            return false;
        }
        for (size_t k = 1; k <= count; ++k) {
            const uint8 next = i + k < bytes.size() ? bytes[i + k] : 0;
            if (i + k >= bytes.size() || next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                *why = "the bytes are not UTF-8: the character at byte " + std::to_string(i) + " is cut or malformed";
                return false;
            }
            cp = cp << 6 | (next & 0x3F);
        }
        if (cp >= 0x10000) {
            units->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units->push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units->push_back(static_cast<char16_t>(cp));
        }
        i += count + 1;
    }
    return true;
}

bool StartsWith(const std::vector<uint8>& bytes, std::initializer_list<uint8> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string UnitName(char16_t u) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(u));
    return text;
}

// One character of imported text. Control characters other than the tab stand for nothing a
// reader means to place (the line ends are taken care of before); a U+0016 would pose as the
// anchor of a table.
bool AddTextUnit(char16_t u, std::u16string* text, std::string* why) {
    if (u < 0x20 && u != u'\t' && u != kTextChar_CR && u != kTextChar_LF) {
        *why = "the text holds the control character " + UnitName(u) + " at character " + std::to_string(text->size());
        return false;
    }
    text->push_back(u);
    return true;
}

// Plain text in `encoding` as story text: every line end an end of paragraph.
ErrorCode ReadPlainText(const std::vector<uint8>& bytes, int32 encoding, std::u16string* text, std::string* why) {
    std::u16string units;
    bool read = true;
    if (encoding == kTextEncodingDetect) {
        if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
            read = ReadUTF8(bytes, 3, &units, why);
        } else if (StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF})) {
            read = ReadUTF16(bytes, 2, bytes[0] == 0xFF, &units, why);
        } else if (!ReadUTF8(bytes, 0, &units, why)) {
            units = FromCodePage(bytes.data(), bytes.size(), ByteCodePage::kWindows1252);
        }
    } else if (encoding == kTextEncodingUTF8) {
        read = ReadUTF8(bytes, StartsWith(bytes, {0xEF, 0xBB, 0xBF}) ? 3 : 0, &units, why);
    } else if (encoding == kTaggedTextUnicode) {
        const bool bom = StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF});
        read = ReadUTF16(bytes, bom ? 2 : 0, bom ? bytes[0] == 0xFF : MachineIsLittleEndian(), &units, why);
    } else if (encoding == kTaggedTextPlatform || encoding == kTextEncodingMacRoman) {
        units = FromCodePage(bytes.data(), bytes.size(),
                             encoding == kTextEncodingMacRoman ? ByteCodePage::kMacRoman : ByteCodePage::kWindows1252);
    } else if (encoding == kTextEncodingASCII) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] > 0x7F) {
                *why = "the bytes are not ASCII: byte " + std::to_string(i) + " is above 0x7F";
                return kTextImportEncodingError;
            }
            units.push_back(bytes[i]);
        }
    } else {
        *why = "the text encoding " + std::to_string(encoding) + " is not one the host reads";
        return kTextImportEncodingError;
    }
    if (!read) return kTextImportEncodingError;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == kTextChar_CR || units[i] == kTextChar_LF) {
            if (units[i] == kTextChar_CR && i + 1 < units.size() && units[i + 1] == kTextChar_LF) ++i;
            text->push_back(kTextChar_CR);
        } else if (!AddTextUnit(units[i], text, why)) {
            return kTextImportEncodingError;
        }
    }
    return kSuccess;
}

// ---- The host's own tagged text ---------------------------------------------------------------------

enum class HeaderKind { kNone, kFound, kDamaged };

// The header line at the start of `u`: "<" NAME ">" and a line end, NAME made of capitals, digits
// and "-". A first tag of that shape that lacks its ">" or its line end is a damaged header; any
// other start is no header at all (tagged text without one).
HeaderKind FindHeader(const std::u16string& u, std::string* name, size_t* bodyAt, std::string* why) {
    if (u.empty() || u[0] != u'<') return HeaderKind::kNone;
    size_t i = 1;
    while (i < u.size() && ((u[i] >= u'A' && u[i] <= u'Z') || (u[i] >= u'0' && u[i] <= u'9') || u[i] == u'-')) ++i;
    if (i == 1) return HeaderKind::kNone;
    const bool lineEnds = i == u.size() || u[i] == kTextChar_CR || u[i] == kTextChar_LF;
    if (!lineEnds && u[i] != u'>') return HeaderKind::kNone;
    *name = ConvertUTF16ToUTF8(u.substr(1, i - 1));
    if (lineEnds) {
        *why = "the header line <" + *name + " has no closing '>'";
        return HeaderKind::kDamaged;
    }
    ++i;
    if (i < u.size() && u[i] == kTextChar_CR) {
        i += i + 1 < u.size() && u[i + 1] == kTextChar_LF ? 2 : 1;
    } else if (i < u.size() && u[i] == kTextChar_LF) {
        ++i;
    } else if (i < u.size()) {
        *why = "the header line <" + *name + "> goes on after the encoding";
        return HeaderKind::kDamaged;
    }
    *bodyAt = i;
    return HeaderKind::kFound;
}

enum class HostTag {
    kParaStyle,
    kCharStyle,
    kFontFamily,
    kFontStyle,
    kPointSize,
    kFillColor,
    kUnderline,
    kPosition,
    kAlignment,
    kDescriptive,  // describes the file: read, not applied
    kColorTable,   // the colours that cc tags may name
};

struct HostTagName {
    const char16_t* name;
    HostTag tag;
};
constexpr HostTagName kHostTags[] = {
    {u"pstyle", HostTag::kParaStyle}, {u"ParaStyle", HostTag::kParaStyle}, {u"cstyle", HostTag::kCharStyle},
    {u"cf", HostTag::kFontFamily},    {u"cFont", HostTag::kFontFamily},    {u"ct", HostTag::kFontStyle},
    {u"cs", HostTag::kPointSize},     {u"cSize", HostTag::kPointSize},     {u"cc", HostTag::kFillColor},
    {u"cColor", HostTag::kFillColor}, {u"cu", HostTag::kUnderline},        {u"cp", HostTag::kPosition},
    {u"pta", HostTag::kAlignment},    {u"vsn", HostTag::kDescriptive},     {u"fset", HostTag::kDescriptive},
    {u"ctable", HostTag::kColorTable}};

bool FindHostTag(const std::u16string& name, HostTag* tag) {
    for (const HostTagName& entry : kHostTags) {
        if (name == entry.name) {
            *tag = entry.tag;
            return true;
        }
    }
    return false;
}

// Where a host tag stands in the imported text and the value it sets (empty: none).
struct HostSetting {
    HostTag tag;
    int32 at;
    std::u16string value;
};

// A plug-in tag: an opening tag opens a range (closing the one of the same name that is open), an
// empty value closes it; false for a closing tag that closes nothing.
bool AddPlugInTag(const std::u16string& name, const std::u16string& value, int32 at,
                  std::map<std::u16string, size_t>* open, std::vector<TaggedRange>* ranges) {
    auto it = open->find(name);
    if (it != open->end()) {
        (*ranges)[it->second].end = at;
        open->erase(it);
    } else if (value.empty()) {
        return false;
    }
    if (value.empty()) return true;
    TaggedRange range;
    range.name = name;
    range.value = PMString(value);
    range.start = at;
    (*open)[name] = ranges->size();
    ranges->push_back(std::move(range));
    return true;
}

// "<0xXXXX>": the character of that code, four to six hex digits.
bool AddCodeTag(const std::u16string& name, std::u16string* text, std::string* why) {
    const std::string tag = ConvertUTF16ToUTF8(name);
    const bool hex = tag.size() >= 6 && tag.size() <= 8 && tag[0] == '0' && (tag[1] == 'x' || tag[1] == 'X') &&
                     tag.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    if (!hex) {
        *why = "the tag <" + tag + "> is not one the host knows";
        return false;
    }
    const uint32 cp = static_cast<uint32>(std::strtoul(tag.c_str() + 2, nullptr, 16));
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *why = "the tag <" + tag + "> names no character";
        return false;
    }
    if (cp == kTextChar_Table) {
        *why = "the tag <" + tag + "> names the character that anchors a table";
        return false;
    }
    if (cp >= 0x10000) {
        text->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        text->push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        text->push_back(static_cast<char16_t>(cp));
    }
    return true;
}

// The colour table: entries "=<" NAME ":COLOR:CMYK:" KIND ":" C "," M "," Y "," K ">", each value
// a fraction from 0 to 1, KIND "Process" or "Spot". The host's swatches are process colours of
// CMYK values, so entries of other colour models are passed over; a CMYK entry that cannot be
// read is refused.
bool ReadColorTable(const std::u16string& table, std::map<std::u16string, CMYKValues>* colors, std::string* why) {
    size_t i = 0;
    auto bad = [&](const std::u16string& entry) {
        *why = "the colour table entry \"" + ConvertUTF16ToUTF8(entry) + "\" cannot be read";
        return false;
    };
    while (i < table.size()) {
        if (table.compare(i, 2, u"=<") != 0) return bad(table.substr(i));
        const size_t end = table.find(u'>', i + 2);
        if (end == std::u16string::npos) return bad(table.substr(i));
        const std::u16string entry = table.substr(i + 2, end - i - 2);
        i = end + 1;
        std::vector<std::u16string> fields;
        for (size_t from = 0;;) {
            const size_t colon = entry.find(u':', from);
            fields.push_back(entry.substr(from, colon == std::u16string::npos ? colon : colon - from));
            if (colon == std::u16string::npos) break;
            from = colon + 1;
        }
        // The name is everything before the last four fields, so it may hold ":" itself.
        if (fields.size() < 5 || fields[fields.size() - 4] != u"COLOR") return bad(entry);
        if (fields[fields.size() - 3] != u"CMYK") continue;
        const std::u16string& kind = fields[fields.size() - 2];
        if (kind != u"Process" && kind != u"Spot") return bad(entry);
        const std::string numbers = ConvertUTF16ToUTF8(fields.back());
        PMReal values[4] = {};
        const char* at = numbers.c_str();
        for (int k = 0; k < 4; ++k) {
            char* stop = nullptr;
            values[k] = std::strtod(at, &stop);
            const char expected = k < 3 ? ',' : '\0';
            if (stop == at || *stop != expected || !std::isfinite(values[k]) || values[k] < 0 || values[k] > 1)
                return bad(entry);
            at = stop + (k < 3 ? 1 : 0);
        }
        std::u16string name = fields[0];
        for (size_t k = 1; k + 4 < fields.size(); ++k) name += u":" + fields[k];
        if (name.empty()) return bad(entry);
        (*colors)[name] = CMYKValues{values[0] * 100, values[1] * 100, values[2] * 100, values[3] * 100};
    }
    return true;
}

// The body of the host's tagged text, from `i` (behind the header line).
bool ParseHostForm(const std::u16string& u, size_t i, ParsedText* parsed, std::vector<HostSetting>* settings,
                   std::string* why) {
    std::map<std::u16string, size_t> open;
    auto where = [&] { return " at character " + std::to_string(parsed->text.size()); };
    // The tags that describe the file (vsn, fset, ctable) make the header's second line: the line
    // end behind them belongs to the header and is no end of paragraph.
    bool describing = true, described = false;
    while (i < u.size()) {
        const char16_t c = u[i];
        if (describing && described && (c == kTextChar_CR || c == kTextChar_LF)) {
            i += c == kTextChar_CR && i + 1 < u.size() && u[i + 1] == kTextChar_LF ? 2 : 1;
            describing = false;
            continue;
        }
        if (c != u'<') describing = false;
        if (c == u'\\') {
            if (i + 1 >= u.size()) {
                *why = "the text ends in a lone backslash";
                return false;
            }
            if (!AddTextUnit(u[i + 1], &parsed->text, why)) return false;
            i += 2;
            continue;
        }
        if (c == kTextChar_CR || c == kTextChar_LF) {
            i += c == kTextChar_CR && i + 1 < u.size() && u[i + 1] == kTextChar_LF ? 2 : 1;
            parsed->text.push_back(kTextChar_CR);
            continue;
        }
        if (c == u'>') {
            *why = "a '>' stands outside a tag" + where();
            return false;
        }
        if (c != u'<') {
            if (!AddTextUnit(c, &parsed->text, why)) return false;
            ++i;
            continue;
        }
        // The name runs to the first ":" (a tag with a value) or ">" (a tag without one).
        const int32 at = static_cast<int32>(parsed->text.size());
        std::u16string name, value;
        bool hasValue = false, ended = false;
        for (++i; i < u.size() && !ended;) {
            const char16_t n = u[i];
            if (n == u'\\' && i + 1 < u.size()) {
                name += u[i + 1];
                i += 2;
            } else if (n == u':' || n == u'>') {
                hasValue = n == u':';
                ended = true;
                ++i;
            } else if (n == u'<' || n == kTextChar_CR || n == kTextChar_LF || n == u'\\') {
                break;
            } else {
                name += n;
                ++i;
            }
        }
        if (!ended) {
            *why = "a tag is not closed" + where();
            return false;
        }
        if (!hasValue) {
            describing = false;
            if (!AddCodeTag(name, &parsed->text, why)) return false;
            continue;
        }
        // The value runs to the ">" that closes the tag; "<" ">" pairs inside it are its own.
        int32 depth = 0;
        ended = false;
        while (i < u.size() && !ended) {
            const char16_t n = u[i];
            if (n == u'\\' && i + 1 < u.size()) {
                value += u[i + 1];
                i += 2;
                continue;
            }
            ++i;
            if (n == u'>' && depth == 0) {
                ended = true;
            } else {
                depth += n == u'<' ? 1 : n == u'>' ? -1 : 0;
                value += n;
            }
        }
        if (!ended) {
            *why = "the tag <" + ConvertUTF16ToUTF8(name) + ":...> is not closed" + where();
            return false;
        }
        HostTag tag;
        if (FindHostTag(name, &tag)) {
            const bool describes = tag == HostTag::kDescriptive || tag == HostTag::kColorTable;
            described = described || describes;
            describing = describing && describes;
            if (tag == HostTag::kColorTable && !ReadColorTable(value, &parsed->colors, why)) return false;
            if (!describes) settings->push_back({tag, at, value});
            continue;
        }
        describing = false;
        if (name.empty()) {
            *why = "a tag has no name" + where();
            return false;
        }
        if (!AddPlugInTag(name, value, at, &open, &parsed->ranges)) {
            *why = "the closing tag <" + ConvertUTF16ToUTF8(name) + ":> closes no tag" + where();
            return false;
        }
    }
    for (TaggedRange& r : parsed->ranges) {
        if (r.end < 0) r.end = static_cast<int32>(parsed->text.size());
    }
    return true;
}

// Tagged text of either form: the host's own behind a header line, else the plug-in form.
ErrorCode ReadTaggedText(const std::vector<uint8>& bytes, int32 encoding, ParsedText* parsed,
                         std::vector<HostSetting>* settings, std::string* why) {
    std::u16string units;
    bool utf16 = encoding == kTaggedTextUnicode;
    std::string name;
    size_t bodyAt = 0;
    HeaderKind header = HeaderKind::kNone;
    // A UTF-16 byte-order mark counts only in front of a header line: without one the bytes are
    // the plug-in form as they always were.
    if (StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF})) {
        // Read as units whatever they hold; the units are checked once the header says UTF-16.
        const bool little = bytes[0] == 0xFF;
        std::u16string marked;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            marked.push_back(little ? char16_t(bytes[i] | bytes[i + 1] << 8) : char16_t(bytes[i] << 8 | bytes[i + 1]));
        }
        if ((header = FindHeader(marked, &name, &bodyAt, why)) != HeaderKind::kNone) {
            if (bytes.size() % 2 != 0) {
                *why = "the UTF-16 text has an odd number of bytes (" + std::to_string(bytes.size()) + ")";
                return kTextImportEncodingError;
            }
            units.swap(marked);
            utf16 = true;
        }
    }
    if (header == HeaderKind::kNone) {
        if (utf16) {
            if (bytes.size() % 2 != 0) {
                *why = "the UTF-16 text has an odd number of bytes (" + std::to_string(bytes.size()) + ")";
                return kTextImportEncodingError;
            }
            units.resize(bytes.size() / 2);
            if (!bytes.empty()) std::memcpy(&units[0], bytes.data(), bytes.size());
        } else {
            units = FromCodePage(bytes.data(), bytes.size(), ByteCodePage::kWindows1252);
        }
        header = FindHeader(units, &name, &bodyAt, why);
    }
    if (header == HeaderKind::kDamaged) return kFailure;
    if (header == HeaderKind::kNone) {
        if (Parse(units, parsed)) return kSuccess;
        *why = "the tagged text holds a malformed tag or a closing tag that closes nothing";
        return kFailure;
    }
    const bool unicodeName = name == "UNICODE-WIN" || name == "UNICODE-MAC";
    const bool byteName = name == "ASCII-WIN" || name == "ASCII-MAC";
    if (!unicodeName && !byteName) {
        *why = "the header names the encoding " + name + ", which the host does not read";
        return kTextImportEncodingError;
    }
    if (utf16 != unicodeName) {
        *why = "the header names the encoding " + name + " but the text is in " +
               (utf16 ? "UTF-16 units" : "single bytes");
        return kTextImportEncodingError;
    }
    if (utf16) {
        for (size_t i = 0; i < units.size(); ++i) {
            if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
                ++i;
            } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
                *why = "the UTF-16 text holds a lone surrogate at unit " + std::to_string(i);
                return kTextImportEncodingError;
            }
        }
    } else if (name == "ASCII-MAC") {
        units = FromCodePage(bytes.data(), bytes.size(), ByteCodePage::kMacRoman);
    }
    return ParseHostForm(units, bodyAt, parsed, settings, why) ? kSuccess : kFailure;
}

// ---- What the import applies, made before the story changes -------------------------------------------

struct StyleSpan {
    StyleKind kind;
    int32 start, end;
    PMString name;  // empty: the root style
};

struct AttrSpan {
    ClassID cls, strand;
    int32 start, end;
    InterfacePtr<IPMUnknown> attr;  // null: the local value is taken away
    // A fill colour that the colour table defines and the document lacks: the swatch is made
    // with the text, and `attr` then set to it.
    PMString swatchToMake;
    CMYKValues swatchValues;
};

struct ImportPlan {
    // Styles go on before attributes, so that a style never stands over a tag's local value;
    // spans of one tag never overlap, so their order among themselves does not matter.
    std::vector<StyleSpan> styles;
    std::vector<AttrSpan> attrs;
    std::vector<InterfacePtr<IAttrImportExport>> plugInAttrs;  // one per parsed range
};

// The span [start, end) of one host tag's value, checked and turned into what is applied.
bool PlanHostSpan(IDataBase* db, HostTag tag, int32 start, int32 end, const std::u16string& text,
                  const std::map<std::u16string, CMYKValues>& colors, ImportPlan* plan, std::string* why) {
    const PMString value(text);
    const std::string utf8 = ConvertUTF16ToUTF8(text);
    if (tag == HostTag::kParaStyle || tag == HostTag::kCharStyle) {
        const bool para = tag == HostTag::kParaStyle;
        const bool root = text.empty() || (para ? utf8 == "NormalParagraphStyle" || utf8 == "[No paragraph style]"
                                                : utf8 == kRootCharStyleName);
        plan->styles.push_back({para ? StyleKind::kParagraph : StyleKind::kCharacter, start, end,
                                root ? PMString() : value});
        return true;
    }
    static const std::pair<HostTag, ClassID> kClasses[] = {
        {HostTag::kFontFamily, kTextAttrFontFamilyBoss}, {HostTag::kFontStyle, kTextAttrFontStyleBoss},
        {HostTag::kPointSize, kTextAttrPointSizeBoss},   {HostTag::kFillColor, kTextAttrFillColorBoss},
        {HostTag::kUnderline, kTextAttrUnderlineBoss},   {HostTag::kPosition, kTextAttrPositionBoss},
        {HostTag::kAlignment, kTextAttrAlignmentBoss}};
    ClassID cls;
    for (const auto& [t, c] : kClasses) {
        if (t == tag) cls = c;
    }
    const ClassID strand = tag == HostTag::kAlignment ? kParaAttrStrandBoss : kCharAttrStrandBoss;
    AttrSpan span{cls, strand, start, end, InterfacePtr<IPMUnknown>(), PMString(), CMYKValues()};
    if (!text.empty()) {
        IPMUnknown* made = nullptr;
        if (tag == HostTag::kFontFamily) {
            made = TextAttrUtils::CreateFontFamilyAttr(db, value);
        } else if (tag == HostTag::kFontStyle) {
            made = TextAttrUtils::CreateStringAttr(cls, value);
        } else if (tag == HostTag::kPointSize) {
            char* stop = nullptr;
            const double size = std::strtod(utf8.c_str(), &stop);
            if (utf8.empty() || stop != utf8.c_str() + utf8.size() || !std::isfinite(size) || size < kMinTextSize ||
                size > kMaxTextSize) {
                *why = "the point size \"" + utf8 + "\" is not a number from 0.1 to 1296";
                return false;
            }
            made = TextAttrUtils::CreateRealAttr(cls, size);
        } else if (tag == HostTag::kFillColor) {
            const UID swatch = WorkspaceUtils::FindSwatch(db, value);
            const auto defined = colors.find(text);
            if (!swatch.IsValid() && defined == colors.end()) {
                *why = "neither the document nor the colour table has a colour named \"" + utf8 + "\"";
                return false;
            }
            if (!swatch.IsValid()) {
                span.swatchToMake = value;
                span.swatchValues = defined->second;
            }
            made = TextAttrUtils::CreateUIDAttr(cls, swatch);
        } else if (tag == HostTag::kUnderline) {
            if (utf8 != "0" && utf8 != "1") {
                *why = "the underline value \"" + utf8 + "\" is neither 1 nor 0";
                return false;
            }
            made = TextAttrUtils::CreateBoolAttr(cls, utf8 == "1");
        } else if (tag == HostTag::kPosition) {
            const int32 position = utf8 == "Superscript" ? kTextPositionSuperscript
                                   : utf8 == "Subscript" ? kTextPositionSubscript
                                   : utf8 == "Normal"    ? kTextPositionNormal
                                                         : -1;
            if (position < 0) {
                *why = "the position \"" + utf8 + "\" is not Superscript, Subscript or Normal";
                return false;
            }
            made = TextAttrUtils::CreateInt32Attr(cls, position);
        } else {
            // The host sets four alignments; every justified form is its justified one.
            const int32 alignment = utf8 == "Left" ? kTextAlignLeft
                                    : utf8 == "Center" ? kTextAlignCenter
                                    : utf8 == "Right" ? kTextAlignRight
                                    : utf8 == "Justify" || utf8 == "JustifyLeft" || utf8 == "JustifyFull" ||
                                              utf8 == "JustifyCenter" || utf8 == "JustifyRight"
                                        ? kTextAlignJustify
                                        : -1;
            if (alignment < 0) {
                *why = "the paragraph alignment \"" + utf8 + "\" is not one the host sets";
                return false;
            }
            made = TextAttrUtils::CreateInt32Attr(cls, alignment);
        }
        if (!made) {
            *why = "the attribute could not be made";
            return false;
        }
        span.attr = InterfacePtr<IPMUnknown>(made);
    }
    plan->attrs.push_back(std::move(span));
    return true;
}

// Each host tag's value holds from where it stands to the next tag of the same name, or the end.
// Every value is checked, also one that covers no text (the next tag follows at once, or the text
// ends): a value that cannot be read is refused wherever it stands.
bool PlanHostSettings(IDataBase* db, const std::vector<HostSetting>& settings, const ParsedText& parsed,
                      ImportPlan* plan, std::string* why) {
    const int32 length = static_cast<int32>(parsed.text.size());
    for (size_t n = 0; n < settings.size(); ++n) {
        int32 end = length;
        for (size_t next = n + 1; next < settings.size(); ++next) {
            if (settings[next].tag == settings[n].tag) {
                end = settings[next].at;
                break;
            }
        }
        if (!PlanHostSpan(db, settings[n].tag, settings[n].at, end, settings[n].value, parsed.colors, plan, why))
            return false;
    }
    return true;
}

bool PlanPlugInAttrs(const ParsedText& parsed, ImportPlan* plan, std::string* why) {
    std::map<std::u16string, ClassID> classes;
    for (const TaggedRange& range : parsed.ranges) {
        auto known = classes.find(range.name);
        const ClassID cls = known != classes.end() ? known->second : (classes[range.name] = FindTagClass(range.name));
        const std::string name = ConvertUTF16ToUTF8(range.name);
        if (!cls.IsValid()) {
            *why = "no attribute of a loaded plug-in has the tag name " + name;
            return false;
        }
        InterfacePtr<IAttrImportExport> ie(static_cast<IAttrImportExport*>(CreateObject(cls, IID_IATTRIMPORTEXPORT)));
        if (!ie || ie->SetValueFromText(range.value) != kAttrValueSet) {
            *why = "the attribute of the tag " + name + " refuses the value \"" + range.value.GetUTF8String() + "\"";
            return false;
        }
        plan->plugInAttrs.push_back(ie);
    }
    return true;
}

// The style of `span` in the document, made when the document has none of that name.
UID StyleOf(IDataBase* db, const StyleSpan& span) {
    if (span.name.IsEmpty()) return kInvalidUID;  // the root style
    const UID found = WorkspaceUtils::FindStyle(db, span.kind, span.name);
    return found.IsValid() ? found : WorkspaceUtils::CreateStyle(db, span.kind, span.name);
}

// Applies the plan to the text put at `at`; inside the caller's command sequence.
ErrorCode ApplyPlan(const UIDRef& story, int32 at, const ParsedText& parsed, const ImportPlan& plan) {
    IDataBase* db = story.GetDataBase();
    ErrorCode err = kSuccess;
    for (const StyleSpan& span : plan.styles) {
        if (span.end <= span.start) continue;  // covers no text: no style is made for it
        const UID style = StyleOf(db, span);
        if (!span.name.IsEmpty() && !style.IsValid()) return kFailure;
        err = span.kind == StyleKind::kParagraph
                  ? TextUtils::ApplyParaStyle(story, at + span.start, span.end - span.start, style)
                  : TextUtils::ApplyCharStyle(story, at + span.start, span.end - span.start, style);
        if (err != kSuccess) return err;
    }
    for (const AttrSpan& span : plan.attrs) {
        if (span.end <= span.start) continue;
        if (!span.swatchToMake.IsEmpty()) {
            const UID swatch = WorkspaceUtils::CreateProcessSwatch(db, span.swatchValues, span.swatchToMake);
            InterfacePtr<ITextAttrUID> value(span.attr, UseDefaultIID());
            if (!swatch.IsValid() || !value) return kFailure;
            value->Set(swatch);
        }
        err = span.attr ? TextAttrUtils::ApplyAttribute(story, at + span.start, span.end - span.start, span.attr,
                                                        span.strand)
                        : TextAttrUtils::ClearAttributes(story, at + span.start, span.end - span.start, {span.cls},
                                                         span.strand);
        if (err != kSuccess) return err;
    }
    for (size_t n = 0; n < parsed.ranges.size(); ++n) {
        const TaggedRange& range = parsed.ranges[n];
        if (range.end <= range.start) continue;
        err = TextAttrUtils::ApplyAttribute(story, at + range.start, range.end - range.start, plan.plugInAttrs[n]);
        if (err != kSuccess) return err;
    }
    return kSuccess;
}

// Whether [start, start + length) lies in one thread's text, before its closing return (an
// insertion point may stand on that return).
bool InsideOneThread(const ITextModel* model, int32 start, int32 length) {
    if (start < 0 || length < 0 || start >= model->TotalLength()) return false;
    int32 threadStart = 0, span = 0;
    if (model->GetThreadAt(start, &threadStart, &span) < 0) return false;
    return length <= threadStart + span - 1 - start;
}

// Straight quotes turned into typographer's quotes, in place: one that stands where a quotation
// opens (the text's start, after white space, an opening bracket, a dash or another opening
// quote) opens, any other closes; an apostrophe inside a word is a closing single quote.
void UseTypographicQuotes(std::u16string* text) {
    auto opensAfter = [](char16_t before) {
        return TextUtils::IsWhiteSpace(before) || before == u'(' || before == u'[' || before == u'{' ||
               before == u'-' || before == u'\u2013' || before == u'\u2014' || before == u'\u201C' ||
               before == u'\u2018';
    };
    for (size_t i = 0; i < text->size(); ++i) {
        char16_t& c = (*text)[i];
        if (c != u'"' && c != u'\'') continue;
        const bool opens = i == 0 || opensAfter((*text)[i - 1]);
        if (c == u'"') {
            c = opens ? u'\u201C' : u'\u201D';
        } else {
            c = opens ? u'\u2018' : u'\u2019';
        }
    }
}

}  // namespace

ErrorCode TaggedTextUtils::ExportText(const UIDRef& story, int32 start, int32 length, int32 encoding,
                                      std::vector<uint8>* out) {
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    if (!model || !out) return kFailure;
    const int32 total = model->TotalLength();
    if (length < 0) length = total - start;
    if (start < 0 || length < 0 || start > total || length > total - start) return kFailure;

    TaggedWriter writer(encoding);
    const int32 end = start + length;
    for (int32 pos = start; pos < end;) {
        int32 runStart = 0, runLength = 0;
        AttributeBossList overrides;
        if (TextAttrUtils::GetRunAt(story, pos, &runStart, &runLength, &overrides) < 0 || runLength <= 0)
            return kFailure;
        const int32 runEnd = std::min(end, runStart + runLength);
        std::vector<std::pair<std::u16string, InterfacePtr<IAttrImportExport>>> tags;
        for (int32 n = 0; n < overrides.CountBosses(); ++n) {
            InterfacePtr<IAttrImportExport> ie(
                static_cast<IAttrImportExport*>(overrides.QueryBossN(n, IID_IATTRIMPORTEXPORT)));
            if (!ie) continue;
            PMString name;
            ie->GetTagName(name);
            // Without a name the tag could not be read back: such an attribute is not written.
            if (name.IsEmpty()) continue;
            tags.emplace_back(Translated(name).GetUTF16String(), ie);
        }
        for (auto& [name, ie] : tags) {
            writer.Plain(u"<" + name + u":");
            ie->TransferValue(writer.Stream(), encoding);
            writer.Plain(u">");
        }
        writer.Text(model->GetText(pos, runEnd - pos).GetUTF16String());
        for (auto& tag : tags) writer.Plain(u"<" + tag.first + u":>");
        pos = runEnd;
    }
    if (writer.Stream()->GetError() != kSuccess) return writer.Stream()->GetError();
    *out = writer.TakeData();
    return kSuccess;
}

ErrorCode TaggedTextUtils::ImportText(const UIDRef& story, int32 index, const std::vector<uint8>& bytes,
                                      int32 encoding, int32* inserted) {
    return ImportTextOver(story, index, 0, TextImportFormat::kTaggedText, bytes, encoding, inserted, nullptr);
}

ErrorCode TaggedTextUtils::ImportPlainText(const UIDRef& story, int32 index, const std::vector<uint8>& bytes,
                                           int32 encoding, int32* inserted) {
    return ImportTextOver(story, index, 0, TextImportFormat::kPlainText, bytes, encoding, inserted, nullptr);
}

ErrorCode TaggedTextUtils::ImportTextOver(const UIDRef& story, int32 start, int32 length, TextImportFormat format,
                                          const std::vector<uint8>& bytes, int32 encoding, int32* inserted,
                                          std::string* message, const TextImportOptions& options) {
    if (inserted) *inserted = 0;
    if (message) message->clear();
    std::string why;
    auto refuse = [&](ErrorCode err) {
        if (message) *message = why;
        return err;
    };
    ParsedText parsed;
    std::vector<HostSetting> settings;
    ErrorCode err = kSuccess;
    if (format == TextImportFormat::kTaggedText) {
        err = ReadTaggedText(bytes, encoding, &parsed, &settings, &why);
    } else if (format == TextImportFormat::kPlainText) {
        err = ReadPlainText(bytes, encoding, &parsed.text, &why);
    } else {
        why = format == TextImportFormat::kRichText ? "no import provider reads rich text (RTF)"
                                                    : "no import provider reads the format";
        err = kTextImportNoProviderError;
    }
    if (err != kSuccess) return refuse(err);
    if (!options.keepFormatting) {
        // Only the characters come in: nothing the tags name is made or applied.
        parsed.ranges.clear();
        parsed.colors.clear();
        settings.clear();
    }
    if (options.typographicQuotes) UseTypographicQuotes(&parsed.text);

    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    if (!model) {
        why = "the target is not a story";
        return refuse(kFailure);
    }
    if (!InsideOneThread(model, start, length)) {
        why = "the range " + std::to_string(start) + "+" + std::to_string(length) +
              " does not lie in the story's text (" + std::to_string(model->TotalLength()) + " characters)";
        return refuse(kFailure);
    }
    // Every attribute is made and filled, and every value checked, before the story changes, so
    // that a tag that cannot be read leaves the story as it was.
    ImportPlan plan;
    const int32 count = static_cast<int32>(parsed.text.size());
    if (!PlanHostSettings(story.GetDataBase(), settings, parsed, &plan, &why) || !PlanPlugInAttrs(parsed, &plan, &why))
        return refuse(kFailure);

    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) {
        why = "no command sequence could be begun";
        return refuse(kFailure);
    }
    sequence->SetName(PMString(format == TextImportFormat::kTaggedText ? "Import Tagged Text" : "Import Text"));
    if (length > 0) {
        err = parsed.text.empty() ? TextUtils::DeleteText(story, start, length)
                                  : TextUtils::ReplaceText(story, start, length, WideString(parsed.text));
    } else if (!parsed.text.empty()) {
        err = TextUtils::InsertText(story, start, WideString(parsed.text));
    }
    if (err == kSuccess) err = ApplyPlan(story, start, parsed, plan);
    if (err != kSuccess && ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(err);
    const ErrorCode ended = CmdUtils::EndCommandSequence(sequence);
    if (err == kSuccess) err = ended;
    if (err != kSuccess) {
        why = "the story could not take the text (error " + std::to_string(err) + ")";
        return refuse(err);
    }
    if (inserted) *inserted = count;
    return kSuccess;
}

TextImportFormat TaggedTextUtils::DetectFormat(const std::vector<uint8>& bytes) {
    static const char kRichTextStart[] = "{\\rtf";
    if (bytes.size() >= 5 && std::memcmp(bytes.data(), kRichTextStart, 5) == 0) return TextImportFormat::kRichText;
    // The header's first unit in either form: a byte, or a UTF-16 unit behind its order mark.
    std::u16string start;
    std::string name, why;
    size_t bodyAt = 0;
    if (StartsWith(bytes, {0xFF, 0xFE}) || StartsWith(bytes, {0xFE, 0xFF})) {
        std::string unread;
        std::vector<uint8> head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64) / 2 * 2);
        if (!ReadUTF16(head, 2, bytes[0] == 0xFF, &start, &unread)) start.clear();
    } else {
        start = FromCodePage(bytes.data(), std::min<size_t>(bytes.size(), 64), ByteCodePage::kWindows1252);
    }
    // An encoding's name has a platform after a "-" ("ASCII-WIN"); a plain text may well begin
    // with a tag of capitals of its own ("<NOTE>").
    const bool header = FindHeader(start, &name, &bodyAt, &why) != HeaderKind::kNone;
    return header && name.find('-') != std::string::npos ? TextImportFormat::kTaggedText : TextImportFormat::kPlainText;
}

ErrorCode TaggedTextUtils::ImportTextFile(const UIDRef& story, int32 start, int32 length, const std::string& path,
                                          int32* inserted, std::string* message, const TextImportOptions& options) {
    if (inserted) *inserted = 0;
    std::vector<uint8> bytes;
    std::string why;
    const ErrorCode read = hostimpl::ReadWholeFile(path, bytes, why, kMaxImportFileBytes);
    if (read != kSuccess) {
        if (message) *message = why;
        return read;
    }
    const TextImportFormat format = DetectFormat(bytes);
    return ImportTextOver(story, start, length, format, bytes,
                          format == TextImportFormat::kTaggedText ? kTaggedTextPlatform : kTextEncodingDetect, inserted,
                          message, options);
}

ErrorCode TaggedTextUtils::SetImportSettings(const UIDRef& story, const TextImportOptions& options) {
    InterfacePtr<IImportSettings> target(story, UseDefaultIID());
    if (!target) return kFailure;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kSetImportSettingsCmdBoss));
    InterfacePtr<IImportSettings> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    cmd->SetItemList(UIDList(story));
    data->SetSettings(options);
    return CmdUtils::ProcessCommand(cmd);
}

bool TaggedTextUtils::GetImportSettings(const UIDRef& story, TextImportOptions* options) {
    InterfacePtr<IImportSettings> settings(story, UseDefaultIID());
    if (options) *options = settings ? settings->GetSettings() : TextImportOptions();
    return settings && settings->HasSettings();
}

namespace hostimpl {
namespace {

class ImportSettings : public CPMUnknown<IImportSettings> {
public:
    explicit ImportSettings(BossObject* boss) : CPMUnknown<IImportSettings>(boss) {}
    bool HasSettings() const override { return fSet; }
    TextImportOptions GetSettings() const override { return fOptions; }
    void SetSettings(const TextImportOptions& options) override {
        PreDirty();
        fSet = true;
        fOptions = options;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        s->XferBool(fSet);
        s->XferBool(fOptions.keepFormatting);
        s->XferBool(fOptions.typographicQuotes);
    }

private:
    bool fSet = false;
    TextImportOptions fOptions;
};

// Item list: a story. Data: its IImportSettings.
class SetImportSettingsCmd : public Command {
public:
    explicit SetImportSettingsCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = fItemList.GetDataBase();
        InterfacePtr<IImportSettings> data(static_cast<const ICommand*>(this), UseDefaultIID());
        InterfacePtr<IImportSettings> target(db, fItemList.Length() == 1 ? fItemList.At(0) : kInvalidUID,
                                             UseDefaultIID());
        if (!data || !target) {
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return;
        }
        target->SetSettings(data->GetSettings());
    }
    PMString CreateName() const override { return PMString("Import Options"); }
};

}  // namespace

void RegisterImportSettings() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<ImportSettings>(kImportSettingsImpl), host);
    reg.RegisterImplementation(Impl<ImportSettings>(kImportSettingsDataImpl), host);
    reg.RegisterImplementation(Impl<SetImportSettingsCmd>(kSetImportSettingsCmdImpl), host);
    reg.RegisterAddIn({kTextStoryBoss, {{IID_IIMPORTSETTINGS, kImportSettingsImpl}}});
    reg.RegisterClass({kSetImportSettingsCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kSetImportSettingsCmdImpl}, {IID_IIMPORTSETTINGS, kImportSettingsDataImpl}},
                       {}},
                      host);
}

}  // namespace hostimpl
