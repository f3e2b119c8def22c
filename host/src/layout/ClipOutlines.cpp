// Outlines of clipping paths (ClipOutlines.h).
#include "ClipOutlines.h"

#include "../ui/PictureFiles.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace hostimpl {
namespace layout {

// Builds closed outlines from rectangles, by insetting, and by tracing pixels. For a picture,
// TracePictureOutlines lets ReadMask decide which pixels are kept, TraceMask links their borders
// into loops in pixel units, and the loops are then scaled into the inner rectangle. Direction
// carries meaning along this path: kept areas run clockwise and have a positive area, holes a
// negative one, which is how holes are found and dropped. The area computed here adds the closing
// edge when the last point does not repeat the first, so open and closed lists give the same
// result.
PMReal SignedArea2(const ClipOutline& outline) {
    PMReal area = 0;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        area += outline[i].X() * outline[i + 1].Y() - outline[i + 1].X() * outline[i].Y();
    }
    if (!outline.empty() && outline.front() != outline.back()) {
        area += outline.back().X() * outline.front().Y() - outline.front().X() * outline.back().Y();
    }
    return area;
}

ClipOutline RectOutline(const PMRect& r) {
    return {PMPoint(r.Left(), r.Top()), PMPoint(r.Right(), r.Top()), PMPoint(r.Right(), r.Bottom()),
            PMPoint(r.Left(), r.Bottom()), PMPoint(r.Left(), r.Top())};
}

bool InsetOutline(const ClipOutline& in, PMReal inset, ClipOutline& out) {
    // Working on a copy lets `in` and `out` be the same object. The repeated closing point is
    // removed because it would form an edge of length zero, which is refused below.
    ClipOutline pts = in;
    if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    const size_t n = pts.size();
    if (n < 3) return false;
    PMReal area = 0;
    for (size_t i = 0; i < n; ++i) {
        const PMPoint& a = pts[i];
        const PMPoint& b = pts[(i + 1) % n];
        area += a.X() * b.Y() - b.X() * a.Y();
    }
    if (area == 0) return false;
    // Inwards is to the right of each edge for a positive area (y growing downwards).
    const PMReal side = area > 0 ? 1 : -1;
    struct Line {
        PMPoint p, d;
    };
    std::vector<Line> lines;
    for (size_t i = 0; i < n; ++i) {
        const PMPoint a = pts[i], b = pts[(i + 1) % n];
        const PMReal dx = b.X() - a.X(), dy = b.Y() - a.Y(), len = std::hypot(dx, dy);
        // Two equal neighbouring points give no direction to move the edge in, and the normal
        // would divide by zero.
        if (len == 0) return false;
        // For a clockwise 10 by 10 square at the origin the top edge runs (10, 0), so its normal
        // is (0, 1), and an inset of 2 moves the edge down to y = 2.
        const PMPoint normal(-dy / len * side, dx / len * side);
        lines.push_back({PMPoint(a.X() + normal.X() * inset, a.Y() + normal.Y() * inset), PMPoint(dx, dy)});
    }
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        // Corner i is where the edge arriving at point i meets the edge leaving it, so the corners
        // keep the order of the points.
        const Line& l1 = lines[(i + n - 1) % n];
        const Line& l2 = lines[i];
        const PMReal cross = l1.d.X() * l2.d.Y() - l1.d.Y() * l2.d.X();
        // Parallel neighbours have no single meeting point, so an outline with an extra point in
        // the middle of a straight side is refused too. The loops from TraceMask hold corners only
        // and do not run into this.
        if (cross == 0) return false;
        // t is how far along l1 the crossing lies. In the square above, the left edge starts at
        // (2, 10) with direction (0, -10) and the top edge at (0, 2) with (10, 0); cross is 100, t
        // is 0.8, and the corner is (2, 2).
        const PMReal t = ((l2.p.X() - l1.p.X()) * l2.d.Y() - (l2.p.Y() - l1.p.Y()) * l2.d.X()) / cross;
        out.emplace_back(l1.p.X() + l1.d.X() * t, l1.p.Y() + l1.d.Y() * t);
    }
    PMReal newArea = 0;
    for (size_t i = 0; i < n; ++i) newArea += out[i].X() * out[(i + 1) % n].Y() - out[(i + 1) % n].X() * out[i].Y();
    if (newArea * area <= 0) {
        out.clear();
        return true;  // turned inside out: nothing is left
    }
    // The result is always closed, even if the input came without its closing point.
    out.push_back(out.front());
    return true;
}


namespace {

// The kept pixels of a picture, row by row.
struct Mask {
    int32 width = 0, height = 0;
    std::vector<uint8> kept;
    bool At(int32 x, int32 y) const {
        // Pixels outside the picture count as dropped, so kept pixels at its rim get their border
        // edges without a special case.
        return x >= 0 && y >= 0 && x < width && y < height && kept[static_cast<size_t>(y) * width + x];
    }
};

// The picture's pixels are read as drawing reads them, within the same size limits; a PDF page is
// rendered at one pixel a point of the graphic's inner bounds.
bool ReadMask(const std::string& file, int pdfPage, const ClipSettings& s, const PMRect& inner, Mask& mask,
              std::string& problem) {
    const Surface surface = DecodePlacedFile(file, pdfPage, inner.Width(), inner.Height(), &problem);
    if (!surface) return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface.get());
    mask.width = cairo_image_surface_get_width(surface.get());
    mask.height = cairo_image_surface_get_height(surface.get());
    const bool alpha = format == CAIRO_FORMAT_ARGB32;
    if (s.type == ClipPathType::kAlphaChannel && (!alpha || s.index > 0)) {
        problem = alpha ? "the picture has no channel " + std::to_string(s.index) : "the picture has no alpha channel";
        return false;
    }
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        problem = "the picture's pixel format cannot be traced";
        return false;
    }
    // Cairo requires a flush before the pixels are read directly, so that pending drawing reaches
    // memory.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    mask.kept.assign(static_cast<size_t>(mask.width) * mask.height, 0);
    for (int32 y = 0; y < mask.height; ++y) {
        // The stride counts bytes and may exceed width times four, so each row is located by it. A
        // pixel is a 32-bit word in the machine's byte order, which is why the channels are taken
        // by shifts.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int32 x = 0; x < mask.width; ++x) {
            const uint32_t p = row[x];
            // In RGB24 the top byte is unused, so such pixels are treated as opaque.
            const int a = alpha ? static_cast<int>(p >> 24) : 255;
            bool keep = false;
            if (s.type == ClipPathType::kAlphaChannel) {
                keep = a > s.threshold;
            } else {
                // Premultiplied colour laid over white, then its darkness.
                const int r = static_cast<int>((p >> 16) & 0xFF) + 255 - a;
                const int g = static_cast<int>((p >> 8) & 0xFF) + 255 - a;
                const int b = static_cast<int>(p & 0xFF) + 255 - a;
                // Weights in thousandths, so that a grey's luminance is its own value exactly.
                const PMReal luminance = (299 * r + 587 * g + 114 * b) / 1000.0;
                // Half-transparent black, 0x80000000, has a = 128. Each channel becomes 0 + 127,
                // the luminance is 127 and the darkness 128, so it is kept at threshold 127 but
                // not at 128.
                keep = 255 - luminance > s.threshold;
            }
            // Comparing with != flips the decision when invert is set.
            mask.kept[static_cast<size_t>(y) * mask.width + x] = (keep != s.invert) ? 1 : 0;
        }
    }
    return true;
}

// The edges between kept and dropped pixels, linked into closed outlines along the pixel grid,
// clockwise around kept pixels (so holes run the other way). Corners only: straight runs are one
// edge.
std::vector<std::vector<std::array<int32, 2>>> TraceMask(const Mask& m) {
    struct Edge {
        int32 x0, y0, x1, y1;
        bool used = false;
    };
    std::vector<Edge> edges;
    std::unordered_map<int64, std::array<int32, 2>> from;  // vertex -> up to two edges leaving it
    // A row of pixels has width + 1 grid corners, hence the factor. With width 3, corner (3, 0)
    // gets key 3 and (0, 1) gets 4; multiplying by the width alone would make them collide.
    auto key = [&](int32 x, int32 y) { return int64(y) * (int64(m.width) + 1) + x; };
    auto add = [&](int32 x0, int32 y0, int32 x1, int32 y1) {
        auto it = from.emplace(key(x0, y0), std::array<int32, 2>{-1, -1}).first;
        // The first free slot takes the edge's index. Two slots are enough, because two edges
        // leave a corner only where kept pixels touch diagonally.
        it->second[it->second[0] < 0 ? 0 : 1] = static_cast<int32>(edges.size());
        edges.push_back({x0, y0, x1, y1});
    };
    for (int32 y = 0; y < m.height; ++y) {
        for (int32 x = 0; x < m.width; ++x) {
            if (!m.At(x, y)) continue;
            // The four sides are directed so that the kept pixel lies to the right of travel: top
            // rightwards, right side down, bottom leftwards, left side up. This gives the loops
            // their clockwise sense.
            if (!m.At(x, y - 1)) add(x, y, x + 1, y);
            if (!m.At(x + 1, y)) add(x + 1, y, x + 1, y + 1);
            if (!m.At(x, y + 1)) add(x + 1, y + 1, x, y + 1);
            if (!m.At(x - 1, y)) add(x, y + 1, x, y);
        }
    }
    std::vector<std::vector<std::array<int32, 2>>> loops;
    for (size_t start = 0; start < edges.size(); ++start) {
        if (edges[start].used) continue;
        std::vector<std::array<int32, 2>> loop;
        size_t e = start;
        // Every corner has as many edges arriving as leaving, so the walk always finds a next edge
        // and stops on reaching a used one. Marking edges as used puts each into exactly one loop.
        while (!edges[e].used) {
            Edge& edge = edges[e];
            edge.used = true;
            const int32 dx = edge.x1 - edge.x0, dy = edge.y1 - edge.y0;
            loop.push_back({edge.x0, edge.y0});
            const std::array<int32, 2>& next = from.at(key(edge.x1, edge.y1));
            // Where two kept pixels touch at a corner only, turn right (towards the kept pixel),
            // so that each stays its own outline.
            size_t pick = static_cast<size_t>(next[0]);
            if (next[1] >= 0) {
                const Edge& a = edges[static_cast<size_t>(next[0])];
                // With y growing downwards, a right turn takes direction (dx, dy) to (-dy, dx):
                // from rightwards (1, 0) to downwards (0, 1). If that edge is already used, the
                // other one is tried.
                const bool aTurnsRight = (a.x1 - a.x0) == -dy && (a.y1 - a.y0) == dx;
                const size_t other = static_cast<size_t>(next[1]);
                pick = aTurnsRight ? (edges[pick].used ? other : pick) : (edges[other].used ? pick : other);
            }
            e = pick;
        }
        // Keep corners alone.
        std::vector<std::array<int32, 2>> corners;
        const size_t n = loop.size();
        for (size_t i = 0; i < n; ++i) {
            const auto& prev = loop[(i + n - 1) % n];
            const auto& here = loop[i];
            const auto& next = loop[(i + 1) % n];
            // The cross product is zero while the direction stays the same. A run of three pixels
            // in a row has eight unit edges and keeps four corners.
            const int64 cross = int64(here[0] - prev[0]) * (next[1] - here[1]) - int64(here[1] - prev[1]) * (next[0] - here[0]);
            if (cross != 0) corners.push_back(here);
        }
        if (corners.size() >= 4) loops.push_back(std::move(corners));
    }
    return loops;
}

}  // namespace

bool TracePictureOutlines(const std::string& file, int32 pdfPage, const ClipSettings& s, const PMRect& inner,
                          std::vector<ClipOutline>& outlines, std::string& problem) {
    outlines.clear();
    Mask mask;
    if (!ReadMask(file, pdfPage, s, inner, mask, problem)) return false;
    // No pixels means no outlines, which is a success; it also keeps the divisions below from
    // dividing by zero.
    if (mask.width == 0 || mask.height == 0) return true;
    // Loop points are grid corners from 0 to the width, so the last one lands on the right edge of
    // `inner`. For 50 pixels over a width of 100, each step is 2.
    const PMReal sx = inner.Width() / mask.width, sy = inner.Height() / mask.height;
    // After inverting, dropped areas inside the picture are holes in what is kept; without them
    // only the outer edge would remain.
    const bool keepHoles = s.insideEdges || s.invert;
    for (const auto& loop : TraceMask(mask)) {
        ClipOutline outline;
        for (const auto& p : loop) outline.emplace_back(inner.Left() + p[0] * sx, inner.Top() + p[1] * sy);
        outline.push_back(outline.front());
        if (!keepHoles && SignedArea2(outline) < 0) continue;
        outlines.push_back(std::move(outline));
    }
    return true;
}

}  // namespace layout
}  // namespace hostimpl
