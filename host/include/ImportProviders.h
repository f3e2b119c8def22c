// The host's import providers: one per file format family, asked in order.
//
// Graphic providers read a file's header (never its whole content) and say what placing it would
// give: the kind of item, its natural size in points, for images the size in pixels and the
// resolution, for PDF files the page count and the boxes of one page. Text providers import a
// file's bytes into a story. Each provider offers one or more format names; the engine finds a
// provider by one of them.
//
// The list is the host's own providers, in a fixed order, then those a plug-in registered during
// the session (forgotten when the session ends). Registering a provider is one call:
//   ImportProviders::Register({"Text Import Filter", {"Text Import Filter"}, nullptr, nullptr, &ImportPlain});
#pragma once

#include "HostAPI.h"
#include "IPDFPlacePrefs.h"
#include "IPageItemData.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"

#include <string>
#include <vector>

// The boxes of one PDF page, in points, each with its origin at the page's top-left corner
// (the page's rotation applied).
struct PDFPageBoxes {
    PMRect boxes[kPDFCropCount];
    const PMRect& Get(PDFCrop crop) const { return boxes[static_cast<int32>(crop)]; }
};

// What a graphic provider read from a file's header.
struct PlaceableFile {
    PlacedKind kind = PlacedKind::kImage;
    std::string format;      // the provider's name: "PNG", "JPEG", "TIFF", "PDF", "EPS"
    int32 pixelWidth = 0;    // images
    int32 pixelHeight = 0;
    PMReal xResolution = 0;  // pixels per inch; 72 when the file names none
    PMReal yResolution = 0;
    int32 pageCount = 1;     // PDF files; 1 for everything else
    int32 page = 1;          // the page read (PDF)
    PDFPageBoxes pageBoxes;  // PDF: the boxes of `page`
    // The natural size, (0, 0, width, height) in points: pixels at their resolution, the chosen
    // box of a PDF page, the bounding box of an EPS file.
    PMRect bounds;
};

// Text providers import like TaggedTextUtils::ImportText: the bytes at `index` of the story.
using TextImportFunction = ErrorCode (*)(const UIDRef& story, int32 index, const std::vector<uint8>& bytes,
                                         int32 encoding, int32* inserted);

struct ImportProvider {
    std::string name;
    std::vector<std::string> formatNames;
    // Graphic providers: true when the first bytes of a file (up to kImportHeadBytes; fewer for a
    // shorter file) are of this provider's format.
    bool (*takes)(const std::vector<uint8>& head) = nullptr;
    // Graphic providers: reads the header of `path`; `page` is the PDF page (1-based) and `crop`
    // the PDF box that gives the natural bounds. On failure answers an error code and says why in
    // `problem`.
    ErrorCode (*read)(const std::string& path, int32 page, PDFCrop crop, PlaceableFile& out,
                      std::string& problem) = nullptr;
    // Text providers.
    TextImportFunction importText = nullptr;
};

constexpr int32 kImportHeadBytes = 1024;

class ImportProviders {
public:
    HOST_API static int32 GetCount();
    // Null outside 0 .. GetCount() - 1.
    HOST_API static const ImportProvider* GetNth(int32 index);
    // The index of the provider named `name` (exactly), or -1.
    HOST_API static int32 FindByName(const std::string& name);
    // Adds a provider at the end for the rest of the session. False (nothing added) for a provider
    // without a name, with a name already listed, or with neither a graphic reader nor a text import.
    HOST_API static bool Register(const ImportProvider& provider);

    // Reads what placing `path` would give, through the first graphic provider that takes the
    // file. `page` 0 means the page of the application's PDF place preferences, `crop` likewise
    // comes from them. Refused, with `problem` saying why: a path that names no readable regular
    // file (kFileNotFoundError), a file no provider takes, a header its provider cannot read, a
    // PDF page outside 1 .. page count, a natural size that is empty or larger than the layout
    // holds (kFailure).
    HOST_API static ErrorCode ReadPlaceable(const std::string& path, int32 page, PlaceableFile& out,
                                            std::string& problem);
    HOST_API static ErrorCode ReadPlaceable(const std::string& path, int32 page, PDFCrop crop, PlaceableFile& out,
                                            std::string& problem);
};
