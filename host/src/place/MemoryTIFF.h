// TIFF images held in memory rather than in files: the clipboard's pictures and the pictures a
// document keeps embedded. libtiff reads and writes them through a client of its own over the
// bytes. Internal to the host library.
#pragma once

#include "ImportProviders.h"

#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

namespace hostimpl {

// The bytes of an embedded or copied picture, shared: a picture is never changed once made, so
// the clipboard, an item and every copy of it hold the same bytes.
using PictureBytes = std::shared_ptr<const std::vector<uint8>>;

// The most bytes an embedded picture takes (a snapshot of 4096 x 4096 pixels is 48 MiB unpacked).
constexpr size_t kMaxEmbeddedPictureBytes = 64 * 1024 * 1024;

// libtiff over bytes in memory. Reading: the bytes stay the caller's and must outlive the TIFF.
// Writing: into `*out`, grown as libtiff writes, at most kMaxEmbeddedPictureBytes.
class MemoryTIFF {
public:
    explicit MemoryTIFF(const std::vector<uint8>& bytes) : fRead(&bytes) {}
    explicit MemoryTIFF(std::vector<uint8>* out) : fWrite(out) {}
    MemoryTIFF(const MemoryTIFF&) = delete;
    MemoryTIFF& operator=(const MemoryTIFF&) = delete;
    // The TIFF (closed by the caller with TIFFClose before this object goes), or null when libtiff
    // refuses the bytes.
    TIFF* Open(const char* name);

    const std::vector<uint8>* fRead = nullptr;
    std::vector<uint8>* fWrite = nullptr;
    uint64 fAt = 0;
};

// What an in-memory TIFF is as a placed picture: its pixels, resolution and natural size, as the
// TIFF import provider reads a file. kFailure with the reason for bytes that are no TIFF picture
// that can be placed (more than kMaxEmbeddedPictureBytes, no TIFF, a header that cannot be read,
// a size without area or past the layout's bound).
ErrorCode ReadTIFFBytes(const std::vector<uint8>& bytes, PlaceableFile& out, std::string& problem);

}  // namespace hostimpl
