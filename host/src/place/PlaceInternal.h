// Placing files: what the layout's place commands and the import providers share. Internal to the
// host library.
#pragma once

#include "IPDFPlacePrefs.h"
#include "IPageItemData.h"
#include "ImportProviders.h"
#include "Links.h"

#include <string>

namespace hostimpl {

// The application's PDF place preferences on the session workspace (a reference added), or null
// without a session.
IPDFPlacePrefs* QueryPDFPlacePrefs();
// The providers back to the host's own, in their order (at session start).
void ResetImportProviders();
// Registers the PDF place preferences (RegisterLayoutClasses).
void RegisterPlaceClasses();

// A regular file's modification time (nanoseconds) and size; false when it is none.
bool FileTimeAndSize(const std::string& path, int64& modTime, int64& size);
// The link a command keeps for `path` just read as `file`: the file's time and size as they are
// now. False, with `problem` set, when the file cannot be asked for them.
bool MakeLink(const std::string& path, const PlaceableFile& file, PDFCrop crop, bool transparent,
              const PMString& assetName, PlacedLink& link, std::string& problem);
LinkStatus StatusOf(const PlacedLink& link);

}  // namespace hostimpl
