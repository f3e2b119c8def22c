// Picture files carrying embedded paths, written byte by byte for the tests: image resource blocks
// with path resources, put in a TIFF's tag 34377 or a JPEG's APP13 segment.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
// libjpeg's header needs FILE declared first.
#include <jpeglib.h>
#include <tiffio.h>

namespace pathfiles {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
inline void Put32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
// A fraction as signed 8.24 fixed point.
inline void PutFixed(Bytes& b, double f) { Put32(b, uint32_t(int32_t(f * 16777216.0))); }

// A knot: the control point before the anchor, the anchor, the control point after it, each as
// fractions (x of the width, y of the height).
struct Knot {
    double bx, by, ax, ay, cx, cy;
};
// A corner without handles.
inline Knot Corner(double x, double y) { return {x, y, x, y, x, y}; }

// One subpath's records: its length record, then a 26-byte record a knot.
inline Bytes Subpath(const std::vector<Knot>& knots, bool closed = true, size_t count = SIZE_MAX) {
    Bytes b;
    Put16(b, closed ? 0 : 3);
    Put16(b, uint32_t(count == SIZE_MAX ? knots.size() : count));
    b.resize(b.size() + 22, 0);
    for (const Knot& k : knots) {
        Put16(b, closed ? 2 : 5);
        for (double v : {k.by, k.bx, k.ay, k.ax, k.cy, k.cx}) PutFixed(b, v);
    }
    return b;
}
// The fill-rule record every path starts with.
inline Bytes FillRule() {
    Bytes b;
    Put16(b, 6);
    b.resize(26, 0);
    return b;
}
// A path resource's data: the fill rule and the subpaths.
inline Bytes Path(const std::vector<Bytes>& subpaths) {
    Bytes b = FillRule();
    for (const Bytes& s : subpaths) b.insert(b.end(), s.begin(), s.end());
    return b;
}

// One resource: "8BIM", id, Pascal name padded to even, size (`size` when given), data padded
// to even.
inline Bytes Resource(uint16_t id, const Bytes& data, const std::string& name = "", size_t size = SIZE_MAX) {
    Bytes b = {'8', 'B', 'I', 'M'};
    Put16(b, id);
    b.push_back(uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    if ((1 + name.size()) % 2) b.push_back(0);
    Put32(b, uint32_t(size == SIZE_MAX ? data.size() : size));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
    return b;
}

inline Bytes Join(const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A `width` by `height` RGB TIFF, red all over, with the resource block in its tag (none when
// empty).
inline std::string WriteTiffWithResources(const std::string& path, const Bytes& block, int width = 8, int height = 8) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff) return path;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (!block.empty()) TIFFSetField(tiff, TIFFTAG_PHOTOSHOP, uint32_t(block.size()), block.data());
    std::vector<uint8_t> line;
    for (int x = 0; x < width; ++x) line.insert(line.end(), {255, 0, 0});
    for (int y = 0; y < height; ++y) TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0);
    TIFFClose(tiff);
    return path;
}

// A `width` by `height` grey JPEG with the resource block in an APP13 "Photoshop 3.0" segment.
inline std::string WriteJpegWithResources(const std::string& path, const Bytes& block, int width = 8, int height = 8) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    static const char kSignature[] = "Photoshop 3.0";  // with its closing zero
    Bytes segment(kSignature, kSignature + sizeof(kSignature));
    segment.insert(segment.end(), block.begin(), block.end());
    jpeg_write_marker(&info, JPEG_APP0 + 13, segment.data(), unsigned(segment.size()));
    std::vector<JSAMPLE> line(size_t(width), 128);
    for (int y = 0; y < height; ++y) {
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return path;
}

}  // namespace pathfiles
