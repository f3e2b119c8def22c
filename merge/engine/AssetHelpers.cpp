/*
 * Exchanges a caller's asset data for what a helper module makes of it, and carries PDF place
 * preferences between the host and the engine. Both data functions let the module work first and
 * free the caller's block only once there is a result to replace it, so the pointer and length
 * change together. They differ on failure: the barcode path shows it only in the made byte, the
 * text-conversion path returns the module's status.
 */
#include "AssetHelpers.h"

#include "IPDFPlacePrefs.h"
#include "ISession.h"
#include "MemoryShims.h"
#include "MergeLaunch.h"
#include "ModuleClients.h"
#include "WorkspaceUtils.h"

#include <cstring>
#include <string>

namespace {

// The engine's crop kinds, first and last.
constexpr int32 kFirstEngineCrop = 1;
constexpr int32 kLastEngineCrop = 7;

InterfacePtr<IPDFPlacePrefs> PdfPlacePrefs() {
    return InterfacePtr<IPDFPlacePrefs>(GetSessionWorkspace(), UseDefaultIID());
}

}  // namespace

int16 RenderBarcodeImageForLink(const UIDRef& item, bool notPreflight, bool placingAllowed, void** data,
                                int32* length, uint8* made, uint32 option, uint8* secondAnswer, int16 status) {
    // An earlier failure passes through before any output is cleared.
    if (status != 0) return status;
    if (made) *made = 0;
    if (secondAnswer) *secondAnswer = 0;
    if (!data) return 0;

    uint8 render = notPreflight ? 1 : 0;
    uint8 placing = placingAllowed ? 1 : 0;
    // Kept locally because the answer decides what happens to the data even when the caller gave
    // no `made`.
    uint8 madeByte = 0;
    // The module writes the image file's UTF-8 path into this string.
    std::string imageFile;
    TwoDBarcodeImageRequest request;
    request.item = &item;
    request.option1 = &render;
    request.option2 = &placing;
    request.pointer = *data;
    request.value = length;
    request.outBuffer = &madeByte;
    request.file = &imageFile;
    request.fileValue = option;
    request.secondAnswer = secondAnswer;
    // The made byte is the answer: a module that is absent or failed made nothing.
    (void)TwoDBarcodeCreateImageFile(request);
    if (made) *made = madeByte;
    // In preflight the made answer is still reported, but the data stays as it was.
    if (madeByte == 0 || !notPreflight || imageFile.empty()) return 0;

    // Counts the path without its closing zero: /tmp/a.png gives 10.
    const int32 pathLength = static_cast<int32>(imageFile.size());
    void* block = NewMemoryBlockCString(imageFile);
    FreeMemoryBlock(*data);
    *data = block;
    if (length) *length = block ? pathLength : 0;
    return 0;
}

int16 FetchAqmpDataParts(const UIDRef* item, int32* value, void** data, int32* length) {
    if (!data || !item) return kAqmpNoDataPointer;
    // Collected in locals so that a failing request cannot disturb the caller's data.
    void* joined = nullptr;
    int32 joinedLength = 0;
    const int16 status = AqmpModuleRequest1320(*item, value, &joined, &joinedLength);
    if (status != 0) return status;
    FreeMemoryBlock(*data);
    *data = joined;
    if (length) *length = joined ? joinedLength : 0;
    return 0;
}

int16 GetPdfPlacePrefs(int32* page, int32* crop, int16* transparent) {
    InterfacePtr<IPDFPlacePrefs> prefs = PdfPlacePrefs();
    if (!prefs) return kPdfPlacePrefsUnavailable;
    if (page) *page = prefs->GetPageNumber();
    if (crop) *crop = MapHostPdfCropToEngine(static_cast<int32>(prefs->GetCrop()));
    if (transparent) *transparent = prefs->GetTransparentBackground() ? 1 : 0;
    return 0;
}

int16 SetPdfPlacePrefs(int32 page, int32 crop, int16 transparent) {
    InterfacePtr<IPDFPlacePrefs> prefs = PdfPlacePrefs();
    if (!prefs) return kPdfPlacePrefsUnavailable;
    bool taken = prefs->SetPageNumber(page);
    // A crop of 0 or 8 is skipped without counting as a refusal. SetCrop stands before `taken` in
    // the expression, so it is called even when the page number was refused.
    if (crop >= kFirstEngineCrop && crop <= kLastEngineCrop)
        taken = prefs->SetCrop(static_cast<PDFCrop>(MapPdfCropValue(static_cast<uint32>(crop)))) && taken;
    prefs->SetTransparentBackground(transparent != 0);
    return taken ? 0 : kPdfPlacePrefsUnavailable;
}
