#include "ResourceCheck.h"

// TODO: the check, the inventory, the fonts copy and the helpers come next.
int16 CheckDocumentResources(IDocument*, int16, int16, int16 status) { return status; }
int16 BuildDocumentFontInventory(IDocument*, const char*, FontResourceEntry**, unsigned char*, int16, int16 status) {
    return status;
}
int16 CopyDocumentFontsToTempFiles(IDocument*, int16 status) { return status; }
int32 DeleteAllGroupPictures(IDocument*, int16*) { return 0; }
int16 ClearPluginDataSubfolder(const char*) { return 0; }
int16 AskMissingPicture(int16*, const PMString&, const PMString&) { return 0; }
