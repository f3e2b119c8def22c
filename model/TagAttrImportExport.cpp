// The data-tag attribute's value text and its way through tagged text.
#include "TagAttrImportExport.h"

#include "DataTagTextAttr.h"
#include "IPMStream.h"
#include "MemoryShims.h"
#include "TextEncoding.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char16_t kSeparator = u'_';

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

bool NeedsEscape(char16_t u) {
    return u < 0x20 || (u >= 0x21 && u <= 0x2C) || u == 0x2F || (u >= 0x3A && u <= 0x40) ||
           (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7F);
}

PMString Plain(const char* text) {
    PMString s(text);
    s.SetTranslatable(false);
    return s;
}

PMString Part(const std::u16string& text) {
    PMString s(text);
    s.SetTranslatable(false);
    return s;
}

// One piece of a value in the platform form: a less-than or greater-than sign gets a backslash
// unless the piece already has one before it.
std::string PlatformPiece(const std::u16string& piece) {
    const std::string converted = UTF16ToWindows1252(piece);
    std::string bytes;
    bytes.reserve(converted.size() * 2 + 1);
    for (size_t i = 0; i < converted.size(); ++i) {
        const char c = converted[i];
        if ((c == '<' || c == '>') && (i == 0 || converted[i - 1] != '\\')) bytes += '\\';
        bytes += c;
    }
    return bytes;
}

}  // namespace

TGPXAttrImportExport::TGPXAttrImportExport(BossObject* boss) : CPMUnknown<IAttrImportExport>(boss) {
    const ClassID cls = boss ? boss->GetClass() : ClassID();
    if (cls == kTGPXDataTagTextAttrBoss) {
        fTagName = PMString(kTGPXDataTagTagNameKey);
        fTagAbbreviation = PMString(kTGPXDataTagTagAbbrKey);
    } else if (cls == kTGDataTagTextAttrBoss) {
        fTagName = PMString(kTGDataTagTagNameKey);
        fTagAbbreviation = PMString(kTGDataTagTagAbbrKey);
    }
    fTagName.SetTranslatable(true);
    fTagAbbreviation.SetTranslatable(true);
}

InterfaceID TGPXAttrImportExport::GetAttributeInterface() const { return IID_ITGPXDATATAGTEXTATTR; }

void TGPXAttrImportExport::GetValueText(PMString& text) const {
    text.Clear();
    text.SetTranslatable(false);
    InterfacePtr<ITGPXDataTagTextAttr> attr(this, IID_ITGPXDATATAGTEXTATTR);
    if (!attr) return;
    text.Append(attr->GetTable());
    text.Append(kSeparator);
    text.Append(attr->GetKey());
    text.Append(kSeparator);
    text.Append(attr->GetField());
    text.Append(kSeparator);
    text.Append(attr->GetValue());
    text.Append(kSeparator);
    text.AppendNumber(attr->GetID());
    text.Append(kSeparator);
    static const char16_t digits[] = u"0123456789ABCDEF";
    const uint8* bytes = static_cast<const uint8*>(attr->GetBlock());
    for (int32 i = 0; bytes && i < attr->GetBlockLength(); ++i) {
        text.Append(digits[bytes[i] >> 4]);
        text.Append(digits[bytes[i] & 15]);
    }
}

int32 TGPXAttrImportExport::SetValueFromText(const PMString& text) {
    InterfacePtr<ITGPXDataTagTextAttr> attr(this, IID_ITGPXDATATAGTEXTATTR);
    if (!attr || text.IsEmpty()) return kAttrValueNoTarget;
    const std::u16string& t = text.GetUTF16String();

    // The id and the hex are taken from the right, so that a "_" in a name cannot move them.
    const size_t hexSep = t.rfind(kSeparator);
    if (hexSep == std::u16string::npos) return kAttrValueInvalid;  // no id at all
    const std::u16string hex = t.substr(hexSep + 1);
    const size_t idSep = hexSep == 0 ? std::u16string::npos : t.rfind(kSeparator, hexSep - 1);
    const size_t idStart = idSep == std::u16string::npos ? 0 : idSep + 1;
    bool ok = false;
    const int32 id = Part(t.substr(idStart, hexSep - idStart)).AsNumber(&ok);
    if (!ok) return kAttrValueInvalid;

    // Anything but hex digits means the text was damaged or written by something else: skipping it
    // would hand the link a block other than the one that was written.
    std::vector<uint8> block;
    int pending = -1;
    for (char16_t c : hex) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return kAttrValueInvalid;
        if (pending < 0) {
            pending = digit;
        } else {
            block.push_back(static_cast<uint8>(pending << 4 | digit));
            pending = -1;
        }
    }
    if (pending >= 0) return kAttrValueInvalid;  // half a byte: the text was cut or damaged

    PMString names[4] = {Plain(kTGPXDefaultTableAttrKey), Plain(kTGPXDefaultKeyAttrKey),
                         Plain(kTGPXDefaultFieldAttrKey), Plain(kTGPXDefaultValueAttrKey)};
    if (idSep != std::u16string::npos) {
        const std::u16string rest = t.substr(0, idSep);
        size_t from = 0;
        for (int n = 0; n < 4; ++n) {
            const size_t sep = n < 3 ? rest.find(kSeparator, from) : std::u16string::npos;
            if (sep == std::u16string::npos) {
                names[n] = Part(rest.substr(from));
                break;
            }
            names[n] = Part(rest.substr(from, sep - from));
            from = sep + 1;
        }
    }
    attr->SetTable(names[0]);
    attr->SetKey(names[1]);
    attr->SetField(names[2]);
    attr->SetValue(names[3]);
    attr->SetID(id);

    void* memory = AllocateMemoryBlock(static_cast<int32>(block.size()));
    if (!memory) return kAttrValueSet;  // the names and the id are in; the block stays as it was
    if (!block.empty()) std::memcpy(memory, block.data(), block.size());
    attr->SetBlock(memory);
    return kAttrValueSet;
}

void TGPXAttrImportExport::TransferValue(IPMStream* stream, int32 encoding) {
    if (stream && stream->IsWriting()) WriteValue(stream, encoding);
}

void TGPXAttrImportExport::WriteValue(IPMStream* stream, int32 encoding) {
    if (!stream || stream->IsReading()) return;
    PMString value;
    GetValueText(value);
    for (char16_t unit : value.GetUTF16String()) {
        std::u16string piece;
        if (NeedsEscape(unit)) piece += u'\\';
        piece += unit;
        if (encoding == kTaggedTextUnicode) {
            stream->XferBytes(&piece[0], piece.size() * sizeof(char16_t));
            continue;
        }
        std::string bytes = PlatformPiece(piece);
        stream->XferBytes(&bytes[0], bytes.size());
    }
}
