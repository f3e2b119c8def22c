// TextAttrUtils and TextUtils: building commands for callers, and reading stories back.
#include "TextUtils.h"

#include "../layout/LayoutInternal.h"
#include "IPMStream.h"
#include "IStyleTable.h"
#include "ITableAttrReport.h"
#include "ITextAttributes.h"
#include "ITextCmdData.h"
#include "TextInternal.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace hostimpl;

namespace {

// A text command with its data, ready to fill and process.
struct CmdBuilder {
    // The order of the members matters: `data` is an interface of the command held in `cmd`, and
    // members are initialised in the order they are declared. With `data` first, it would be
    // queried from a pointer that is not set yet.
    InterfacePtr<ICommand> cmd;
    InterfacePtr<ITextCmdData> data;
    CmdBuilder(ClassID cls, const UIDList& items) : cmd(CmdUtils::CreateCommand(cls)), data(cmd, UseDefaultIID()) {
        // The command may not have been created, so the item list is set only when there is one.
        // The caller learns of the failure through operator bool, or through the kFailure that
        // Process returns.
        if (cmd) cmd->SetItemList(items);
    }
    // Both halves are needed: a command object without ITextCmdData cannot be filled, so it counts
    // as unusable. Callers test this before they write through `data`.
    explicit operator bool() const { return cmd && data; }
    // Returns kFailure for an incomplete builder, so a caller with nothing to fill in can build
    // and process in one expression, as DeleteStory and ThreadFrames do.
    ErrorCode Process() { return *this ? CmdUtils::ProcessCommand(cmd) : kFailure; }
    // The command's result in `db`, or an invalid reference when it failed.
    UIDRef Result(IDataBase* db) {
        // The result UID is read after Process, and only on success. The short circuit also
        // protects `data`, which may be null when Process fails. A command that succeeds without a
        // valid result UID gives an invalid reference too, so callers have one thing to test.
        return Process() == kSuccess && data->GetResultUID().IsValid() ? UIDRef(db, data->GetResultUID()) : UIDRef();
    }
};

// The order is kept, `a` first, because commands on two items tell them apart by position. An
// invalid `b` is left out, so the list then has one item. The list starts from `a`, so callers
// with two items compare the databases first.
UIDList Items(const UIDRef& a, const UIDRef& b = UIDRef()) {
    UIDList list(a);
    if (b.IsValid()) list.Append(b);
    return list;
}

// Finds the model behind a story reference. The editing functions below use a null result as their
// test that the reference is a usable story, before any command is created.
TextModel* ModelOf(const UIDRef& story) { return StoryModel(story.GetDataBase(), story.GetUID()); }
TableModel* TableOf(const UIDRef& table) { return TableAt(table.GetDataBase(), table.GetUID()); }

// Shared path of the table commands whose input is just integers. The numbers go into slots 0, 1,
// 2 and so on in list order, so the order in the braces at each call is the contract with that
// command. With {row, column, rows, columns} the row lands in slot 0 and the column count in slot
// 3.
ErrorCode TableEdit(ClassID cls, const UIDRef& table, std::initializer_list<int32> numbers) {
    if (!TableOf(table)) return kFailure;
    CmdBuilder b(cls, Items(table));
    if (!b) return kFailure;
    int32 i = 0;
    for (int32 n : numbers) b.data->SetNumber(i++, n);
    return b.Process();
}

template <class I, class V>
IPMUnknown* MakeAttr(ClassID cls, const V& value) {
    // `I` decides which value interface is asked of the new object, so a class that does not offer
    // that interface yields null here instead of an attribute without a value.
    InterfacePtr<I> attr(CreateObject2<I>(cls));
    if (!attr) return nullptr;
    attr->Set(value);
    // Gives up the smart pointer's reference without releasing it, so the caller owns the returned
    // attribute and must release it or put it in an InterfacePtr.
    return attr.forget();
}

template <class I, class V>
bool AddAttr(AttributeBossList& list, ClassID cls, const V& value) {
    // The InterfacePtr takes over the reference that MakeAttr hands out and drops it on return.
    // Without it each added attribute would leak one reference.
    InterfacePtr<IPMUnknown> attr(MakeAttr<I>(cls, value));
    return attr && list.ApplyAttribute(attr);
}

template <class I, class V>
bool GetAttr(const AttributeBossList& list, ClassID cls, V* value) {
    // The cast from the untyped result is valid only because the query asks for the IID of `I`
    // itself. The two must stay in step.
    InterfacePtr<I> attr(static_cast<I*>(list.QueryByClassID(cls, I::kDefaultIID)));
    // False means that the list has no attribute of this class or that it holds no value of this
    // type; `*value` is then left as it was. AttrPrinter::One relies on this to find a value's
    // type by trying one getter after another.
    if (!attr) return false;
    // A null `value` is allowed and turns the call into a test for presence.
    if (value) *value = attr->Get();
    return true;
}

}  // namespace

// --- TextAttrUtils ---------------------------------------------------------------------------

IPMUnknown* TextAttrUtils::CreateRealAttr(ClassID cls, PMReal value) { return MakeAttr<ITextAttrReal>(cls, value); }
IPMUnknown* TextAttrUtils::CreateInt32Attr(ClassID cls, int32 value) { return MakeAttr<ITextAttrInt32>(cls, value); }
IPMUnknown* TextAttrUtils::CreateBoolAttr(ClassID cls, bool value) { return MakeAttr<ITextAttrBoolean>(cls, value); }
IPMUnknown* TextAttrUtils::CreateStringAttr(ClassID cls, const PMString& value) {
    return MakeAttr<ITextAttrString>(cls, value);
}
IPMUnknown* TextAttrUtils::CreateUIDAttr(ClassID cls, UID value) { return MakeAttr<ITextAttrUID>(cls, value); }

bool TextAttrUtils::AddReal(AttributeBossList& list, ClassID cls, PMReal value) {
    return AddAttr<ITextAttrReal>(list, cls, value);
}
bool TextAttrUtils::AddInt32(AttributeBossList& list, ClassID cls, int32 value) {
    return AddAttr<ITextAttrInt32>(list, cls, value);
}
bool TextAttrUtils::AddBool(AttributeBossList& list, ClassID cls, bool value) {
    return AddAttr<ITextAttrBoolean>(list, cls, value);
}
bool TextAttrUtils::AddString(AttributeBossList& list, ClassID cls, const PMString& value) {
    return AddAttr<ITextAttrString>(list, cls, value);
}
bool TextAttrUtils::AddUID(AttributeBossList& list, ClassID cls, UID value) {
    return AddAttr<ITextAttrUID>(list, cls, value);
}

bool TextAttrUtils::AddTabStops(AttributeBossList& list, const std::vector<TabStop>& stops) {
    InterfacePtr<ITextAttrTabStops> attr(CreateObject2<ITextAttrTabStops>(kTextAttrTabStopsBoss));
    // Set can refuse the stops, so its result is checked before the list is touched. That is why
    // this does not go through AddAttr, which ignores what Set returns.
    return attr && attr->Set(stops) && list.ApplyAttribute(attr);
}
bool TextAttrUtils::GetTabStops(const AttributeBossList& list, std::vector<TabStop>* stops) {
    return GetAttr<ITextAttrTabStops>(list, kTextAttrTabStopsBoss, stops);
}
bool TextAttrUtils::GetReal(const AttributeBossList& list, ClassID cls, PMReal* value) {
    return GetAttr<ITextAttrReal>(list, cls, value);
}
bool TextAttrUtils::GetInt32(const AttributeBossList& list, ClassID cls, int32* value) {
    return GetAttr<ITextAttrInt32>(list, cls, value);
}
bool TextAttrUtils::GetBool(const AttributeBossList& list, ClassID cls, bool* value) {
    return GetAttr<ITextAttrBoolean>(list, cls, value);
}
bool TextAttrUtils::GetString(const AttributeBossList& list, ClassID cls, PMString* value) {
    return GetAttr<ITextAttrString>(list, cls, value);
}
bool TextAttrUtils::GetUID(const AttributeBossList& list, ClassID cls, UID* value) {
    return GetAttr<ITextAttrUID>(list, cls, value);
}

// Copies by streaming: the source is written to memory and read back into a new object of the same
// class, so the copy carries what the class stores and no knowledge of its interfaces is needed
// here. Any failing step returns null. The result is the interface `iid` of the copy, with a
// reference that the caller owns.
IPMUnknown* TextAttrUtils::CopyAttribute(const IPMUnknown* attr, InterfaceID iid) {
    if (!attr) return nullptr;
    InterfacePtr<IPMUnknown> copy(AttributeListIO::NewBossOfClass(GetClass(attr)));
    if (!copy) return nullptr;
    MemoryWriteStream out;
    // ReadWriteBoss serves both directions, and the stream passed in decides which. The write must
    // be complete before its bytes are handed to the read stream below.
    if (ReadWriteBoss(attr, &out) != kSuccess) return nullptr;
    MemoryReadStream in(out.GetData().data(), out.GetData().size());
    if (ReadWriteBoss(copy, &in) != kSuccess) return nullptr;
    return copy->QueryInterface(iid);
}

// Builds the command without processing it, so the caller can process it later. Returns null if
// the command could not be made; otherwise the caller owns the reference.
ICommand* TextAttrUtils::CreateApplyAttributesCmd(const UIDRef& story, int32 start, int32 length,
                                                  const AttributeBossList& attributes, ClassID strand) {
    CmdBuilder b(kApplyTextAttrCmdBoss, Items(story));
    if (!b) return nullptr;
    b.data->SetRange(start, length);
    b.data->SetAttributes(attributes);
    // Slot 0 carries the strand as a number, which is how the command learns whether characters or
    // paragraphs are meant. CreateClearAttributesCmd uses the same slot, so both must change
    // together.
    b.data->SetNumber(0, static_cast<int32>(strand.Get()));
    // Only the command's reference is handed over. The builder's reference to the data interface
    // is dropped on return, while the filled data stays with the command object.
    return b.cmd.forget();
}

ICommand* TextAttrUtils::CreateClearAttributesCmd(const UIDRef& story, int32 start, int32 length,
                                                  const std::vector<ClassID>& classes, ClassID strand) {
    CmdBuilder b(kClearTextAttrCmdBoss, Items(story));
    if (!b) return nullptr;
    b.data->SetRange(start, length);
    b.data->SetClasses(classes);
    b.data->SetNumber(0, static_cast<int32>(strand.Get()));
    return b.cmd.forget();
}

ErrorCode TextAttrUtils::ApplyAttributes(const UIDRef& story, int32 start, int32 length,
                                         const AttributeBossList& attributes, ClassID strand) {
    // The InterfacePtr takes the reference returned by the factory, so the command is released
    // after processing whether or not it succeeded.
    InterfacePtr<ICommand> cmd(CreateApplyAttributesCmd(story, start, length, attributes, strand));
    return cmd ? CmdUtils::ProcessCommand(cmd) : kFailure;
}

ErrorCode TextAttrUtils::ApplyAttribute(const UIDRef& story, int32 start, int32 length, const IPMUnknown* attribute,
                                        ClassID strand) {
    AttributeBossList list;
    // A list that does not accept the attribute ends the call here, before any command exists, so
    // the story stays unchanged.
    if (!list.ApplyAttribute(attribute)) return kFailure;
    return ApplyAttributes(story, start, length, list, strand);
}

ErrorCode TextAttrUtils::ClearAttributes(const UIDRef& story, int32 start, int32 length,
                                         const std::vector<ClassID>& classes, ClassID strand) {
    InterfacePtr<ICommand> cmd(CreateClearAttributesCmd(story, start, length, classes, strand));
    return cmd ? CmdUtils::ProcessCommand(cmd) : kFailure;
}

// Returns the number of the run that holds `index`, or -1 when there is no story, no such strand
// or no run there. Without a strand, `start` and `length` are not written, so callers must look at
// the result first.
int32 TextAttrUtils::GetRunAt(const UIDRef& story, int32 index, int32* start, int32* length,
                              AttributeBossList* overrides, ClassID strand) {
    TextModel* model = ModelOf(story);
    AttributeStrand* runs = model ? model->Strand(strand) : nullptr;
    const int32 run = runs ? runs->GetRunAt(index, start, length) : -1;
    // Copies the overrides into the caller's list, so later edits to the story do not reach it
    // through this pointer. The run number is checked first because the returned pointer is
    // dereferenced at once.
    if (run >= 0 && overrides) *overrides = *runs->GetLocalOverrides(index, nullptr, nullptr);
    return run;
}

// --- TextUtils: stories and text -------------------------------------------------------------

UIDRef TextUtils::CreateStory(IDataBase* db, const WideString& text) {
    if (!db) return UIDRef();
    CmdBuilder b(kNewStoryCmdBoss, UIDList(db));
    if (!b) return UIDRef();
    // The item list is empty, since the story does not exist yet, so the command has no item to
    // tell it which database to work in. It has to be named here.
    b.cmd->SetTargetDataBase(db);
    b.data->SetText(text);
    return b.Result(db);
}

ErrorCode TextUtils::DeleteStory(const UIDRef& story) {
    if (!ModelOf(story)) return kFailure;
    return CmdBuilder(kDeleteStoryCmdBoss, Items(story)).Process();
}

int32 TextUtils::GetStoryCount(IDataBase* db) {
    // A null database is turned into kInvalidUID before GetRootUID could be called on it. The
    // story list is an interface of the database's root object; without one the count is 0.
    InterfacePtr<IStoryList> list(db, db ? db->GetRootUID() : kInvalidUID, UseDefaultIID());
    return list ? list->GetStoryCount() : 0;
}

UIDRef TextUtils::GetNthStory(IDataBase* db, int32 n) {
    InterfacePtr<IStoryList> list(db, db ? db->GetRootUID() : kInvalidUID, UseDefaultIID());
    const UID uid = list ? list->GetNthStoryUID(n) : kInvalidUID;
    // The reference is built only from a valid UID, so a number with no story gives an empty
    // reference, not one that has a database but no object.
    return uid.IsValid() ? UIDRef(db, uid) : UIDRef();
}

ErrorCode TextUtils::InsertText(const UIDRef& story, int32 index, const WideString& text) {
    if (!ModelOf(story)) return kFailure;
    CmdBuilder b(kInsertTextCmdBoss, Items(story));
    if (!b) return kFailure;
    // Length 0 marks a position, not a range: the text goes in at `index` and nothing is replaced.
    b.data->SetRange(index, 0);
    b.data->SetText(text);
    return b.Process();
}

ErrorCode TextUtils::DeleteText(const UIDRef& story, int32 start, int32 length) {
    if (!ModelOf(story)) return kFailure;
    CmdBuilder b(kDeleteTextCmdBoss, Items(story));
    if (!b) return kFailure;
    b.data->SetRange(start, length);
    return b.Process();
}

ErrorCode TextUtils::ReplaceText(const UIDRef& story, int32 start, int32 length, const WideString& text) {
    if (!ModelOf(story)) return kFailure;
    CmdBuilder b(kReplaceTextCmdBoss, Items(story));
    if (!b) return kFailure;
    b.data->SetRange(start, length);
    b.data->SetText(text);
    return b.Process();
}

// Common part of the two style functions. They differ only in the command class, which decides
// whether `style` is applied to characters or to paragraphs.
static ErrorCode ApplyStyle(ClassID cls, const UIDRef& story, int32 start, int32 length, UID style) {
    if (!ModelOf(story)) return kFailure;
    CmdBuilder b(cls, Items(story));
    if (!b) return kFailure;
    b.data->SetRange(start, length);
    b.data->SetUID(style);
    return b.Process();
}

ErrorCode TextUtils::ApplyCharStyle(const UIDRef& story, int32 start, int32 length, UID style) {
    return ApplyStyle(kApplyCharStyleCmdBoss, story, start, length, style);
}

ErrorCode TextUtils::ApplyParaStyle(const UIDRef& story, int32 start, int32 length, UID style) {
    return ApplyStyle(kApplyParaStyleCmdBoss, story, start, length, style);
}

ErrorCode TextUtils::MoveStoryText(const UIDRef& from, const UIDRef& to) {
    // Both stories must exist and share a database, because the command gets them in one UIDList.
    // The order in that list says which is the source and which the target.
    if (!ModelOf(from) || !ModelOf(to) || from.GetDataBase() != to.GetDataBase()) return kFailure;
    return CmdBuilder(kMoveStoryTextCmdBoss, Items(from, to)).Process();
}

WideString TextUtils::GetText(const UIDRef& story, int32 start, int32 length) {
    TextModel* model = ModelOf(story);
    return model ? model->GetText(start, length) : WideString();
}

std::string TextUtils::GetMainText(const UIDRef& story) {
    TextModel* model = ModelOf(story);
    // Reads the primary thread, which starts at index 0, without its last character. A thread of
    // span 3 gives two characters, and a thread of span 1 gives an empty string. Text in table
    // cells lies in other threads and is not included.
    return model ? model->GetText(0, model->GetPrimaryStoryThreadSpan() - 1).GetUTF8String() : std::string();
}

int32 TextUtils::GetTotalLength(const UIDRef& story) {
    TextModel* model = ModelOf(story);
    // -1 means that there is no such story, which keeps it apart from any real length.
    return model ? model->TotalLength() : -1;
}

// --- TextUtils: owned items ------------------------------------------------------------------

UIDRef TextUtils::AnchorItem(const UIDRef& story, int32 index, const UIDRef& pageItem) {
    if (!ModelOf(story)) return UIDRef();
    CmdBuilder b(kAnchorCmdBoss, Items(story));
    // This command takes its input through IRangeData and IUIDData, while its result still comes
    // back through the builder's ITextCmdData. All three interfaces must therefore be there before
    // anything is set.
    InterfacePtr<IRangeData> range(b.cmd, UseDefaultIID());
    InterfacePtr<IUIDData> item(b.cmd, UseDefaultIID());
    if (!b || !range || !item) return UIDRef();
    // Start and end are equal, so the range is an insertion point and no text is covered.
    range->Set(index, index);
    item->Set(pageItem);
    return b.Result(story.GetDataBase());
}

// Finds where a page item is anchored by looking at its parent: an anchored item hangs below a
// kInlineBoss object, which knows the story and the text index. Returns an empty reference for an
// item that is not anchored.
UIDRef TextUtils::GetAnchorStory(const UIDRef& pageItem, int32* index) {
    // Set before any early return, so a caller that passes `index` reads -1 on every path that
    // finds no anchor.
    if (index) *index = -1;
    IDataBase* db = pageItem.GetDataBase();
    if (!db || !db->IsValidUID(pageItem.GetUID())) return UIDRef();
    const UID parent = layout::ParentOf(db, pageItem.GetUID());
    InterfacePtr<IInlineData> data(db, parent, UseDefaultIID());
    // The parent's class is checked as well as its interface, so other objects that offer
    // IInlineData do not count as anchors. Every rejected case ends as -1, which the next line
    // handles.
    const int32 at = data && db->GetClass(parent) == kInlineBoss ? data->GetTextIndex() : -1;
    if (at < 0) return UIDRef();
    if (index) *index = at;
    return UIDRef(db, data->GetStoryUID());
}

bool TextUtils::IsAnchored(const UIDRef& pageItem) { return GetAnchorStory(pageItem).IsValid(); }

UIDRef TextUtils::GetOwnerPageItem(const UIDRef& anchoredItem) {
    int32 index = -1;
    const UIDRef story = GetAnchorStory(anchoredItem, &index);
    // Goes from the item to its anchor position and from there to the frame that shows that
    // position. The result is empty if the item is not anchored or if no frame shows that index.
    return story.IsValid() ? GetFrameShowing(story, index) : UIDRef();
}

// --- TextUtils: frames -----------------------------------------------------------------------

UIDRef TextUtils::CreateTextFrame(const UIDRef& frame, const UIDRef& story, int32 columns, int32 capacity) {
    // The story goes into the command as a bare UID, which has meaning only inside one database,
    // so frame and story must come from the same one.
    if (!ModelOf(story) || frame.GetDataBase() != story.GetDataBase()) return UIDRef();
    CmdBuilder b(kNewTextFrameCmdBoss, Items(frame));
    if (!b) return UIDRef();
    b.data->SetUID(story.GetUID());
    b.data->SetNumber(0, columns);
    b.data->SetNumber(1, capacity);
    // Slot 2 tells the command whether the caller chose a capacity: 0 when `capacity` is
    // kComposedCapacity, 1 for any other value. The capacity itself is in slot 1 either way.
    b.data->SetNumber(2, capacity != kComposedCapacity ? 1 : 0);
    return b.Result(frame.GetDataBase());
}

ErrorCode TextUtils::ThreadFrames(const UIDRef& first, const UIDRef& second) {
    // The two frames travel in one UIDList, so they must share a database. The order is part of
    // the request: `first` comes before `second` in the thread.
    if (!first.IsValid() || first.GetDataBase() != second.GetDataBase()) return kFailure;
    return CmdBuilder(kTextLinkCmdBoss, Items(first, second)).Process();
}

ErrorCode TextUtils::SetColumnCapacity(const UIDRef& frameOrColumn, int32 capacity) {
    if (!frameOrColumn.IsValid()) return kFailure;
    CmdBuilder b(kSetColumnCapacityCmdBoss, Items(frameOrColumn));
    if (!b) return kFailure;
    b.data->SetNumber(0, capacity);
    return b.Process();
}

UIDRef TextUtils::GetMultiColumnItem(const UIDRef& frame) {
    const UID mc = MultiColumnOf(frame.GetDataBase(), frame.GetUID());
    return mc.IsValid() ? UIDRef(frame.GetDataBase(), mc) : UIDRef();
}

UIDRef TextUtils::GetStoryOfFrame(const UIDRef& frame) {
    InterfacePtr<IMultiColumnTextFrame> mc(GetMultiColumnItem(frame), UseDefaultIID());
    // A frame without a multi-column item and one whose item names no story both give an empty
    // reference.
    return mc && mc->GetStoryUID().IsValid() ? UIDRef(frame.GetDataBase(), mc->GetStoryUID()) : UIDRef();
}

// The spline of a multi-column item (the item itself when it has no parent).
static UIDRef FrameOf(IDataBase* db, UID mc) {
    // Lets the callers pass on what the frame list returns without a check of their own: a missing
    // frame becomes an empty reference here.
    if (!mc.IsValid()) return UIDRef();
    const UID parent = layout::ParentOf(db, mc);
    return UIDRef(db, parent.IsValid() ? parent : mc);
}

UIDRef TextUtils::GetFirstFrameOfStory(const UIDRef& story) {
    if (!ModelOf(story)) return UIDRef();
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    return FrameOf(story.GetDataBase(), frames->GetNthFrameUID(0));
}

UIDRef TextUtils::GetFrameShowing(const UIDRef& story, int32 index) {
    if (!ModelOf(story)) return UIDRef();
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    // Two steps: the text index gives the number of the frame, and that number gives the frame's
    // UID. If no frame shows the text, the UID is invalid and FrameOf returns an empty reference.
    return FrameOf(story.GetDataBase(), frames->GetNthFrameUID(frames->GetFrameIndexAt(index)));
}

// --- TextUtils: tables -----------------------------------------------------------------------

UIDRef TextUtils::InsertTable(const UIDRef& story, int32 index, int32 rows, int32 columns, int32 headerRows,
                              int32 footerRows) {
    if (!ModelOf(story)) return UIDRef();
    CmdBuilder b(kInsertTableCmdBoss, Items(story));
    if (!b) return UIDRef();
    // The slots that follow are fixed by position: 0 rows, 1 columns, 2 header rows, 3 footer
    // rows. The range has length 0, so the table is inserted at `index` without replacing text.
    b.data->SetRange(index, 0);
    b.data->SetNumber(0, rows);
    b.data->SetNumber(1, columns);
    b.data->SetNumber(2, headerRows);
    b.data->SetNumber(3, footerRows);
    return b.Result(story.GetDataBase());
}

// A table has one anchor character in its story, and deleting that character is what removes the
// table. The work therefore goes through DeleteText and its command. A table without an anchor
// position cannot be removed this way and gives kFailure.
ErrorCode TextUtils::DeleteTable(const UIDRef& table) {
    TableModel* model = TableOf(table);
    const int32 at = model ? model->GetAnchorIndex() : -1;
    if (at < 0) return kFailure;
    return DeleteText(UIDRef(table.GetDataBase(), model->GetStoryUID()), at, 1);
}

int32 TextUtils::GetTableCount(const UIDRef& story) {
    TextModel* model = ModelOf(story);
    return model ? model->Anchors(kTableStrandBoss)->GetOwnedItemCount() : 0;
}

UIDRef TextUtils::GetNthTable(const UIDRef& story, int32 n) {
    TextModel* model = ModelOf(story);
    if (!model) return UIDRef();
    // The range 0 to -1 asks for the items of the whole story. Their order defines the table
    // numbers, and TableIndex counts through the same list, so both agree on which table is number
    // `n`.
    const auto tables = model->Anchors(kTableStrandBoss)->GetOwnedItems(0, -1);
    return n >= 0 && n < static_cast<int32>(tables.size()) ? UIDRef(story.GetDataBase(), tables[n].item) : UIDRef();
}

ErrorCode TextUtils::SetCellText(const UIDRef& table, int32 row, int32 column, const WideString& text) {
    TableModel* model = TableOf(table);
    int32 start = 0, span = 0;
    if (!model || !model->GetCellTextRange(row, column, &start, &span)) return kFailure;
    // The span includes the cell's closing character, so 1 means that the cell is already empty.
    // Emptying it again is a success, and no command is processed.
    if (span == 1 && text.IsEmpty()) return kSuccess;
    // The closing character is kept by replacing only span - 1 characters. A cell holding "abc"
    // has span 4, so 3 characters are replaced; an empty cell has span 1, so the new text goes in
    // with length 0.
    return ReplaceText(UIDRef(table.GetDataBase(), model->GetStoryUID()), start, span - 1, text);
}

std::string TextUtils::GetCellText(const UIDRef& table, int32 row, int32 column) {
    TableModel* model = TableOf(table);
    return model ? model->GetCellText(row, column).GetUTF8String() : std::string();
}

ErrorCode TextUtils::MergeCells(const UIDRef& table, int32 row, int32 column, int32 rows, int32 columns) {
    return TableEdit(kMergeCellsCmdBoss, table, {row, column, rows, columns});
}
ErrorCode TextUtils::InsertRows(const UIDRef& table, int32 at, int32 count) {
    return TableEdit(kInsertRowsCmdBoss, table, {at, count});
}
ErrorCode TextUtils::DeleteRows(const UIDRef& table, int32 at, int32 count) {
    return TableEdit(kDeleteRowsCmdBoss, table, {at, count});
}
ErrorCode TextUtils::InsertColumns(const UIDRef& table, int32 at, int32 count) {
    return TableEdit(kInsertColumnsCmdBoss, table, {at, count});
}
ErrorCode TextUtils::DeleteColumns(const UIDRef& table, int32 at, int32 count) {
    return TableEdit(kDeleteColumnsCmdBoss, table, {at, count});
}
ErrorCode TextUtils::SetHeaderFooterRows(const UIDRef& table, int32 header, int32 footer) {
    return TableEdit(kSetHeaderFooterCmdBoss, table, {header, footer});
}

ErrorCode TextUtils::ApplyTableAttributes(const UIDRef& table, const AttributeBossList& attributes) {
    // An empty reference is passed when the table has no model, so the one null check below covers
    // both a bad table and a missing ITableCommands interface.
    InterfacePtr<ITableCommands> cmds(TableOf(table) ? table : UIDRef(), UseDefaultIID());
    return cmds ? cmds->ApplyTableOverrides(attributes) : kFailure;
}

ErrorCode TextUtils::ClearTableAttributes(const UIDRef& table, const std::vector<ClassID>& classes) {
    InterfacePtr<ITableCommands> cmds(TableOf(table) ? table : UIDRef(), UseDefaultIID());
    return cmds ? cmds->ClearTableOverrides(classes) : kFailure;
}

namespace hostimpl {

namespace {
// Indexed by TabAlignment, from kTabAlignLeft to kTabAlignDecimal. FormatTabStops and
// ParseTabStops both depend on this order, so a new alignment needs its letter at the matching
// place.
constexpr char kTabLetters[] = {'L', 'C', 'R', 'D'};
}

// Writes each stop as its position followed by its alignment letter, with commas between them. A
// left tab at 36 and a decimal tab at 144.5 give "36L,144.5D". An empty list gives "none", which
// ParseTabStops accepts as an empty list.
std::string FormatTabStops(const std::vector<TabStop>& stops) {
    std::string out;
    char buf[40];
    for (const TabStop& t : stops) {
        // The comma is written only once `out` has content, so there is none in front. The
        // position is printed with %g, which keeps six significant digits: 1234.567 becomes
        // 1234.57. The alignment is clamped so that a value out of range cannot index past the
        // letters.
        std::snprintf(buf, sizeof buf, "%s%g%c", out.empty() ? "" : ",", t.position,
                      kTabLetters[std::clamp<int32>(t.alignment, kTabAlignLeft, kTabAlignDecimal)]);
        out += buf;
    }
    return out.empty() ? std::string("none") : out;
}

// Reads the form that FormatTabStops writes. The list is cleared first and filled as the items are
// read, so after a false result it may hold the stops that came before the bad item. Callers
// should use it only when the result is true.
bool ParseTabStops(const std::string& text, std::vector<TabStop>* stops) {
    stops->clear();
    if (text == "none") return true;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // An item needs at least one character for the number and one for the letter. An empty
        // item, as in "36L,,72R", is refused here.
        if (item.size() < 2) return false;
        const char* letter = std::find(std::begin(kTabLetters), std::end(kTabLetters), item.back());
        if (letter == std::end(kTabLetters)) return false;
        const std::string number = item.substr(0, item.size() - 1);
        char* end = nullptr;
        const double position = std::strtod(number.c_str(), &end);
        // strtod stops at the first character it cannot use, so the end pointer must have reached
        // the end of the number. "12x4L" stops at the x and is refused.
        if (number.empty() || end != number.c_str() + number.size()) return false;
        // The letter's place in the table is the alignment value. For "144.5D" the number is 144.5
        // and the letter is at place 3, the last one.
        stops->push_back({position, static_cast<TabAlignment>(letter - std::begin(kTabLetters))});
    }
    // Text without a single item, such as an empty string, is an error. An empty list has to be
    // written as "none".
    return !stops->empty();
}

}  // namespace hostimpl

// --- TextUtils: printing ---------------------------------------------------------------------

namespace {

// Makes story text printable on one line. Line ends and special characters become visible marks,
// and the backslash is doubled so that a real backslash cannot be mistaken for the start of an
// escape.
std::string Escape(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        switch (c) {
            case kTextChar_CR: out += "\\r"; break;
            case kTextChar_LF: out += "\\n"; break;
            case kTextChar_Table: out += "<table>"; break;
            case kTextChar_PageNumber: out += "<page>"; break;
            case kTextChar_SectionName: out += "<section>"; break;
            case kTextChar_ObjectReplacementCharacter: out += "<object>"; break;
            case u'\\': out += "\\\\"; break;
            default:
                // Catches the control characters not named above, which would otherwise go into
                // the output raw. A character of value 0x1F is written as a backslash, a u and
                // 001F.
                if (c < 0x20) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += ConvertUTF16ToUTF8(std::u16string(1, c));
                }
        }
    }
    return out;
}

// Gives the short name used in descriptions, or null for a class the table does not know. The null
// is what sends AttrPrinter::One to the digest form. The map is static, so it is built once, on
// the first call.
const char* HostAttrName(ClassID cls) {
    static const std::map<ClassID, const char*> names = {
        {kTextAttrPointSizeBoss, "size"},        {kTextAttrFontFamilyBoss, "font"},
        {kTextAttrFontStyleBoss, "font-style"},  {kTextAttrFillColorBoss, "color"},
        {kTextAttrUnderlineBoss, "underline"},   {kTextAttrBaselineShiftBoss, "shift"},
        {kTextAttrPositionBoss, "position"},     {kTextAttrAlignmentBoss, "align"},
        {kTextAttrLeftIndentBoss, "indent"},     {kTextAttrPairKerningBoss, "pair-kerning"},
        {kTextAttrKerningBoss, "kerning"},       {kTextAttrTrackingBoss, "tracking"},
        {kTextAttrTabStopsBoss, "tabs"},
        {kTextAttrLeadingBoss, "leading"},       {kTextAttrSpaceBeforeBoss, "space-before"},
        {kTextAttrSpaceAfterBoss, "space-after"}, {kTextAttrFirstLineIndentBoss, "first-indent"},
        {kTextAttrRightIndentBoss, "right-indent"},
    };
    auto it = names.find(cls);
    return it == names.end() ? nullptr : it->second;
}

// Numbers each distinct attribute object as it is first printed, so that sharing shows.
class AttrPrinter {
public:
    explicit AttrPrinter(IDataBase* db) : fDB(db) {}
    std::string List(const AttributeBossList& list) {
        // An empty list prints as "-", so a run without overrides still has something after its
        // colon.
        if (list.IsEmpty()) return "-";
        std::string out;
        for (int32 i = 0; i < list.CountBosses(); ++i) {
            if (i > 0) out += " ";
            out += One(list, i);
        }
        return out;
    }

private:
    std::string One(const AttributeBossList& list, int32 n) {
        const ClassID cls = list.GetClassN(n);
        InterfacePtr<IPMUnknown> boss(list.QueryBossN(n, IID_IBOSSOBJECT));
        char buf[64];
        std::string out;
        if (boss) {
            // emplace leaves an existing entry alone, so an object seen before keeps its number. A
            // new one gets the current size plus one, which makes the numbers run 1, 2, 3 in order
            // of first printing.
            auto it = fNumbers.emplace(boss.get(), static_cast<int32>(fNumbers.size()) + 1).first;
            out = "#" + std::to_string(it->second) + " ";
        }
        if (const char* name = HostAttrName(cls)) {
            out += name;
            out += "=";
            PMReal r = 0;
            int32 i = 0;
            bool b = false;
            PMString s;
            UID u;
            // The font family is tried first through its own lookup, which needs the database, to
            // print a readable name. If that fails, it falls to the chain like the rest. In the
            // chain, each getter succeeds only if the attribute has that value interface, so the
            // first match decides the format. If none matches, nothing follows the equals sign.
            if (cls == kTextAttrFontFamilyBoss && TextAttrUtils::GetFontFamilyName(list, fDB, &s)) {
                out += "\"" + s.GetUTF8String() + "\"";
            } else if (TextAttrUtils::GetReal(list, cls, &r)) {
                std::snprintf(buf, sizeof buf, "%g", r);
                out += buf;
            } else if (TextAttrUtils::GetInt32(list, cls, &i)) {
                out += std::to_string(i);
            } else if (TextAttrUtils::GetBool(list, cls, &b)) {
                out += b ? "1" : "0";
            } else if (TextAttrUtils::GetString(list, cls, &s)) {
                out += "\"" + s.GetUTF8String() + "\"";
            } else if (TextAttrUtils::GetUID(list, cls, &u)) {
                out += std::to_string(u.Get());
            } else if (std::vector<TabStop> stops; TextAttrUtils::GetTabStops(list, &stops)) {
                out += FormatTabStops(stops);
            }
            return out;
        }
        // Another plug-in's attribute: its class and a digest of its stored form.
        const std::vector<uint8> bytes = boss ? AttributeListIO::StoredForm(boss) : std::vector<uint8>();
        // Each byte is XORed in before the multiplication, so the digest depends on the order of
        // the bytes as well as on their values. The unsigned arithmetic wraps by definition. With
        // no bytes the loop does not run, and the digest is the start value, printed as 811C9DC5.
        uint32 hash = 2166136261u;
        for (uint8 byte : bytes) hash = (hash ^ byte) * 16777619u;
        // The buffer of 64 is large enough for the longest form: two numbers of 8 hex digits, a
        // size of up to 20 digits and the fixed text.
        std::snprintf(buf, sizeof buf, "0x%X[%zu bytes %08X]%s", cls.Get(), bytes.size(), hash,
                      boss ? "" : " (not loaded)");
        return out + buf;
    }

    IDataBase* fDB;
    // The keys are the addresses of the objects, not their values: two equal attributes in
    // separate objects get different numbers. No reference is held through this map.
    std::map<const IPMUnknown*, int32> fNumbers;
};

// Turns a table's UID into its number in story order, or -1 if the story does not own it. The
// caller must pass a model that is not null.
int32 TableIndex(TextModel* model, UID table) {
    const auto tables = model->Anchors(kTableStrandBoss)->GetOwnedItems(0, -1);
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].item == table) return static_cast<int32>(i);
    }
    return -1;
}

std::string StyleName(IDataBase* db, UID style) {
    // Three forms keep the cases apart: "-" for no style, the name in quotes, and the bare UID for
    // a style whose name comes back empty.
    if (!style.IsValid()) return "-";
    const PMString name = WorkspaceUtils::GetStyleName(db, style);
    return name.IsEmpty() ? "uid " + std::to_string(style.Get()) : "\"" + name.GetUTF8String() + "\"";
}

}  // namespace

// Builds a text picture of the whole story in a fixed order: summary, threads, attribute runs,
// owned items, tables, frames. It only reads the model. An unknown story gives an empty string.
std::string TextUtils::DescribeStory(const UIDRef& story) {
    TextModel* model = ModelOf(story);
    if (!model) return std::string();
    IDataBase* db = story.GetDataBase();
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    std::ostringstream out;
    out << "story: length " << model->TotalLength() << ", threads " << model->GetThreadCount() << ", frames "
        << frames->GetFrameCount() << (frames->IsOverset() ? ", overset" : "") << "\n";
    for (int32 n = 0; n < model->GetThreadCount(); ++n) {
        int32 start = 0, span = 0, row = -1, col = -1;
        model->GetNthThread(n, &start, &span);
        // The table UID tells the two kinds of thread apart: it is valid for the text of a cell,
        // and `row` and `col` then say which cell.
        const UID table = model->GetThreadTable(n, &row, &col);
        out << "thread " << n << " [" << start << "+" << span << "] ";
        if (table.IsValid()) {
            out << "table " << TableIndex(model, table) << " cell " << row << "," << col;
        } else {
            out << "main";
        }
        out << ": \"" << Escape(model->GetText(start, span).GetUTF16String()) << "\"\n";
    }
    // One printer serves the runs and the tables alike. A number such as #3 therefore means the
    // same object wherever it appears in this description; a second printer would start again at
    // 1.
    AttrPrinter printer(db);
    for (ClassID cls : {kCharAttrStrandBoss, kParaAttrStrandBoss}) {
        AttributeStrand* strand = model->Strand(cls);
        // By run, not by position: each run is listed with its own format.
        int32 start = 0;
        for (const AttrRun& run : strand->Runs()) {
            out << (cls == kCharAttrStrandBoss ? "char" : "para") << " [" << start << "+" << run.len << "] style "
                << StyleName(db, run.style) << ": " << printer.List(run.attrs) << "\n";
            // Runs store only their length, so the start is the sum of the lengths before it. Runs
            // of 5 and 3 characters print as [0+5] and [5+3].
            start += run.len;
        }
    }
    // The items come from the story's owned item strand. Each is an inline object that points to
    // the real page item, and it is the class of that page item which is printed.
    for (const auto& item : model->Anchors(kOwnedItemStrandBoss)->GetOwnedItems(0, -1)) {
        InterfacePtr<IInlineData> data(db, item.item, UseDefaultIID());
        const UID page = data ? data->GetPageItemUID() : kInvalidUID;
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%X", db->GetClass(page).Get());
        out << "owned at " << item.index << ": item of class " << buf << "\n";
    }
    int32 t = 0;
    for (const auto& item : model->Anchors(kTableStrandBoss)->GetOwnedItems(0, -1)) {
        TableModel* table = TableAt(db, item.item);
        if (!table) continue;
        out << "table " << t++ << " at " << item.index << ": " << table->GetRowCount() << "x" << table->GetColumnCount()
            << ", header " << table->GetHeaderRowCount() << ", footer " << table->GetFooterRowCount() << ", cells";
        for (int32 c = 0; c < table->GetCellCount(); ++c) {
            int32 row = 0, col = 0, rows = 1, cols = 1;
            table->GetNthCell(c, &row, &col);
            // The span starts as 1 by 1, and only a larger one is printed, so the size in brackets
            // marks merged cells. A cell at 0,1 that covers two rows prints as "0,1(2x1)".
            table->GetCellSpan(row, col, &rows, &cols);
            out << " " << row << "," << col;
            if (rows > 1 || cols > 1) out << "(" << rows << "x" << cols << ")";
        }
        const AttributeBossList& overrides = table->GetTableAttributes();
        out << "; overrides: " << printer.List(overrides);
        // Overrides that report themselves as table attributes add their answers.
        for (int32 n = 0; n < overrides.CountBosses(); ++n) {
            InterfacePtr<IPMUnknown> boss(overrides.QueryBossN(n, IID_IBOSSOBJECT));
            const std::string answers = TableAttrReport::DescribeAnswers(boss.get());
            // Attributes with nothing to report are skipped, so the list of overrides above is all
            // that appears for them.
            if (answers.empty()) continue;
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%X", overrides.GetClassN(n).Get());
            out << "; report " << buf << ": " << answers;
        }
        // Rows whose height is not the default.
        for (int32 r = 0; r < table->GetRowCount(); ++r) {
            const RowHeight h = GetRowHeight(UIDRef(db, item.item), r);
            // A default-built RowHeight stands for a row without its own height. Only the others
            // are printed, so a plain table gets no row entries.
            if (h == RowHeight()) continue;
            char buf[80];
            std::snprintf(buf, sizeof buf, "; row %d %g..%g", r, h.minimum, h.maximum);
            out << buf;
        }
        out << "\n";
    }
    for (int32 f = 0; f < frames->GetFrameCount(); ++f) {
        out << "frame " << f << ":";
        const TextInset inset = GetTextInset(UIDRef(db, frames->GetNthFrameUID(f)));
        if (!(inset == TextInset())) {
            out << " inset " << inset.top << "," << inset.left << "," << inset.bottom << "," << inset.right;
        }
        // The bounds are inclusive, and a negative first index ends the loop at once, so such a
        // frame prints without columns. The columns are numbered through the whole story, not from
        // 0 in each frame.
        for (int32 c = frames->GetFirstColumnIndex(f); c >= 0 && c <= frames->GetLastColumnIndex(f); ++c) {
            int32 start = 0, span = 0;
            frames->GetColumnRange(c, &start, &span);
            InterfacePtr<ITextFrameColumn> column(db, frames->GetNthColumnUID(c), UseDefaultIID());
            out << " [" << start << "+" << span;
            // The capacity is added only where there is a limit: a column with 40 characters from
            // index 0 and room for 50 prints as [0+40 of 50].
            if (column && column->GetCapacity() != kUnlimitedCapacity) out << " of " << column->GetCapacity();
            out << "]";
        }
        out << "\n";
    }
    return out.str();
}

// Tests one code point against fixed ranges, so the result does not depend on the locale. No-break
// spaces such as 0xA0 and 0x202F count as white space.
bool TextUtils::IsWhiteSpace(uint32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0) return true;
    // Nothing between 0xA0 and 0x1680 is white space, so most letters leave here without the
    // longer test below.
    if (c < 0x1680) return false;
    // The range ends at 0x200A, so the zero width space 0x200B is not white space here.
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}
