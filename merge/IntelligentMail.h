// The USPS Intelligent Mail barcode (the four-state barcode of USPS-B-3200): a 20-digit tracking
// code and a routing code of 0, 5, 9 or 11 digits become 65 bar letters.
#pragma once

#include "PMTypes.h"

// Result codes of EncodeIntelligentMailBarcode.
enum IntelligentMailResult : int16 {
    kIMbOk = 0,
    kIMbSelfTestFailed = 1,
    kIMbNoOutput = 2,
    kIMbByteConversionFailed = 3,  // listed for the message table; this encoder never returns it
    kIMbTableFailed = 4,
    kIMbCodewordFailed = 5,
    kIMbCharacterRange = 6,
    kIMbNoTracking = 7,
    kIMbNoRouting = 8,
    kIMbTrackingLength = 9,
    kIMbTrackingNotDigits = 10,
    kIMbTrackingDigit2 = 11,
    kIMbRoutingLength = 12,
    kIMbRoutingNotDigits = 13,
};

constexpr int32 kIMbBarCount = 65;

// Encodes the tracking code (C string of 20 digits, the second 0 to 4) and the routing code
// (C string of 0, 5, 9 or 11 digits) into `output` (at least 66 bytes): one letter per bar from
// left to right, "F" full, "A" ascender, "D" descender, "T" tracking, then a NUL. Before its first
// encoding the encoder checks itself against the standard's four examples (and again on each
// call until that check passes).
[[nodiscard]] int16 EncodeIntelligentMailBarcode(const char* tracking, const char* routing, char* output);
