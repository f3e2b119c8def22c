// Placed pictures and PDF pages decoded for drawing, and snapshots written as TIFF files.
#include "PictureFiles.h"

#include "../HostFiles.h"
#include "../place/MemoryTIFF.h"
#include "../place/PictureLibraries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>

namespace hostimpl {
namespace {

enum class PictureKind { kUnknown, kPNG, kJPEG, kTIFF, kPDF };

// The kind by the file's first bytes, told as the import providers tell it.
PictureKind KindOf(const std::vector<uint8>& head) {
    if (IsPNGHead(head)) return PictureKind::kPNG;
    if (IsJPEGHead(head)) return PictureKind::kJPEG;
    if (IsTIFFHead(head)) return PictureKind::kTIFF;
    if (IsPDFHead(head)) return PictureKind::kPDF;
    return PictureKind::kUnknown;
}

// Empty when a picture of the size may be decoded; else why not (a side of 0 is a damaged file's).
std::string SizeProblem(const std::string& path, const char* kind, long width, long height) {
    const std::string size = std::to_string(width) + " by " + std::to_string(height) + " pixels";
    if (width <= 0 || height <= 0) return path + " is a damaged " + kind + " file (" + size + ")";
    if (width > kMaxPlacedPictureSide || height > kMaxPlacedPictureSide)
        return path + " is " + size + ", more than " + std::to_string(kMaxPlacedPictureSide) + " a side";
    if (static_cast<long long>(width) * height > kMaxPlacedPicturePixels)
        return path + " is " + size + ", more than " + std::to_string(kMaxPlacedPicturePixels) + " pixels";
    return std::string();
}

Surface NewImage(int width, int height, std::string* problem, cairo_format_t format = CAIRO_FORMAT_ARGB32) {
    Surface image(cairo_image_surface_create(format, width, height));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        *problem = std::string("no memory for the picture: ") + cairo_status_to_string(cairo_surface_status(image.get()));
        return nullptr;
    }
    return image;
}

uint32_t Opaque(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// --- PNG ---------------------------------------------------------------------------------------

uint32_t ReadBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The signature, then the header chunk's length and type, then its width and height.
constexpr size_t kPNGHeaderChunkTypeAt = 12, kPNGWidthAt = 16, kPNGHeightAt = 20, kPNGSizeEnd = 24;

Surface DecodePNG(const std::string& path, const std::vector<uint8>& head, std::string* problem) {
    // The size is read from the header chunk before cairo allocates for it.
    if (head.size() < kPNGSizeEnd || std::memcmp(head.data() + kPNGHeaderChunkTypeAt, "IHDR", 4) != 0) {
        *problem = path + " is a damaged PNG file";
        return nullptr;
    }
    const uint32_t width = ReadBigEndian32(head.data() + kPNGWidthAt), height = ReadBigEndian32(head.data() + kPNGHeightAt);
    *problem = SizeProblem(path, "PNG", width, height);
    if (!problem->empty()) return nullptr;
    Surface image(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        *problem = path + " is a damaged PNG file (" + cairo_status_to_string(cairo_surface_status(image.get())) + ")";
        return nullptr;
    }
    return image;
}

// --- JPEG --------------------------------------------------------------------------------------

// Everything between setjmp and a longjmp is plain data, so the jump skips no destructor.
bool DecodeJpegInto(std::FILE* file, jpeg_decompress_struct* info, JpegErrorJump* error, cairo_surface_t** out,
                    long* tooWide, long* tooHigh) {
    UseJpegErrorJump(info, error);
    // Volatile: it changes after setjmp and is read after the jump.
    unsigned char* volatile row = nullptr;
    if (setjmp(error->jump)) {
        std::free(row);
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_stdio_src(info, file);
    jpeg_read_header(info, TRUE);
    if (!SizeProblem("", "", info->image_width, info->image_height).empty()) {
        *tooWide = info->image_width;
        *tooHigh = info->image_height;
        jpeg_destroy_decompress(info);
        return false;
    }
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(info);
    // JPEG has no alpha channel.
    *out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info->output_width),
                                      static_cast<int>(info->output_height));
    if (cairo_surface_status(*out) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(info);
        return false;
    }
    const int stride = cairo_image_surface_get_stride(*out);
    unsigned char* pixels = cairo_image_surface_get_data(*out);
    row = static_cast<unsigned char*>(std::malloc(size_t(info->output_width) * info->output_components));
    if (!row) {
        jpeg_destroy_decompress(info);
        return false;
    }
    while (info->output_scanline < info->output_height) {
        auto* target = reinterpret_cast<uint32_t*>(pixels + size_t(info->output_scanline) * stride);
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(info, rows, 1);
        for (JDIMENSION x = 0; x < info->output_width; ++x) {
            const unsigned char* p = row + size_t(x) * info->output_components;
            if (cmyk) {
                // Adobe writes CMYK JPEG inverted: each stored value is 255 minus the ink.
                target[x] = Opaque(p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255);
            } else {
                target[x] = Opaque(p[0], p[1], p[2]);
            }
        }
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    std::free(row);
    cairo_surface_mark_dirty(*out);
    return true;
}

Surface DecodeJPEG(const std::string& path, std::string* problem) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *problem = path + " cannot be opened";
        return nullptr;
    }
    jpeg_decompress_struct info{};
    JpegErrorJump error{};
    cairo_surface_t* out = nullptr;
    long width = 0, height = 0;
    const bool ok = DecodeJpegInto(file, &info, &error, &out, &width, &height);
    std::fclose(file);
    Surface image(out);
    if (ok) return image;
    if (width || height)
        *problem = SizeProblem(path, "JPEG", width, height);
    else if (error.message[0])
        *problem = path + " is a damaged JPEG file (" + error.message + ")";
    else
        *problem = "no memory for the picture " + path;
    return nullptr;
}

// --- TIFF --------------------------------------------------------------------------------------

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

Surface ReadTIFFPixels(TIFF* opened, const std::string& path, const TiffMessages& messages, std::string* problem);

Surface DecodeTIFF(const std::string& path, std::string* problem) {
    const TiffMessages messages;
    return ReadTIFFPixels(TIFFOpen(path.c_str(), "r"), path, messages, problem);
}

// The pixels of an opened TIFF (null: libtiff refused it), which it closes; `path` names it in
// the problem. `messages` was made before the TIFF was opened, so it holds what libtiff said.
Surface ReadTIFFPixels(TIFF* opened, const std::string& path, const TiffMessages& messages, std::string* problem) {
    std::unique_ptr<TIFF, TiffCloser> tiff(opened);
    std::string refused;  // what the RGBA reader says of a file it does not take
    auto damaged = [&] {
        const std::string why = messages.Last().empty() ? refused : messages.Last();
        *problem = path + " is a damaged TIFF file" + (why.empty() ? "" : " (" + why + ")");
        return nullptr;
    };
    if (!tiff) return damaged();
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    *problem = SizeProblem(path, "TIFF", width, height);
    if (!problem->empty()) return nullptr;
    // The RGBA interface converts every photometric kind and gives premultiplied alpha, as cairo
    // keeps it; it says whether the file has alpha samples.
    char refusal[1024] = "";
    TIFFRGBAImage reader{};
    if (!TIFFRGBAImageOK(tiff.get(), refusal) || !TIFFRGBAImageBegin(&reader, tiff.get(), 0, refusal)) {
        refused = refusal;
        return damaged();
    }
    reader.req_orientation = ORIENTATION_TOPLEFT;
    const bool alpha = reader.alpha != 0;
    std::vector<uint32_t> raster(size_t(width) * height);
    const int read = TIFFRGBAImageGet(&reader, raster.data(), width, height);
    TIFFRGBAImageEnd(&reader);
    if (!read) return damaged();
    Surface image = NewImage(static_cast<int>(width), static_cast<int>(height), problem,
                             alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24);
    if (!image) return nullptr;
    const int stride = cairo_image_surface_get_stride(image.get());
    unsigned char* pixels = cairo_image_surface_get_data(image.get());
    for (uint32_t y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<uint32_t*>(pixels + size_t(y) * stride);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = raster[size_t(y) * width + x];
            target[x] = (uint32_t(TIFFGetA(p)) << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
        }
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

// --- PDF ---------------------------------------------------------------------------------------

// Page `pageNumber` rendered on white, or without paper, so that its crop box spans about
// `pixelsWide` by `pixelsHigh` pixels (kept within kMaxPlacedPictureSide a side and
// kMaxPlacedPicturePixels).
Surface RenderPDFPage(const std::string& path, int pageNumber, double pixelsWide, double pixelsHigh,
                      std::string* problem, bool transparentPaper) {
    PDFPage pdf;
    switch (OpenPDFPage(path, pageNumber, pdf)) {
        case PDFPage::kOpened:
        case PDFPage::kPageUnreadable: break;  // told as an empty crop box
        case PDFPage::kUnreadable: *problem = path + " is a damaged PDF file"; return nullptr;
        case PDFPage::kLocked: *problem = path + " is protected by a password"; return nullptr;
        case PDFPage::kNoSuchPage:
            *problem = path + " has no page " + std::to_string(pageNumber) + " (it has " +
                       std::to_string(pdf.pageCount) + ")";
            return nullptr;
    }
    poppler::page* page = pdf.page.get();
    const poppler::rectf crop = page ? page->page_rect(poppler::crop_box) : poppler::rectf();
    if (!page || !(crop.width() > 0) || !(crop.height() > 0)) {
        *problem = path + " page " + std::to_string(pageNumber) + " has an empty crop box";
        return nullptr;
    }
    const double side = kMaxPlacedPictureSide;
    double pixelsPerPoint = std::max(pixelsWide / crop.width(), pixelsHigh / crop.height());
    pixelsPerPoint = std::min({std::max(pixelsPerPoint, 1 / std::max(crop.width(), crop.height())),
                               side / crop.width(), side / crop.height(),
                               std::sqrt(kMaxPlacedPicturePixels / (crop.width() * crop.height()))});
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xFFFFFFFF);
    const double dpi = 72 * pixelsPerPoint;
    const poppler::image rendered = renderer.render_page(page, dpi, dpi);
    auto unusable = [&](const poppler::image& im) {
        return !im.is_valid() || im.format() != poppler::image::format_argb32 || im.width() != rendered.width() ||
               im.height() != rendered.height();
    };
    // The renderer always lays the page on paper. Without paper, the page is rendered once more on
    // black: where the two differ the paper showed through, and by how much says the alpha.
    poppler::image onBlack;
    if (transparentPaper && !unusable(rendered)) {
        renderer.set_paper_color(0xFF000000);
        onBlack = renderer.render_page(page, dpi, dpi);
    }
    if (unusable(rendered) || (transparentPaper && unusable(onBlack))) {
        *problem = "the page " + std::to_string(pageNumber) + " of " + path + " cannot be rendered";
        return nullptr;
    }
    // On paper the page has no alpha channel.
    Surface image = NewImage(rendered.width(), rendered.height(), problem,
                             transparentPaper ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24);
    if (!image) return nullptr;
    const int stride = cairo_image_surface_get_stride(image.get());
    unsigned char* pixels = cairo_image_surface_get_data(image.get());
    // Both keep 32-bit native-order ARGB. cairo takes colour premultiplied by alpha: the page on
    // black is exactly that (alpha times colour, nothing added by the paper).
    for (int y = 0; y < rendered.height(); ++y) {
        const auto* white = reinterpret_cast<const uint32_t*>(rendered.const_data() + size_t(y) * rendered.bytes_per_row());
        auto* to = reinterpret_cast<uint32_t*>(pixels + size_t(y) * stride);
        if (!transparentPaper) {
            std::memcpy(to, white, size_t(rendered.width()) * 4);
            continue;
        }
        const auto* black = reinterpret_cast<const uint32_t*>(onBlack.const_data() + size_t(y) * onBlack.bytes_per_row());
        for (int x = 0; x < rendered.width(); ++x) {
            uint32_t shown = 0;  // how much of the paper shows: the largest difference of a channel
            for (int shift = 0; shift <= 16; shift += 8) {
                const int w = int((white[x] >> shift) & 0xFF), b = int((black[x] >> shift) & 0xFF);
                shown = std::max<uint32_t>(shown, uint32_t(std::max(0, w - b)));
            }
            const uint32_t a = 255 - shown;
            auto channel = [&](int shift) { return std::min<uint32_t>((black[x] >> shift) & 0xFF, a) << shift; };
            to[x] = (a << 24) | channel(16) | channel(8) | channel(0);
        }
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

// --- Drawing -----------------------------------------------------------------------------------

void DrawPlaceholder(cairo_t* cr, const PMRect& bounds) {
    cairo_save(cr);
    cairo_rectangle(cr, bounds.Left(), bounds.Top(), bounds.Width(), bounds.Height());
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, 0.5);
    cairo_move_to(cr, bounds.Left(), bounds.Top());
    cairo_line_to(cr, bounds.Right(), bounds.Bottom());
    cairo_move_to(cr, bounds.Right(), bounds.Top());
    cairo_line_to(cr, bounds.Left(), bounds.Bottom());
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The bounds' size on the device, in pixels (points on a vector surface).
void DeviceExtent(cairo_t* cr, const PMRect& bounds, double* wide, double* high) {
    double wx = bounds.Width(), wy = 0, hx = 0, hy = bounds.Height();
    cairo_user_to_device_distance(cr, &wx, &wy);
    cairo_user_to_device_distance(cr, &hx, &hy);
    *wide = std::hypot(wx, wy);
    *high = std::hypot(hx, hy);
}

Surface Decode(cairo_t* cr, const PMRect& bounds, const std::string& path, int pdfPage, std::string* problem,
               bool transparentPaper) {
    double wide = 0, high = 0;
    DeviceExtent(cr, bounds, &wide, &high);
    // A vector surface keeps a PDF page as pixels: four of them a point keeps it sharp in print.
    const cairo_surface_type_t type = cairo_surface_get_type(cairo_get_target(cr));
    if (type != CAIRO_SURFACE_TYPE_IMAGE) {
        wide *= 4;
        high *= 4;
    }
    return DecodePlacedFile(path, pdfPage, wide, high, problem, transparentPaper);
}

}  // namespace

Surface DecodePlacedFile(const std::string& path, int pdfPage, double pdfPixelsWide, double pdfPixelsHigh,
                         std::string* problem, bool transparentPaper) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        *problem = "the file " + path + " is missing";
        return nullptr;
    }
    if (const char* kind = NotARegularFile(path)) {
        *problem = "the file " + path + " cannot be read: " + kind;
        return nullptr;
    }
    std::vector<uint8> head;
    if (!ReadFileHead(path, head)) {
        *problem = "the file " + path + " cannot be opened";
        return nullptr;
    }
    switch (KindOf(head)) {
        case PictureKind::kPNG: return DecodePNG(path, head, problem);
        case PictureKind::kJPEG: return DecodeJPEG(path, problem);
        case PictureKind::kTIFF: return DecodeTIFF(path, problem);
        case PictureKind::kPDF:
            return RenderPDFPage(path, pdfPage, pdfPixelsWide, pdfPixelsHigh, problem, transparentPaper);
        case PictureKind::kUnknown: break;
    }
    *problem = "the file " + path + " is no PNG, JPEG, TIFF or PDF file";
    return nullptr;
}

namespace {

// The picture stretched over the bounds.
void PaintStretched(cairo_t* cr, const PMRect& bounds, cairo_surface_t* picture) {
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    cairo_save(cr);
    cairo_rectangle(cr, bounds.Left(), bounds.Top(), bounds.Width(), bounds.Height());
    cairo_clip(cr);
    cairo_translate(cr, bounds.Left(), bounds.Top());
    cairo_scale(cr, bounds.Width() / width, bounds.Height() / height);
    cairo_set_source_surface(cr, picture, 0, 0);
    // Padding keeps the picture's edge pixels at its edge instead of fading them into nothing.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

bool DrawPlacedFile(cairo_t* cr, const PMRect& bounds, const std::string& path, int pdfPage, std::string* problem,
                    bool transparentPaper) {
    if (bounds.IsEmpty()) return true;  // nothing of it shows
    std::string why;
    Surface image = Decode(cr, bounds, path, pdfPage, &why, transparentPaper);
    if (!image) {
        DrawPlaceholder(cr, bounds);
        if (problem) *problem = why;
        return false;
    }
    PaintStretched(cr, bounds, image.get());
    return true;
}


// --- Snapshots ---------------------------------------------------------------------------------

namespace {
bool WriteTIFFImage(TIFF* tiff, cairo_surface_t* image, double dpi);
}  // namespace

bool WriteTIFF(cairo_surface_t* image, double dpi, const std::string& path, std::string* problem) {
    auto fail = [&](const std::string& why) {
        if (problem) *problem = "cannot write " + path + ": " + why;
        return false;
    };
    if (const char* kind = NotARegularFile(path)) return fail(kind);
    // Written beside the target and renamed over it, so that a failed write leaves what was there.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0) return fail(std::strerror(errno));
    // mkstemp makes the file for its owner alone; a snapshot is an ordinary file of the user's.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);  // the snapshot is whole either way; only its sharing differs
    const TiffMessages messages;
    TIFF* tiff = TIFFFdOpen(fd, temp.c_str(), "w");
    if (!tiff) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(messages.Last());
    }
    bool ok = WriteTIFFImage(tiff, image, dpi);
    TIFFClose(tiff);  // closes fd as well
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = ok ? std::strerror(errno) : messages.Last();
        ::unlink(temp.c_str());
        return fail(why.empty() ? "the write failed" : why);
    }
    return true;
}

namespace {

// The image as an 8-bit RGB picture (alpha over white), LZW-compressed, its resolution recorded.
bool WriteTIFFImage(TIFF* tiff, cairo_surface_t* image, double dpi) {
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<unsigned char> row(size_t(width) * 3);
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Premultiplied colour over white.
            const uint32_t p = source[x];
            const unsigned clear = 255 - (p >> 24);
            row[size_t(x) * 3] = static_cast<unsigned char>(((p >> 16) & 0xFF) + clear);
            row[size_t(x) * 3 + 1] = static_cast<unsigned char>(((p >> 8) & 0xFF) + clear);
            row[size_t(x) * 3 + 2] = static_cast<unsigned char>((p & 0xFF) + clear);
        }
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    return TIFFFlush(tiff) == 1 && ok;
}

}  // namespace

// --- Pictures in memory ------------------------------------------------------------------------

bool EncodeTIFF(cairo_surface_t* image, double dpi, std::vector<uint8>* out, std::string* problem) {
    std::vector<uint8> bytes;
    MemoryTIFF memory(&bytes);
    const TiffMessages messages;
    TIFF* tiff = memory.Open("snapshot");
    const bool ok = tiff && WriteTIFFImage(tiff, image, dpi);
    if (tiff) TIFFClose(tiff);
    if (!ok) {
        if (problem) *problem = "cannot make the TIFF picture" + (messages.Last().empty() ? "" : ": " + messages.Last());
        return false;
    }
    *out = std::move(bytes);
    return true;
}

bool DrawEmbeddedTIFF(cairo_t* cr, const PMRect& bounds, const std::vector<uint8>& tiff, std::string* problem) {
    if (bounds.IsEmpty()) return true;  // nothing of it shows
    MemoryTIFF memory(tiff);
    std::string why;
    const TiffMessages messages;
    Surface image = ReadTIFFPixels(memory.Open("embedded picture"), "the embedded picture", messages, &why);
    if (!image) {
        DrawPlaceholder(cr, bounds);
        if (problem) *problem = why;
        return false;
    }
    PaintStretched(cr, bounds, image.get());
    return true;
}

}  // namespace hostimpl
