// The barcode texts the merge engine builds itself: PostNet from a zip code, USPS Intelligent
// Mail, and PostNet drawn with the letters of a bar font. Each takes field data and gives the text
// a barcode font renders; a failure gives a visible error text in place of the data.
#pragma once

#include "PMTypes.h"

class PMString;

// The keywords (string-table keys) of the three barcodes built here, as barcode links name them;
// the merge-parameters count reads them too, to tell the barcode module's formats from these.
constexpr const char* kBarcodePostnetKeywordKey = "0x1B9D00kTGPXKeywordLinksBarcodePostnetKeywordStringKey";
constexpr const char* kBarcodeUSPSIMKeywordKey = "0x1B9D00kTGPXKeywordLinksBarcodeUSPSIMKeywordStringKey";
constexpr const char* kBarcodeFontPostnetKeywordKey = "0x1B9D00kTGPXKeywordLinksBarcodeVRQPostnetKeywordStringKey";

// Barcode statuses.
constexpr int16 kBarcodeBadLength = -6300;
constexpr int16 kBarcodeInvalidData = -6301;
constexpr int16 kBarcodeInternalError = -6302;
constexpr int16 kBarcodeBadZipCode = -1;
constexpr int16 kBarcodeEmptyText = 1000;
constexpr int16 kBarcodeMissingText = 1100;
// The data block could not be replaced (no memory); the data stays as it was.
constexpr int16 kBarcodeMemoryError = 113;

// Data of this many bytes or more is no zip code and no bar-font PostNet text.
constexpr int32 kBarcodeDataLimit = 256;
// The bar-font PostNet output holds at most this many characters (and a NUL).
constexpr int32 kPostnetFontOutputMax = 511;
// Digits whose bar-font PostNet fits the output: frame bar, three letters per digit and for the
// check digit, frame bar (2 + 3 * 169 = 509 ... 2 + 3 * 170 = 512 is too long).
constexpr int32 kPostnetFontMaxDigits = 168;

constexpr const char* kBadZipCodeKey = "0x1B9E00kTGPXErrorBadZipCode";
constexpr const char* kPostNetErrorKey = "0x1B9E00kTGPXErrorTranslatingPostNetBarCode";
constexpr const char* kIMbLengthErrorText = "** Barcode Length Error **";
constexpr const char* kIMbDataErrorText = "** Barcode Data Error **";
constexpr const char* kIMbProcessErrorText = "** Barcode Process Error **";
constexpr const char* kIMbLengthBetweenKey = "0x1DB400kTGPXBarCodeLengthBetweenHint";
constexpr const char* kIMbDigitsOnlyKey = "0x1DB400kTGPXBarCodeDataDigitsOnlyHint";
constexpr const char* kIMbTrackingLengthKey = "0x1B9E00kTGPXErrorUSPSIMTrackingStringLength";
constexpr const char* kIMbRoutingLengthKey = "0x1B9E00kTGPXErrorUSPSIMRoutingStringLength";

// The data (a memory block of *length bytes) becomes "/", its digits, the check digit and "/"
// when it holds 5, 9 or 11 digits (other characters are dropped); 0. Otherwise, and for data of
// 256 bytes or more, the data becomes the bad-zip text, the error is reported when `report` is set,
// and the result is kBarcodeBadZipCode.
[[nodiscard]] int16 PostNetFromZipCode(void** data, int32* length, int16 report);

// Intelligent Mail data (a memory block of *length bytes): 20 tracking digits and a routing code
// of 0, 5, 9 or 11 digits become the 65 bar letters; 0. A failure replaces the data by one of the
// three error texts and gives kBarcodeBadLength, kBarcodeInvalidData or kBarcodeInternalError with
// the translated reason in `detail`.
[[nodiscard]] int16 CheckIntelligentMailData(void** data, int32* length, PMString* detail);

// The bar-font PostNet of the digits of the C text (non-digits give nothing): "n", three letters
// per digit, those of the check digit when `checkDigit` is set, "n", into `output` (512 bytes).
// kBarcodeMissingText and kBarcodeEmptyText leave the output as it was; more than
// kPostnetFontMaxDigits digits would not fit the output and give kBarcodeBadZipCode.
[[nodiscard]] int16 RenderPostnetFontText(const char* text, int16 checkDigit, char* output, int32 spare);
