// Text adornments: what an attribute draws with the text it is applied to (underlines, marks).
// An attribute names its adornment class through IAttrReport::ReportAdornments; the class
// carries ITextAdornment. When a frame's text is drawn, the host makes one object of each class
// named for a run and calls it once per composed run, after the run's glyphs, then lets it go:
// an adornment keeps nothing between runs.
//
// A composed run is the stretch of one composed line (or of one frame's path text) that lies in
// one run of the story's character attributes and on one baseline. Adornments of one run draw by ascending draw
// priority, each between a save and a restore of the port.
//
// Coordinates. The run's x, baseline, line top and height are in the frame's inner coordinates.
// A run's baseline is the line's, raised or lowered as its characters are (superscript, subscript,
// baseline shift). For a run on a line the port is moved down to the run's baseline (y = 0 is the
// baseline, x is unchanged). For a run on the frame's path the port stays in the frame's inner coordinates and
// each glyph's transform places it (its baseline on the x axis from its origin); the line of a
// path run is 1.2 × the run's size deep and its top lies 0.8 of that above the baseline, so that
// top + 0.8 × height is the baseline.
#pragma once

#include "GraphicsPort.h"
#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"

#include <vector>

constexpr InterfaceID IID_ITEXTADORNMENT{0x7F030141};

// One composed run (the "wax run").
struct TextAdornmentRun {
    UIDRef story;        // the story whose text model holds the run
    int32 start = 0;     // text index of its first character
    int32 length = 0;    // characters
    PMReal x = 0;        // where its first glyph starts
    PMReal y = 0;        // its baseline
    bool hasLine = false;  // it lies on a composed line (or a path), whose extent follows
    PMReal lineTop = 0;
    PMReal lineHeight = 0;
    // Path text: each glyph's transform from the glyph's own space (origin on the baseline at the
    // glyph's start) into the frame's inner coordinates, one per glyph. Empty for runs on lines.
    std::vector<PMMatrix> glyphTransforms;
    bool IsPerGlyph() const { return !glyphTransforms.empty(); }
};

// How the run's glyphs were drawn.
struct TextRenderData {
    PMString family;
    PMString style;
    PMReal size = 0;
};

// The run's glyphs, one per character (a surrogate pair's second half included, with width 0).
// On a line each glyph's width is the room composition gave it, up to the next character's place
// (kerning, tracking and a justified space's stretch included): a run's widths add up from its x
// to where the next character stands. On a path it is the glyph's own advance.
// A character that draws nothing (a return, a line break, a tab, an anchor, a discretionary
// hyphen where no line breaks) has glyph ID -1; the stand-in's other glyph IDs are the characters'
// code points, a discretionary hyphen that a line breaks at that of "-", which it shows.
struct TextGlyphData {
    std::vector<int32> ids;
    std::vector<PMReal> widths;
    PMReal TotalWidth() const {
        PMReal total = 0;
        for (PMReal w : widths) total += w;
        return total;
    }
};

class ITextAdornment : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTADORNMENT;
    // Lower priorities draw first.
    virtual PMReal GetDrawPriority() const = 0;
    // What the adornment paints for the run, in the frame's inner coordinates; leaves `*bounds`
    // alone when it paints nothing it can tell (no render or glyph data).
    virtual void GetInkBounds(PMRect* bounds, ClassID adornmentClass, const TextAdornmentRun* run,
                              const TextRenderData* render, const TextGlyphData* glyphs) const = 0;
    // `flags` are the drawing's draw flags (IAdornmentList.h).
    virtual void Draw(IGraphicsPort* port, uint32 flags, const TextAdornmentRun* run, const TextRenderData* render,
                      const TextGlyphData* glyphs) = 0;
};

// What the host hands an adornment for one run.
struct TextAdornmentCall {
    TextAdornmentRun run;
    TextRenderData render;
    TextGlyphData glyphs;
};

class TextAdornments {
public:
    // The composed runs of `frame` (a spline or its multi-column item) whose attributes name the
    // adornment class `adornmentClass`, in drawing order: lines first, then path text, each with
    // what drawing hands the adornment (ink bounds are asked with the same).
    HOST_API static std::vector<TextAdornmentCall> GetRuns(const UIDRef& frame, ClassID adornmentClass);
};
