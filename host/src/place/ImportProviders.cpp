// The host's import providers: the graphic formats it places (each reading only a file's header,
// through the format's own Debian library) and the tagged-text import, and the list plug-ins add
// theirs to.
#include "ImportProviders.h"

#include "../layout/LayoutInternal.h"
#include "IPDFPlacePrefs.h"
#include "MemoryTIFF.h"
#include "PictureLibraries.h"
#include "PlaceInternal.h"
#include "TaggedText.h"
#include "WorkspaceUtils.h"

#include <png.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace {

// Sizes leave these readers in points, 72 to the inch. The same number doubles as the default
// resolution, at which one pixel is one point.
constexpr PMReal kPointsPerInch = 72;
constexpr PMReal kMetresPerInch = 0.0254;
constexpr PMReal kCentimetresPerInch = 2.54;

using hostimpl::layout::kMaxLayoutCoordinate;

// Lets a reader set its message and leave in one return statement. The result is always kFailure;
// the errors for missing files are set where they occur.
ErrorCode Refuse(std::string& problem, const std::string& why) {
    problem = why;
    return kFailure;
}

// The length is compared first, so a file shorter than the magic answers false without reading
// past its bytes. The magic ends at its first zero byte, so one that contains a zero cannot be
// tested this way.
bool StartsWith(const std::vector<uint8>& head, const char* magic, size_t at = 0) {
    const size_t n = std::strlen(magic);
    return head.size() >= at + n && std::memcmp(head.data() + at, magic, n) == 0;
}

// A resolution the file names, or 72 pixels per inch when it names none or one that is no
// positive finite number.
PMReal ResolutionOr72(PMReal dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : kPointsPerInch; }

// A resolution stored per metre or per centimetre was rounded from the one per inch the file's
// writer was given: the whole number of pixels per inch that rounds to the same stored value is the
// one meant (144 dpi is stored as 5669 pixels per metre, which is 143.99 dpi).
PMReal FromStoredResolution(uint32 stored, PMReal unitsPerInch) {
    // With 118 pixels per centimetre this is 299.72; 300 / 2.54 is 118.11, which rounds back to
    // 118, so 300 is answered. With 5700 per metre it is 144.78, but 145 would have been stored as
    // 5709, so 144.78 stands.
    const PMReal dpi = stored * unitsPerInch;
    const PMReal whole = std::round(dpi);
    return whole > 0 && std::lround(whole / unitsPerInch) == static_cast<long>(stored) ? whole : dpi;
}

// Fills what the pixel formats share. The two axes are scaled apart, so pixels that are not square
// keep their shape: 1200 by 600 pixels at 300 by 150 dpi become 288 by 288 points. The sides must
// already fit an int32.
void SetImageSize(PlaceableFile& out, int64 width, int64 height, PMReal xDpi, PMReal yDpi) {
    out.kind = PlacedKind::kImage;
    out.pixelWidth = static_cast<int32>(width);
    out.pixelHeight = static_cast<int32>(height);
    out.xResolution = ResolutionOr72(xDpi);
    out.yResolution = ResolutionOr72(yDpi);
    out.bounds = PMRect(0, 0, static_cast<PMReal>(width) * kPointsPerInch / out.xResolution,
                        static_cast<PMReal>(height) * kPointsPerInch / out.yResolution);
}

// --- PNG ----------------------------------------------------------------------------------------

struct PNGErrorState {
    // The message is held here by value because libpng's own text need not last past the jump.
    std::jmp_buf jump;
    char message[256] = "";
};

// libpng requires that its error function does not return, so the message is copied and control
// jumps back to the setjmp in ReadPNG.
void PNGError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PNGErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}
void PNGWarning(png_structp, png_const_charp) {}  // a warning does not stop the header being read

ErrorCode ReadPNG(const std::string& path, int32, PDFCrop, PlaceableFile& out, std::string& problem) {
    // Opened before the setjmp, so a jump back lands where the pointer is still alive and the
    // return closes the file.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return Refuse(problem, "the PNG file cannot be opened");
    PNGErrorState state;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &PNGError, &PNGWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failures: with no read struct, `info` is null as well, and
    // png_destroy_read_struct accepts a null struct.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Refuse(problem, "out of memory reading the PNG header");
    }
    // Has to stand before the first call that reads, since an error in any of them comes back
    // here. `png` and `info` are not changed after it, so both still have their values when the
    // jump arrives.
    if (setjmp(state.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Refuse(problem, std::string("the PNG header cannot be read: ") + state.message);
    }
    png_init_io(png, file.get());
    // Reads the chunks up to the image data and stops there; no pixels are decoded.
    png_read_info(png, info);
    const int64 width = png_get_image_width(png, info);
    const int64 height = png_get_image_height(png, info);
    png_uint_32 xppm = 0, yppm = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    PMReal xDpi = 0, yDpi = 0;
    // A pHYs chunk with an unknown unit gives only the shape of a pixel, not its size. The
    // resolutions then stay 0, which SetImageSize turns into 72.
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
        xDpi = FromStoredResolution(xppm, kMetresPerInch);
        yDpi = FromStoredResolution(yppm, kMetresPerInch);
    }
    // Freed only after the size and resolution have been copied out; `info` is gone from here on.
    png_destroy_read_struct(&png, &info, nullptr);
    out.format = "PNG";
    SetImageSize(out, width, height, xDpi, yDpi);
    return kSuccess;
}

// --- JPEG ---------------------------------------------------------------------------------------

ErrorCode ReadJPEG(const std::string& path, int32, PDFCrop, PlaceableFile& out, std::string& problem) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return Refuse(problem, "the JPEG file cannot be opened");
    jpeg_decompress_struct cinfo;
    hostimpl::JpegErrorJump state;
    // Set before jpeg_create_decompress, because creating the struct can already report an error
    // and needs a handler to report it to.
    hostimpl::UseJpegErrorJump(&cinfo, &state);  // warnings and traces do not stop the header being read
    if (setjmp(state.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return Refuse(problem, std::string("the JPEG header cannot be read: ") + state.message);
    }
    // Comes after the setjmp, so a failure while creating, opening the source or reading the
    // header is answered by the same branch above.
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file.get());
    (void)jpeg_read_header(&cinfo, TRUE);  // with require_image TRUE it answers a header or exits
    PMReal xDpi = 0, yDpi = 0;
    // JFIF unit 1 is dots per inch and 2 dots per centimetre. With 0 the densities are only a
    // ratio, so both resolutions stay 0 and become 72.
    if (cinfo.density_unit == 1) {
        xDpi = cinfo.X_density;
        yDpi = cinfo.Y_density;
    } else if (cinfo.density_unit == 2) {
        xDpi = FromStoredResolution(cinfo.X_density, kCentimetresPerInch);
        yDpi = FromStoredResolution(cinfo.Y_density, kCentimetresPerInch);
    }
    // Taken before the struct is destroyed, as its fields are not to be used afterwards.
    const int64 width = cinfo.image_width;
    const int64 height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    out.format = "JPEG";
    SetImageSize(out, width, height, xDpi, yDpi);
    return kSuccess;
}

// --- TIFF ---------------------------------------------------------------------------------------

// The header of the TIFF that `open` opens (a file, or bytes in memory).
template <class Open>
ErrorCode ReadTIFFHeader(Open open, PlaceableFile& out, std::string& problem) {
    // Constructed before open() and read after the file is closed, so a file that cannot be opened
    // at all can also be reported with its message.
    const hostimpl::TiffMessages messages;
    TIFF* tif = open();
    // TIFFGetField writes through untyped variable arguments, so these types have to match the
    // tags: 32 bits for the sides, float for the resolutions and 16 bits for the unit.
    uint32 width = 0, height = 0;
    float xRes = 0, yRes = 0;
    uint16 unit = RESUNIT_INCH;
    // The open and both sides are needed. If one fails the resolutions are not asked for, but an
    // opened file is still closed below before the refusal.
    const bool sized = tif && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 &&
                       TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1;
    if (sized) {
        (void)TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        // A missing tag leaves 0, which later becomes 72 for that axis alone.
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) != 1) xRes = 0;
        if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes) != 1) yRes = 0;
    }
    if (tif) TIFFClose(tif);
    if (!sized) {
        return Refuse(problem, "the TIFF header cannot be read" + (messages.Last().empty() ? "" : ": " + messages.Last()));
    }
    // The pixel counts are kept as int32: a header naming more would turn negative there.
    constexpr uint32 kMaxSide = static_cast<uint32>(std::numeric_limits<int32>::max());
    if (width > kMaxSide || height > kMaxSide) {
        return Refuse(problem, "the TIFF file's " + std::to_string(width) + " by " + std::to_string(height) +
                                   " pixels are more than " + std::to_string(kMaxSide) + " a side");
    }
    // TIFF keeps resolutions as fractions, not whole numbers, so the centimetre values are
    // multiplied without the rounding that PNG and JPEG need: 118.11 per centimetre is about 300
    // dpi.
    PMReal xDpi = xRes, yDpi = yRes;
    if (unit == RESUNIT_CENTIMETER) {
        xDpi *= kCentimetresPerInch;
        yDpi *= kCentimetresPerInch;
    } else if (unit != RESUNIT_INCH) {
        // Any other unit means the numbers are no absolute resolution, so both are dropped for the
        // default.
        xDpi = yDpi = 0;
    }
    out.format = "TIFF";
    SetImageSize(out, width, height, xDpi, yDpi);
    return kSuccess;
}

ErrorCode ReadTIFF(const std::string& path, int32, PDFCrop, PlaceableFile& out, std::string& problem) {
    // The lambda puts off the opening until ReadTIFFHeader has its message collector in place.
    return ReadTIFFHeader([&] { return TIFFOpen(path.c_str(), "r"); }, out, problem);
}

// Empty when a graphic provider's natural size can be placed; else why not.
std::string PlacedSizeProblem(const PlaceableFile& read) {
    const PMReal w = read.bounds.Width(), h = read.bounds.Height();
    // Written as a negated "all good", so a NaN side, which fails each comparison, is refused with
    // the zero, negative and infinite ones.
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)) return "the " + read.format + " file has no area";
    // A side of exactly the limit still passes. The message spells the number out, so it has to be
    // changed along with kMaxLayoutCoordinate.
    if (w > kMaxLayoutCoordinate || h > kMaxLayoutCoordinate) {
        return "the " + read.format + " file is larger than 1000000 points";
    }
    return std::string();
}

// --- PDF ----------------------------------------------------------------------------------------

PMRect BoxSize(const poppler::rectf& box, bool quarterTurn) {
    // Keeps only the size, moved to the origin. The absolute values allow for corners given in
    // either order, and a quarter turn swaps the sides: 595 by 842 becomes 842 by 595.
    const PMReal w = std::fabs(box.width()), h = std::fabs(box.height());
    return quarterTurn ? PMRect(0, 0, h, w) : PMRect(0, 0, w, h);
}

// The most pixels a side the page is rendered at to measure its content.
constexpr double kContentProbeSide = 1024;

// The size of the page's painted content: the bounding box of the pixels its drawing marks within
// the crop box. The renderer always lays a page on paper, so the page is rendered on white and on
// black: a pixel that shows each paper unchanged is unmarked. A page without marks, or one that
// cannot be rendered, answers `cropBox`.
PMRect PaintedContentSize(const poppler::page* p, const PMRect& cropBox) {
    const double side = std::max<double>(cropBox.Width(), cropBox.Height());
    if (!(side > 0)) return cropBox;
    // Pages up to 1024 points a side are rendered at 72 dpi, one pixel to a point. A side of 2048
    // gives 72 * 0.5 = 36 dpi, which bounds the work for large pages and makes the measure
    // coarser.
    const double dpi = 72 * std::min(1.0, kContentProbeSide / side);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xFFFFFFFF);
    const poppler::image onWhite = renderer.render_page(p, dpi, dpi);
    renderer.set_paper_color(0xFF000000);
    const poppler::image onBlack = renderer.render_page(p, dpi, dpi);
    // The second rendering must match the first in size, because the loop below walks both with
    // one pair of coordinates; the format must match because the pixels are read as 32-bit words.
    const auto usable = [&](const poppler::image& im) {
        return im.is_valid() && im.format() == poppler::image::format_argb32 && im.width() == onWhite.width() &&
               im.height() == onWhite.height() && im.width() > 0 && im.height() > 0;
    };
    if (!usable(onWhite) || !usable(onBlack)) return cropBox;
    // The box starts inside out, so the first marked pixel sets all four edges, and a `right`
    // still at -1 afterwards means that nothing was marked.
    int left = onWhite.width(), top = onWhite.height(), right = -1, bottom = -1;
    for (int y = 0; y < onWhite.height(); ++y) {
        // Rows are found through each image's own bytes_per_row, as a row may be longer than its
        // pixels.
        const auto* white = reinterpret_cast<const uint32_t*>(onWhite.const_data() + size_t(y) * onWhite.bytes_per_row());
        const auto* black = reinterpret_cast<const uint32_t*>(onBlack.const_data() + size_t(y) * onBlack.bytes_per_row());
        for (int x = 0; x < onWhite.width(); ++x) {
            // Alpha is masked off and only the colour compared. White paint on the page is still
            // found: it shows white on the black paper, so the second test fails and the pixel
            // counts as marked.
            if ((white[x] & 0xFFFFFF) == 0xFFFFFF && (black[x] & 0xFFFFFF) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return cropBox;
    const double pointsPerPixel = 72 / dpi;
    // The edges are inclusive, hence the + 1: marks from pixel 10 to 19 are 10 pixels, or 20
    // points at 36 dpi. Where the content lies on the page is not kept, only its size.
    return PMRect(0, 0, (right - left + 1) * pointsPerPixel, (bottom - top + 1) * pointsPerPixel);
}

ErrorCode ReadPDF(const std::string& path, int32 page, PDFCrop crop, PlaceableFile& out, std::string& problem) {
    hostimpl::PDFPage pdf;
    const hostimpl::PDFPage::Result opened = hostimpl::OpenPDFPage(path, page, pdf);
    // Copied before the switch, since the refusal for a page that does not exist uses it to tell a
    // file without pages from a page number out of range.
    const int32 count = pdf.pageCount;
    switch (opened) {
        case hostimpl::PDFPage::kOpened: break;
        case hostimpl::PDFPage::kUnreadable: return Refuse(problem, "the PDF file cannot be read");
        case hostimpl::PDFPage::kLocked: return Refuse(problem, "the PDF file is protected by a password");
        case hostimpl::PDFPage::kNoSuchPage:
            if (count < 1) return Refuse(problem, "the PDF file has no pages");
            return Refuse(problem, "the PDF file has " + std::to_string(count) + (count == 1 ? " page" : " pages") +
                                       ", not a page " + std::to_string(page));
        case hostimpl::PDFPage::kPageUnreadable:
            return Refuse(problem, "page " + std::to_string(page) + " of the PDF file cannot be read");
    }
    // Borrowed from `pdf`, which has to stay alive until the boxes are read and the page is
    // measured.
    const poppler::page* p = pdf.page.get();
    const poppler::page::orientation_enum turn = p->orientation();
    // The boxes come unturned, so for a page turned by 90 or 270 degrees their sides are swapped
    // to what the reader sees. An upside-down page keeps its sides.
    const bool quarterTurn = turn == poppler::page::landscape || turn == poppler::page::seascape;
    // The loop uses one index for this array and for pageBoxes, so the order here has to follow
    // the PDFCrop values up to kArt.
    const poppler::page_box_enum boxes[] = {poppler::media_box, poppler::crop_box, poppler::trim_box,
                                            poppler::bleed_box, poppler::art_box};
    for (int32 i = 0; i <= static_cast<int32>(PDFCrop::kArt); ++i)
        out.pageBoxes.boxes[i] = BoxSize(p->page_rect(boxes[i]), quarterTurn);
    const PMRect cropBox = out.pageBoxes.Get(PDFCrop::kCrop);
    out.pageBoxes.boxes[static_cast<int32>(PDFCrop::kContentBox)] = cropBox;
    // Measuring renders the page: only a placement by a content box pays for it.
    const bool measure = crop == PDFCrop::kVisibleContent || crop == PDFCrop::kAllContent;
    // When the placement uses another box, the two content boxes are filled with the crop box, so
    // they hold a measured size only if one of them was asked for.
    const PMRect content = measure ? PaintedContentSize(p, cropBox) : cropBox;
    out.pageBoxes.boxes[static_cast<int32>(PDFCrop::kVisibleContent)] = content;
    out.pageBoxes.boxes[static_cast<int32>(PDFCrop::kAllContent)] = content;
    out.kind = PlacedKind::kPDF;
    out.format = "PDF";
    out.pageCount = count;
    out.page = page;
    // Every box is set by now, so `crop` may name any of them. The caller has checked that it lies
    // in range.
    out.bounds = out.pageBoxes.Get(crop);
    return kSuccess;
}

// --- EPS ----------------------------------------------------------------------------------------

// The DOS EPS binary header: a magic, then the PostScript section's offset and length.
constexpr uint8 kDOSEPSMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
// Only this much of the binary header is read: four bytes of magic, four of offset and four of
// length.
constexpr size_t kDOSEPSHeaderBytes = 12;
// The comments before the bounding box are short; a header that has not named it by then never
// will (a box "(atend)" is not read).
constexpr size_t kEPSHeaderScanBytes = 64 * 1024;

// Takes either the DOS binary header or a PostScript first line that also says EPSF. A plain
// PostScript file, which starts with the same "%!PS-Adobe-", is not taken.
bool TakesEPS(const std::vector<uint8>& head) {
    if (head.size() >= 4 && std::memcmp(head.data(), kDOSEPSMagic, 4) == 0) return true;
    if (!StartsWith(head, "%!PS-Adobe-")) return false;
    // Limits the search to the first line, so "EPSF-" further down in an ordinary PostScript file
    // does not count. Without a line end the whole head is searched.
    const auto eol = std::find_if(head.begin(), head.end(), [](uint8 c) { return c == '\r' || c == '\n'; });
    static const char kEPSF[] = "EPSF-";
    return std::search(head.begin(), eol, kEPSF, kEPSF + 5) != eol;
}

// Put together byte by byte, so the result does not depend on the machine's byte order or on
// alignment: 20 01 00 00 in hex is 32 + 256 = 288.
uint32 LittleEndian32(const uint8* p) {
    return static_cast<uint32>(p[0]) | static_cast<uint32>(p[1]) << 8 | static_cast<uint32>(p[2]) << 16 |
           static_cast<uint32>(p[3]) << 24;
}

ErrorCode ReadEPS(const std::string& path, int32, PDFCrop, PlaceableFile& out, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refuse(problem, "the EPS file cannot be opened");
    uint8 dos[kDOSEPSHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(dos), kDOSEPSHeaderBytes);
    size_t start = 0;
    // Without the full 12 bytes or the magic, the offset stays 0 and the file is read as plain
    // PostScript from its start.
    if (in.gcount() == static_cast<std::streamsize>(kDOSEPSHeaderBytes) && std::memcmp(dos, kDOSEPSMagic, 4) == 0) {
        start = LittleEndian32(dos + 4);
    }
    // A file shorter than 12 bytes has left the stream failed, and a failed stream ignores seekg
    // and read.
    in.clear();
    in.seekg(static_cast<std::streamoff>(start));
    std::string text(kEPSHeaderScanBytes, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    // Cut to what was read. An offset past the end of the file leaves the text empty, and the file
    // is refused for want of a bounding box.
    text.resize(static_cast<size_t>(in.gcount()));
    size_t at = 0;
    while (at < text.size()) {
        // Either character ends a line, so files with CR, LF or both work; CR LF merely adds an
        // empty line, which does not match the key.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        static const std::string kKey = "%%BoundingBox:";
        // The key must open the line and include its colon, so "%%HiResBoundingBox:" is passed
        // over.
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        double llx, lly, urx, ury;
        char extra = 0;
        // The fifth conversion catches trailing text: a further character makes the count 5 and
        // the box is refused, while trailing blanks are skipped. "(atend)" converts nothing and is
        // refused too.
        if (std::sscanf(line.c_str() + kKey.size(), "%lf %lf %lf %lf %c", &llx, &lly, &urx, &ury, &extra) != 4) {
            return Refuse(problem, "the EPS file's bounding box \"" + line + "\" is not four numbers");
        }
        out.kind = PlacedKind::kImage;
        out.format = "EPS";
        // The box is moved to the origin: "10 20 110 220" becomes 100 by 200 points. Corners in
        // the wrong order give a side below 0, which PlacedSizeProblem refuses later.
        out.bounds = PMRect(0, 0, urx - llx, ury - lly);
        return kSuccess;
    }
    return Refuse(problem, "the EPS file names no bounding box in its header");
}

// --- The list -----------------------------------------------------------------------------------

ErrorCode ImportTaggedText(const UIDRef& story, int32 index, const std::vector<uint8>& bytes, int32 encoding,
                           int32* inserted) {
    return TaggedTextUtils::ImportText(story, index, bytes, encoding, inserted);
}

ErrorCode ImportPlainText(const UIDRef& story, int32 index, const std::vector<uint8>& bytes, int32 encoding,
                          int32* inserted) {
    return TaggedTextUtils::ImportPlainText(story, index, bytes, encoding, inserted);
}

// The host's own providers, in the order they are asked. A provider the host gains is one line here.
std::vector<ImportProvider> BuiltInProviders() {
    // Each entry has a name, further names, a test of the file's head, a graphic reader and a text
    // import. The two text entries have no test and no reader, so ReadPlaceable skips them.
    return {
        {"PNG", {"PNG"}, &hostimpl::IsPNGHead, &ReadPNG, nullptr},
        {"JPEG", {"JPEG"}, &hostimpl::IsJPEGHead, &ReadJPEG, nullptr},
        {"TIFF", {"TIFF"}, &hostimpl::IsTIFFHead, &ReadTIFF, nullptr},
        {"PDF", {"Adobe PDF", "PDF"}, &hostimpl::IsPDFHead, &ReadPDF, nullptr},
        {"EPS", {"EPS"}, &TakesEPS, &ReadEPS, nullptr},
        {"InDesign Tagged Text", {"InDesign Tagged Text"}, nullptr, nullptr, &ImportTaggedText},
        {"Text Import Filter", {"Text Import Filter"}, nullptr, nullptr, &ImportPlainText},
    };
}

// The member's initializer supplies the built-in list, so a newly constructed state is also the
// reset one.
struct ProviderState {
    std::vector<ImportProvider> providers = BuiltInProviders();
};
ProviderState& State() {
    // Built at the first call, so the list is there for whoever asks first, whatever the order of
    // initialization.
    static ProviderState state;
    return state;
}

}  // namespace

namespace hostimpl {
// Drops the providers that plug-ins registered and restores the built-in ones; pointers from
// GetNth are no longer valid afterwards.
void ResetImportProviders() { State() = ProviderState(); }
}  // namespace hostimpl

int32 ImportProviders::GetCount() { return static_cast<int32>(State().providers.size()); }

// Null for an index out of range. The pointer leads into the vector, so it holds only until
// Register or ResetImportProviders next changes the list.
const ImportProvider* ImportProviders::GetNth(int32 index) {
    const auto& list = State().providers;
    return index >= 0 && index < static_cast<int32>(list.size()) ? &list[static_cast<size_t>(index)] : nullptr;
}

// Matches the whole name with case and looks at `name` alone, not at an entry's further names. -1
// means not found.
int32 ImportProviders::FindByName(const std::string& name) {
    const auto& list = State().providers;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int32>(i);
    return -1;
}

// A provider needs a name not yet in use and either both graphic functions or a text import. One
// with `takes` but no `read`, and no text import, is turned down and the list stays as it was.
bool ImportProviders::Register(const ImportProvider& provider) {
    const bool graphic = provider.takes && provider.read;
    if (provider.name.empty() || FindByName(provider.name) >= 0 || (!graphic && !provider.importText)) return false;
    // Appended, so providers are asked in the order they were registered and the built-in ones
    // first; a file that a built-in one takes never reaches a plug-in's.
    State().providers.push_back(provider);
    return true;
}

// Adds the user's place preferences and passes on. A page of 0 means "as the preferences say",
// while another page is kept; without preferences the crop box is used.
ErrorCode ImportProviders::ReadPlaceable(const std::string& path, int32 page, PlaceableFile& out, std::string& problem) {
    PDFCrop crop = PDFCrop::kCrop;
    if (InterfacePtr<IPDFPlacePrefs> prefs{hostimpl::QueryPDFPlacePrefs()}) {
        crop = prefs->GetCrop();
        if (page == 0) page = prefs->GetPageNumber();
    }
    return ReadPlaceable(path, page, crop, out, problem);
}

ErrorCode ImportProviders::ReadPlaceable(const std::string& path, int32 page, PDFCrop crop, PlaceableFile& out,
                                         std::string& problem) {
    problem.clear();
    // Reached with 0 when a caller gave none, or when the preferences hold 0 themselves.
    if (page == 0) page = 1;
    const int32 cropValue = static_cast<int32>(crop);
    // Checked before a reader runs, because ReadPDF uses the value as an index into its boxes.
    if (cropValue < 0 || cropValue >= kPDFCropCount) {
        return Refuse(problem, "the PDF box " + std::to_string(cropValue) + " is none of 0..7");
    }
    const std::string shown = "\"" + path + "\"";
    struct stat st;
    // An empty path, a missing file, one that is no regular file and one that cannot be read all
    // answer kFileNotFoundError, so callers can tell them from a file whose content was refused.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        problem = "the file " + shown + " does not exist";
        return kFileNotFoundError;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = "the file " + shown + " is not a regular file";
        return kFileNotFoundError;
    }
    std::vector<uint8> head;
    if (!hostimpl::ReadFileHead(path, head)) {
        problem = "the file " + shown + " cannot be read";
        return kFileNotFoundError;
    }
    for (const ImportProvider& provider : State().providers) {
        // The first provider that takes the head decides. If its reader then fails, that error is
        // the answer and no later provider is tried.
        if (!provider.takes || !provider.read || !provider.takes(head)) continue;
        // Read into a local, so `out` changes only once the reader and the size check have both
        // succeeded.
        PlaceableFile read;
        const ErrorCode err = provider.read(path, page, crop, read, problem);
        if (err != kSuccess) {
            problem = shown + ": " + problem;
            return err;
        }
        // Asked here, outside the readers, so graphics from plug-ins' providers meet the same
        // limits as the built-in formats.
        const std::string size = PlacedSizeProblem(read);
        if (!size.empty()) return Refuse(problem, shown + ": " + size);
        out = read;
        return kSuccess;
    }
    return Refuse(problem, "no import provider takes the file " + shown);
}

// The counterpart of ReadPlaceable for a picture in memory, used when an embedded picture is read
// back. It follows the same rules: `out` is untouched on failure, and `problem` says why, without
// a file name.
ErrorCode hostimpl::ReadTIFFBytes(const std::vector<uint8>& bytes, PlaceableFile& out, std::string& problem) {
    problem.clear();
    // The same limit as for the stored form, tested before libtiff sees the bytes.
    if (bytes.size() > kMaxEmbeddedPictureBytes) {
        return Refuse(problem, "the picture is " + std::to_string(bytes.size()) + " bytes, more than " +
                                   std::to_string(kMaxEmbeddedPictureBytes));
    }
    if (!hostimpl::IsTIFFHead(bytes)) return Refuse(problem, "the picture is no TIFF image");
    // Has to outlive the TIFF handle opened from it; ReadTIFFHeader closes that handle before it
    // returns.
    MemoryTIFF memory(bytes);
    PlaceableFile read;
    const ErrorCode err = ReadTIFFHeader([&] { return memory.Open("picture"); }, read, problem);
    if (err != kSuccess) return err;
    const std::string size = PlacedSizeProblem(read);
    if (!size.empty()) return Refuse(problem, size);
    out = read;
    return kSuccess;
}
