// Text adornments: the host calls each attribute's adornment classes once per composed run.
#include "ITextAdornment.h"

#include "IAttrReport.h"
#include "TextInternal.h"
#include "TextUtils.h"

#include <algorithm>

namespace hostimpl {

namespace {

// Cuts composed lines into pieces of equal formatting and baseline, then either draws the
// adornments each piece asks for or lists the pieces that ask for one adornment class. Both entry
// points go through SplitLine, so a query reports the same pieces that drawing uses. Drawing turns
// a piece's requests into objects with MakeAdornments, afresh for each piece, and hands each
// object the piece's run, render and glyph data.
struct AdornedRun : TextAdornmentCall {
    std::vector<TextAdornmentRequest> requests;
};

// The line cut where the story's character-attribute runs begin and end (and where the baseline
// rises or falls), each piece with the adornments its attributes ask for.
std::vector<AdornedRun> SplitLine(IDataBase* db, const SetGlyphLine& line) {
    std::vector<AdornedRun> runs;
    const UIDRef story(db, line.story);
    size_t k = 0;
    while (k < line.glyphs.size()) {
        int32 runStart = 0, runLength = 0;
        if (TextAttrUtils::GetRunAt(story, line.glyphs[k].index, &runStart, &runLength) < 0) break;
        const int32 runEnd = runStart + runLength;
        AdornedRun piece;
        piece.requests = TextAttrReport::CollectAdornments(story, line.glyphs[k].index);
        const SetGlyph& first = line.glyphs[k];
        piece.run.story = story;
        piece.run.start = first.index;
        piece.run.x = first.x;
        // A raised or lowered run stands on its own baseline.
        piece.run.y = line.onPath ? 0 : line.baseline - first.rise;
        piece.run.hasLine = true;
        piece.run.lineTop = line.top;
        piece.run.lineHeight = line.height;
        piece.render.family = first.family;
        piece.render.style = first.style;
        piece.render.size = first.size;
        int32 last = first.index;
        // A run over characters 10 to 14 whose glyphs rise 0, 0, 3, 3, 0 gives three pieces:
        // 10-11, 12-13 and 14. With a baseline of 100 off a path, their y is 100, 97 and 100. The
        // outer loop advances only if the first glyph passes this test, so the run found for it
        // must contain its index.
        while (k < line.glyphs.size() && line.glyphs[k].index >= runStart && line.glyphs[k].index < runEnd &&
               line.glyphs[k].rise == first.rise) {
            const SetGlyph& g = line.glyphs[k];
            piece.glyphs.ids.push_back(g.id);
            piece.glyphs.widths.push_back(g.width);
            if (line.onPath) piece.run.glyphTransforms.push_back(g.transform);
            last = g.index;
            ++k;
        }
        // Counted in characters, not glyphs: two glyphs at 10 and 12 give a length of 3.
        piece.run.length = last - piece.run.start + 1;
        if (!piece.requests.empty()) runs.push_back(std::move(piece));
    }
    return runs;
}

// The adornment objects of one run, by ascending draw priority (the order of the requests
// among equals).
std::vector<InterfacePtr<ITextAdornment>> MakeAdornments(const std::vector<TextAdornmentRequest>& requests) {
    std::vector<InterfacePtr<ITextAdornment>> made;
    std::vector<ClassID> seen;
    for (const TextAdornmentRequest& request : requests) {
        // Several attributes may ask for the same class; it is made once, at its first request,
        // and so draws once per piece.
        if (std::find(seen.begin(), seen.end(), request.adornmentClass) != seen.end()) continue;
        seen.push_back(request.adornmentClass);
        InterfacePtr<ITextAdornment> adornment(CreateObject2<ITextAdornment>(request.adornmentClass));
        if (adornment) made.push_back(std::move(adornment));  // a class whose plug-in is missing draws nothing
    }
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) {
        return a->GetDrawPriority() < b->GetDrawPriority();
    });
    return made;
}

}  // namespace

void DrawTextAdornments(const UIDRef& frame, IGraphicsPort* port, uint32 drawFlags) {
    IDataBase* db = frame.GetDataBase();
    if (!db || !port) return;
    for (const SetGlyphLine& line : FrameGlyphLines(frame)) {
        for (AdornedRun& piece : SplitLine(db, line)) {
            for (InterfacePtr<ITextAdornment>& adornment : MakeAdornments(piece.requests)) {
                // Save and Restore bracket each adornment, so the shift to the baseline does not
                // add up from one to the next.
                port->Save();
                if (!line.onPath) {
                    PMMatrix toBaseline;
                    toBaseline.Translate(0, piece.run.y);
                    port->Concat(toBaseline);
                }
                adornment->Draw(port, drawFlags, &piece.run, &piece.render, &piece.glyphs);
                port->Restore();
            }
        }
    }
}

}  // namespace hostimpl

std::vector<TextAdornmentCall> TextAdornments::GetRuns(const UIDRef& frame, ClassID adornmentClass) {
    std::vector<TextAdornmentCall> runs;
    IDataBase* db = frame.GetDataBase();
    if (!db) return runs;
    for (const hostimpl::SetGlyphLine& line : hostimpl::FrameGlyphLines(frame)) {
        for (hostimpl::AdornedRun& piece : hostimpl::SplitLine(db, line)) {
            for (const TextAdornmentRequest& request : piece.requests) {
                if (request.adornmentClass != adornmentClass) continue;
                // Copies only the TextAdornmentCall part, leaving the requests behind. The break
                // keeps a piece that asks twice for the class from being listed twice.
                runs.push_back(piece);
                break;
            }
        }
    }
    return runs;
}
