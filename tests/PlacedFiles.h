// Small picture and PDF files for tests that place them, written byte by byte so that each test
// makes exactly the file it needs (a resolution, a page with its own crop box).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace placedfiles {

inline void Put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

inline uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An RGB PNG of one colour; `dpi` 0 writes no resolution (readers take 72).
inline std::string PNG(int width, int height, double dpi = 0, uint8_t r = 255, uint8_t g = 0, uint8_t b = 0) {
    auto chunk = [](std::string& out, const char* type, const std::string& data) {
        Put32(out, static_cast<uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        out += body;
        Put32(out, Crc32(body));
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, static_cast<uint32_t>(width));
    Put32(ihdr, static_cast<uint32_t>(height));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(png, "IHDR", ihdr);
    if (dpi > 0) {
        std::string phys;
        const auto ppm = static_cast<uint32_t>(std::lround(dpi / 0.0254));
        Put32(phys, ppm);
        Put32(phys, ppm);
        phys += '\x01';  // per metre
        chunk(png, "pHYs", phys);
    }
    // The rows, each with filter byte 0, in stored (uncompressed) deflate blocks.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) raw += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
    std::string z = "\x78\x01";
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z += raw.substr(at, n);
    }
    uint32_t a = 1, bsum = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        bsum = (bsum + a) % 65521;
    }
    Put32(z, (bsum << 16) | a);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// A baseline JPEG's markers up to the scan: enough for a reader of the header.
inline std::string JPEGHeader(int width, int height, int dpi) {
    std::string j = "\xFF\xD8";
    j += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01", 12);  // APP0, version 1.1, dots per inch
    j += static_cast<char>(dpi >> 8);
    j += static_cast<char>(dpi & 0xFF);
    j += static_cast<char>(dpi >> 8);
    j += static_cast<char>(dpi & 0xFF);
    j += std::string("\x00\x00", 2);
    j += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');  // one quantisation table
    j += std::string("\xFF\xC0\x00\x0B\x08", 5);                              // SOF0, 8 bits
    j += static_cast<char>(height >> 8);
    j += static_cast<char>(height & 0xFF);
    j += static_cast<char>(width >> 8);
    j += static_cast<char>(width & 0xFF);
    j += std::string("\x01\x01\x11\x00", 4);                 // one component, 1x1, table 0
    j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);  // SOS
    j += "\xFF\xD9";
    return j;
}

// A little-endian TIFF header with width, length and a resolution per inch.
inline std::string TIFFHeader(int width, int height, int dpi) {
    std::string t = std::string("II*\0", 4);
    auto le16 = [&](uint32_t v) { t += static_cast<char>(v & 0xFF); t += static_cast<char>((v >> 8) & 0xFF); };
    auto le32 = [&](uint32_t v) { le16(v & 0xFFFF); le16(v >> 16); };
    le32(8);
    const uint32_t entries = 10;
    const uint32_t rationals = 8 + 2 + entries * 12 + 4;
    le16(entries);
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        le16(tag); le16(type); le32(count); le32(value);
    };
    entry(256, 4, 1, static_cast<uint32_t>(width));   // width
    entry(257, 4, 1, static_cast<uint32_t>(height));  // length
    entry(258, 3, 1, 8);                              // bits per sample
    entry(259, 3, 1, 1);                              // no compression
    entry(262, 3, 1, 1);                              // black is zero
    entry(273, 4, 1, rationals + 16);                 // strip offset
    entry(278, 4, 1, static_cast<uint32_t>(height));  // rows per strip
    entry(279, 4, 1, static_cast<uint32_t>(width * height));
    entry(282, 5, 1, rationals);                      // x resolution
    entry(283, 5, 1, rationals + 8);                  // y resolution
    le32(0);
    le32(static_cast<uint32_t>(dpi)); le32(1);
    le32(static_cast<uint32_t>(dpi)); le32(1);
    t += std::string(static_cast<size_t>(width * height), '\x80');
    return t;
}

struct PDFPage {
    double width, height;  // media box from (0, 0)
    double cropLeft = -1, cropBottom = 0, cropRight = 0, cropTop = 0;  // a crop box when cropLeft >= 0
    std::vector<std::string> fonts = {};  // Type 1 fonts the page names as resources (base font names)
};

// A PDF of the given pages, each with a filled square so that it has marks.
inline std::string PDF(const std::vector<PDFPage>& pages) {
    std::vector<std::string> objects;
    std::vector<std::string> fontObjects;
    std::string kids;
    const size_t first = 3;
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(first + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    auto num = [](double v) { return std::to_string(v); };
    for (size_t i = 0; i < pages.size(); ++i) {
        const PDFPage& p = pages[i];
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(p.width) + " " + num(p.height) + "]";
        if (p.cropLeft >= 0) {
            page += " /CropBox [" + num(p.cropLeft) + " " + num(p.cropBottom) + " " + num(p.cropRight) + " " +
                    num(p.cropTop) + "]";
        }
        if (!p.fonts.empty()) {
            // The fonts are objects after every page's two: numbered from 3 + 2 x pages on.
            page += " /Resources << /Font <<";
            for (size_t f = 0; f < p.fonts.size(); ++f) {
                fontObjects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" + p.fonts[f] + " >>");
                page += " /F" + std::to_string(f) + " " + std::to_string(first + 2 * pages.size() + fontObjects.size() - 1) +
                        " 0 R";
            }
            page += " >> >>";
        }
        page += " /Contents " + std::to_string(first + 2 * i + 1) + " 0 R >>";
        objects.push_back(page);
        const std::string content = "0 0 1 rg 10 10 50 50 re f";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects.insert(objects.end(), fontObjects.begin(), fontObjects.end());
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

inline std::string EPS(double llx, double lly, double urx, double ury) {
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: " + std::to_string(llx) + " " + std::to_string(lly) + " " +
           std::to_string(urx) + " " + std::to_string(ury) + "\n%%EndComments\nnewpath 0 0 moveto\nshowpage\n";
}

// Writes `bytes` to `dir`/`name` and answers the path.
inline std::string Make(const std::string& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    WriteFile(path, bytes);
    return path;
}

}  // namespace placedfiles
