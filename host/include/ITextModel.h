// Stories. A story is an object of class kTextStoryBoss in a document database; the document
// lists its stories (IStoryList on the document boss). The story's text model holds UTF-16 text
// made of threads: first the main text, then one thread per table cell (tables in the order of
// their anchors; a table's cells row by row as they were made; ITableModel maps cells to text).
// Every thread ends with its own closing return (U+000D), which belongs to the thread and cannot
// be deleted; so an empty story has length 1 and the last character of a story is always a
// closing return.
//
// Formatting and anchored objects live in strands, objects of their own that the text model
// names by class: character runs (kCharAttrStrandBoss 0x235), paragraph runs
// (kParaAttrStrandBoss), owned items (kOwnedItemStrandBoss 0x208) and tables (kTableStrandBoss).
// The model is read here; it changes only through the text commands (TextUtils.h).
#pragma once

#include "IPMUnknown.h"
#include "TextIDs.h"
#include "WideString.h"

class ITextModel : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTMODEL;

    // Every character, closing returns included.
    virtual int32 TotalLength() const = 0;
    // The main text's span, its closing return included (the main thread starts at 0).
    virtual int32 GetPrimaryStoryThreadSpan() const = 0;

    // The UTF-16 unit at `index`; 0 outside the text.
    virtual textchar GetChar(int32 index) const = 0;
    // The character at `index` as UTF-32: a surrogate pair is joined (and *units set to 2) when
    // `index` is its first half. 0 (units 0) outside the text.
    virtual uint32 GetUTF32Char(int32 index, int32* units = nullptr) const = 0;
    // `length` units from `start`, clamped to the text; a negative length runs to the end.
    virtual WideString GetText(int32 start, int32 length) const = 0;

    // Threads: the main text is thread 0, table cells follow.
    virtual int32 GetThreadCount() const = 0;
    // The thread that holds `index`: its number, and its start and span (closing return
    // included). -1 (and 0, 0) when `index` is outside the text.
    virtual int32 GetThreadAt(int32 index, int32* start = nullptr, int32* span = nullptr) const = 0;
    // Start and span of thread n; false out of range.
    virtual bool GetNthThread(int32 n, int32* start, int32* span) const = 0;
    // The table whose cell thread n is (kInvalidUID for the main text or out of range), and the
    // cell's anchor row and column (-1 when not a cell).
    virtual UID GetThreadTable(int32 n, int32* row = nullptr, int32* column = nullptr) const = 0;

    // The strand of class `strandClass` (kCharAttrStrandBoss, kParaAttrStrandBoss,
    // kOwnedItemStrandBoss, kTableStrandBoss), interface `iid`, with a reference added; null for
    // another class.
    virtual IPMUnknown* QueryStrand(ClassID strandClass, InterfaceID iid) const = 0;
    virtual UID GetStrandUID(ClassID strandClass) const = 0;
};

// The document's stories, oldest first. Added to the document boss.
class IStoryList : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISTORYLIST;
    virtual int32 GetStoryCount() const = 0;
    // kInvalidUID out of range.
    virtual UID GetNthStoryUID(int32 n) const = 0;
    // -1 when the story is not in the list.
    virtual int32 GetStoryIndex(UID story) const = 0;
};
