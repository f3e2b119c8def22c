// Paths embedded in a picture's file (EmbeddedPaths.h).
#include "EmbeddedPaths.h"

#include "../place/MemoryTIFF.h"
#include "../place/PictureLibraries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

namespace hostimpl {
namespace layout {

namespace {

// JPEG markers the scan for image resources tells apart.
constexpr uint8 kStartOfScan = 0xDA, kEndOfImage = 0xD9, kApp13 = 0xED;
constexpr uint8 kTemporary = 0x01, kFirstRestart = 0xD0, kLastRestart = 0xD7;  // markers without a length

uint16 Get16(const uint8* p) { return static_cast<uint16>((p[0] << 8) | p[1]); }
uint32 Get32(const uint8* p) {
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}
// A signed 8.24 fixed-point number.
PMReal GetFixed(const uint8* p) { return static_cast<int32_t>(Get32(p)) / 16777216.0; }

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// The tag's bytes of an opened TIFF (null: libtiff refused it), which it closes.
bool TiffResources(TIFF* opened, const std::string& name, const TiffMessages& messages, std::vector<uint8>& block,
                   std::string& problem) {
    std::unique_ptr<TIFF, TiffCloser> tiff(opened);
    block.clear();
    if (!tiff) {
        problem = name + " is a damaged TIFF file" + (messages.Last().empty() ? "" : " (" + messages.Last() + ")");
        return false;
    }
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_PHOTOSHOP, &count, &data) && data && count) {
        const uint8* bytes = static_cast<const uint8*>(data);
        block.assign(bytes, bytes + count);
    }
    return true;
}

// The APP13 "Photoshop 3.0" segments of a JPEG, joined in file order (a block too long for one
// segment is split over several). The scan stops where the picture's data starts.
bool JpegResources(const std::string& file, std::vector<uint8>& block, std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot open " + file;
        return false;
    }
    in.seekg(0, std::ios::end);
    const uint64 size = static_cast<uint64>(in.tellg());
    in.seekg(2);  // past the start-of-image marker
    static constexpr char kSignature[] = "Photoshop 3.0";  // with its closing zero: 14 bytes
    constexpr size_t kSignatureBytes = sizeof(kSignature);
    auto damaged = [&](const std::string& why) {
        problem = file + " is a damaged JPEG file (" + why + ")";
        block.clear();
        return false;
    };
    for (;;) {
        // A file that ends after its last whole segment has given all it holds.
        if (in.peek() == std::ifstream::traits_type::eof()) return true;
        uint8 marker[2];
        if (!in.read(reinterpret_cast<char*>(marker), 2)) return damaged("it ends inside a marker");
        if (marker[0] != 0xFF) return damaged("no marker at byte " + std::to_string(uint64(in.tellg()) - 2));
        while (marker[1] == 0xFF) {
            if (!in.read(reinterpret_cast<char*>(&marker[1]), 1)) return damaged("it ends inside a marker");
        }
        const uint8 code = marker[1];
        if (code == kStartOfScan || code == kEndOfImage) return true;
        if (code == kTemporary || (code >= kFirstRestart && code <= kLastRestart)) continue;
        uint8 length[2];
        if (!in.read(reinterpret_cast<char*>(length), 2)) return damaged("it ends inside a segment's length");
        const uint64 at = static_cast<uint64>(in.tellg());
        const uint16 bytes = Get16(length);
        if (bytes < 2) return damaged("a segment's length " + std::to_string(bytes) + " is less than 2");
        if (at + bytes - 2 > size) return damaged("a segment of " + std::to_string(bytes) + " bytes runs past the file's end");
        std::vector<uint8> data(bytes - 2u);
        if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
            return damaged("a segment cannot be read");
        }
        if (code == kApp13 && data.size() >= kSignatureBytes && std::memcmp(data.data(), kSignature, kSignatureBytes) == 0) {
            block.insert(block.end(), data.begin() + kSignatureBytes, data.end());
        }
    }
}

}  // namespace

bool ReadImageResources(const std::string& file, std::vector<uint8>& block, std::string& problem) {
    block.clear();
    std::vector<uint8> head;
    if (!ReadFileHead(file, head)) {
        problem = "cannot open " + file;
        return false;
    }
    if (IsJPEGHead(head)) return JpegResources(file, block, problem);
    if (!IsTIFFHead(head)) return true;  // PNG and PDF files carry no image resources
    const TiffMessages messages;
    return TiffResources(TIFFOpen(file.c_str(), "r"), file, messages, block, problem);
}

bool ReadImageResources(const std::vector<uint8>& tiff, std::vector<uint8>& block, std::string& problem) {
    const TiffMessages messages;
    MemoryTIFF memory(tiff);
    return TiffResources(memory.Open("the embedded picture"), "the embedded picture", messages, block, problem);
}

bool PathResources(const std::vector<uint8>& block, std::vector<std::vector<uint8>>& paths, std::string& problem) {
    paths.clear();
    const size_t size = block.size();
    size_t at = 0;
    auto damaged = [&](const std::string& why) {
        problem = "the picture's image resources are damaged: " + why;
        paths.clear();
        return false;
    };
    while (at < size) {
        // Some writers pad the block with zeros after the last resource.
        if (std::all_of(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), [](uint8 b) { return b == 0; })) break;
        const std::string where = " of the resource at byte " + std::to_string(at);
        // Signature, id and the name's length byte.
        if (size - at < 7) return damaged("the header" + where + " runs past the block");
        if (std::memcmp(&block[at], "8BIM", 4) != 0) return damaged("no resource signature at byte " + std::to_string(at));
        const uint16 id = Get16(&block[at + 4]);
        size_t name = 1 + size_t(block[at + 6]);
        name += name % 2;
        if (size - at - 6 < name + 4) return damaged("the header" + where + " runs past the block");
        const size_t dataAt = at + 6 + name + 4;
        const uint32 length = Get32(&block[dataAt - 4]);
        if (length > size - dataAt) {
            return damaged("the data" + where + " (" + std::to_string(length) + " bytes) runs past the block");
        }
        if (id >= kFirstPathResource && id <= kLastPathResource) {
            paths.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(dataAt),
                               block.begin() + static_cast<std::ptrdiff_t>(dataAt + length));
        }
        at = std::min(size, dataAt + length + length % 2);
    }
    return true;
}

namespace {

// The polyline through a cubic Bezier curve from p[0] to p[3] appended to `out` (without p[0]):
// the curve is halved until each piece's control points lie within `tolerance` of its chord once
// carried by the linear part of `toPage`. A piece lies inside the hull of its control points, so
// it strays from the chord no more than they do. False once `out` would pass `limit` points.
bool Flatten(const std::array<PMPoint, 4>& p, const PMMatrix& toPage, PMReal tolerance, int depth, size_t limit,
             ClipOutline& out) {
    auto carried = [&](const PMPoint& v) {
        const PMReal x = v.X() - p[0].X(), y = v.Y() - p[0].Y();
        return PMPoint(toPage.A() * x + toPage.C() * y, toPage.B() * x + toPage.D() * y);
    };
    const PMPoint chord = carried(p[3]);
    const PMReal length2 = chord.X() * chord.X() + chord.Y() * chord.Y();
    auto away = [&](const PMPoint& v) {
        const PMPoint q = carried(v);
        PMReal t = length2 == 0 ? 0 : (q.X() * chord.X() + q.Y() * chord.Y()) / length2;
        t = std::max<PMReal>(0, std::min<PMReal>(1, t));
        return std::hypot(q.X() - t * chord.X(), q.Y() - t * chord.Y());
    };
    // Halving twenty times leaves pieces a millionth of the curve: flat at any size the layout has.
    if (depth == 20 || std::max(away(p[1]), away(p[2])) <= tolerance) {
        if (out.size() >= limit) return false;
        out.push_back(p[3]);
        return true;
    }
    auto mid = [](const PMPoint& a, const PMPoint& b) { return PMPoint((a.X() + b.X()) / 2, (a.Y() + b.Y()) / 2); };
    const PMPoint p01 = mid(p[0], p[1]), p12 = mid(p[1], p[2]), p23 = mid(p[2], p[3]);
    const PMPoint p012 = mid(p01, p12), p123 = mid(p12, p23), half = mid(p012, p123);
    return Flatten({p[0], p01, p012, half}, toPage, tolerance, depth + 1, limit, out) &&
           Flatten({half, p123, p23, p[3]}, toPage, tolerance, depth + 1, limit, out);
}

// Repeated points, and points on the straight line through their neighbours, leave the shape as
// it is but give the inset step edges without length or direction.
void DropStraightPoints(ClipOutline& outline) {
    auto straight = [](const PMPoint& a, const PMPoint& b, const PMPoint& c) {
        return (b.X() - a.X()) * (c.Y() - b.Y()) - (b.Y() - a.Y()) * (c.X() - b.X()) == 0;
    };
    // One pass, each point pushed and popped at most once: a damaged file may hold a million
    // points on one line.
    ClipOutline kept;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const PMPoint& p = outline[i];
        while (kept.size() >= 2 && straight(kept[kept.size() - 2], kept.back(), p)) kept.pop_back();
        if (kept.empty() || kept.back() != p) kept.push_back(p);
    }
    // Then across the seam, where the last points meet the first.
    size_t first = 0;
    while (kept.size() - first >= 3) {
        if (straight(kept[kept.size() - 2], kept.back(), kept[first])) {
            kept.pop_back();
        } else if (straight(kept.back(), kept[first], kept[first + 1])) {
            ++first;
        } else {
            break;
        }
    }
    outline.assign(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end());
    if (!outline.empty()) outline.push_back(outline.front());
}

struct Knot {
    PMPoint before, anchor, after;
};

}  // namespace

bool PathOutlines(const std::vector<uint8>& path, const PMRect& inner, const PMMatrix& toPage, PMReal tolerance,
                  std::vector<ClipOutline>& outlines, std::string& problem) {
    outlines.clear();
    auto damaged = [&](const std::string& why) {
        problem = "the picture's embedded path is damaged: " + why;
        outlines.clear();
        return false;
    };
    if (path.size() % kPathRecordBytes != 0) {
        return damaged("its " + std::to_string(path.size()) + " bytes are no whole number of " +
                       std::to_string(kPathRecordBytes) + "-byte records");
    }
    const size_t records = path.size() / kPathRecordBytes;
    auto point = [&](const uint8* p) {
        return PMPoint(inner.Left() + GetFixed(p + 4) * inner.Width(), inner.Top() + GetFixed(p) * inner.Height());
    };
    size_t points = 0;
    for (size_t r = 0; r < records;) {
        const uint8* record = &path[r * kPathRecordBytes];
        const uint16 selector = Get16(record);
        ++r;
        if (selector == kFillRuleRecord || selector == kClipboardRecord || selector == kInitialFillRecord) continue;
        if (selector != kClosedSubpathLength && selector != kOpenSubpathLength) {
            return damaged("record " + std::to_string(r - 1) + " (selector " + std::to_string(selector) +
                           ") is no subpath's start");
        }
        const bool closed = selector == kClosedSubpathLength;
        const size_t count = Get16(record + 2);
        if (count > records - r) {
            return damaged("subpath " + std::to_string(r - 1) + " counts " + std::to_string(count) + " knots, but " +
                           std::to_string(records - r) + " records follow");
        }
        std::vector<Knot> knots;
        for (size_t k = 0; k < count; ++k, ++r) {
            const uint8* knot = &path[r * kPathRecordBytes];
            const uint16 kind = Get16(knot);
            if (closed ? (kind != kClosedLinkedKnot && kind != kClosedUnlinkedKnot)
                       : (kind != kOpenLinkedKnot && kind != kOpenUnlinkedKnot)) {
                return damaged("record " + std::to_string(r) + " (selector " + std::to_string(kind) + ") is no knot of " +
                               (closed ? "a closed" : "an open") + " subpath");
            }
            knots.push_back({point(knot + 2), point(knot + 10), point(knot + 18)});
        }
        if (knots.empty()) continue;
        ClipOutline outline{knots.front().anchor};
        const size_t segments = closed ? knots.size() : knots.size() - 1;
        for (size_t i = 0; i < segments; ++i) {
            const Knot& from = knots[i];
            const Knot& to = knots[(i + 1) % knots.size()];
            const std::array<PMPoint, 4> curve{from.anchor, from.after, to.before, to.anchor};
            // The outlines kept so far may already hold every point allowed: then no room is left
            // (the limit must not wrap below zero into no limit at all).
            const size_t room = size_t(kMaxClipPoints) - points;
            if (!Flatten(curve, toPage, tolerance, 0, room == 0 ? 0 : room - 1, outline)) {
                return damaged("its curves need more than " + std::to_string(kMaxClipPoints) + " points");
            }
        }
        if (!closed || outline.back() != outline.front()) outline.push_back(outline.front());
        DropStraightPoints(outline);
        if (outline.size() < 4 || SignedArea2(outline) == 0) continue;
        // Every subpath is an outer edge, whichever way it was drawn.
        if (SignedArea2(outline) < 0) std::reverse(outline.begin(), outline.end());
        points += outline.size();
        if (points > size_t(kMaxClipPoints) || outlines.size() >= size_t(kMaxClipOutlines)) {
            return damaged("it has more than " + std::to_string(kMaxClipOutlines) + " outlines or " +
                           std::to_string(kMaxClipPoints) + " points");
        }
        outlines.push_back(std::move(outline));
    }
    return true;
}

}  // namespace layout
}  // namespace hostimpl
