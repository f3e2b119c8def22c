// The recording graphics port, its rendering with cairo (PNG, TIFF, EPS), and drawing a document's
// pages through a port.
#include "GraphicsPort.h"

#include "../HostFiles.h"
#include "PictureFiles.h"
#include "../layout/LayoutInternal.h"
#include "../text/TextInternal.h"
#include "FontManager.h"
#include "FrameFitting.h"
#include "IAdornmentList.h"
#include "IGeometry.h"
#include "IPageItemData.h"
#include "ISwatchList.h"
#include "IWidgets.h"
#include "LayoutUtils.h"
#include "WorkspaceUtils.h"

#include <cairo-ft.h>
#include <cairo-ps.h>
#include <cairo.h>

#include "../LeakChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Fills values from the front; what each place means depends on the kind, and Replay and Describe
// read them by the same positions. The list must not be longer than the array; the longest one
// passed here has six numbers.
PortCall Call(PortCall::Kind kind, std::initializer_list<PMReal> values = {}) {
    PortCall c;
    c.kind = kind;
    size_t i = 0;
    for (PMReal v : values) c.values[i++] = v;
    return c;
}

PMReal Unit(PMReal v) { return std::isnan(v) ? 0 : std::clamp<PMReal>(v, 0, 1); }

// At most two decimals without trailing zeros: 12.5 gives "12.5" and 100 gives "100", as the point
// stops the stripping. A tiny negative such as -0.001 prints as "-0.00", shrinks to "-0" and is
// returned as "0".
std::string Number(PMReal v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Numbers(const PortCall& c, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += " " + Number(c.values[i]);
    return s;
}

}  // namespace

// Besides recording the call, the port keeps a transform stack of its own, so that fMatrix is
// right while drawing goes on, long before cairo replays anything.
void RecordingPort::Save() {
    fCalls.push_back(Call(PortCall::kSave));
    fSaved.push_back(fMatrix);
}
void RecordingPort::Restore() {
    fCalls.push_back(Call(PortCall::kRestore));
    // An unpaired restore keeps the transform, as cairo's replay of it does.
    if (fSaved.empty()) return;
    fMatrix = fSaved.back();
    fSaved.pop_back();
}
void RecordingPort::SetColor(PMReal red, PMReal green, PMReal blue) {
    // Limited when recorded, so Describe shows the same colour that Replay draws.
    fCalls.push_back(Call(PortCall::kColor, {Unit(red), Unit(green), Unit(blue)}));
}
// A negative width is recorded as 0.
void RecordingPort::SetLineWidth(PMReal width) { fCalls.push_back(Call(PortCall::kLineWidth, {std::max<PMReal>(width, 0)})); }
void RecordingPort::Rectangle(const PMRect& r, bool fill) {
    // Recorded as edges, not as width and height; Replay subtracts when it hands the rectangle to
    // cairo.
    PortCall c = Call(PortCall::kRectangle, {r.Left(), r.Top(), r.Right(), r.Bottom()});
    c.fill = fill;
    fCalls.push_back(c);
}
void RecordingPort::Line(const PMPoint& a, const PMPoint& b) {
    fCalls.push_back(Call(PortCall::kLine, {a.X(), a.Y(), b.X(), b.Y()}));
}
void RecordingPort::SetFont(const PMString& family, PMReal size, const PMString& style) {
    PortCall c = Call(PortCall::kFont, {size});
    c.family = family;
    c.style = style;
    fCalls.push_back(c);
}
void RecordingPort::ShowText(const PMPoint& at, const WideString& text) {
    PortCall c = Call(PortCall::kText, {at.X(), at.Y()});
    c.text = text;
    fCalls.push_back(c);
}
// Recorded as a text call at the first character's place, so that it describes as ShowText does.
void RecordingPort::ShowPlacedText(PMReal y, const WideString& text, const std::vector<PMReal>& xs) {
    // With no positions the call starts at x 0, and Replay, finding xs empty, draws it as plain
    // text.
    PortCall c = Call(PortCall::kText, {xs.empty() ? 0 : xs.front(), y});
    c.text = text;
    c.xs = xs;
    fCalls.push_back(c);
}
void RecordingPort::Clip(const PMRect& r) { fCalls.push_back(Call(PortCall::kClip, {r.Left(), r.Top(), r.Right(), r.Bottom()})); }
void RecordingPort::Concat(const PMMatrix& m) {
    // Recorded in the order a, b, c, d, tx, ty, which is also the order cairo_matrix_init expects
    // in Replay.
    fCalls.push_back(Call(PortCall::kConcat, {m.A(), m.B(), m.C(), m.D(), m.Tx(), m.Ty()}));
    // The new transform applies before the ones already in force.
    fMatrix = m * fMatrix;
}
void RecordingPort::ClipPath(const std::vector<PMPoint>& polygon) { ClipOutlines({polygon}); }
// The outlines form one clip together, so one can be a hole in another; clipping to them one after
// the other would leave just their intersection.
void RecordingPort::ClipOutlines(const std::vector<std::vector<PMPoint>>& outlines) {
    PortCall c = Call(PortCall::kClipPath);
    c.outlines = outlines;
    fCalls.push_back(c);
}
void RecordingPort::PlacedFile(const PMRect& r, const PMString& path, int32 pdfPage, bool transparentPaper) {
    // Page number and paper flag travel as numbers in places 4 and 5 after the four edges; Replay
    // turns them back into an int and a bool.
    PortCall c = Call(PortCall::kPlacedFile,
                      {r.Left(), r.Top(), r.Right(), r.Bottom(), PMReal(pdfPage), PMReal(transparentPaper ? 1 : 0)});
    c.file = path.GetUTF8String();
    fCalls.push_back(c);
}

// The recording shares the picture's bytes instead of copying them, and keeps them alive as long
// as the call exists.
void RecordingPort::EmbeddedPicture(const PMRect& r, std::shared_ptr<const std::vector<uint8>> tiff) {
    PortCall c = Call(PortCall::kEmbeddedPicture, {r.Left(), r.Top(), r.Right(), r.Bottom()});
    c.picture = std::move(tiff);
    fCalls.push_back(c);
}

void RecordingPort::Icon(const PMRect& r, PluginID plugin, int32 iconID) {
    fCalls.push_back(
        Call(PortCall::kIcon, {r.Left(), r.Top(), r.Right(), r.Bottom(), PMReal(plugin.Get()), PMReal(iconID)}));
}

std::vector<std::string> RecordingPort::Kinds() const {
    // Indexed by PortCall::Kind, so the names must stay in the order of that enumeration, and a
    // new kind needs a name here.
    static const char* const names[] = {"save", "restore", "color",     "line-width", "rect",     "line", "font",
                                        "text", "clip",    "concat",    "clip-path",  "placed",   "embedded", "icon"};
    std::vector<std::string> kinds;
    for (const PortCall& c : fCalls) kinds.push_back(names[c.kind]);
    return kinds;
}

// One line a call, the name first and then its values: a filled rectangle reads "rect 0 0 10 20
// fill". Line i belongs to call i.
std::vector<std::string> RecordingPort::Describe() const {
    std::vector<std::string> lines;
    const std::vector<std::string> kinds = Kinds();
    for (size_t i = 0; i < fCalls.size(); ++i) {
        const PortCall& c = fCalls[i];
        std::string line = kinds[i];
        switch (c.kind) {
            case PortCall::kSave:
            case PortCall::kRestore: break;
            case PortCall::kColor: line += Numbers(c, 3); break;
            case PortCall::kLineWidth: line += Numbers(c, 1); break;
            case PortCall::kRectangle: line += Numbers(c, 4) + (c.fill ? " fill" : " stroke"); break;
            case PortCall::kLine:
            case PortCall::kClip: line += Numbers(c, 4); break;
            case PortCall::kFont:
                line += " \"" + c.family.GetUTF8String() + "\"" + Numbers(c, 1);
                // The usual style goes unnamed: Helvetica at 9 points reads: font "Helvetica" 9.
                // Another style follows the size.
                if (c.style.GetUTF8String() != "Regular") line += " " + c.style.GetUTF8String();
                break;
            case PortCall::kText: line += Numbers(c, 2) + " \"" + c.text.GetUTF8String() + "\""; break;
            case PortCall::kConcat: line += Numbers(c, 6); break;
            case PortCall::kClipPath:
                for (size_t o = 0; o < c.outlines.size(); ++o) {
                    // A bar parts the outlines, because the coordinates alone would not show where
                    // one ends and the next begins.
                    if (o > 0) line += " |";
                    for (const PMPoint& p : c.outlines[o]) line += " " + Number(p.X()) + " " + Number(p.Y());
                }
                break;
            case PortCall::kPlacedFile:
                // For example: placed 0 0 100 50 "a.pdf" 2 transparent, where 2 is the page.
                line += Numbers(c, 4) + " \"" + c.file + "\" " + Number(c.values[4]) +
                        (c.values[5] != 0 ? " transparent" : "");
                break;
            case PortCall::kEmbeddedPicture:
                // The bytes are described by their count alone, 0 when there is no picture.
                line += Numbers(c, 4) + " " + std::to_string(c.picture ? c.picture->size() : 0);
                break;
            case PortCall::kIcon: {
                char ids[48];
                std::snprintf(ids, sizeof ids, " 0x%X %d", static_cast<unsigned>(c.values[4]),
                              static_cast<int>(c.values[5]));
                line += Numbers(c, 4) + ids;
                break;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Mixes the inks by plain arithmetic, without a colour profile. Cyan 100 at a tint of 50 gives red
// 0.5, green 1 and blue 1. When it returns false, rgb is left untouched, so callers must not read
// it.
bool hostimpl::SwatchColour(IDataBase* db, UID swatchUID, PMReal tintPercent, PMReal rgb[3]) {
    InterfacePtr<ISwatchInfo> swatch(UIDRef(db, swatchUID), UseDefaultIID());
    if (!swatchUID.IsValid() || !swatch || swatch->GetType() == SwatchType::kNone) return false;
    const CMYKValues ink = swatch->GetCMYK();
    const PMReal tint = std::clamp<PMReal>(tintPercent, 0, 100) / 100;
    // The share of light that the black ink lets through, not the ink itself: 25 percent black
    // gives 0.75.
    const PMReal black = 1 - ink.black / 100;
    const PMReal inks[3] = {ink.cyan, ink.magenta, ink.yellow};
    for (int i = 0; i < 3; ++i) {
        const PMReal full = (1 - inks[i] / 100) * black;
        // The tint moves the full colour towards white: at 100 it stays as it is, at 0 each
        // channel is 1.
        rgb[i] = 1 - tint * (1 - full);
    }
    return true;
}

namespace {

// A placed text call's glyphs, each at its character's x; false (nothing drawn) when the font does
// not map the text one glyph a character, so that the caller draws it as plain text.
bool ShowPlacedGlyphs(cairo_t* cr, const PortCall& c, bool outlines) {
    const std::string utf8 = c.text.GetUTF8String();
    // Null asks cairo to allocate the array, which is why cairo_glyph_free is called below, also
    // when the glyphs were not drawn.
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), c.values[0], c.values[1], utf8.c_str(),
                                         static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr,
                                         nullptr) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    // Characters as code points: the low half of a pair starts none.
    size_t characters = 0;
    // A character outside the basic plane takes two UTF-16 units but counts once: the unit from
    // 0xDC00 to 0xDFFF adds nothing. Positions in xs therefore go by code point, not by unit.
    for (char16_t unit : c.text.GetUTF16String()) characters += (unit >= 0xDC00 && unit < 0xE000) ? 0 : 1;
    // With a ligature, or with a character that yields several glyphs, the nth glyph would no
    // longer be the nth character and the positions would land on the wrong ones.
    const bool oneEach = static_cast<size_t>(count) == characters;
    if (oneEach) {
        // Past the positions given, glyphs keep their advances from the last one placed.
        PMReal shift = 0;
        for (int n = 0; n < count; ++n) {
            const size_t at = static_cast<size_t>(n);
            // Measured from cairo's own place for the glyph. With xs 10 and 20 and cairo's places
            // 10, 16 and 22, the shifts are 0 and 4; the third glyph keeps 4 and lands at 26.
            if (at < c.xs.size()) shift = c.xs[at] - glyphs[n].x;
            glyphs[n].x += shift;
            glyphs[n].y = c.values[1];
        }
        if (outlines) {
            // Drops any path left over, which would otherwise be filled along with the glyphs.
            cairo_new_path(cr);
            cairo_glyph_path(cr, glyphs, count);
            cairo_fill(cr);
        } else {
            cairo_show_glyphs(cr, glyphs, count);
        }
    }
    cairo_glyph_free(glyphs);
    return oneEach;
}

// Plays the calls on `cr`, whose user space is the calls' coordinates; with `outlines` text is
// filled as the outlines of its glyphs rather than shown in its font.
void Replay(cairo_t* cr, const std::vector<PortCall>& calls, std::vector<std::string>* undrawn,
            bool outlines = false) {
    // Calls made before any colour or line width is set draw in black, one unit wide. This also
    // replaces the white that RenderImage has just painted the ground with.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    for (const PortCall& c : calls) {
        const PMReal* v = c.values;
        switch (c.kind) {
            case PortCall::kSave: cairo_save(cr); break;
            case PortCall::kRestore: cairo_restore(cr); break;
            case PortCall::kColor: cairo_set_source_rgb(cr, v[0], v[1], v[2]); break;
            case PortCall::kLineWidth: cairo_set_line_width(cr, v[0]); break;
            case PortCall::kRectangle:
                cairo_rectangle(cr, v[0], v[1], v[2] - v[0], v[3] - v[1]);
                // Both calls consume the path, so the next shape starts from an empty one.
                c.fill ? cairo_fill(cr) : cairo_stroke(cr);
                break;
            case PortCall::kLine:
                cairo_move_to(cr, v[0], v[1]);
                cairo_line_to(cr, v[2], v[3]);
                cairo_stroke(cr);
                break;
            case PortCall::kFont: {
                // The face the composer measured with; a missing face draws in cairo's own.
                auto* face = static_cast<FT_Face>(hostimpl::FaceHandle(hostimpl::FindFontFace(c.family, c.style)));
                if (face) {
                    // cairo wraps the FreeType face without owning it, so the face must outlive
                    // whatever cairo still keeps of it.
                    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
                    cairo_set_font_face(cr, cf);
                    // The context has taken a reference of its own; this gives back the one from
                    // creating the font face.
                    cairo_font_face_destroy(cf);
                }
                cairo_set_font_size(cr, v[0]);
                break;
            }
            case PortCall::kText:
                // Falls through to plain text when the glyphs could not be placed one a character;
                // nothing has been drawn by then.
                if (!c.xs.empty() && ShowPlacedGlyphs(cr, c, outlines)) break;
                cairo_move_to(cr, v[0], v[1]);
                if (outlines) {
                    cairo_text_path(cr, c.text.GetUTF8String().c_str());
                    cairo_fill(cr);
                } else {
                    cairo_show_text(cr, c.text.GetUTF8String().c_str());
                }
                break;
            case PortCall::kClip:
                cairo_rectangle(cr, v[0], v[1], v[2] - v[0], v[3] - v[1]);
                // Narrows the clip already in force and can never widen it. A larger area comes
                // back only with the restore of an earlier save, so callers clip between Save and
                // Restore.
                cairo_clip(cr);
                break;
            case PortCall::kConcat: {
                cairo_matrix_t m;
                cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
                // cairo applies the new matrix before the transform in force, the same order that
                // Concat keeps in fMatrix.
                cairo_transform(cr, &m);
                break;
            }
            // Each outline becomes a subpath of one path, clipped once at the end.
            case PortCall::kClipPath:
                // An empty path clips everything away, as a polygon without area shows nothing.
                // Traced outlines run one way round a shape and the other round its holes, and
                // outlines moved outwards may overlap: the winding rule keeps both right.
                cairo_new_path(cr);
                for (const std::vector<PMPoint>& outline : c.outlines) {
                    // Fewer than three points enclose no area. If this drops every outline, the
                    // path stays empty and hides what follows.
                    if (outline.size() < 3) continue;
                    cairo_move_to(cr, outline.front().X(), outline.front().Y());
                    // Begins at the first point again, which adds a segment of no length and does
                    // not change the area.
                    for (const PMPoint& p : outline) cairo_line_to(cr, p.X(), p.Y());
                    cairo_close_path(cr);
                }
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                cairo_clip(cr);
                break;
            case PortCall::kPlacedFile: {
                std::string why;
                const PMRect bounds(v[0], v[1], v[2], v[3]);
                // A file that cannot be drawn does not stop the replay: the reason goes to undrawn
                // if the caller gave a list, and the remaining calls are still played.
                if (!hostimpl::DrawPlacedFile(cr, bounds, c.file, static_cast<int>(v[4]), &why, v[5] != 0) && undrawn)
                    undrawn->push_back(why);
                break;
            }
            case PortCall::kEmbeddedPicture: {
                std::string why;
                const PMRect bounds(v[0], v[1], v[2], v[3]);
                // Gives the call something to refer to when the recording has no picture; static,
                // so it is built once.
                static const std::vector<uint8> none;
                if (!hostimpl::DrawEmbeddedTIFF(cr, bounds, c.picture ? *c.picture : none, &why) && undrawn)
                    undrawn->push_back(why);
                break;
            }
            case PortCall::kIcon:
                // Icons are screen marks whose images the stand-in does not keep: a grey tile
                // with a dark edge shows where one stands.
                cairo_save(cr);
                cairo_rectangle(cr, v[0], v[1], v[2] - v[0], v[3] - v[1]);
                cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
                // Keeps the path, so the edge below can be stroked without building the rectangle
                // again.
                cairo_fill_preserve(cr);
                cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
                cairo_set_line_width(cr, 0.5);
                cairo_stroke(cr);
                cairo_restore(cr);
                break;
        }
    }
}

// Returns the failure code so that a caller can report and return in one statement; a null problem
// just drops the text.
ErrorCode Fail(std::string* problem, const std::string& why) {
    if (problem) *problem = why;
    return kFailure;
}

// cairo keeps the faces and font patterns of a drawing in caches of its own; nothing else in the
// host draws with cairo, so they go with the picture rather than live on unaccounted.
void ForgetCairoCaches() { cairo_debug_reset_static_data(); }

// An image surface of the area at `scale` pixels a point, on white, with the calls played on it;
// null with the problem when the area is empty or too large.
cairo_surface_t* RenderImage(const std::vector<PortCall>& calls, const PMRect& area, PMReal scale,
                             std::vector<std::string>* undrawn, std::string* problem) {
    // Checked before the size is worked out, so that unusable edges are reported as such and not
    // as an empty or oversized picture.
    const std::string edges = hostimpl::layout::RectProblem(area);
    if (!edges.empty()) {
        Fail(problem, edges);
        return nullptr;
    }
    // Written as a negation so that a scale of NaN is refused too, which scale <= 0 would let
    // through.
    if (area.IsEmpty() || !(scale > 0)) {
        Fail(problem, "the area to render is empty");
        return nullptr;
    }
    // Rounded up so that a partial pixel at the right or bottom edge is kept: 100.2 points at
    // scale 2 make 200.4, so 201 pixels.
    const PMReal w = std::ceil(area.Width() * scale), h = std::ceil(area.Height() * scale);
    // Compared as real numbers before the casts below, since converting a value beyond the range
    // of int is undefined.
    if (w > kMaxRenderPixels || h > kMaxRenderPixels) {
        Fail(problem, "the picture would be " + Number(w) + " by " + Number(h) + " pixels, more than " +
                          std::to_string(kMaxRenderPixels) + " a side");
        return nullptr;
    }
    // Has to come before Replay, which looks up the faces of the recorded fonts.
    hostimpl::InitFonts();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // A new image with alpha starts out transparent; painting makes the paper white.
    cairo_paint(cr);
    // Scale first, then shift, so the shift is in points: with a left edge of 100 and scale 2, x
    // 110 falls on pixel column 20.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -area.Left(), -area.Top());
    Replay(cr, calls, undrawn);
    // The surface keeps its own reference and passes to the caller, who must destroy it.
    cairo_destroy(cr);
    return surface;
}

// Takes the PostScript as cairo produces it; closure is the byte vector given to the surface in
// RenderEPS, which must still exist when the surface is finished.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The scale is in pixels a point, so 1 gives 72 pixels an inch. The area is in the coordinates of
// the recorded calls, and drawing outside it falls off the image.
ErrorCode RecordingPort::RenderPNG(const PMRect& area, PMReal scale, const std::string& path, std::string* problem,
                                   std::vector<std::string>* undrawn) const {
    // Asked before rendering, so a path that cannot take the file costs no drawing.
    if (const char* kind = hostimpl::NotARegularFile(path)) return Fail(problem, "cannot write " + path + ": " + kind);
    cairo_surface_t* surface = RenderImage(fCalls, area, scale, undrawn, problem);
    if (!surface) return kFailure;
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    // The surface goes before the caches are reset, as cairo allows that reset only when none of
    // its objects are in use any more.
    cairo_surface_destroy(surface);
    ForgetCairoCaches();
    if (status != CAIRO_STATUS_SUCCESS) return Fail(problem, "cannot write " + path + ": " + cairo_status_to_string(status));
    return kSuccess;
}

// Writes to a file what the other RenderTIFF puts into memory. The resolution is checked first,
// because it sets the number of pixels.
ErrorCode RecordingPort::RenderTIFF(const PMRect& area, PMReal dpi, const std::string& path, std::string* problem,
                                    std::vector<std::string>* undrawn) const {
    const std::string resolution = hostimpl::layout::NumberProblem(dpi, kMinSnapshotDPI, kMaxSnapshotDPI, "the resolution");
    if (!resolution.empty()) return Fail(problem, resolution);
    if (const char* kind = hostimpl::NotARegularFile(path)) return Fail(problem, "cannot write " + path + ": " + kind);
    // A point is 1/72 inch: at 300 dpi an area 72 points wide becomes 300 pixels.
    cairo_surface_t* surface = RenderImage(fCalls, area, dpi / 72, undrawn, problem);
    if (!surface) return kFailure;
    const bool written = hostimpl::WriteTIFF(surface, dpi, path, problem);
    cairo_surface_destroy(surface);
    ForgetCairoCaches();
    return written ? kSuccess : kFailure;
}

ErrorCode RecordingPort::RenderTIFF(const PMRect& area, PMReal dpi, std::vector<uint8>* tiff, std::string* problem,
                                    std::vector<std::string>* undrawn) const {
    const std::string resolution = hostimpl::layout::NumberProblem(dpi, kMinSnapshotDPI, kMaxSnapshotDPI, "the resolution");
    if (!resolution.empty()) return Fail(problem, resolution);
    // Checked ahead of the rendering, whose result would otherwise have nowhere to go.
    if (!tiff) return Fail(problem, "no place for the picture");
    cairo_surface_t* surface = RenderImage(fCalls, area, dpi / 72, undrawn, problem);
    if (!surface) return kFailure;
    const bool made = hostimpl::EncodeTIFF(surface, dpi, tiff, problem);
    cairo_surface_destroy(surface);
    ForgetCairoCaches();
    return made ? kSuccess : kFailure;
}

// Unlike the image renderers this keeps shapes and text as vectors, one unit being one point, so
// it needs no scale or resolution. The file is made in memory first and written at the end.
ErrorCode RecordingPort::RenderEPS(const PMRect& area, const std::string& path, std::string* problem,
                                   std::vector<std::string>* undrawn, const EPSExportSettings& settings) const {
    const std::string edges = hostimpl::layout::RectProblem(area);
    if (!edges.empty()) return Fail(problem, edges);
    if (area.IsEmpty()) return Fail(problem, "the area to export is empty");
    // Checked on each side by itself, so a long narrow area is refused as soon as its longer side
    // passes the limit.
    if (area.Width() > kMaxEPSPoints || area.Height() > kMaxEPSPoints) {
        return Fail(problem, "the area is " + Number(area.Width()) + " by " + Number(area.Height()) +
                                 " points, more than " + std::to_string(kMaxEPSPoints) + " a side");
    }
    if (const char* kind = hostimpl::NotARegularFile(path)) return Fail(problem, "cannot write " + path + ": " + kind);
    hostimpl::InitFonts();
    // Declared ahead of the surface, which keeps its address and goes on writing to it until it is
    // finished.
    std::vector<uint8> bytes;
    cairo_surface_t* surface =
        cairo_ps_surface_create_for_stream(AppendBytes, &bytes, area.Width(), area.Height());
    // This and the language level must be set before anything is drawn, as cairo fixes them when
    // it starts the output.
    cairo_ps_surface_set_eps(surface, true);
    cairo_ps_surface_restrict_to_level(surface, settings.level == kMinEPSLevel ? CAIRO_PS_LEVEL_2 : CAIRO_PS_LEVEL_3);
    cairo_t* cr = cairo_create(surface);
    // Moves the area's top left corner to the origin of the page, whose size is that of the area.
    cairo_translate(cr, -area.Left(), -area.Top());
    // With no fonts to be embedded, the text is filled as glyph outlines and so does not depend on
    // the fonts of the reader.
    Replay(cr, fCalls, undrawn, settings.fonts == EPSFonts::kNone);
    cairo_destroy(cr);
    // Finishing writes the font resources; cairo 1.16 drops a block or two of each embedded face
    // it converts without freeing them, which the leak checker would pin on the export.
    hostimpl::WithoutLeakChecks([&] { cairo_surface_finish(surface); });
    // Read after finishing, which is when cairo writes out most of the document, and before the
    // surface is destroyed.
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    ForgetCairoCaches();
    if (status != CAIRO_STATUS_SUCCESS) return Fail(problem, std::string("cannot make the EPS: ") + cairo_status_to_string(status));
    // Reached only with a complete document, so an error in cairo leaves whatever is at the path
    // as it was.
    if (hostimpl::WriteFileReplacing(bytes, path) != kSuccess) return Fail(problem, "cannot write " + path);
    return kSuccess;
}

// --- Widgets ---------------------------------------------------------------------------------

void WidgetDrawing::DrawWidgets(const IControlView* root, IGraphicsPort* port) {
    // A hidden widget hides everything below it, because the recursion does not go past it.
    if (!root || !port || !root->IsVisible()) return;
    const PMRect frame = root->GetFrame();
    PMString text = root->GetTitle();
    InterfacePtr<ITextControlData> data(root, UseDefaultIID());
    // The title comes first; a widget without one, such as an edit box, shows its text instead.
    if (text.IsEmpty() && data) text = data->GetString();
    port->Save();
    // Black for an enabled widget and grey for a disabled one. It looks at the widget's own state
    // alone, so children of a disabled panel are not greyed with it.
    const PMReal shade = root->IsEnabled() ? 0 : 0.6;
    port->SetColor(shade, shade, shade);
    port->SetLineWidth(1);
    port->Rectangle(frame, false);
    if (!text.IsEmpty()) {
        port->SetFont(PMString("Helvetica"), 9);
        // The y is the baseline: a frame at left 10 and top 20 has its text start at 12, 31.
        port->ShowText(PMPoint(frame.Left() + 2, frame.Top() + 11), WideString(text));
    }
    port->Restore();
    InterfacePtr<IPanelControlData> panel(root, UseDefaultIID());
    // Children are drawn after their parent and so lie on top of it. No transform is added on the
    // way down, so the frames are all taken in the port's own coordinates.
    for (int32 i = 0; panel && i < panel->Length(); ++i) DrawWidgets(panel->GetWidget(i), port);
}

// --- Pages -----------------------------------------------------------------------------------

namespace {

// Drawn in the order of the list; the shape's draw order is passed on to it but does not sort
// anything here.
void DrawAdornments(const UIDRef& item, IGraphicsPort* port, uint32 drawFlags) {
    InterfacePtr<IAdornmentList> list(item, UseDefaultIID());
    for (int32 i = 0; list && i < list->GetCount(); ++i) {
        InterfacePtr<IAdornmentShape> shape(CreateObject2<IAdornmentShape>(list->GetNthClass(i)));
        if (!shape) continue;  // a class whose plug-in is missing, or that does not draw
        // A pair round each adornment, so that a colour, clip or transform it sets does not reach
        // the next.
        port->Save();
        shape->DrawAdornment(item, shape->GetDrawOrder(), port, drawFlags);
        port->Restore();
    }
}

// The frame's placed picture or PDF page, through the placed item's own transform into the frame
// and clipped to the frame, as a frame crops what it shows, and to the item's clipping path when
// it has one (its outlines are in the item's inner coordinates; an empty path shows nothing).
void DrawPlacedContent(IDataBase* db, UID frame, const PMRect& frameBounds, IGraphicsPort* port) {
    InterfacePtr<IHierarchy> hierarchy(UIDRef(db, frame), UseDefaultIID());
    for (int32 i = 0; hierarchy && i < hierarchy->GetChildCount(); ++i) {
        const UID child = hierarchy->GetChildUID(i);
        // Looks at direct children alone. Frames nested in this one are spline items, which
        // DrawPage and SnapshotItem come to by themselves.
        if (!hostimpl::layout::IsA(db, child, kImageItemBoss) && !hostimpl::layout::IsA(db, child, kPDFItemBoss)) continue;
        InterfacePtr<IPlacedGraphicData> data(UIDRef(db, child), UseDefaultIID());
        InterfacePtr<IGeometry> geo(UIDRef(db, child), UseDefaultIID());
        if (!data || !geo) continue;
        port->Save();
        // The order matters: the frame's bounds are in the frame's space, so they clip before
        // Concat. The clipping path and the item's bounds are in the item's own space and come
        // after it.
        port->Clip(frameBounds);
        port->Concat(geo->GetInnerToParentMatrix());
        InterfacePtr<IClippingPath> clip(UIDRef(db, child), UseDefaultIID());
        if (clip && clip->HasSettings() && clip->GetSettings().type != ClipPathType::kNone)
            port->ClipOutlines(clip->GetPath());
        // An embedded picture is drawn from the bytes kept in the document, a linked one from the
        // file its link names at the time of replay.
        if (data->IsEmbedded()) {
            port->EmbeddedPicture(geo->GetInnerBounds(), data->GetEmbeddedPicture());
        } else {
            const PlacedLink link = data->GetLink();
            const bool pdf = hostimpl::layout::IsA(db, child, kPDFItemBoss);
            // Transparent paper is passed on for PDF pages alone; for a picture the link's setting
            // has no effect.
            port->PlacedFile(geo->GetInnerBounds(), link.path, link.page, pdf && link.transparent);
        }
        port->Restore();
    }
}

// The colour a frame's fill shows, red, green and blue from 0 to 1: the swatch's inks over white
// (each ink taking away its complement, black all three), lightened by the tint. False for no
// fill (None, or no swatch).
bool FillColour(const UIDRef& item, PMReal rgb[3]) {
    InterfacePtr<IGraphicStyle> style(item, UseDefaultIID());
    if (!style) return false;
    const GraphicAttributes attr = style->GetAttributes();
    return hostimpl::SwatchColour(item.GetDataBase(), attr.fillSwatch, attr.fillTint, rgb);
}

// A frame through `toPort` (its inner space into the port's): its fill, placed content, edge, text
// and adornments.
void DrawFrame(const UIDRef& item, const PMMatrix& toPort, IGraphicsPort* port, const PageDrawingOptions& options) {
    // Later steps lie over earlier ones, so the text covers the picture and the picture covers the
    // fill. The outer save and restore confine the transform to this frame.
    IDataBase* db = item.GetDataBase();
    InterfacePtr<IGeometry> geo(item, UseDefaultIID());
    if (!geo) return;
    port->Save();
    port->Concat(toPort);
    PMReal fill[3];
    if (FillColour(item, fill)) {
        // Keeps the fill colour from staying in force for the content and text that follow.
        port->Save();
        port->SetColor(fill[0], fill[1], fill[2]);
        port->Rectangle(geo->GetInnerBounds(), true);
        port->Restore();
    }
    DrawPlacedContent(db, item.GetUID(), geo->GetInnerBounds(), port);
    if (options.screenMarks) {
        port->SetColor(0.6, 0.6, 0.6);
        port->SetLineWidth(0.5);
        port->Rectangle(geo->GetInnerBounds(), false);
    }
    // Invalid for a frame that holds no text, which then goes on to its path text and adornments.
    const UID mc = hostimpl::MultiColumnOf(db, item.GetUID());
    if (mc.IsValid()) hostimpl::DrawFrameText(db, mc, port);
    hostimpl::DrawPathText(item, port);
    hostimpl::DrawTextAdornments(item, port, options.drawFlags);
    // These adornments count as screen marks and are left out of exports, while the text
    // adornments above are drawn in both cases.
    if (options.screenMarks) DrawAdornments(item, port, options.drawFlags);
    port->Restore();
}

}  // namespace

// Draws the white sheet and then the frames the page owns, in page coordinates. Nothing clips to
// the sheet here, so a frame reaching beyond it is cut off only by the area that is rendered
// later.
ErrorCode PageDrawing::DrawPage(const UIDRef& page, IGraphicsPort* port, const PageDrawingOptions& options) {
    IDataBase* db = page.GetDataBase();
    // The database is tested first because the later conditions use it. Nothing has been drawn
    // when this fails.
    if (!db || !port || db->GetClass(page.GetUID()) != kPageBoss || LayoutUtils::GetPageIndex(page) < 0) return kFailure;
    InterfacePtr<IGeometry> pageGeo(page, UseDefaultIID());
    const PMRect sheet = pageGeo ? pageGeo->GetInnerBounds() : PMRect();
    port->Save();
    port->SetColor(1, 1, 1);
    port->Rectangle(sheet, true);
    if (options.screenMarks) {
        port->SetColor(0, 0, 0);
        port->SetLineWidth(1);
        port->Rectangle(sheet, false);
    }
    port->Restore();
    // The order of the UIDs decides what lies on top: a later frame covers an earlier one.
    for (UID uid : db->GetAllUIDs()) {
        if (!hostimpl::layout::IsA(db, uid, kSplineItemBoss)) continue;
        const UIDRef item(db, uid);
        // Frames inside other frames are met here too, each on its own, and are drawn through
        // their full transform to the page instead of through their parents.
        if (LayoutUtils::GetOwnerPage(item) != page) continue;
        DrawFrame(item, LayoutUtils::GetInnerToPageMatrix(item), port, options);
    }
    return kSuccess;
}

namespace {

// The page's drawing, or a problem for a UID that is no page.
bool DrawForOutput(const UIDRef& page, RecordingPort* port, const PageDrawingOptions& options, PMRect* sheet,
                   std::string* problem) {
    // On failure the sheet is left as it was, so callers return before using it.
    if (PageDrawing::DrawPage(page, port, options) != kSuccess) {
        if (problem) *problem = "not a document page";
        return false;
    }
    InterfacePtr<IGeometry> pageGeo(page, UseDefaultIID());
    *sheet = pageGeo ? pageGeo->GetInnerBounds() : PMRect();
    return true;
}

// For output rather than the screen: without the sheet's edge, the frames' grey edges and the
// frame adornments. The flags tell text adornments what the drawing is for.
PageDrawingOptions ExportOptions(uint32 drawFlags) {
    PageDrawingOptions options;
    options.screenMarks = false;
    options.drawFlags = drawFlags;
    return options;
}

}  // namespace

// Draws with the default options, not those of an export, and renders the whole sheet.
ErrorCode PageDrawing::RenderPage(const UIDRef& page, const std::string& path, PMReal scale, std::string* problem,
                                  std::vector<std::string>* undrawn) {
    RecordingPort port;
    PMRect sheet;
    if (!DrawForOutput(page, &port, PageDrawingOptions(), &sheet, problem)) return kFailure;
    return port.RenderPNG(sheet, scale, path, problem, undrawn);
}

ErrorCode PageDrawing::SnapshotPage(const UIDRef& page, const PMRect& area, PMReal dpi, const std::string& path,
                                    std::string* problem, std::vector<std::string>* undrawn) {
    RecordingPort port;
    PMRect sheet;
    if (!DrawForOutput(page, &port, ExportOptions(kDrawFlagSnapshot), &sheet, problem)) return kFailure;
    // An empty area stands for the whole sheet. Otherwise the area is in page coordinates, like
    // the recorded calls.
    return port.RenderTIFF(area.IsEmpty() ? sheet : area, dpi, path, problem, undrawn);
}

ErrorCode PageDrawing::SnapshotItem(const UIDRef& item, PMReal dpi, std::vector<uint8>* tiff, std::string* problem,
                                    std::vector<std::string>* undrawn) {
    using namespace hostimpl::layout;
    IDataBase* db = item.GetDataBase();
    const UID uid = item.GetUID();
    // A page item that hangs on no spread has no spread coordinates to be drawn in, so it is
    // refused along with UIDs that are no page items.
    if (!db || !db->IsValidUID(uid) || !IsPageItem(db, uid) || !SpreadOf(db, uid).IsValid()) {
        return Fail(problem, "not a page item on a spread");
    }
    // The item and every frame inside it, in document order as a page draws them, in spread
    // coordinates.
    RecordingPort port;
    for (UID each : db->GetAllUIDs()) {
        if (!IsA(db, each, kSplineItemBoss)) continue;
        // Climbs from the frame to its parents until it meets the item or leaves the page items.
        // With C inside B inside the item A, the parents of C are B and then A, so C is drawn.
        bool inside = each == uid;
        for (UID p = ParentOf(db, each); !inside && IsPageItem(db, p); p = ParentOf(db, p)) inside = p == uid;
        // Objects that merely overlap the item are not drawn; behind the item there is the white
        // ground from RenderImage.
        if (inside) DrawFrame(UIDRef(db, each), InnerToSpread(db, each), &port, ExportOptions(kDrawFlagSnapshot));
    }
    // The bounds must be in spread coordinates, as the frames were recorded in them; page
    // coordinates would cut out the wrong part.
    return port.RenderTIFF(LayoutUtils::GetItemBoundsInSpread(item), dpi, tiff, problem, undrawn);
}

ErrorCode PageDrawing::ExportPageEPS(const UIDRef& page, const std::string& path, std::string* problem,
                                     std::vector<std::string>* undrawn) {
    RecordingPort port;
    PMRect sheet;
    if (!DrawForOutput(page, &port, ExportOptions(kDrawFlagOutput), &sheet, problem)) return kFailure;
    EPSExportSettings settings;
    // Without the preferences in the session's workspace, the defaults of EPSExportSettings stay
    // in force.
    if (InterfacePtr<IEPSExportPrefs> prefs{GetSessionWorkspace(), UseDefaultIID()}) settings = prefs->Get();
    return port.RenderEPS(sheet, path, problem, undrawn, settings);
}
