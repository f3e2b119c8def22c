// What reading picture files with their formats' libraries needs wherever it is done: the import
// providers reading headers and drawing decoding pixels share one way of telling a format by its
// first bytes, of catching libjpeg's and libtiff's errors, and of opening a PDF page with poppler.
// Internal to the host library.
#pragma once

#include "ImportProviders.h"
#include "PMTypes.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// libjpeg's header needs FILE declared first.
#include <jpeglib.h>
#include <poppler-document.h>
#include <poppler-page.h>
#include <tiffio.h>

namespace hostimpl {

// The first bytes of the file that tell its format: up to kImportHeadBytes, fewer for a shorter
// file. False when the file cannot be opened.
bool ReadFileHead(const std::string& path, std::vector<uint8>& head);

// Whether the first bytes are of the format. A PDF's "%PDF-" may stand anywhere in the first
// kilobyte, as readers allow; TIFF is classic or BigTIFF in either byte order.
bool IsPNGHead(const std::vector<uint8>& head);
bool IsJPEGHead(const std::vector<uint8>& head);
bool IsTIFFHead(const std::vector<uint8>& head);
bool IsPDFHead(const std::vector<uint8>& head);

// libjpeg reports a fault by calling error_exit, which must not return: with this manager it
// formats the message into `message` and jumps to `jump`, which the reader sets (setjmp) in its
// own frame before calling libjpeg. Warnings and traces are dropped.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};
// Points `info` at the manager.
void UseJpegErrorJump(j_decompress_ptr info, JpegErrorJump* error);

// libtiff reports through process-wide handlers. While one of these lives, its errors are kept
// (the last one in Last()) instead of printed and its warnings dropped; the handlers before it are
// put back when it goes.
class TiffMessages {
public:
    TiffMessages();
    ~TiffMessages();
    TiffMessages(const TiffMessages&) = delete;
    TiffMessages& operator=(const TiffMessages&) = delete;
    // The last error since it was made; empty when none.
    const std::string& Last() const;

private:
    TIFFErrorHandler fOldError, fOldWarning;
};

// A page of a PDF opened with poppler (whose own messages are not printed).
struct PDFPage {
    enum Result { kOpened, kUnreadable, kLocked, kNoSuchPage, kPageUnreadable };
    std::unique_ptr<poppler::document> document;
    std::unique_ptr<poppler::page> page;
    int32 pageCount = 0;  // known from kNoSuchPage on
};
// Opens page `pageNumber` (from 1): kUnreadable for a file poppler cannot read as a PDF, kLocked
// for one behind a password, kNoSuchPage for a page outside 1..pageCount (every page of a PDF
// without pages), kPageUnreadable when the page itself cannot be read.
PDFPage::Result OpenPDFPage(const std::string& path, int32 pageNumber, PDFPage& out);

}  // namespace hostimpl
