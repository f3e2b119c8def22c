// Small helpers the frame merge walker uses around assets: rendering a link's barcode image
// through the 2D-barcode module, the joined data of the text-conversion module's request 1320,
// and the application's PDF place preferences in the engine's crop numbering. (Whether an item
// is a 2D-barcode frame is Is2DBarcodeFrame of core/ModuleClients.h.)
#pragma once

#include "MergeLaunch.h"  // MapHostPdfCropToEngine
#include "PMTypes.h"
#include "UIDRef.h"

// GetPdfPlacePrefs and SetPdfPlacePrefs: the host's preferences cannot be reached, or refused a value.
constexpr int16 kPdfPlacePrefsUnavailable = 1;
// FetchAqmpDataParts without a place for the data.
constexpr int16 kAqmpNoDataPointer = -1;

// When `*data` is set, asks the 2D-barcode module to render an image for the item from the data
// (`*length` bytes) with the two flags and `option`; when it made one and `notPreflight` is set,
// the data becomes a new memory block holding the image file's UTF-8 path and a zero (`*length`
// its length without the zero; none when the block cannot be had, and the old block is freed).
// `*made` (when given) and `*secondAnswer` (when given) are cleared first and receive the
// module's answers. Returns a non-zero running status unchanged, else 0.
[[nodiscard]] int16 RenderBarcodeImageForLink(const UIDRef& item, bool notPreflight, bool placingAllowed, void** data,
                                              int32* length, uint8* made, uint32 option, uint8* secondAnswer,
                                              int16 status);

// Replaces `*data` (a memory block, freed) by the three parts the text-conversion module answers
// for the item and `value`, joined in order (`*length` their sum; none and 0 when no block can be
// had). A failing request is returned with the data left as it was; kAqmpNoDataPointer without
// `data`; else 0.
[[nodiscard]] int16 FetchAqmpDataParts(const UIDRef* item, int32* value, void** data, int32* length);

// The PDF place preferences (page, crop in the engine's numbering, transparent background): 0, or
// kPdfPlacePrefsUnavailable when the host's preferences cannot be reached (outputs unchanged).
[[nodiscard]] int16 GetPdfPlacePrefs(int32* page, int32* crop, int16* transparent);
// Sets them; a crop outside 1 to 7 leaves the host's crop as it is. 0, or kPdfPlacePrefsUnavailable
// when the preferences cannot be reached or the host refuses a value (what it took stays set).
[[nodiscard]] int16 SetPdfPlacePrefs(int32 page, int32 crop, int16 transparent);
