// The USPS Intelligent Mail barcode encoder, as the standard's reference encoder works: the
// routing code's number and the tracking digits make a 102-bit value, an 11-bit frame check
// sequence guards it, the value splits into ten codewords, each codeword picks a 13-bit character
// from the 5-of-13 or 2-of-13 table, and each bar reads one bit of two characters.
#include "IntelligentMail.h"

#include <cstring>

namespace {

constexpr int kTable5Size = 1287;
constexpr int kTable2Size = 78;

// Module-level state: the self-test and the two character tables are made once per process.
struct IntelligentMailState {
    uint8 selfTestPassed = 0;
    uint8 table5Ready = 0;
    uint8 table2Ready = 0;
    uint16 table5[kTable5Size] = {};
    uint16 table2[kTable2Size] = {};
};
IntelligentMailState gIMb;

// For each bar, left to right: the character and bit of its descender, then of its ascender.
constexpr uint8 kDescenderChar[kIMbBarCount] = {7, 1, 9, 5, 8, 0, 2, 4, 6, 3, 5, 8, 9, 7, 3, 0, 6, 1, 7, 4, 6, 8,
                                               9, 2, 5, 1, 7, 5, 4, 3, 8, 7, 6, 0, 2, 5, 4, 9, 3, 0, 1, 6, 8, 2,
                                               0, 4, 5, 9, 6, 7, 5, 2, 6, 3, 8, 5, 1, 9, 8, 7, 4, 0, 2, 6, 3};
constexpr uint8 kDescenderBit[kIMbBarCount] = {2, 10, 12, 5, 9, 1, 5, 4, 3, 9, 11, 5, 10, 1, 6, 3, 4, 1, 10, 0, 2, 11,
                                              8, 6, 1, 12, 3, 8, 6, 4, 4, 11, 0, 6, 1, 9, 11, 5, 3, 7, 3, 10, 7, 11,
                                              8, 2, 10, 3, 5, 8, 0, 3, 12, 11, 8, 4, 5, 1, 3, 0, 7, 12, 9, 8, 10};
constexpr uint8 kAscenderChar[kIMbBarCount] = {4, 0, 2, 6, 3, 5, 1, 9, 8, 7, 1, 2, 0, 6, 4, 8, 2, 9, 5, 3, 0, 1,
                                              3, 7, 4, 6, 8, 9, 2, 0, 5, 1, 9, 4, 3, 8, 6, 7, 1, 2, 4, 3, 9, 5,
                                              7, 8, 3, 0, 2, 1, 4, 0, 9, 1, 7, 0, 2, 4, 6, 3, 7, 1, 9, 5, 8};
constexpr uint8 kAscenderBit[kIMbBarCount] = {3, 0, 8, 11, 1, 12, 8, 11, 10, 6, 4, 12, 2, 7, 9, 6, 7, 9, 2, 8, 4, 0,
                                             12, 7, 10, 9, 0, 7, 10, 5, 7, 9, 6, 8, 2, 12, 1, 4, 2, 0, 1, 5, 4, 6,
                                             12, 1, 0, 9, 4, 7, 5, 10, 2, 6, 9, 11, 2, 12, 6, 7, 5, 11, 0, 3, 2};

// The 13 bits of `value` in reverse order.
uint16 Reverse13(uint16 value) {
    uint16 reversed = 0;
    for (int bit = 0; bit < 13; ++bit) {
        reversed = static_cast<uint16>((reversed << 1) | ((value >> bit) & 1));
    }
    return reversed;
}

// The N-of-13 table: the 13-bit values with N bits set, each paired with its mirror image from the
// front, the values that are their own mirror image from the back. True when the two ends meet.
bool BuildNof13Table(int bitsSet, uint16* table, int size) {
    int lower = 0;
    int upper = size - 1;
    for (uint16 value = 0; value < 8192; ++value) {
        int count = 0;
        for (int bit = 0; bit < 13; ++bit) count += (value >> bit) & 1;
        if (count != bitsSet) continue;
        const uint16 reversed = Reverse13(value);
        if (reversed < value) continue;
        if (reversed == value) {
            if (upper < 0 || upper < lower) return false;
            table[upper--] = value;
        } else {
            if (lower + 1 > upper) return false;
            table[lower++] = value;
            table[lower++] = reversed;
        }
    }
    return lower == upper + 1;
}

// The 11-bit frame check sequence of the 13-byte value (its first two bits unused).
uint16 FrameCheckSequence(const uint8 bytes[13]) {
    constexpr uint16 kPolynomial = 0x0F35;
    uint16 fcs = 0x07FF;
    for (int index = 0; index < 13; ++index) {
        // The data bit under test sits at 0x400; the first byte starts at its third bit.
        const int firstBit = index == 0 ? 2 : 0;
        uint16 data = static_cast<uint16>(bytes[index] << (3 + firstBit));
        for (int bit = firstBit; bit < 8; ++bit) {
            fcs = ((fcs ^ data) & 0x400) ? static_cast<uint16>((fcs << 1) ^ kPolynomial) : static_cast<uint16>(fcs << 1);
            fcs &= 0x7FF;
            data = static_cast<uint16>(data << 1);
        }
    }
    return fcs;
}

bool AllDigits(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Length of a C string, measured no further than `limit` characters.
size_t BoundedLength(const char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length] != '\0') ++length;
    return length;
}

int16 Encode(const char* tracking, const char* routing, char* output) {
    if (!tracking) return kIMbNoTracking;
    if (!routing) return kIMbNoRouting;
    if (!output) return kIMbNoOutput;
    if (BoundedLength(tracking, 21) != 20) return kIMbTrackingLength;
    if (!AllDigits(tracking, 20)) return kIMbTrackingNotDigits;
    if (tracking[1] > '4') return kIMbTrackingDigit2;
    const size_t routingLength = BoundedLength(routing, 12);
    if (routingLength != 0 && routingLength != 5 && routingLength != 9 && routingLength != 11) return kIMbRoutingLength;
    if (!AllDigits(routing, routingLength)) return kIMbRoutingNotDigits;

    // The value fits 102 bits; a 128-bit integer carries it.
    unsigned __int128 value = 0;
    for (size_t i = 0; i < routingLength; ++i) value = value * 10 + static_cast<unsigned>(routing[i] - '0');
    if (routingLength == 5) value += 1;
    if (routingLength == 9) value += 100001;
    if (routingLength == 11) value += 1000100001;
    value = value * 10 + static_cast<unsigned>(tracking[0] - '0');
    value = value * 5 + static_cast<unsigned>(tracking[1] - '0');
    for (int i = 2; i < 20; ++i) value = value * 10 + static_cast<unsigned>(tracking[i] - '0');

    uint8 bytes[13];
    unsigned __int128 rest = value;
    for (int i = 12; i >= 0; --i) {
        bytes[i] = static_cast<uint8>(rest & 0xFF);
        rest >>= 8;
    }
    const uint16 fcs = FrameCheckSequence(bytes);

    uint32 codewords[10];
    codewords[9] = static_cast<uint32>(value % 636);
    value /= 636;
    for (int i = 8; i >= 1; --i) {
        codewords[i] = static_cast<uint32>(value % 1365);
        value /= 1365;
    }
    if (value > 658 || codewords[9] > 635) return kIMbCodewordFailed;
    codewords[0] = static_cast<uint32>(value);
    codewords[9] *= 2;
    if (fcs & 0x400) codewords[0] += 659;

    if (!gIMb.table5Ready) {
        if (!BuildNof13Table(5, gIMb.table5, kTable5Size)) return kIMbTableFailed;
        gIMb.table5Ready = 1;
    }
    if (!gIMb.table2Ready) {
        if (!BuildNof13Table(2, gIMb.table2, kTable2Size)) return kIMbTableFailed;
        gIMb.table2Ready = 1;
    }

    uint16 characters[10];
    for (int i = 0; i < 10; ++i) {
        const uint32 codeword = codewords[i];
        if (codeword > 1364) return kIMbCharacterRange;
        characters[i] = codeword < kTable5Size ? gIMb.table5[codeword] : gIMb.table2[codeword - kTable5Size];
        if (fcs & (1u << i)) characters[i] = static_cast<uint16>(~characters[i] & 0x1FFF);
    }

    for (int bar = 0; bar < kIMbBarCount; ++bar) {
        const bool descender = (characters[kDescenderChar[bar]] >> kDescenderBit[bar]) & 1;
        const bool ascender = (characters[kAscenderChar[bar]] >> kAscenderBit[bar]) & 1;
        output[bar] = descender ? (ascender ? 'F' : 'D') : (ascender ? 'A' : 'T');
    }
    output[kIMbBarCount] = '\0';
    return kIMbOk;
}

// The standard's examples: one tracking code with each length of routing code.
bool SelfTest() {
    static const char* const kRouting[4] = {"", "01234", "012345678", "01234567891"};
    static const char* const kBars[4] = {
        "ATTFATTDTTADTAATTDTDTATTDAFDDFADFDFTFFFFFTATFAAAATDFFTDAADFTFDTDT",
        "DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT",
        "ADFTTAFDTTTTFATTADTAAATFTFTATDAAAFDDADATATDTDTTDFDTDATADADTDFFTFA",
        "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA",
    };
    for (int i = 0; i < 4; ++i) {
        char bars[kIMbBarCount + 1];
        if (Encode("01234567094987654321", kRouting[i], bars) != kIMbOk) return false;
        if (std::strcmp(bars, kBars[i]) != 0) return false;
    }
    return true;
}

}  // namespace

int16 EncodeIntelligentMailBarcode(const char* tracking, const char* routing, char* output) {
    if (!gIMb.selfTestPassed) {
        if (!SelfTest()) return kIMbSelfTestFailed;
        gIMb.selfTestPassed = 1;
    }
    return Encode(tracking, routing, output);
}
