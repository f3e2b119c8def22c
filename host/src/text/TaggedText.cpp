// TaggedTextUtils: story text with its plug-in attributes as tagged text, out and back in.
#include "TaggedText.h"

#include "../HostInternal.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IPMStream.h"
#include "ITextModel.h"
#include "TextUtils.h"

#include <algorithm>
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

bool DecodeUnits(const std::vector<uint8>& bytes, int32 encoding, std::u16string* units) {
    if (encoding != kTaggedTextUnicode) {
        for (uint8 b : bytes) units->push_back(FromWindows1252(b));
        return true;
    }
    if (bytes.size() % 2 != 0) return false;
    units->resize(bytes.size() / 2);
    if (!bytes.empty()) std::memcpy(&(*units)[0], bytes.data(), bytes.size());
    return true;
}

struct TaggedRange {
    std::u16string name;
    PMString value;
    int32 start = 0;
    int32 end = -1;  // -1: open until the end of the text
};

struct ParsedText {
    std::u16string text;
    std::vector<TaggedRange> ranges;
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
    if (inserted) *inserted = 0;
    std::u16string units;
    ParsedText parsed;
    if (!DecodeUnits(bytes, encoding, &units) || !Parse(units, &parsed)) return kFailure;

    // Every attribute is made and filled before the story changes, so that a tag that cannot be
    // read leaves the story as it was.
    std::map<std::u16string, ClassID> classes;
    std::vector<InterfacePtr<IAttrImportExport>> attributes;
    for (const TaggedRange& range : parsed.ranges) {
        auto known = classes.find(range.name);
        const ClassID cls = known != classes.end() ? known->second : (classes[range.name] = FindTagClass(range.name));
        if (!cls.IsValid()) return kFailure;
        InterfacePtr<IAttrImportExport> ie(static_cast<IAttrImportExport*>(CreateObject(cls, IID_IATTRIMPORTEXPORT)));
        if (!ie || ie->SetValueFromText(range.value) != kAttrValueSet) return kFailure;
        attributes.push_back(ie);
    }

    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return kFailure;
    sequence->SetName(PMString("Import Tagged Text"));
    ErrorCode err = kSuccess;
    if (!parsed.text.empty()) err = TextUtils::InsertText(story, index, WideString(parsed.text));
    for (size_t n = 0; err == kSuccess && n < parsed.ranges.size(); ++n) {
        const TaggedRange& range = parsed.ranges[n];
        if (range.end > range.start)
            err = TextAttrUtils::ApplyAttribute(story, index + range.start, range.end - range.start, attributes[n]);
    }
    if (err != kSuccess && ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(err);
    const ErrorCode ended = CmdUtils::EndCommandSequence(sequence);
    if (err == kSuccess) err = ended;
    if (err == kSuccess && inserted) *inserted = static_cast<int32>(parsed.text.size());
    return err;
}
