// Reading picture files with their formats' libraries (PictureLibraries.h).
#include "PictureLibraries.h"

#include <poppler-global.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <fstream>

namespace hostimpl {

// Recognises picture formats by their first bytes and routes the errors of libjpeg, libtiff and
// poppler to the caller. ReadFileHead supplies the bytes for the head tests; a short file gives a
// short head and still succeeds. JPEG errors return by longjmp, libtiff's as text kept per thread,
// and poppler's as a result code.
bool ReadFileHead(const std::string& path, std::vector<uint8>& head) {
    head.assign(kImportHeadBytes, 0);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        head.clear();
        return false;
    }
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return true;
}

namespace {

// The length is passed because TIFF signatures contain zero bytes, where strlen would stop.
bool StartsWith(const std::vector<uint8>& head, const char* magic, size_t length) {
    return head.size() >= length && std::memcmp(head.data(), magic, length) == 0;
}

}  // namespace

bool IsPNGHead(const std::vector<uint8>& head) { return StartsWith(head, "\x89PNG\r\n\x1a\n", 8); }

bool IsJPEGHead(const std::vector<uint8>& head) { return StartsWith(head, "\xFF\xD8\xFF", 3); }

bool IsTIFFHead(const std::vector<uint8>& head) {
    // "II" is little-endian and "MM" big-endian; "*" marks classic TIFF and "+" BigTIFF.
    return StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4) || StartsWith(head, "II+\0", 4) ||
           StartsWith(head, "MM\0+", 4);
}

bool IsPDFHead(const std::vector<uint8>& head) {
    static const char kMarker[] = "%PDF-";
    const auto end = head.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(head.size(), kImportHeadBytes));
    // Searched for, not just compared at the start, since other bytes may precede the marker.
    return std::search(head.begin(), end, kMarker, kMarker + 5) != end;
}

// --- libjpeg ------------------------------------------------------------------------------------

namespace {

// libjpeg requires that error_exit never return. The caller must have called setjmp on the jump
// buffer first, and the jump must not skip C++ destructors.
void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegErrorJump*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

}  // namespace

void UseJpegErrorJump(j_decompress_ptr info, JpegErrorJump* error) {
    // jpeg_std_error fills in all the handlers, so the two replacements must follow it.
    info->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = &JpegErrorExit;
    error->manager.emit_message = &JpegQuiet;
}

// --- libtiff ------------------------------------------------------------------------------------

namespace {

// libtiff's handlers are process-wide, but each thread reads its own last message.
thread_local std::string tTiffMessage;

void KeepTiffError(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    tTiffMessage = (module ? std::string(module) + ": " : std::string()) + text;
}

void DropTiffWarning(const char*, const char*, va_list) {}

}  // namespace

TiffMessages::TiffMessages()
    : fOldError(TIFFSetErrorHandler(&KeepTiffError)), fOldWarning(TIFFSetWarningHandler(&DropTiffWarning)) {
    tTiffMessage.clear();
}

TiffMessages::~TiffMessages() {
    // Scopes must end in reverse order of creation, or an outdated handler is put back.
    TIFFSetErrorHandler(fOldError);
    TIFFSetWarningHandler(fOldWarning);
}

const std::string& TiffMessages::Last() const { return tTiffMessage; }

// --- poppler ------------------------------------------------------------------------------------

namespace {

void PopplerQuiet(const std::string&, void*) {}

}  // namespace

PDFPage::Result OpenPDFPage(const std::string& path, int32 pageNumber, PDFPage& out) {
    // The page goes before the document it was made from.
    out.page.reset();
    out.document.reset();
    out.pageCount = 0;
    // Set before loading, which can itself report errors.
    poppler::set_debug_error_function(&PopplerQuiet, nullptr);
    out.document.reset(poppler::document::load_from_file(path));
    if (!out.document) return PDFPage::kUnreadable;
    if (out.document->is_locked()) return PDFPage::kLocked;
    // Stays filled in for kNoSuchPage, so the caller can name the count.
    out.pageCount = out.document->pages();
    if (pageNumber < 1 || pageNumber > out.pageCount) return PDFPage::kNoSuchPage;
    // poppler counts pages from 0: page 3 is index 2.
    out.page.reset(out.document->create_page(pageNumber - 1));
    return out.page ? PDFPage::kOpened : PDFPage::kPageUnreadable;
}

}  // namespace hostimpl
