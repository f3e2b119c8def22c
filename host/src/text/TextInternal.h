// The text area's implementation classes, shared by its source files. Not part of the SDK.
//
// The public interfaces (ITextModel, IAttributeStrand, ...) only read. The classes here add the
// edits that the text commands make; every edit calls PreDirty first, so undo and the modified
// flag follow by themselves.
#pragma once

#include "../HostInternal.h"
#include "AttributeBossList.h"
#include "IDataBase.h"
#include "ITableModel.h"
#include "ITextAttributes.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "ITextStrands.h"
#include "TextComposer.h"

#include <map>
#include <string>
#include <vector>

class IGraphicsPort;

namespace hostimpl {

// One run of a formatting strand.
struct AttrRun {
    int32 len = 0;
    UID style;
    AttributeBossList attrs;
    bool SameFormat(const AttrRun& o) const { return style == o.style && attrs == o.attrs; }
};

// Attribute lists in streams and copies of attribute objects.
class AttributeListIO {
public:
    // Runs with their lists. Each distinct attribute object is written once (class, then its
    // stored form) and the runs name objects by number, so objects shared by runs are shared
    // again after reading. Attributes of classes not registered are kept as stored bytes.
    static void TransferRuns(IPMStream* s, std::vector<AttrRun>& runs);
    static void TransferList(IPMStream* s, AttributeBossList& list);
    // A list whose objects are fresh copies of the originals.
    static AttributeBossList DeepCopy(const AttributeBossList& list);
    // A new memory boss of `cls` (its IID_IBOSSOBJECT, one reference), or null.
    static IPMUnknown* NewBossOfClass(ClassID cls);
    static std::vector<uint8> StoredForm(const IPMUnknown* boss);
};

// The paragraph strand's answer to the run strand's question: the paragraph strand's run, cut
// to the paragraph, since the strand keeps equal paragraphs side by side as one run. It knows
// its story (set when the story is made), to find the paragraph.
class TextRunStrand : public CPMUnknown<ITextRunStrand> {
public:
    explicit TextRunStrand(BossObject* boss) : CPMUnknown<ITextRunStrand>(boss) {}
    bool GetRunOffset(int32 index, int32* offsetInRun, int32* runLength) const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;
    void SetStory(UID story) {
        PreDirty();
        fStory = story;
    }
    UID GetStory() const { return fStory; }

private:
    UID fStory;
};

class AttributeStrand : public CPMUnknown<IAttributeStrand> {
public:
    explicit AttributeStrand(BossObject* boss) : CPMUnknown<IAttributeStrand>(boss) {}
    int32 GetRunCount() const override { return static_cast<int32>(fRuns.size()); }
    bool GetNthRun(int32 n, int32* start, int32* length) const override;
    int32 GetRunAt(int32 index, int32* start, int32* length) const override;
    const AttributeBossList* GetLocalOverrides(int32 index, int32* start, int32* length) const override;
    UID GetStyleUID(int32 index) const override;
    void ReadWrite(IPMStream* s, ImplementationID) override { AttributeListIO::TransferRuns(s, fRuns); }

    int32 Length() const;
    const std::vector<AttrRun>& Runs() const { return fRuns; }
    // The format of the character at `index` (the last run's past the end).
    AttrRun FormatAt(int32 index) const;
    void Reset(int32 length, UID style);
    // `count` new characters at `pos` take `format` when given, else the format of the run
    // after them (takeFollowing) or before them.
    void Insert(int32 pos, int32 count, bool takeFollowing, const AttrRun* format);
    std::vector<AttrRun> Extract(int32 pos, int32 count) const;
    void InsertRuns(int32 pos, const std::vector<AttrRun>& runs);
    void Delete(int32 pos, int32 count);
    void Apply(int32 pos, int32 count, const AttributeBossList& attrs);
    // An empty class list clears every override.
    void Clear(int32 pos, int32 count, const std::vector<ClassID>& classes);
    void SetStyle(int32 pos, int32 count, UID style);
    // Gives the whole range the format of its first character.
    void MakeUniform(int32 pos, int32 count);
    // Merges equal neighbours except where a run starts at one of `boundaries`.
    void Normalize(const std::vector<int32>& boundaries);

private:
    int32 SplitAt(int32 pos);  // number of the run starting at pos (GetRunCount() at the end)
    std::vector<AttrRun> fRuns;
};

class AnchorStrand : public CPMUnknown<IOwnedItemStrand> {
public:
    struct Anchor {
        int32 pos;
        UID uid;
    };
    explicit AnchorStrand(BossObject* boss) : CPMUnknown<IOwnedItemStrand>(boss) {}
    int32 GetOwnedItemCount() const override { return static_cast<int32>(fAnchors.size()); }
    std::vector<OwnedItem> GetOwnedItems(int32 start, int32 length) const override;
    UID GetOwnedItemAt(int32 index) const override;
    int32 GetOwnedItemIndex(UID item) const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;

    void Insert(int32 pos, int32 count);
    // Removes the anchors in the range and returns them (absolute positions).
    std::vector<Anchor> Delete(int32 pos, int32 count);
    std::vector<Anchor> Extract(int32 pos, int32 count) const;  // positions relative to pos
    void InsertAnchors(int32 pos, const std::vector<Anchor>& relative);
    void Attach(int32 pos, UID uid);
    void Clear();

private:
    std::vector<Anchor> fAnchors;  // ascending by position
};

struct ThreadRec {
    int32 span = 1;
    UID table;      // kInvalidUID: the main text
    int32 key = 0;  // the cell's key inside its table
};

// A piece of text with its formatting and owned items, to move it elsewhere.
struct TextSlice {
    std::u16string text;
    std::vector<AttrRun> charRuns;
    std::vector<AttrRun> paraRuns;
    std::vector<AnchorStrand::Anchor> owned;  // relative positions
};

class TextModel : public CPMUnknown<ITextModel> {
public:
    explicit TextModel(BossObject* boss) : CPMUnknown<ITextModel>(boss) {}
    int32 TotalLength() const override { return static_cast<int32>(fText.size()); }
    int32 GetPrimaryStoryThreadSpan() const override { return fThreads.empty() ? 0 : fThreads[0].span; }
    textchar GetChar(int32 index) const override;
    uint32 GetUTF32Char(int32 index, int32* units) const override;
    WideString GetText(int32 start, int32 length) const override;
    int32 GetThreadCount() const override { return static_cast<int32>(fThreads.size()); }
    int32 GetThreadAt(int32 index, int32* start, int32* span) const override;
    bool GetNthThread(int32 n, int32* start, int32* span) const override;
    UID GetThreadTable(int32 n, int32* row, int32* column) const override;
    IPMUnknown* QueryStrand(ClassID strandClass, InterfaceID iid) const override;
    UID GetStrandUID(ClassID strandClass) const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;

    IDataBase* DB() const { return fBoss->GetDataBase(); }
    UID StoryUID() const { return fBoss->GetUID(); }
    const std::u16string& Text() const { return fText; }
    const std::vector<ThreadRec>& Threads() const { return fThreads; }
    // Makes the strands of a new story; its text is one closing return.
    void Init();
    // Deletes owned items, tables and strands (the story itself is deleted by the caller).
    void DeleteContents();
    // Takes a copy of another story's whole contents (owned items and tables copied too).
    void CopyFrom(TextModel& src);

    bool ValidRange(int32 start, int32 length) const {
        return start >= 0 && length >= 0 && start <= TotalLength() - length;
    }
    // A range inside one thread that leaves its closing return alone.
    bool EditableRange(int32 start, int32 length) const;
    // Insert: `pos` may be any index but the end; text holding U+0016 only from tables.
    ErrorCode InsertText(int32 pos, const std::u16string& text, const AttrRun* charFormat = nullptr,
                         bool allowTableChar = false);
    // Deletes the characters with the items and tables anchored among them.
    ErrorCode DeleteText(int32 pos, int32 length);
    // The new text takes the character format of the first replaced character.
    ErrorCode ReplaceText(int32 pos, int32 length, const std::u16string& text);

    // Moving text: extraction fails for a range that holds a table anchor.
    bool ExtractSlice(int32 pos, int32 length, TextSlice* slice) const;
    void RemoveKeepingItems(int32 pos, int32 length);
    void InsertSlice(int32 pos, const TextSlice& slice);

    int32 ThreadStart(int32 n) const;
    int32 FindThread(UID table, int32 key) const;
    // A new empty thread (its closing return) before thread n (n == count appends).
    // `tidy` false leaves merging the runs to the caller's one Tidy over all it inserted (a table
    // adds a thread per cell).
    void InsertThread(int32 n, UID table, int32 key, bool tidy = true);
    // Removes thread n whole; its owned items are deleted unless keepItems.
    void RemoveThread(int32 n, bool keepItems = false);
    int32 CountThreadsOfTable(UID table) const;
    // The thread number where a table anchored at `anchorIndex` has (or gets) its first cell.
    int32 FirstThreadForTableAt(int32 anchorIndex, UID exclude) const;

    int32 ParagraphStart(int32 index) const;
    int32 ParagraphEnd(int32 index) const;  // the index of the return that ends it

    AttributeStrand* Strand(ClassID cls) const;
    AnchorStrand* Anchors(ClassID cls) const;
    // After an edit: paragraphs touching [from, to] take the format of their first character,
    // and equal neighbouring runs merge.
    void Tidy(int32 from, int32 to);

private:
    std::vector<int32> ThreadStarts() const;
    // The rules of the thread table, checked as it is read.
    void CheckThreads(IPMStream* s) const;
    void DeleteTable(UID table);

    std::u16string fText;
    std::vector<ThreadRec> fThreads;
    UID fCharStrand, fParaStrand, fOwnedStrand, fTableStrand;
};

class StoryList : public CPMUnknown<IStoryList> {
public:
    explicit StoryList(BossObject* boss) : CPMUnknown<IStoryList>(boss) {}
    int32 GetStoryCount() const override { return static_cast<int32>(fStories.size()); }
    UID GetNthStoryUID(int32 n) const override;
    int32 GetStoryIndex(UID story) const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;
    void Add(UID story);
    void Remove(UID story);

private:
    std::vector<UID> fStories;
};

// Tab stops as the command file and DescribeStory write them: "200D,300R" (position in points,
// then L, C, R or D), "none" for no stops. Parsing checks the form only; the attribute checks the
// stops.
std::string FormatTabStops(const std::vector<TabStop>& stops);
bool ParseTabStops(const std::string& text, std::vector<TabStop>* stops);

// --- Fonts (Fonts.cpp) and composition (Composer.cpp) -------------------------------------------

// A face found by the font manager; null for a missing one, which measures half an em a character.
struct FontFaceRef;
const FontFaceRef* FindFontFace(const PMString& family, const PMString& style);
// Loads the font configuration if it is not yet (what cairo's drawing relies on too).
void InitFonts();
// Forgets the faces the font manager looked for and did not find, so that they are looked for again.
void ForgetMissingFaces();
PMReal FaceAdvance(const FontFaceRef* face, char32_t ch, PMReal size);
// The face's kerning between two characters at `size` (negative: closer), from its kerning pairs;
// 0 for a missing face or a pair it does not kern.
PMReal FaceKerning(const FontFaceRef* face, char32_t left, char32_t right, PMReal size);
// The face's ascent at `size` (returned) and descent (positive, into `descent`); a missing face
// has 0.8 and 0.2 em.
PMReal FaceInkExtent(const FontFaceRef* face, PMReal size, PMReal* descent);
// The face's FreeType face (an FT_Face), for drawing with it; null for a missing face.
void* FaceHandle(const FontFaceRef* face);

// Rows of one table set in one column, from `top` down, across the column's width.
struct ColumnRows {
    UID table;
    int32 first = 0;
    int32 count = 0;
    PMRect box;  // the rows' area: the column's left and right, the first row's top, the last's bottom
};

// The lines one column holds, with each character's left edge (and the last one's right edge).
struct ColumnLines {
    UID column;
    int32 frame = 0;  // its frame's index among the live frames
    int32 start = 0;
    int32 span = 0;
    std::vector<ComposedLine> lines;
    std::vector<std::vector<PMReal>> edges;  // per line: span + 1 x positions
    std::vector<std::vector<PMReal>> glyphs;  // per line: each character's own advance (its box's width)
    std::vector<ColumnRows> rows;            // table rows, a table's anchor line among `lines` too
};

// A table as set at its anchor: its rows' heights and what of each cell's text they show.
struct TableSetting {
    struct Cell {
        int32 key = 0;
        int32 row = 0;       // its anchor's
        int32 column = 0;
        int32 start = 0;     // of its text
        int32 overset = -1;  // the first index of its text that its rows do not show, or -1
    };
    std::vector<PMReal> heights;  // per row
    std::vector<Cell> cells;      // in CellOrder
    int32 rowsSet = 0;            // rows set into columns so far
};

// A story's composition so far: the frames composed in list order, and where the text stands.
//
// It also lists its inputs: every object of the document whose state its lines were set from
// (the story, its strands, the styles its runs use, its tables and anchored items, each frame
// with its columns). A change of any of them, made by a command, an undo, a redo or a rollback,
// puts this composition out of date and no other story's (Recomposition.cpp). Code that makes
// composition read another object calls DependOn(object) as it reads it.
struct Composition {
    std::vector<ColumnLines> columns;
    int32 framesDone = 0;
    int32 cursor = 0;

    // The lines are set from `object` too: they go out of date when it changes.
    void DependOn(UID object) {
        if (object.IsValid()) inputs.push_back(object);
    }
    // True while no input changed since the lines were set and the story was not marked (a
    // composition not yet begun is not current). Cheap when the database has not changed.
    bool IsCurrent(IDataBase* db);

    bool begun = false;          // the story's own inputs are listed; frames may follow
    bool marked = false;         // asked to recompose whatever its inputs say
    uint64 knownAt = 0;          // the database's change count up to which the inputs are unchanged
    std::vector<UID> inputs;
    std::map<UID, TableSetting> tables;  // the tables whose anchors are set
    UID pendingTable;                    // a table whose rows go on in the next column
};

// Lists the story's own inputs in `comp` (frames come as they are composed): the story, its
// strands, every style its runs name or the root paragraph style, with their based-on styles,
// its tables, its anchored items with what they hold, and every frame its list names.
void DependOnStory(IDataBase* db, TextModel* model, const std::vector<UID>& frames, Composition& comp);
// Lists a frame's inputs: the multi-column item, its spline and its columns.
void DependOnFrame(IDataBase* db, UID multiColumn, Composition& comp);

// The column of the composition that shows a cell's text index: the one holding the cell's row;
// -1 when the row is overset, or that text is past what its rows show.
int32 CellColumnIndex(const Composition& comp, const TextModel& model, int32 index);

// Sets the story's lines into the columns of `frame` (index `frameIndex`) from comp.cursor on.
void ComposeFrame(IDataBase* db, UID story, UID frame, int32 frameIndex, Composition& comp);

// Draws the composed lines of a text frame (multi-column item) in the frame's inner coordinates.
void DrawFrameText(IDataBase* db, UID multiColumn, IGraphicsPort* port);
// The colour a swatch shows, red, green and blue from 0 to 1: its inks over white (each ink taking
// away its complement, black all three), lightened by the tint (percent). False for no swatch or
// None.
bool SwatchColour(IDataBase* db, UID swatch, PMReal tintPercent, PMReal rgb[3]);
// Draws the story set along a frame's path, in the frame's inner coordinates.
void DrawPathText(const UIDRef& frame, IGraphicsPort* port);

// The glyphs of one composed line (or of one frame's path text) as drawing set them, for the
// text adornments (TextAdornments.cpp). Coordinates are the frame's inner ones.
struct SetGlyph {
    int32 index = 0;   // text index
    PMReal x = 0;      // where the line set it (a path glyph: 0, its transform places it)
    PMReal width = 0;  // what the line gave it: the next character's x less its own
    int32 id = -1;     // -1 for a character that draws nothing, else its code point
    PMString family;
    PMString style;
    PMReal size = 0;
    PMReal rise = 0;   // how far its baseline stands above the line's (0 on a path)
    PMMatrix transform;  // path glyphs: from the glyph's space into the frame's
};
struct SetGlyphLine {
    UID story;
    PMReal top = 0;
    PMReal height = 0;
    PMReal baseline = 0;
    bool onPath = false;
    std::vector<SetGlyph> glyphs;
};
// The frame's composed lines in drawing order, then its path text as one line (when it has one).
std::vector<SetGlyphLine> FrameGlyphLines(const UIDRef& frame);
// Draws the text adornments of the frame's runs (TextAdornments.cpp), after its text.
void DrawTextAdornments(const UIDRef& frame, IGraphicsPort* port, uint32 drawFlags);

class TextFrameList : public CPMUnknown<ITextFrameList> {
public:
    explicit TextFrameList(BossObject* boss) : CPMUnknown<ITextFrameList>(boss) {}
    int32 GetFrameCount() const override { return static_cast<int32>(LiveFrames().size()); }
    UID GetNthFrameUID(int32 n) const override;
    int32 GetFrameIndex(UID multiColumnItem) const override;
    int32 GetColumnCount() const override { return static_cast<int32>(Layout().size()); }
    UID GetNthColumnUID(int32 n) const override;
    int32 GetFirstColumnIndex(int32 frameIndex) const override;
    int32 GetLastColumnIndex(int32 frameIndex) const override;
    bool GetColumnRange(int32 columnIndex, int32* start, int32* span) const override;
    int32 GetColumnIndexAt(int32 index) const override;
    int32 GetFrameIndexAt(int32 index) const override;
    bool IsOverset() const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;

    // Right after `after` (appended when `after` is not in the list); a frame already in the
    // list moves there.
    void InsertFrame(UID multiColumnItem, UID after = kInvalidUID);
    void RemoveFrame(UID multiColumnItem);

    struct ColumnSlot {
        UID column;
        int32 frame;  // its frame's index among the live frames
        int32 start;
        int32 span;
    };
    std::vector<ColumnSlot> Layout() const;
    // The list as stored, frames that are gone included.
    const std::vector<UID>& Frames() const { return fFrames; }
    std::vector<UID> LiveFrames() const;

    // The composition, brought up to date through frame `throughFrame` (-1: every frame). Lines
    // are kept until one of their inputs changes or the story is marked; they are not part of
    // the stored state.
    const Composition& Composed(int32 throughFrame = -1) const;
    // Frame n's lines are not up to date: the story has changes not composed yet, or composition
    // has not reached the frame.
    bool FrameNeedsRecompose(int32 frameIndex) const;
    // The lines go out of date whatever their inputs say.
    void MarkForRecompose() const { fComposition.marked = true; }
    // The first main-text index the last complete composition left overset (-1: none), without
    // composing again while one exists; a story never composed through all its frames composes.
    int32 ComposedOversetIndex() const;
    // How many times the lines were set again from the first frame (tests and benchmarks).
    uint64 CompositionCount() const { return fCompositionCount; }

private:
    std::vector<UID> fFrames;
    mutable Composition fComposition;
    static constexpr int32 kNeverComposed = -2;
    mutable int32 fComposedOverset = kNeverComposed;
    mutable uint64 fCompositionCount = 0;
};

class MultiColumnTextFrame : public CPMUnknown<IMultiColumnTextFrame> {
public:
    explicit MultiColumnTextFrame(BossObject* boss) : CPMUnknown<IMultiColumnTextFrame>(boss) {}
    UID GetStoryUID() const override;
    int32 GetColumnCount() const override { return static_cast<int32>(fColumns.size()); }
    UID GetNthColumnUID(int32 n) const override;
    int32 GetFrameIndex() const override;
    int32 GetTextStart() const override;
    int32 GetTextSpan() const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;
    void Set(UID story, const std::vector<UID>& columns) {
        PreDirty();
        fStory = story;
        fColumns = columns;
    }
    void SetStory(UID story) {
        PreDirty();
        fStory = story;
    }
    // The story as stored, even when it is gone (GetStoryUID answers only a live story).
    UID StoredStory() const { return fStory; }

private:
    UID fStory;
    std::vector<UID> fColumns;
};

class TextFrameColumn : public CPMUnknown<ITextFrameColumn> {
public:
    explicit TextFrameColumn(BossObject* boss) : CPMUnknown<ITextFrameColumn>(boss) {}
    UID GetMultiColumnUID() const override { return fMultiColumn; }
    int32 GetCapacity() const override { return fCapacity; }
    int32 GetTextStart() const override;
    int32 GetTextSpan() const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;
    void SetMultiColumn(UID mc) {
        PreDirty();
        fMultiColumn = mc;
    }
    void SetCapacity(int32 capacity) {
        PreDirty();
        fCapacity = capacity;
    }

private:
    bool Range(int32* start, int32* span) const;
    UID fMultiColumn;
    int32 fCapacity = kComposedCapacity;
};

class TextOnPath : public CPMUnknown<ITextOnPath> {
public:
    explicit TextOnPath(BossObject* boss) : CPMUnknown<ITextOnPath>(boss) {}
    UID GetPathStoryUID() const override;
    void ReadWrite(IPMStream* s, ImplementationID) override;
    void Set(UID story) {
        PreDirty();
        fStory = story;
    }
    UID StoredStory() const { return fStory; }

private:
    UID fStory;
};

class InlineData : public CPMUnknown<IInlineData> {
public:
    explicit InlineData(BossObject* boss) : CPMUnknown<IInlineData>(boss) {}
    UID GetStoryUID() const override { return fStory; }
    int32 GetTextIndex() const override;
    UID GetPageItemUID() const override { return fPageItem; }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        s->XferUID(fStory);
        s->XferUID(fPageItem);
    }
    void Set(UID story, UID pageItem) {
        PreDirty();
        fStory = story;
        fPageItem = pageItem;
    }

private:
    UID fStory;
    UID fPageItem;
};

// The most cells a table is made with or grows to by an edit: enough for any page, and few
// enough that one edit cannot keep the host busy or exhaust its memory. (A file may hold a larger
// table; it reads, but does not grow.)
constexpr int64 kMaxTableCells = 10000;

// Whether a row height is two numbers with 0 <= minimum <= maximum <= kMaxRowHeight.
bool ValidRowHeight(const RowHeight& height);

// A table's row heights. A table that never had one set stores none (every row the default);
// once one is set it stores one per row, kept in step by the table's row edits.
class TableRowHeights : public CPMUnknown<ITableRowHeights> {
public:
    explicit TableRowHeights(BossObject* boss) : CPMUnknown<ITableRowHeights>(boss) {}
    RowHeight GetRowHeight(int32 row) const override {
        return row >= 0 && row < StoredCount() ? fRows[static_cast<size_t>(row)] : RowHeight();
    }
    void ReadWrite(IPMStream* s, ImplementationID) override;
    int32 StoredCount() const { return static_cast<int32>(fRows.size()); }
    void InsertRows(int32 at, int32 count);
    void DeleteRows(int32 at, int32 count);
    // Rows row..row+count-1 of a table of `rowCount` rows.
    void Set(int32 row, int32 count, int32 rowCount, const RowHeight& height);
    void CopyFrom(const TableRowHeights& src);

private:
    std::vector<RowHeight> fRows;
};

class TableModel : public CPMUnknown<ITableModel> {
public:
    explicit TableModel(BossObject* boss) : CPMUnknown<ITableModel>(boss) {}
    UID GetStoryUID() const override { return fStory; }
    int32 GetAnchorIndex() const override;
    int32 GetRowCount() const override { return fRows; }
    int32 GetColumnCount() const override { return fCols; }
    int32 GetHeaderRowCount() const override { return fHeader; }
    int32 GetFooterRowCount() const override { return fFooter; }
    bool GetCellAnchor(int32 row, int32 column, int32* anchorRow, int32* anchorColumn) const override;
    bool GetCellSpan(int32 row, int32 column, int32* rows, int32* columns) const override;
    int32 GetCellCount() const override { return static_cast<int32>(CellOrder().size()); }
    bool GetNthCell(int32 n, int32* row, int32* column) const override;
    bool GetCellTextRange(int32 row, int32 column, int32* start, int32* span) const override;
    WideString GetCellText(int32 row, int32 column) const override;
    const AttributeBossList& GetTableAttributes() const override { return fAttrs; }
    void ReadWrite(IPMStream* s, ImplementationID) override;

    TextModel* Story() const;
    // The key of the cell covering (row, column), or 0 outside.
    int32 KeyAt(int32 row, int32 column) const;
    // Anchor cells' keys, row by row.
    std::vector<int32> CellOrder() const;
    // Each cell in CellOrder with its anchor and size, in one pass over the grid.
    struct CellBox {
        int32 key, row, column, rows, columns;
    };
    std::vector<CellBox> CellBoxes() const;
    bool FindKey(int32 key, int32* row, int32* column) const;

    // Edits. Each keeps the story's cell threads in step with the cells.
    void Init(UID story, int32 rows, int32 cols, int32 header, int32 footer);  // threads included
    ErrorCode InsertRows(int32 at, int32 count);
    ErrorCode DeleteRows(int32 at, int32 count);
    ErrorCode InsertColumns(int32 at, int32 count);
    ErrorCode DeleteColumns(int32 at, int32 count);
    ErrorCode MergeCells(int32 row, int32 col, int32 rows, int32 cols);
    ErrorCode SetHeaderFooter(int32 header, int32 footer);
    void ApplyOverrides(const AttributeBossList& attrs);
    void ClearOverrides(const std::vector<ClassID>& classes);
    // Becomes a copy of `src`, anchored in `story` (whose threads the caller copies).
    void CopyFrom(TableModel& src, UID story);

    TableRowHeights* RowHeights() const;

private:
    void CheckGrid(IPMStream* s) const;
    bool CanAdd(int32 rows, int32 cols) const;
    void AddThreads(const std::vector<int32>& newKeys);
    void DropThreadsOfMissingKeys(const std::vector<int32>& before);
    int32& Cell(int32 row, int32 col) { return fGrid[static_cast<size_t>(row * fCols + col)]; }
    int32 CellAt(int32 row, int32 col) const { return fGrid[static_cast<size_t>(row * fCols + col)]; }

    UID fStory;
    int32 fRows = 0, fCols = 0, fHeader = 0, fFooter = 0;
    int32 fNextKey = 1;
    std::vector<int32> fGrid;  // row by row, the key of the cell covering each position
    AttributeBossList fAttrs;
};

// Helpers.
template <class Impl, class I>
Impl* ImplAt(IDataBase* db, UID uid) {
    if (!db || !uid.IsValid()) return nullptr;
    InterfacePtr<I> iface(db, uid, UseDefaultIID());
    // The database keeps the object alive; callers use it only while it stays in the database.
    return static_cast<Impl*>(iface.get());
}
TextModel* StoryModel(IDataBase* db, UID story);
TableModel* TableAt(IDataBase* db, UID table);
// Deletes an object with everything under it in the layout tree.
void DeleteItemTree(IDataBase* db, UID uid);
// The root style of the strand's kind (kInvalidUID in a document without style tables).
UID RootStyle(IDataBase* db, ClassID strand);
// The multi-column item of a text frame given as the frame (spline), the multi-column item itself
// or one of its columns; kInvalidUID for anything else.
UID MultiColumnOf(IDataBase* db, UID item);

// True when `item` or an item it holds shows `story`, directly or through the text of a story it
// shows (the items anchored there, and so on). Anchoring such an item in `story` would make the
// story hold itself. Each story and item is looked at once, so a damaged cycle also ends.
bool ShowsStory(IDataBase* db, UID item, UID story);
// True when an item anchored in `story` shows it (ShowsStory). Commands that change which story a
// frame shows or where anchored items sit ask this afterwards and fail (rolling back) when true.
bool StoryHoldsItself(IDataBase* db, UID story);
// True unless `list` holds a fill colour that is neither no swatch nor a swatch of the document.
bool FillIsNoneOrSwatch(IDataBase* db, const AttributeBossList& list);
// The document's font family object of that exact name, or kInvalidUID.
UID FindFontFamilyObject(IDataBase* db, const PMString& family);
// True unless `list` holds a font attribute that neither asks for a family by name nor names a
// family object of the document.
bool FontIsFamilyOfDocument(IDataBase* db, const AttributeBossList& list);
// The same for text: its font names a family object of the document (a request never reaches
// the text, the apply command resolves it).
bool FontNamesFamilyOfDocument(IDataBase* db, const AttributeBossList& list);
// Gives a font attribute of `list` that asks for a family by name the UID of the document's
// object of that name, made when the document has none: inside a command only. False when the
// object could not be made.
bool ResolveFontFamilyRequests(IDataBase* db, const AttributeBossList& list);

// Gives a text frame's multi-column item the frame's bounds and its columns equal slices of it
// less the frame's inset.
void LayOutColumns(IDataBase* db, UID frame);
// A text frame's inset (all 0 for anything else), and whether each side is a number from 0 to
// kMaxTextInset (TextInset.cpp).
TextInset TextInsetOf(IDataBase* db, UID multiColumn);
bool ValidTextInset(const TextInset& inset);
// Leading, paragraph spacing and indents in `list` hold numbers in their ranges
// (ITextAttributes.h), and a point size one of 0.1 to 1296 points; the apply command refuses a
// list that does not.
bool SpacingValuesValid(const AttributeBossList& list);
// A new story (in the story list) with a copy of `story`'s contents.
UID CopyStory(IDataBase* db, UID story);
// Deletes a story with its owned items, tables and strands, and takes it off the story list.
void DeleteStoryAndContents(IDataBase* db, UID story);
// Follows the layout's deletes, copies and resizes of frames and anchored items.
void InstallLayoutHooks();

// The check of a whole document's text objects after reading (StoredFormChecks.h).
void AddTextDataBaseCheck();

void RegisterTableInterfaces();
void RegisterFontFamilies();
void RegisterTextInset();
// The import settings of stories and their command (TaggedText.cpp).
void RegisterImportSettings();
void RegisterFrameTableVerbs();
void RegisterTextCommands();
void RegisterTextVerbs();

}  // namespace hostimpl
