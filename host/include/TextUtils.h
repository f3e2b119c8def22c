// Building and reading text in a few lines: stories, text, attributes and styles, anchored items,
// text frames and tables.
//
// Each changing call builds one text command (TextIDs.h) and processes it, so it is one undo step
// (or part of the caller's command sequence) and changes nothing when it fails. Calls that make
// something answer an invalid UIDRef on failure; calls that change something answer an
// ErrorCode; queries answer -1, kInvalidUID, an empty string or false for bad input (a UID of the
// wrong class, an index out of range).
//
// Text positions are UTF-16 indices into the story (ITextModel.h): the main text first, then the
// table cells' threads. Ranges may not delete a thread's closing return or cross from one thread
// into another (formatting may cross threads; text edits may not).
#pragma once

#include "AttributeBossList.h"
#include "HostAPI.h"
#include "ICommand.h"
#include "ITextAttributes.h"
#include "ITableModel.h"
#include "ITextFrame.h"
#include "PMGeometry.h"
#include "TextIDs.h"
#include "UIDRef.h"
#include "WideString.h"

#include <string>
#include <vector>

class IDataBase;

// Text attributes: making the host's own, putting attributes into lists and onto text.
class TextAttrUtils {
public:
    // A new attribute of a host class holding `value`, as its value interface with one
    // reference (the caller releases it); null when the class has no such value interface.
    HOST_API static IPMUnknown* CreateRealAttr(ClassID cls, PMReal value);
    HOST_API static IPMUnknown* CreateInt32Attr(ClassID cls, int32 value);
    HOST_API static IPMUnknown* CreateBoolAttr(ClassID cls, bool value);
    HOST_API static IPMUnknown* CreateStringAttr(ClassID cls, const PMString& value);
    HOST_API static IPMUnknown* CreateUIDAttr(ClassID cls, UID value);
    // The same, put straight into `list` (which keeps it). False when it could not be made.
    HOST_API static bool AddReal(AttributeBossList& list, ClassID cls, PMReal value);
    HOST_API static bool AddInt32(AttributeBossList& list, ClassID cls, int32 value);
    HOST_API static bool AddBool(AttributeBossList& list, ClassID cls, bool value);
    HOST_API static bool AddString(AttributeBossList& list, ClassID cls, const PMString& value);
    HOST_API static bool AddUID(AttributeBossList& list, ClassID cls, UID value);
    // The value of a host attribute in `list`; false when the list has none of that class.
    HOST_API static bool GetReal(const AttributeBossList& list, ClassID cls, PMReal* value);
    HOST_API static bool GetInt32(const AttributeBossList& list, ClassID cls, int32* value);
    HOST_API static bool GetBool(const AttributeBossList& list, ClassID cls, bool* value);
    HOST_API static bool GetString(const AttributeBossList& list, ClassID cls, PMString* value);
    HOST_API static bool GetUID(const AttributeBossList& list, ClassID cls, UID* value);
    // A paragraph's tab stops (kTextAttrTabStopsBoss); false for stops that break their rules
    // (ITextAttributes.h) or a list without them.
    HOST_API static bool AddTabStops(AttributeBossList& list, const std::vector<TabStop>& stops);
    HOST_API static bool GetTabStops(const AttributeBossList& list, std::vector<TabStop>* stops);

    // The font (kTextAttrFontFamilyBoss) names a font family object of its document. Every
    // reader and writer of a font goes through these:
    // - the family name of the font in `list`: its family object's name in `db`, or, before the
    //   attribute was applied, the name it asks for. False when the list has no font or it names
    //   no family object of `db`.
    HOST_API static bool GetFontFamilyName(const AttributeBossList& list, IDataBase* db, PMString* family);
    // - a font attribute for `family` in `db` (one reference; null for an empty name): it holds
    //   the document's family object when there is one, else asks for the family by name, and
    //   the apply command makes the object, so one undo takes both away.
    HOST_API static IPMUnknown* CreateFontFamilyAttr(IDataBase* db, const PMString& family);
    HOST_API static bool AddFontFamily(AttributeBossList& list, IDataBase* db, const PMString& family);
    // The document's family object of exactly that name (case matters), or kInvalidUID.
    HOST_API static UID FindFontFamily(IDataBase* db, const PMString& family);

    // A new object of the attribute's class with the same stored state, as interface `iid`
    // (one reference); null when the class is unknown or lacks `iid`.
    HOST_API static IPMUnknown* CopyAttribute(const IPMUnknown* attr, InterfaceID iid);

    // Commands, not yet processed (one reference; process with CmdUtils::ProcessCommand).
    // `strand` is kCharAttrStrandBoss or kParaAttrStrandBoss (paragraph changes widen the range
    // to whole paragraphs). The apply command puts copies of the attributes onto the text; the
    // clear command removes the overrides of the listed classes (an empty list: all of them).
    HOST_API static ICommand* CreateApplyAttributesCmd(const UIDRef& story, int32 start, int32 length,
                                                       const AttributeBossList& attributes,
                                                       ClassID strand = kCharAttrStrandBoss);
    HOST_API static ICommand* CreateClearAttributesCmd(const UIDRef& story, int32 start, int32 length,
                                                       const std::vector<ClassID>& classes,
                                                       ClassID strand = kCharAttrStrandBoss);
    // The same, processed.
    HOST_API static ErrorCode ApplyAttributes(const UIDRef& story, int32 start, int32 length,
                                              const AttributeBossList& attributes,
                                              ClassID strand = kCharAttrStrandBoss);
    HOST_API static ErrorCode ApplyAttribute(const UIDRef& story, int32 start, int32 length,
                                             const IPMUnknown* attribute, ClassID strand = kCharAttrStrandBoss);
    HOST_API static ErrorCode ClearAttributes(const UIDRef& story, int32 start, int32 length,
                                              const std::vector<ClassID>& classes = {},
                                              ClassID strand = kCharAttrStrandBoss);

    // The run of `strand` that holds `index`: its number (-1 outside the text), start, length,
    // and a copy of its overrides (sharing the objects) when `overrides` is given.
    HOST_API static int32 GetRunAt(const UIDRef& story, int32 index, int32* start = nullptr, int32* length = nullptr,
                                   AttributeBossList* overrides = nullptr, ClassID strand = kCharAttrStrandBoss);
};

class TextUtils {
public:
    // --- Stories ----------------------------------------------------------------------------------
    // A new story in the document of `db` (added to its story list), holding `text` (plain,
    // "\r" ends a paragraph).
    HOST_API static UIDRef CreateStory(IDataBase* db, const WideString& text = WideString());
    // Deletes the story with its owned items and tables; its frames stay, empty.
    HOST_API static ErrorCode DeleteStory(const UIDRef& story);
    HOST_API static int32 GetStoryCount(IDataBase* db);
    HOST_API static UIDRef GetNthStory(IDataBase* db, int32 n);

    // --- Text -------------------------------------------------------------------------------------
    // Inserted text takes the formatting of the character before it (at a thread's start, of
    // the one after it). `index` may be any position but the story's end.
    HOST_API static ErrorCode InsertText(const UIDRef& story, int32 index, const WideString& text);
    // Deleting a U+FFFC deletes its owned item; deleting a U+0016 deletes its table.
    HOST_API static ErrorCode DeleteText(const UIDRef& story, int32 start, int32 length);
    // The new text takes the character formatting of the first replaced character.
    HOST_API static ErrorCode ReplaceText(const UIDRef& story, int32 start, int32 length, const WideString& text);
    // `style` kInvalidUID applies the root style; otherwise a style of the matching table.
    HOST_API static ErrorCode ApplyCharStyle(const UIDRef& story, int32 start, int32 length, UID style);
    HOST_API static ErrorCode ApplyParaStyle(const UIDRef& story, int32 start, int32 length, UID style);
    // Moves the first story's main text (formatting and owned items with it; not tables) to the
    // end of the second story's main text.
    HOST_API static ErrorCode MoveStoryText(const UIDRef& from, const UIDRef& to);

    // Text of the story (clamped; a negative length runs to the end).
    // The Unicode white-space class (White_Space property): tab to carriage return, space, next
    // line, no-break space, the ogham space mark, the en quad to hair space, line and paragraph
    // separators, the narrow no-break space, the medium mathematical space and the ideographic
    // space.
    HOST_API static bool IsWhiteSpace(uint32 c);
    HOST_API static WideString GetText(const UIDRef& story, int32 start = 0, int32 length = -1);
    // The main text without its closing return, as UTF-8.
    HOST_API static std::string GetMainText(const UIDRef& story);
    HOST_API static int32 GetTotalLength(const UIDRef& story);  // -1 for a non-story

    // --- Owned items ------------------------------------------------------------------------------
    // Anchors a page item of the same document at `index` of the story: a U+FFFC is inserted
    // there and the item moves under a new inline item (kInlineBoss), which is returned.
    HOST_API static UIDRef AnchorItem(const UIDRef& story, int32 index, const UIDRef& pageItem);
    // The item sits in text (its parent is an inline item of a story).
    HOST_API static bool IsAnchored(const UIDRef& pageItem);
    // The story and index of an anchored item's U+FFFC; invalid / -1 when not anchored.
    HOST_API static UIDRef GetAnchorStory(const UIDRef& pageItem, int32* index = nullptr);
    // The frame (spline) whose text shows the anchored item; invalid when it is not anchored or
    // its anchor is overset. Apply it again to climb through nested anchors.
    HOST_API static UIDRef GetOwnerPageItem(const UIDRef& anchoredItem);

    // --- Text frames ------------------------------------------------------------------------------
    // Makes `frame` (a spline without text content) a text frame of `story` with `columns`
    // columns, appended to the story's frame list. Returns the multi-column item. The columns
    // hold the lines the composer sets (kComposedCapacity), or `capacity` characters each.
    HOST_API static UIDRef CreateTextFrame(const UIDRef& frame, const UIDRef& story, int32 columns = 1,
                                           int32 capacity = kComposedCapacity);
    // The second frame follows the first in the first's story (frames given as splines or
    // multi-column items). A story left without frames moves its text to the end of the first
    // story and is deleted (refused when that story holds tables, which do not move).
    HOST_API static ErrorCode ThreadFrames(const UIDRef& first, const UIDRef& second);
    // A column (or every column of a frame, as one step) gets a capacity.
    HOST_API static ErrorCode SetColumnCapacity(const UIDRef& frameOrColumn, int32 capacity);
    // A text frame's inset (frame given as spline, multi-column item or column), one undo step;
    // refused for a side that is not a number from 0 to kMaxTextInset. Get answers all 0 for
    // anything that is no text frame.
    HOST_API static ErrorCode SetTextInset(const UIDRef& frame, const TextInset& inset);
    HOST_API static TextInset GetTextInset(const UIDRef& frame);
    // The multi-column item of a frame, multi-column item or column; invalid for anything else.
    HOST_API static UIDRef GetMultiColumnItem(const UIDRef& frame);
    // The story a frame (spline, multi-column item or column) shows.
    HOST_API static UIDRef GetStoryOfFrame(const UIDRef& frame);
    // The frame (spline) of the story's first multi-column item, or of the one showing `index`.
    HOST_API static UIDRef GetFirstFrameOfStory(const UIDRef& story);
    HOST_API static UIDRef GetFrameShowing(const UIDRef& story, int32 index);

    // --- Tables -----------------------------------------------------------------------------------
    // A table anchored at `index` of the main text; each cell starts empty.
    HOST_API static UIDRef InsertTable(const UIDRef& story, int32 index, int32 rows, int32 columns,
                                       int32 headerRows = 0, int32 footerRows = 0);
    // Deletes the table with its cells' text (deleting its U+0016).
    HOST_API static ErrorCode DeleteTable(const UIDRef& table);
    HOST_API static int32 GetTableCount(const UIDRef& story);
    HOST_API static UIDRef GetNthTable(const UIDRef& story, int32 n);  // in anchor order
    // Replaces the text of the cell covering (row, column).
    HOST_API static ErrorCode SetCellText(const UIDRef& table, int32 row, int32 column, const WideString& text);
    HOST_API static std::string GetCellText(const UIDRef& table, int32 row, int32 column);
    // Merges the rectangle into its top-left cell; the other cells' text follows the anchor's as
    // paragraphs of its own. Fails when the rectangle cuts through a merged cell.
    HOST_API static ErrorCode MergeCells(const UIDRef& table, int32 row, int32 column, int32 rows, int32 columns);
    // Rows inserted inside a merged cell widen it; rows deleted take their cells' text with them
    // (at least one row stays: delete the table instead).
    HOST_API static ErrorCode InsertRows(const UIDRef& table, int32 at, int32 count);
    HOST_API static ErrorCode DeleteRows(const UIDRef& table, int32 at, int32 count);
    HOST_API static ErrorCode InsertColumns(const UIDRef& table, int32 at, int32 count);
    HOST_API static ErrorCode DeleteColumns(const UIDRef& table, int32 at, int32 count);
    // At least one body row stays.
    HOST_API static ErrorCode SetHeaderFooterRows(const UIDRef& table, int32 header, int32 footer);
    // Rows row..row+count-1 get `height`, one undo step; refused for rows outside the table or a
    // height outside 0..kMaxRowHeight or with its minimum above its maximum.
    HOST_API static ErrorCode SetRowHeight(const UIDRef& table, int32 row, int32 count, const RowHeight& height);
    HOST_API static RowHeight GetRowHeight(const UIDRef& table, int32 row);
    // Table attribute overrides (through ITableCommands).
    HOST_API static ErrorCode ApplyTableAttributes(const UIDRef& table, const AttributeBossList& attributes);
    HOST_API static ErrorCode ClearTableAttributes(const UIDRef& table, const std::vector<ClassID>& classes = {});

    // --- Printing ---------------------------------------------------------------------------------
    // The story as text: its threads with their text, character and paragraph runs with styles
    // and overrides, owned items, tables and frames. Stories that print equal are equal, with
    // UIDs aside; the print-story command prints it.
    HOST_API static std::string DescribeStory(const UIDRef& story);
};
