// Line composition: where a story's text falls in its frames.
//
// The composer sets the main text of a story in lines from the top of each column of its frames,
// in frame-list order. A line breaks after a space or tab, after a hyphen or dash inside a word
// (or at a discretionary hyphen, which then shows), at a paragraph end (U+000D) or a forced line
// break (U+000A); a word longer than the line breaks inside it, before the character that no
// longer fits (a line always holds at least one character). A character's width is its face's
// advance at the size it is set at (FontManager.h; superscript and subscript smaller), then what
// follows it: the face's pair kerning with the next character (or its own kerning value) and its
// tracking. Tabs go to the paragraph's tab stops, else to default stops every half inch; inline
// items take their width. A line is as deep as the largest leading on it (auto: 1.2 times the
// size), deeper where raised or lowered text or an inline item reaches further; the first line of
// a column has its baseline one largest size below its top and every further one its leading
// below the one before. Paragraphs add their space before (not at a column's top) and after.
// Lines are placed by the paragraph's alignment inside the column less the paragraph's indents; a
// justified line (one that is not its paragraph's last) spreads the room left over among its
// spaces after its last tab. A line that would reach below the column's bottom goes to the next
// column, as does the text after a column break (after a frame break, to the next frame); a table
// stands on a line of its own as deep as the rows the column holds. What no column holds is
// overset (docs/host.md, "Lines stacked in columns, and tables").
//
// Columns whose capacity is a number of characters (or kUnlimitedCapacity) keep that older rule
// for how much text they take; they are set in lines too, without a depth limit.
//
// Composition is lazy: a story's lines are made when they are asked for, through the frame that
// the question needs, and are kept until something they were set from changes: the story's text
// or formatting, a style it uses, its frames and columns, its tables or anchored items (an edit,
// an undo or a redo of one), or until the story is marked for recomposition. A change to one
// story leaves every other story's lines as they are. A table cell shows in the column that holds
// its row; a table anchor, and a U+FFFC that anchors nothing, take no width.
#pragma once

#include "HostAPI.h"
#include "ICommand.h"
#include "LayoutUtils.h"
#include "PMGeometry.h"
#include "UIDRef.h"

#include <utility>
#include <vector>

class IDataBase;

// One composed line, in the inner coordinates of its frame (the spline).
struct ComposedLine {
    int32 start = 0;      // text index of its first character
    int32 span = 0;       // characters, its break character included
    PMRect bounds;        // the line's box: column-wide, from its top to its depth below
    PMReal baseline = 0;  // y of the baseline
    PMReal width = 0;     // the set text's width, trailing spaces and the break left out (and what
                          // would follow its last character)
};

// A table row as set in a frame, in the frame's inner coordinates.
struct ComposedRow {
    int32 row = 0;
    UIDRef frame;  // the spline
    PMRect bounds;
};

// A cell whose text no column shows from `index` on (its start when its row is overset).
struct OversetCell {
    int32 row = 0, column = 0;  // its anchor
    int32 index = 0;
};

// A text range's box inside one frame.
struct TextRangeBounds {
    UIDRef frame;   // the spline
    PMRect bounds;  // in the space asked for
};

// One character set along a frame's path, in the frame's inner coordinates.
struct PathGlyph {
    int32 index = 0;     // text index
    PMPoint origin;      // where its baseline starts
    PMReal angle = 0;    // of the path there, degrees clockwise on the page (0: to the right)
    PMReal advance = 0;  // along the path
};

class TextComposer {
public:
    // --- Composing ----------------------------------------------------------------------------
    // The frame (spline, multi-column item or column) has lines that are not up to date: its
    // story has changes not composed yet (or is marked), or composition has not reached the frame.
    HOST_API static bool NeedsRecompose(const UIDRef& frame);
    // Puts the story's lines out of date whatever changed; the next question composes it again.
    HOST_API static void MarkForRecompose(const UIDRef& story);
    // Marks every story of the document. Returns the number of stories.
    HOST_API static int32 MarkDocumentForRecompose(IDataBase* db);
    // Composes the story's frames in order up to and including the frame that holds `index`
    // (all of them when the index is overset); frames after it stay as they were.
    HOST_API static ErrorCode RecomposeThrough(const UIDRef& story, int32 index);
    // Composes every story of the document completely. Returns the number of stories.
    HOST_API static int32 RecomposeDocument(IDataBase* db);

    // --- Questions ----------------------------------------------------------------------------
    // The frame (spline) that shows `index` and the line's number inside it (counted through its
    // columns from 0); invalid and -1 when overset or outside the text.
    HOST_API static UIDRef GetFrameAt(const UIDRef& story, int32 index, int32* lineInFrame = nullptr);
    // The line holding `index`; false when overset or outside the text.
    HOST_API static bool GetLineAt(const UIDRef& story, int32 index, ComposedLine* line);
    // The lines of a column, or of every column of a frame (spline or multi-column item).
    HOST_API static std::vector<ComposedLine> GetLines(const UIDRef& frameOrColumn);
    // The first index that no column shows, in reading order: the main text up to a table, the
    // table's cells row by row (a cell of a row that no column holds, or the text past the depth
    // of a cell's rows), then the text after it. -1 when nothing is overset.
    HOST_API static int32 GetOversetIndex(const UIDRef& story);
    // The same as the story's last composition left it, without composing it again: a story
    // with changes not composed yet answers what its lines showed before them. Only a story never
    // composed through all its frames (since it was made or its document opened) is composed, as
    // there is no last composition to answer from.
    HOST_API static int32 GetComposedOversetIndex(const UIDRef& story);
    // How many times the story's lines were set again from its first frame since it was made or
    // its document opened: tests and benchmarks tell with it which stories a change recomposed.
    HOST_API static uint64 GetCompositionCount(const UIDRef& story);
    // A table's rows that columns hold, in order, each in the frame that shows it; the rows left
    // out are overset.
    HOST_API static std::vector<ComposedRow> GetTableRows(const UIDRef& table);
    // The first index of the cell's text that no column shows (all of it when its row is
    // overset), or -1 when it all shows or there is no such cell.
    HOST_API static int32 GetCellOversetIndex(const UIDRef& table, int32 row, int32 column);
    // Every cell of the table with overset text, row by row (in one pass, for large tables).
    HOST_API static std::vector<OversetCell> GetOversetCells(const UIDRef& table);
    // The boxes of the characters start..start+length, one per frame they fall in, in the frame's
    // inner space, its page's or its spread's: the union of the characters' ink boxes, each as
    // wide as its advance and reaching from its face's ascent above its (shifted) baseline to its
    // descent below, at the size it is set at; an inline item's box stands on the baseline.
    // Overset characters have none.
    HOST_API static std::vector<TextRangeBounds> GetRangeBounds(const UIDRef& story, int32 start, int32 length,
                                                                CoordinateSpace space = CoordinateSpace::kInner);
    // The width of text set in the story's formatting from `start` for `length` characters, as
    // one line starting at the column's edge would set it (kerning, tracking and tabs included).
    HOST_API static PMReal MeasureRange(const UIDRef& story, int32 start, int32 length);

    // --- Text on a path -----------------------------------------------------------------------
    // Sets a new story holding `text` along the frame's path (one undo step); invalid when the
    // frame is no frame or has a path story already.
    HOST_API static UIDRef CreatePathText(const UIDRef& frame, const WideString& text);
    // Deletes the frame's path story with its contents (one undo step).
    HOST_API static ErrorCode RemovePathText(const UIDRef& frame);
    HOST_API static UIDRef GetPathStory(const UIDRef& frame);
    // The path's length: the perimeter of the frame's inner bounds.
    HOST_API static PMReal GetPathLength(const UIDRef& frame);
    // The path story's main text set one character after another from the path's start, each
    // turned to the side of the path it starts on; a character that would run past the path's
    // end, and all after it, are overset (`oversetIndex`, else -1). Returns and paragraph ends
    // take no room.
    HOST_API static std::vector<PathGlyph> ComposePathText(const UIDRef& frame, int32* oversetIndex = nullptr);

    // --- Ranges ----------------------------------------------------------------------------------
    // Which text of a frame: what its columns show, or the story along its path.
    enum class FrameText { kColumns, kPath };
    // The text a frame (spline or multi-column item) shows, as ranges (start, length): its span
    // of the main text first (for a path, the whole main text), then the threads of the cells
    // whose rows it holds (for a path, of every table), in story order. Empty for a frame that
    // shows nothing.
    HOST_API static std::vector<std::pair<int32, int32>> GetFrameTextRanges(const UIDRef& frame,
                                                                            FrameText which = FrameText::kColumns);

    // --- Autoflow -----------------------------------------------------------------------------
    // While the story is overset, adds a page at the end of the document with a frame of the
    // last frame's size and place on its page, threaded after it. One undo step. Fails (and
    // changes nothing) for a story without frames, or when 1000 new pages would not hold the text
    // (`kMaxAutoflowPages`). `added` gets the number of frames added.
    HOST_API static ErrorCode Autoflow(const UIDRef& story, int32* added = nullptr);
};

constexpr int32 kMaxAutoflowPages = 1000;
