// Placing files, PDF pages and group pictures into frames: how the merge puts a picture file or a
// PDF page into a tagged graphic frame (ImportFileIntoFrame), a group picture through the
// group-picture module "AQME" (PlaceGroupPictureInFrame), and how the pre-flight tries an asset file
// in a hidden scratch document before a merge (TestPlaceAssetFile).
#pragma once

#include "PMTypes.h"
#include "RecordDefinition.h"
#include "UIDRef.h"

#include <string>

// Import results (besides 0 and the host's error code of a step that failed).
constexpr int16 kImportFileRefused = 1001;     // the host refused the file: it is damaged
constexpr int16 kImportOtherPdfPage = 1002;    // the placed PDF shows another page than asked for
// TestPlaceAssetFile: no file at the path; the scratch document or its frame cannot be made.
constexpr int16 kTestPlaceNoFile = 2;
constexpr int16 kTestPlaceNoScratch = -1;
// PlaceGroupPictureInFrame: a path longer than the group-picture module's 255 characters.
constexpr int16 kGroupPicturePathTooLong = -1019;
constexpr std::size_t kGroupPicturePathLimit = 255;

// Picture positions (an extraction record's `picturePosition`): how the placed content is fitted.
enum PicturePosition : int16 {
    kPictureAtTopLeft = 0,             // natural size at the frame's top-left corner
    kPictureFitContentToFrame = 1,     // the content's bounds become the frame's
    kPictureFitProportionally = 2,     // scaled to lie inside the frame
    kPictureFitFrameToContent = 3,     // the frame takes the content's bounds
    kPictureAsImported = 4,            // no fitting, and the old content is not removed first
    kPictureFillProportionally = 5,    // 5 to 7: scaled to cover the frame
    kPictureFillProportionallyLast = 7,
    kPictureCentered = 8,              // natural size centred in the frame
};

// Alignments (`hAlign`, `vAlign`): 0 keeps where the fitting put the content; 1 left or top, 2
// centre, 3 right or bottom.
struct PlaceIntoFrameOptions {
    int16 picturePosition = kPictureAtTopLeft;
    bool barcodeImage = false;  // the file is a barcode image the 2D-barcode module made
    int32 pdfPage = 1;          // 1-based page of a PDF
    int32 pdfCrop = 0;          // the engine's crop kinds 1 to 7; 0 keeps the preferences' crop
    int16 pdfTransparent = 1;
    int16 hAlign = 0;
    int16 vAlign = 0;
    bool updateLinks = false;   // bring the frame's link up to date after placing
    // The two options of a text file's import (a text frame's); the story's own import settings
    // replace both when it carries them. The merge imports with the formatting and quotes as they
    // are in the file.
    bool keepFormatting = true;
    bool typographicQuotes = false;
};

// Places the file at `path` (UTF-8) into the graphic frame `frame` of `db` and fits and aligns it
// as `options` say. The frame's old picture and its clipping path stay until the new content is
// placed; then the items the frame held besides it are removed (not for kPictureAsImported, which
// also leaves the content unfitted) and the old picture's clipping settings go onto the new one
// (a new picture that cannot take them, as one without the embedded path they name, stays
// unclipped). The placed-content attributes of the frame's first child go onto the new picture
// when it takes that place (SetPlacedContentAttributes, PageItemGeometry.h).
// The frame's auto-fit switch is off while the file is placed and fitted, and the application's
// PDF place preferences hold the wanted page, crop and transparency; both are as they were however
// the import ends. Answers 0 (also with no database or frame: nothing to do); kImportFileRefused
// when the host refused the file (the global error code cleared, the frame as it was); the host's
// error code of a later step that failed (placing, removing the old items, fitting, aligning,
// the clipping path the picture can take, the link update; the global error code cleared, what
// was done before it kept); else kImportOtherPdfPage when the placed PDF shows another page than `options.pdfPage`
// (the content stays placed).
// A text frame takes the text of a text file (plain or tagged text) in place of its story's text,
// imported with the options of `options` or, when the story carries import settings, with those;
// one undo step. Answers 0, or kImportFileRefused (the global error code cleared, the story as it
// was) when the host refused the file; fitting, alignment and the PDF options do not apply.
[[nodiscard]] int16 ImportFileIntoFrame(IDataBase* db, const char* path, UID frame,
                                        const PlaceIntoFrameOptions& options);

// Places a group picture into `frame` through the group-picture module: request 57 with `path` (a
// master spread's name, sent as a length-prefixed string) for link kind kAssetMasterSpread, else
// request 56 with `path` as a UTF-8 file path; both carry the extraction record's
// `pictureBoxAction`, `addPicBoxToGroup` and `importPosition`. A name longer than
// kGroupPicturePathLimit bytes is refused (kGroupPicturePathTooLong) before the module is asked:
// a cut name would place another master. On success the links inside the placed item take the
// length-prefixed `keyText` (the record's key) when the main preferences ask for it
// (kPrefGroupPictureOption), the placed item joins the running merge's created items
// (AddMergeCreatedItem), `*itemCount` (when given) is the number of items added to them (0 when
// no merge runs) and `*placed` (when given) the placed item. Answers 0 with no database, else the module's result
// (kModuleAbsentResult without the module) or the key change's failure.
[[nodiscard]] int16 PlaceGroupPictureInFrame(const UIDRef& frame, int32 assetKind, const std::string& path,
                                             const unsigned char* keyText, int32* itemCount,
                                             const ExtractionRecord* extraction, UIDRef* placed);

// Tries the file at `path` by placing it into the one frame of a hidden scratch document (made on
// first use: one 612 by 792 point page, a 144-point graphic frame at its top-left corner), at the
// frame's top-left corner, PDF page 1 on a transparent background. Answers kTestPlaceNoFile when
// there is no file, kTestPlaceNoScratch when the scratch document cannot be made, else what
// ImportFileIntoFrame answers. Each try replaces what the frame showed.
[[nodiscard]] int16 TestPlaceAssetFile(const char* path);
// Closes the scratch document without saving, when one is open, and forgets it.
void CloseScratchDocument();
