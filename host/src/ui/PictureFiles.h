// Picture files read for drawing and written for snapshots: placed PNG, JPEG and TIFF pictures
// decoded into cairo image surfaces (PNG through cairo, JPEG with libjpeg, TIFF with libtiff), PDF
// pages rendered by poppler, and cairo image surfaces written as TIFF files with libtiff.
#pragma once

#include "GraphicsPort.h"
#include "PMGeometry.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace hostimpl {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The pixels of a placed file, as drawing reads them (the kind told by the file's first bytes): a
// PNG, JPEG or TIFF picture at its own size, or page `pdfPage` (from 1) of a PDF rendered on white
// with its crop box about `pdfPixelsWide` by `pdfPixelsHigh` pixels. An ARGB32 surface when the
// picture has an alpha channel (a PNG's, a TIFF's alpha samples), RGB24 when it has none (JPEG,
// PDF pages, pictures without one). Null, with the reason in `*problem`, for a file that is
// missing, unreadable, of another kind or damaged, of more than kMaxPlacedPictureSide pixels a
// side or kMaxPlacedPicturePixels in all, or a page past the last.
// `transparentPaper` renders a PDF page without paper: its blank areas are transparent (ARGB32).
Surface DecodePlacedFile(const std::string& path, int pdfPage, double pdfPixelsWide, double pdfPixelsHigh,
                         std::string* problem, bool transparentPaper = false);

// Draws the placed file into `bounds` (user coordinates of `cr`), stretched to fill them: a PNG,
// JPEG or TIFF picture, or page `pdfPage` (from 1) of a PDF, whose crop box fills the bounds. The
// kind is told by the file's first bytes, not its name. A file that cannot be drawn (missing,
// unreadable, of another kind, damaged, more than kMaxPlacedPictureSide pixels a side, a page past the last) draws as a grey box with
// its diagonals, and the reason goes to `*problem`; true when the file was drawn.
bool DrawPlacedFile(cairo_t* cr, const PMRect& bounds, const std::string& path, int pdfPage, std::string* problem,
                    bool transparentPaper = false);

// Writes an ARGB32 image surface as an uncompressed 8-bit RGB TIFF (alpha over white) with its
// resolution in dots an inch; false with the reason when the file cannot be written.
bool WriteTIFF(cairo_surface_t* image, double dpi, const std::string& path, std::string* problem);

// Draws a TIFF picture held in memory (an embedded picture) into `bounds` as DrawPlacedFile draws
// a file: a picture that cannot be decoded draws as the grey box, with the reason.
bool DrawEmbeddedTIFF(cairo_t* cr, const PMRect& bounds, const std::vector<uint8>& tiff, std::string* problem);

// The image as WriteTIFF writes it, into `*out` instead of a file; false with the reason.
bool EncodeTIFF(cairo_surface_t* image, double dpi, std::vector<uint8>* out, std::string* problem);

}  // namespace hostimpl
