// Barcode links: a link whose keyword holds "_BARCODE_" turns its field data into barcode text
// (PostNet, USPS Intelligent Mail, bar-font PostNet, or a format of the barcode module), and the
// variable-link dialog's barcode-format popup maps to and from the stored keyword.
#pragma once

#include "Barcodes.h"
#include "PMTypes.h"

class PMString;
struct ExtractionRecord;

constexpr const char* kBarcodePopupItemKeys[3] = {"0x1B9B00kTGPXVariableLinksBarcodeFormatPopupItem0Key",
                                                  "0x1B9B00kTGPXVariableLinksBarcodeFormatPopupItem1Key",
                                                  "0x1B9B00kTGPXVariableLinksBarcodeFormatPopupItem2Key"};
// The stored keyword of a popup item is cut to this many characters.
constexpr int32 kBarcodeKeywordMax = 31;

// Turns the link's data (a memory block of *length bytes) into barcode text when the link is a
// barcode link with a fetched value (fetchStatus 0); otherwise leaves it unchanged and returns 0.
// *applied tells whether the data is now barcode text, *isBarcode whether the keyword named a
// barcode. A failure leaves a visible error text in the data; the bad-length, invalid-data and
// internal statuses are reported, a bad zip code too when `report` is set. A non-zero `status`
// is returned at once.
[[nodiscard]] int16 ApplyBarcodeKeyword(const ExtractionRecord* extraction, void** data, int32* length, int16* applied,
                                        int16 fetchStatus, int16 report, int16 utf8, int16* isBarcode, int16 status);

// The popup text of a stored keyword (length-prefixed): 0 when found, 1 when the barcode module
// names no format for it, else the module's status.
[[nodiscard]] int16 BarcodeKeywordToPopupItem(const unsigned char* keyword, PMString* popup);
// The keyword (length-prefixed, at most 31 characters, 256-byte destination) that a popup text
// stores: 0 when found, 1 when the barcode module gives no keyword, else the module's status.
[[nodiscard]] int16 BarcodePopupItemToKeyword(const PMString& popup, unsigned char* keyword);
