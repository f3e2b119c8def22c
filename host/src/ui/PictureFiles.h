// Picture files read for drawing and written for snapshots: placed PNG, JPEG and TIFF pictures
// decoded into cairo image surfaces (PNG through cairo, JPEG with libjpeg, TIFF with libtiff), PDF
// pages rendered by poppler, and cairo image surfaces written as TIFF files with libtiff.
#pragma once

#include "GraphicsPort.h"
#include "PMGeometry.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace hostimpl {

// Draws the placed file into `bounds` (user coordinates of `cr`), stretched to fill them: a PNG,
// JPEG or TIFF picture, or page `pdfPage` (from 1) of a PDF, whose crop box fills the bounds. The
// kind is told by the file's first bytes, not its name. A file that cannot be drawn (missing,
// unreadable, of another kind, damaged, more than kMaxPlacedPictureSide pixels a side, a page past the last) draws as a grey box with
// its diagonals, and the reason goes to `*problem`; true when the file was drawn.
bool DrawPlacedFile(cairo_t* cr, const PMRect& bounds, const std::string& path, int pdfPage, std::string* problem);

// Writes an ARGB32 image surface as an uncompressed 8-bit RGB TIFF (alpha over white) with its
// resolution in dots an inch; false with the reason when the file cannot be written.
bool WriteTIFF(cairo_surface_t* image, double dpi, const std::string& path, std::string* problem);

// Draws a TIFF picture held in memory (an embedded picture) into `bounds` as DrawPlacedFile draws
// a file: a picture that cannot be decoded draws as the grey box, with the reason.
bool DrawEmbeddedTIFF(cairo_t* cr, const PMRect& bounds, const std::vector<uint8>& tiff, std::string* problem);

// The image as WriteTIFF writes it, into `*out` instead of a file; false with the reason.
bool EncodeTIFF(cairo_surface_t* image, double dpi, std::vector<uint8>* out, std::string* problem);

}  // namespace hostimpl
