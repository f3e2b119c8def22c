// Placing files, PDF pages and group pictures into frames: how the merge puts a picture file or a
// PDF page into a tagged graphic frame (ImportFileIntoFrame) and a group picture through the
// group-picture module "AQME" (PlaceGroupPictureInFrame).
//
// Staged: the host's import, place-gun and frame-switch commands are not used yet. The file is
// placed with the host's place command under the wanted PDF page, crop and transparency (the
// application's PDF place preferences are set for the placement and put back after it), then
// fitted by the picture position and aligned; clipping settings and link updates are not carried.
#pragma once

#include "PMTypes.h"
#include "RecordDefinition.h"
#include "UIDRef.h"

// Import results.
constexpr int16 kImportFileRefused = 1001;     // the host refused the file: it is damaged
constexpr int16 kImportOtherPdfPage = 1002;    // the placed PDF shows another page than asked for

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
};

// Places the file at `path` (UTF-8) into the graphic frame `frame` of `db`, replacing what it
// showed (unless the picture position is kPictureAsImported, which also leaves the content as
// placed). Answers 0 (also with no database or frame: nothing to do), kImportFileRefused when the
// host refused the file (the frame keeps what it showed), or kImportOtherPdfPage when the placed PDF
// shows another page than `options.pdfPage` (the content stays placed).
[[nodiscard]] int16 ImportFileIntoFrame(IDataBase* db, const char* path, UID frame,
                                        const PlaceIntoFrameOptions& options);

// Places a group picture into `frame` through the group-picture module: request 57 with `pathText`
// (a length-prefixed string of at most 255 bytes) for link kind kAssetMasterSpread (the path names
// a master spread), else request 56 with `file` (a UTF-8 path); both carry the extraction record's
// `pictureBoxAction`, `addPicBoxToGroup` and `importPosition`. `keyText` (the record's key) is kept
// for the key change of the placed item's links, which is not made yet. On success
// `*itemCount` (when given) is the number of items the module placed (its placed item) and
// `*placed` (when given) that item. Answers the module's result: 0 success, kModuleAbsentResult
// without the module, or the module's error.
[[nodiscard]] int16 PlaceGroupPictureInFrame(const UIDRef& frame, int32 assetKind, const char* file,
                                             const unsigned char* pathText, const unsigned char* keyText,
                                             int32* itemCount, const ExtractionRecord* extraction,
                                             UIDRef* placed);
