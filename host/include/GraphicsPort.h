// Drawing. Everything that draws (the host's pages, adornments, widgets) draws through a graphics
// port: a few calls in the coordinates in force (points; y grows downwards). The stand-in has no
// screen: RecordingPort keeps every call, so a test can read what was drawn, and can render what
// it kept to a PNG file with cairo for a person to look at.
#pragma once

#include "HostAPI.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"
#include "WideString.h"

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
    // Later drawing shows only inside the rectangle (and inside the clips before it).
    virtual void Clip(const PMRect& rect) = 0;
    // Later coordinates are carried through `matrix` first.
    virtual void Concat(const PMMatrix& matrix) = 0;
};

// One call a RecordingPort kept.
struct PortCall {
    enum Kind { kSave, kRestore, kColor, kLineWidth, kRectangle, kLine, kFont, kText, kClip, kConcat } kind = kSave;
    PMReal values[6] = {0, 0, 0, 0, 0, 0};  // colour, width, rectangle, line ends, size, point, matrix
    bool fill = false;
    PMString family;  // kFont
    PMString style;   // kFont
    WideString text;  // kText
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
    void Clip(const PMRect& rect) override;
    void Concat(const PMMatrix& matrix) override;

    const std::vector<PortCall>& GetCalls() const { return fCalls; }
    // One line a call: `save`, `restore`, `color R G B`, `line-width W`, `rect L T R B fill|stroke`,
    // `line X1 Y1 X2 Y2`, `font "FAMILY" SIZE [STYLE]`, `text X Y "TEXT"`, `clip L T R B`,
    // `concat A B C D TX TY`; numbers with at most two decimals.
    std::vector<std::string> Describe() const;
    // Just the kinds: "save", "color", "rect", "font", "text", ...
    std::vector<std::string> Kinds() const;
    void Clear() { fCalls.clear(); }

    // Draws the kept calls into a PNG of the area `area` (in the coordinates of the first call)
    // at `scale` pixels a point, on white. Fails with a message for an empty area, a picture
    // larger than 4096 pixels a side (`kMaxRenderPixels`), or a file that cannot be written.
    ErrorCode RenderPNG(const PMRect& area, PMReal scale, const std::string& path, std::string* problem) const;

private:
    std::vector<PortCall> fCalls;
};

constexpr int32 kMaxRenderPixels = 4096;

class IControlView;

// Drawing dialogs and palettes: each shown widget, parents before children, as its frame's edge
// (black when enabled, grey when not) and its title, or the text it holds, in 9 pt Helvetica
// inside the top-left corner. Hidden widgets and all they hold are left out.
class WidgetDrawing {
public:
    HOST_API static void DrawWidgets(const IControlView* root, IGraphicsPort* port);
};

// Drawing pages of a document.
class PageDrawing {
public:
    // Draws the page in its own coordinates: the white sheet with its edge, then every page
    // item on it in document order (a frame's edge, the lines of a text frame in their faces and
    // sizes), each followed by the adornments attached to it (IAdornmentShape). Fails for a UID
    // that is no page.
    HOST_API static ErrorCode DrawPage(const UIDRef& page, IGraphicsPort* port);
    // DrawPage into a PNG file, one pixel a point times `scale`.
    HOST_API static ErrorCode RenderPage(const UIDRef& page, const std::string& path, PMReal scale = 1,
                                         std::string* problem = nullptr);
};
