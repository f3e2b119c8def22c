// Text frames. A text frame is a spline (kSplineItemBoss) whose child is a multi-column item
// (kMultiColumnItemBoss) naming the story; the multi-column item's children are its columns
// (kFrameItemBoss). A story's frames form its frame list, the order its text flows through.
//
// The main text flows through the columns of the frame list in order. A column of capacity
// kComposedCapacity (the default) holds the lines the composer sets into its geometry
// (TextComposer.h). A column with a capacity of N characters shows that many (the closing return
// counts as one), and one of capacity kUnlimitedCapacity takes all the rest: tests use these to
// place text without regard to fonts. Text left over when every column is full is overset: no
// frame shows it. A table cell is shown by the column that holds its row.
#pragma once

#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "TextIDs.h"

constexpr int32 kUnlimitedCapacity = -1;
constexpr int32 kComposedCapacity = -2;

// On the story boss: its frames (multi-column items) in text order. Frames deleted from the
// layout are passed over.
class ITextFrameList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTFRAMELIST;
    virtual int32 GetFrameCount() const = 0;
    virtual UID GetNthFrameUID(int32 n) const = 0;  // kInvalidUID out of range
    virtual int32 GetFrameIndex(UID multiColumnItem) const = 0;  // -1 when not in the list

    // Columns of all frames, numbered through the list.
    virtual int32 GetColumnCount() const = 0;
    virtual UID GetNthColumnUID(int32 n) const = 0;
    // Numbers of the first and last column of frame n; -1 out of range.
    virtual int32 GetFirstColumnIndex(int32 frameIndex) const = 0;
    virtual int32 GetLastColumnIndex(int32 frameIndex) const = 0;
    // Text start and span of column n; false out of range.
    virtual bool GetColumnRange(int32 columnIndex, int32* start, int32* span) const = 0;

    // The column and the frame that show text index `index`; -1 when overset or outside the text.
    virtual int32 GetColumnIndexAt(int32 index) const = 0;
    virtual int32 GetFrameIndexAt(int32 index) const = 0;
    // Some text is shown by no column: main text, a table row or a cell's text past its rows
    // (TextComposer::GetOversetIndex; also true for a story without frames).
    virtual bool IsOverset() const = 0;
};

// On kMultiColumnItemBoss.
class IMultiColumnTextFrame : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IMULTICOLUMNTEXTFRAME;
    virtual UID GetStoryUID() const = 0;
    virtual int32 GetColumnCount() const = 0;
    virtual UID GetNthColumnUID(int32 n) const = 0;
    // The frame's place in its story's frame list (-1 when not in it) and the text it shows.
    virtual int32 GetFrameIndex() const = 0;
    virtual int32 GetTextStart() const = 0;
    virtual int32 GetTextSpan() const = 0;
};

// On kFrameItemBoss: one column.
class ITextFrameColumn : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTFRAMECOLUMN;
    virtual UID GetMultiColumnUID() const = 0;
    virtual int32 GetCapacity() const = 0;  // characters, kUnlimitedCapacity or kComposedCapacity
    // The text the column shows; a start of 0 marks the story's first column. A column after
    // the end of the text has span 0 and starts at the end of the main text.
    virtual int32 GetTextStart() const = 0;
    virtual int32 GetTextSpan() const = 0;
};

// On every frame (kSplineItemBoss): the story set along the frame's path, which the frame owns
// (kInvalidUID: none). The path runs round the frame's inner bounds clockwise from the top-left
// corner; the story's main text is set along it (TextComposer::ComposePathText). The story is in
// the document's story list like any other, but has no text frames. Deleting the frame deletes
// it; copying the frame copies it.
class ITextOnPath : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTONPATH;
    virtual UID GetPathStoryUID() const = 0;
};

// How far a text frame's columns stand inside the frame, in points from each edge of its inner
// bounds: the columns split what is left. Each side 0 to kMaxTextInset.
struct TextInset {
    PMReal top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const TextInset& a, const TextInset& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
};
constexpr PMReal kMaxTextInset = 8640;

// On kMultiColumnItemBoss: the frame's inset, stored with it and set through kSetTextInsetCmdBoss
// (TextUtils::SetTextInset), one undo step. The command carries one as its data.
class ITextInset : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTINSET;
    virtual TextInset GetInset() const = 0;
    virtual void SetInset(const TextInset& inset) = 0;
};
