// Text accessors of byte-exact records; see ByteRecord.h.
#include "ByteRecord.h"

#include "PStrings.h"

void ReadRecordText(const uint8* record, ByteText field, unsigned char* destination) {
    if (!destination) return;
    PStrCopyLimited(destination, record + field.offset, field.size);
}

void WriteRecordText(uint8* record, ByteText field, const unsigned char* text) {
    // The field is cleared before the copy, so the source text must not lie inside this same
    // field.
    std::memset(record + field.offset, 0, static_cast<size_t>(field.size));
    PStrCopyLimited(record + field.offset, text, field.size);
}

void WriteRecordTextC(uint8* record, ByteText field, const char* text) {
    unsigned char pstr[256] = {0};
    CStrToPStr(pstr, text ? text : "");
    WriteRecordText(record, field, pstr);
}

uint32 ReadRecordTextCode(const uint8* record, ByteText field) {
    uint32 code = 0;
    const unsigned char* text = record + field.offset;
    // The length byte at index 0 is not consulted: "AB" in a field zeroed by WriteRecordText gives
    // 0x41420000. Positions beyond a short field count as zero.
    for (int32 i = 1; i <= 4; ++i) code = (code << 8) | (i < field.size ? text[i] : 0);
    return code;
}

void WriteRecordCString(uint8* record, ByteCString field, const char* text) {
    char* destination = reinterpret_cast<char*>(record + field.offset);
    std::memset(destination, 0, static_cast<size_t>(field.size));
    if (!text) return;
    // Looking at no more than size - 1 bytes leaves the last zero from the memset as terminator;
    // the size must be at least 1.
    const size_t n = strnlen(text, static_cast<size_t>(field.size) - 1);
    std::memcpy(destination, text, n);
}
