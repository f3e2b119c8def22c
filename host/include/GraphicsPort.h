// Drawing. Everything that draws (the host's pages, adornments, widgets) draws through a graphics
// port: a few calls in the coordinates in force (points; y grows downwards). The stand-in has no
// screen: RecordingPort keeps every call, so a test can read what was drawn, and can render what
// it kept with cairo: to a PNG file for a person to look at, a TIFF snapshot at a resolution, or
// an EPS file whose fonts travel with it.
#pragma once

#include "HostAPI.h"
#include "IEPSExportPrefs.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"
#include "WideString.h"

#include <memory>
#include <string>
#include <vector>

class IGraphicsPort {
public:
    virtual ~IGraphicsPort() = default;
    // The colour, line width, font, transform and clip are saved and restored together.
    virtual void Save() = 0;
    virtual void Restore() = 0;
    // Red, green and blue from 0 to 1 (kept in that range).
    virtual void SetColor(PMReal red, PMReal green, PMReal blue) = 0;
    virtual void SetLineWidth(PMReal width) = 0;
    // A rectangle filled with the colour, or its edge stroked with the line width.
    virtual void Rectangle(const PMRect& rect, bool fill) = 0;
    virtual void Line(const PMPoint& from, const PMPoint& to) = 0;
    // The face by family name (FontManager.h) and its size in points.
    virtual void SetFont(const PMString& family, PMReal size, const PMString& style = PMString("Regular")) = 0;
    // Text with its baseline starting at `at`.
    virtual void ShowText(const PMPoint& at, const WideString& text) = 0;
    // Text on the baseline `y` whose characters (a surrogate pair is one) start at the x
    // positions given, one for each: set text drawn where composition put each character, with its
    // kerning, tracking and justified spaces. Fewer positions than characters: the rest follow
    // their advances.
    virtual void ShowPlacedText(PMReal y, const WideString& text, const std::vector<PMReal>& xs) = 0;
    // Later drawing shows only inside the rectangle (and inside the clips before it).
    virtual void Clip(const PMRect& rect) = 0;
    // Later coordinates are carried through `matrix` first.
    virtual void Concat(const PMMatrix& matrix) = 0;
    // Later drawing shows only inside the closed polygon (and inside the clips before it); fewer
    // than three points leave nothing visible.
    virtual void ClipPath(const std::vector<PMPoint>& polygon) = 0;
    // Later drawing shows only inside the area the closed outlines enclose together, by the
    // nonzero winding rule: an outline running the other way round from the one around it cuts a
    // hole, and outlines running the same way add up. An outline of fewer than three points
    // encloses nothing; no outlines leave nothing visible.
    virtual void ClipOutlines(const std::vector<std::vector<PMPoint>>& outlines) = 0;
    // A placed file (a PNG, JPEG or TIFF picture, or page `pdfPage` of a PDF, counted from 1)
    // stretched over `bounds`; a PDF page with `transparentPaper` shows what lies under its blank
    // areas, else it is drawn on white.
    virtual void PlacedFile(const PMRect& bounds, const PMString& path, int32 pdfPage = 1,
                            bool transparentPaper = false) = 0;
    // A picture kept in the document (the TIFF bytes of an embedded picture) stretched over
    // `bounds`.
    virtual void EmbeddedPicture(const PMRect& bounds, std::shared_ptr<const std::vector<uint8>> tiff) = 0;
    // A plug-in's icon (IconHandler.h) over `bounds`: icon `iconID` of plug-in `plugin`.
    virtual void Icon(const PMRect& bounds, PluginID plugin, int32 iconID) = 0;
    // The transform in force: the coordinates drawn in now into the port's own (the view's, or
    // the picture's). Concat composes into it; Save and Restore keep it with the rest.
    virtual PMMatrix GetMatrix() const = 0;
};

// One call a RecordingPort kept.
struct PortCall {
    enum Kind {
        kSave, kRestore, kColor, kLineWidth, kRectangle, kLine, kFont, kText, kClip, kConcat, kClipPath, kPlacedFile,
        kEmbeddedPicture, kIcon
    } kind = kSave;
    // colour, width, rectangle, line ends, size, point, matrix; kPlacedFile: bounds, then the page;
    // kIcon: bounds, then the plug-in ID and the icon ID
    PMReal values[6] = {0, 0, 0, 0, 0, 0};
    bool fill = false;
    PMString family;              // kFont
    PMString style;               // kFont
    WideString text;              // kText
    std::vector<PMReal> xs;       // kText from ShowPlacedText: each character's x
    std::string file;             // kPlacedFile, UTF-8
    std::vector<std::vector<PMPoint>> outlines;  // kClipPath
    std::shared_ptr<const std::vector<uint8>> picture;  // kEmbeddedPicture (shared, not copied)
};

class HOST_API RecordingPort final : public IGraphicsPort {
public:
    void Save() override;
    void Restore() override;
    void SetColor(PMReal red, PMReal green, PMReal blue) override;
    void SetLineWidth(PMReal width) override;
    void Rectangle(const PMRect& rect, bool fill) override;
    void Line(const PMPoint& from, const PMPoint& to) override;
    void SetFont(const PMString& family, PMReal size, const PMString& style = PMString("Regular")) override;
    void ShowText(const PMPoint& at, const WideString& text) override;
    void ShowPlacedText(PMReal y, const WideString& text, const std::vector<PMReal>& xs) override;
    void Clip(const PMRect& rect) override;
    void Concat(const PMMatrix& matrix) override;
    void ClipPath(const std::vector<PMPoint>& polygon) override;
    void ClipOutlines(const std::vector<std::vector<PMPoint>>& outlines) override;
    void PlacedFile(const PMRect& bounds, const PMString& path, int32 pdfPage = 1,
                    bool transparentPaper = false) override;
    void EmbeddedPicture(const PMRect& bounds, std::shared_ptr<const std::vector<uint8>> tiff) override;
    void Icon(const PMRect& bounds, PluginID plugin, int32 iconID) override;
    PMMatrix GetMatrix() const override { return fMatrix; }

    const std::vector<PortCall>& GetCalls() const { return fCalls; }
    // One line a call: `save`, `restore`, `color R G B`, `line-width W`, `rect L T R B fill|stroke`,
    // `line X1 Y1 X2 Y2`, `font "FAMILY" SIZE [STYLE]`, `text X Y "TEXT"`, `clip L T R B`,
    // `concat A B C D TX TY`, `clip-path X1 Y1 X2 Y2 ... [| X1 Y1 ...]` (one polygon or the
    // outlines, split by `|`), `placed L T R B "FILE" PAGE`, `embedded L T R B BYTES`,
    // `icon L T R B PLUGIN ID` (the plug-in ID in hex, the icon ID in decimal: `icon 0 0 16 16
    // 0x1B9B00 20024`); numbers with at most two decimals.
    std::vector<std::string> Describe() const;
    // Just the kinds: "save", "color", "rect", "font", "text", ...
    std::vector<std::string> Kinds() const;
    void Clear() { fCalls.clear(); }

    // Draws the kept calls into a PNG of the area `area` (in the coordinates of the first call)
    // at `scale` pixels a point, on white. Fails with a message for an empty area, a picture
    // larger than 4096 pixels a side (`kMaxRenderPixels`), or a file that cannot be written.
    // A placed file that cannot be drawn (missing, of another kind, damaged, a page past the
    // last) shows as a grey box with its diagonals, and the reason is added to `*undrawn`.
    ErrorCode RenderPNG(const PMRect& area, PMReal scale, const std::string& path, std::string* problem,
                        std::vector<std::string>* undrawn = nullptr) const;
    // The same into an RGB TIFF at `dpi` dots an inch (from kMinSnapshotDPI to kMaxSnapshotDPI;
    // the area in points times dpi / 72 pixels, rounded up), the resolution recorded in the file. The file is written beside the target and
    // renamed over it: a failure leaves what was there.
    ErrorCode RenderTIFF(const PMRect& area, PMReal dpi, const std::string& path, std::string* problem,
                         std::vector<std::string>* undrawn = nullptr) const;
    // The same TIFF into `*tiff` rather than a file (at most 64 MiB).
    ErrorCode RenderTIFF(const PMRect& area, PMReal dpi, std::vector<uint8>* tiff, std::string* problem,
                         std::vector<std::string>* undrawn = nullptr) const;
    // The same as an Encapsulated PostScript file of the area's size in points, restricted to
    // the settings' language level, its text in the fonts it was set in: with EPSFonts::kSubset
    // each face's glyphs that the text uses are embedded as a document resource between a line
    // "%%BeginResource: font NAME" and a line "%%EndResource"; with kNone the text is drawn as
    // outlines and the file holds no font. Fails for an empty area or more than kMaxEPSPoints a
    // side; a failure leaves what was there.
    ErrorCode RenderEPS(const PMRect& area, const std::string& path, std::string* problem,
                        std::vector<std::string>* undrawn = nullptr,
                        const EPSExportSettings& settings = EPSExportSettings()) const;

private:
    std::vector<PortCall> fCalls;
    PMMatrix fMatrix;
    std::vector<PMMatrix> fSaved;
};

constexpr int32 kMaxRenderPixels = 4096;
// The largest side of a placed picture that is drawn, in pixels: a larger one draws as a file
// that cannot be drawn (its pixels alone would take gigabytes), whatever its file claims.
constexpr int32 kMaxPlacedPictureSide = 16384;
// The most pixels of a placed picture that is drawn (256 MB decoded), however its sides fit.
constexpr int32 kMaxPlacedPicturePixels = 64 * 1024 * 1024;
// The resolutions a snapshot takes, in dots an inch.
constexpr PMReal kMinSnapshotDPI = 1;
constexpr PMReal kMaxSnapshotDPI = 2400;
// The largest EPS side, in points: PostScript's own limit on a page (200 inches).
constexpr int32 kMaxEPSPoints = 14400;

class IControlView;

// Drawing dialogs and palettes: each shown widget, parents before children, as its frame's edge
// (black when enabled, grey when not) and its title, or the text it holds, in 9 pt Helvetica
// inside the top-left corner. Hidden widgets and all they hold are left out.
class WidgetDrawing {
public:
    HOST_API static void DrawWidgets(const IControlView* root, IGraphicsPort* port);
};

// What a page drawing shows beside the page's content.
struct PageDrawingOptions {
    // The sheet's edge, each frame's edge and the adornments: what a person sees on screen and
    // an export leaves out.
    bool screenMarks = true;
    // What the drawing is for (AdornmentDrawFlags, IAdornmentList.h), handed to every adornment:
    // kDrawFlagScreen for a view's picture, kDrawFlagOutput for an exported page,
    // kDrawFlagSnapshot for snapshots.
    uint32 drawFlags = 0x0800;
};

// Drawing pages of a document.
class PageDrawing {
public:
    // Draws the page in its own coordinates: the white sheet with its edge, then every page
    // item on it in document order (a frame's content: its placed picture or PDF page through
    // the item's transform, clipped to the frame and to its clipping path; the frame's edge; the lines of a text frame in
    // their faces and sizes, then its path text, then the text adornments of its runs,
    // ITextAdornment.h), each followed by the adornments attached to it (IAdornmentShape).
    // Fails for a UID that is no page.
    HOST_API static ErrorCode DrawPage(const UIDRef& page, IGraphicsPort* port,
                                       const PageDrawingOptions& options = PageDrawingOptions());
    // DrawPage into a PNG file, one pixel a point times `scale`.
    HOST_API static ErrorCode RenderPage(const UIDRef& page, const std::string& path, PMReal scale = 1,
                                         std::string* problem = nullptr, std::vector<std::string>* undrawn = nullptr);
    // A snapshot: the area `area` (page coordinates; empty: the whole page) of the page without
    // screen marks, as a TIFF at `dpi` (RecordingPort::RenderTIFF).
    HOST_API static ErrorCode SnapshotPage(const UIDRef& page, const PMRect& area, PMReal dpi, const std::string& path,
                                           std::string* problem = nullptr,
                                           std::vector<std::string>* undrawn = nullptr);
    // A snapshot of one page item: the item (with what it holds, a frame its content and text)
    // drawn alone over white without screen marks, the area its bounds in spread coordinates, as
    // a TIFF picture at `dpi` in `*tiff`. Fails for a UID that is no page item on a spread.
    HOST_API static ErrorCode SnapshotItem(const UIDRef& item, PMReal dpi, std::vector<uint8>* tiff,
                                           std::string* problem = nullptr,
                                           std::vector<std::string>* undrawn = nullptr);
    // The page without screen marks as an EPS file of the page's size, made with the
    // application's EPS export settings (IEPSExportPrefs.h, RecordingPort::RenderEPS).
    HOST_API static ErrorCode ExportPageEPS(const UIDRef& page, const std::string& path,
                                            std::string* problem = nullptr,
                                            std::vector<std::string>* undrawn = nullptr);
};
