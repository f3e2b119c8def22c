// The text commands: stories, text edits, attributes and styles, anchored items, text frames and
// tables. Each Do checks its input first and fails with the global error code; the command
// processor rolls back whatever a failing Do changed and records the rest for undo.
#include "TextInternal.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "IHierarchy.h"
#include "ISelectionManager.h"
#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "ITextCmdData.h"
#include "IWorkspacePrefs.h"
#include "TextUtils.h"
#include "../layout/LayoutInternal.h"
#include "IGeometry.h"
#include "IPageItemData.h"

#include <algorithm>
#include <cmath>

namespace hostimpl {

// Leading, paragraph spacing and indents hold numbers in their ranges (ITextAttributes.h), a
// point size one of the sizes text may have (IWorkspacePrefs.h).
bool SpacingValuesValid(const AttributeBossList& list) {
    const auto within = [&](ClassID cls, PMReal lo, PMReal hi, bool autoLeading = false) {
        PMReal value = 0;
        if (!TextAttrUtils::GetReal(list, cls, &value)) return true;
        if (autoLeading && value == kAutoLeading) return true;
        return std::isfinite(value) && value >= lo && value <= hi;
    };
    return within(kTextAttrLeadingBoss, std::nextafter(PMReal(0), PMReal(1)), kMaxLeading, true) &&
           within(kTextAttrSpaceBeforeBoss, 0, kMaxParagraphMeasure) &&
           within(kTextAttrSpaceAfterBoss, 0, kMaxParagraphMeasure) &&
           within(kTextAttrLeftIndentBoss, 0, kMaxParagraphMeasure) &&
           within(kTextAttrRightIndentBoss, 0, kMaxParagraphMeasure) &&
           within(kTextAttrFirstLineIndentBoss, -kMaxParagraphMeasure, kMaxParagraphMeasure) &&
           within(kTextAttrPointSizeBoss, kMinTextSize, kMaxTextSize);
}

namespace {

// --- Data interfaces -------------------------------------------------------------------------

class TextCmdData : public CPMUnknown<ITextCmdData> {
public:
    explicit TextCmdData(BossObject* boss) : CPMUnknown<ITextCmdData>(boss) {}
    void SetRange(int32 start, int32 length) override {
        fStart = start;
        fLength = length;
    }
    int32 GetStart() const override { return fStart; }
    int32 GetLength() const override { return fLength; }
    void SetText(const WideString& text) override { fText = text; }
    const WideString& GetText() const override { return fText; }
    void SetAttributes(const AttributeBossList& attributes) override { fAttrs = attributes; }
    const AttributeBossList& GetAttributes() const override { return fAttrs; }
    void SetClasses(const std::vector<ClassID>& classes) override { fClasses = classes; }
    const std::vector<ClassID>& GetClasses() const override { return fClasses; }
    void SetUID(UID uid) override { fUID = uid; }
    UID GetUID() const override { return fUID; }
    void SetNumber(int32 index, int32 value) override {
        if (index >= 0 && index < 4) fNumbers[index] = value;
    }
    int32 GetNumber(int32 index) const override { return index >= 0 && index < 4 ? fNumbers[index] : 0; }
    void SetResultUID(UID uid) override { fResult = uid; }
    UID GetResultUID() const override { return fResult; }

private:
    int32 fStart = 0, fLength = 0;
    WideString fText;
    AttributeBossList fAttrs;
    std::vector<ClassID> fClasses;
    UID fUID, fResult;
    int32 fNumbers[4] = {0, 0, 0, 0};
};

class RangeData : public CPMUnknown<IRangeData> {
public:
    explicit RangeData(BossObject* boss) : CPMUnknown<IRangeData>(boss) {}
    void Set(int32 start, int32 end) override {
        fStart = start;
        fEnd = end;
    }
    int32 GetStart() const override { return fStart; }
    int32 GetEnd() const override { return fEnd; }

private:
    int32 fStart = 0, fEnd = 0;
};

class UIDData : public CPMUnknown<IUIDData> {
public:
    explicit UIDData(BossObject* boss) : CPMUnknown<IUIDData>(boss) {}
    void Set(const UIDRef& ref) override { fRef = ref; }
    const UIDRef& GetRef() const override { return fRef; }

private:
    UIDRef fRef;
};

class BoolData : public CPMUnknown<IBoolData> {
public:
    explicit BoolData(BossObject* boss) : CPMUnknown<IBoolData>(boss) {}
    void Set(bool value) override { fValue = value; }
    bool GetBool() const override { return fValue; }

private:
    bool fValue = false;
};

// --- Command base ----------------------------------------------------------------------------

class TextCmd : public Command {
public:
    explicit TextCmd(BossObject* boss) : Command(boss) {}

protected:
    // The boss keeps its interfaces alive while the command runs.
    ITextCmdData* Data() const {
        InterfacePtr<ITextCmdData> data(static_cast<const ICommand*>(this), UseDefaultIID());
        return data.get();
    }
    IDataBase* DB() const { return fItemList.GetDataBase(); }
    UID Item(int32 n) const { return fItemList.At(n); }
    TextModel* Model() const { return StoryModel(DB(), Item(0)); }
    TableModel* Table() const { return TableAt(DB(), Item(0)); }
    static void Fail() { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
    static void Check(ErrorCode err) {
        if (err != kSuccess) Fail();
    }
    static std::u16string Text(const ITextCmdData* data) { return data->GetText().GetUTF16String(); }
    // A new story added to `list`, holding the command's text when it carries some. Without the
    // story's text model the command fails and the answer is kInvalidUID.
    UID AddStory(IDataBase* db, StoryList* list) const {
        const UID story = db->NewUID(kTextStoryBoss);
        auto* model = ImplAt<TextModel, ITextModel>(db, story);
        if (!model) {
            Fail();
            return kInvalidUID;
        }
        model->Init();
        list->Add(story);
        if (!Data()->GetText().IsEmpty()) Check(model->InsertText(0, Text(Data())));
        return story;
    }
};

StoryList* StoryListOf(IDataBase* db) {
    InterfacePtr<IStoryList> list(db, db ? db->GetRootUID() : kInvalidUID, UseDefaultIID());
    return static_cast<StoryList*>(list.get());  // the document keeps it
}

// --- Stories and text ------------------------------------------------------------------------

class NewStoryCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        StoryList* list = StoryListOf(db);
        if (!list) return Fail();
        const UID story = AddStory(db, list);
        if (!story.IsValid()) return;
        Data()->SetResultUID(story);
        fItemList = UIDList(UIDRef(db, story));
    }
    PMString CreateName() const override { return PMString("New Story"); }
};

class DeleteStoryCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        if (!Model()) return Fail();
        DeleteStoryAndContents(DB(), Item(0));
    }
    PMString CreateName() const override { return PMString("Delete Story"); }
};

class InsertTextCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TextModel* model = Model();
        if (!model || Data()->GetText().IsEmpty()) return Fail();
        Check(model->InsertText(Data()->GetStart(), Text(Data())));
    }
    PMString CreateName() const override { return PMString("Insert Text"); }
};

class DeleteTextCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TextModel* model = Model();
        if (!model || Data()->GetLength() <= 0) return Fail();
        Check(model->DeleteText(Data()->GetStart(), Data()->GetLength()));
    }
    PMString CreateName() const override { return PMString("Delete Text"); }
};

class ReplaceTextCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TextModel* model = Model();
        if (!model) return Fail();
        Check(model->ReplaceText(Data()->GetStart(), Data()->GetLength(), Text(Data())));
    }
    PMString CreateName() const override { return PMString("Replace Text"); }
};

// Number 0 names the strand (0: the character strand). Paragraph changes cover whole paragraphs.
class FormatCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    virtual void Change(AttributeStrand* strand, int32 start, int32 length) = 0;
    void Do() override {
        TextModel* model = Model();
        const ClassID cls = StrandClass();
        AttributeStrand* strand = model ? model->Strand(cls) : nullptr;
        int32 start = Data()->GetStart(), length = Data()->GetLength();
        if (!strand || !model->ValidRange(start, length) || !Valid()) return Fail();
        if (cls == kParaAttrStrandBoss && start < model->TotalLength()) {
            const int32 end = model->ParagraphEnd(length > 0 ? start + length - 1 : start);
            start = model->ParagraphStart(start);
            length = end - start + 1;
        }
        Change(strand, start, length);
        model->Tidy(start, start + length);
        fChangedStart = start;
        fChangedLength = length;
    }
    // A text selection that touches the changed range hears of it.
    void DoNotify() override {
        SelectionManager::NotifySelectionAttributeChanged(UIDRef(DB(), Item(0)), fChangedStart, fChangedLength);
    }
    virtual ClassID StrandClass() const {
        const ClassID cls(static_cast<uint32>(Data()->GetNumber(0)));
        return cls.IsValid() ? cls : kCharAttrStrandBoss;
    }
    virtual bool Valid() const {
        const ClassID cls = StrandClass();
        return cls == kCharAttrStrandBoss || cls == kParaAttrStrandBoss;
    }

private:
    int32 fChangedStart = 0, fChangedLength = 0;
};

class ApplyTextAttrCmd : public FormatCmd {
public:
    using FormatCmd::FormatCmd;

protected:
    void Change(AttributeStrand* strand, int32 start, int32 length) override {
        // The text gets copies: the caller keeps its objects and may change them. A font that
        // asks for its family by name gets the document's family object, made here if need be.
        const AttributeBossList copy = AttributeListIO::DeepCopy(Data()->GetAttributes());
        if (!ResolveFontFamilyRequests(DB(), copy)) return Fail();
        strand->Apply(start, length, copy);
    }
    bool Valid() const override {
        const AttributeBossList& attrs = Data()->GetAttributes();
        return FormatCmd::Valid() && !attrs.IsEmpty() && FillIsNoneOrSwatch(DB(), attrs) &&
               FontIsFamilyOfDocument(DB(), attrs) && SpacingValuesValid(attrs);
    }
    PMString CreateName() const override { return PMString("Apply Attributes"); }
};

class ClearTextAttrCmd : public FormatCmd {
public:
    using FormatCmd::FormatCmd;

protected:
    void Change(AttributeStrand* strand, int32 start, int32 length) override {
        strand->Clear(start, length, Data()->GetClasses());
    }
    PMString CreateName() const override { return PMString("Clear Overrides"); }
};

template <bool kPara>
class ApplyStyleCmd : public FormatCmd {
public:
    using FormatCmd::FormatCmd;

protected:
    void Change(AttributeStrand* strand, int32 start, int32 length) override {
        strand->SetStyle(start, length, Style());
    }
    ClassID StrandClass() const override { return kPara ? kParaAttrStrandBoss : kCharAttrStrandBoss; }
    // kInvalidUID applies the root style; any other UID must be a style of the right kind.
    UID Style() const { return Data()->GetUID().IsValid() ? Data()->GetUID() : RootStyle(DB(), StrandClass()); }
    bool Valid() const override {
        if (!Data()->GetUID().IsValid()) return true;
        InterfacePtr<IStyleInfo> info(DB(), Data()->GetUID(), UseDefaultIID());
        return info && info->GetKind() == (kPara ? StyleKind::kParagraph : StyleKind::kCharacter);
    }
    PMString CreateName() const override {
        return PMString(kPara ? "Apply Paragraph Style" : "Apply Character Style");
    }
};

// --- Anchored items --------------------------------------------------------------------------

// Item list: the story. IRangeData: an insertion point (start == end: a U+FFFC is inserted
// there) or the one U+FFFC to use. IUIDData: the page item, which moves under a new inline
// item. ITextCmdData's result: the inline item.
class AnchorCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TextModel* model = Model();
        InterfacePtr<IRangeData> range(static_cast<const ICommand*>(this), UseDefaultIID());
        InterfacePtr<IUIDData> item(static_cast<const ICommand*>(this), UseDefaultIID());
        if (!model || !range || !item) return Fail();
        IDataBase* db = DB();
        const UIDRef ref = item->GetRef();
        const int32 start = range->GetStart(), end = range->GetEnd();
        AnchorStrand* owned = model->Anchors(kOwnedItemStrandBoss);
        const UID page = ref.GetUID();
        // The page item must live in this document, not be anchored already and not show this
        // story (the story would hold itself, and copying it would never end).
        if (ref.GetDataBase() != db || !db->IsValidUID(page) || db->GetClass(layout::ParentOf(db, page)) == kInlineBoss ||
            owned->GetOwnedItemIndex(page) >= 0 || page == model->StoryUID() || ShowsStory(db, page, model->StoryUID())) {
            return Fail();
        }
        // An insertion point on a U+FFFC that anchors nothing takes that character (callers that
        // insert it first and then anchor); any other insertion point gets a new one.
        const bool freeAnchor = start == end && model->GetChar(start) == kTextChar_ObjectReplacementCharacter &&
                                !owned->GetOwnedItemAt(start).IsValid();
        if (start == end && !freeAnchor) {
            if (model->InsertText(start, std::u16string(1, kTextChar_ObjectReplacementCharacter)) != kSuccess) {
                return Fail();
            }
        } else if (start != end && (end != start + 1 || model->GetChar(start) != kTextChar_ObjectReplacementCharacter ||
                                    owned->GetOwnedItemAt(start).IsValid())) {
            return Fail();
        }
        const UID inlineItem = db->NewUID(kInlineBoss);
        InterfacePtr<IInlineData> data(db, inlineItem, UseDefaultIID());
        static_cast<InlineData*>(data.get())->Set(model->StoryUID(), page);
        // The page item leaves its place in the layout and becomes the inline's first child.
        InterfacePtr<IHierarchy> oldParent(db, layout::ParentOf(db, page), UseDefaultIID());
        if (oldParent) oldParent->RemoveChild(page);
        InterfacePtr<IHierarchy> inlineTree(db, inlineItem, UseDefaultIID());
        if (inlineTree) inlineTree->AddChild(page, 0);
        owned->Attach(start, inlineItem);
        if (ITextCmdData* result = Data()) result->SetResultUID(inlineItem);
    }
    PMString CreateName() const override { return PMString("Anchor Object"); }
};

// --- Text frames -----------------------------------------------------------------------------

// Item list: the frame (a spline). UID: the story. Numbers: 0 columns (0 means 1), 1 the
// columns' capacity when number 2 is not 0. Result: the multi-column item.
class NewTextFrameCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        IDataBase* db = DB();
        const UID spline = Item(0);
        const UID story = Data()->GetUID();
        TextModel* model = StoryModel(db, story);
        const int32 columns = Data()->GetNumber(0) == 0 ? 1 : Data()->GetNumber(0);
        InterfacePtr<IGraphicFrameData> frameData(db, spline, UseDefaultIID());
        if (!layout::IsA(db, spline, kSplineItemBoss) || !model || columns < 1 || columns > 100 || !frameData ||
            frameData->GetContentUID().IsValid() || MultiColumnOf(db, spline).IsValid()) {
            return Fail();
        }
        // A story along a frame's path belongs to that frame: it fills no text frame.
        for (UID uid : db->GetAllUIDs()) {
            const auto* path = layout::IsA(db, uid, kSplineItemBoss) ? ImplAt<TextOnPath, ITextOnPath>(db, uid) : nullptr;
            if (path && path->StoredStory() == story) return Fail();
        }
        const UID mc = db->NewUID(kMultiColumnItemBoss);
        std::vector<UID> cols;
        for (int32 i = 0; i < columns; ++i) {
            const UID col = db->NewUID(kFrameItemBoss);
            auto* column = ImplAt<TextFrameColumn, ITextFrameColumn>(db, col);
            column->SetMultiColumn(mc);
            if (Data()->GetNumber(2) != 0) column->SetCapacity(std::max(Data()->GetNumber(1), kComposedCapacity));
            cols.push_back(col);
        }
        ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, mc)->Set(story, cols);
        InterfacePtr<IHierarchy> frameTree(db, spline, UseDefaultIID());
        if (frameTree) frameTree->AddChild(mc, 0);
        InterfacePtr<IHierarchy> mcTree(db, mc, UseDefaultIID());
        for (UID col : cols) {
            if (mcTree) mcTree->AddChild(col);
        }
        frameData->SetContentType(FrameContent::kText);
        LayOutColumns(db, spline);
        ImplAt<TextFrameList, ITextFrameList>(db, story)->InsertFrame(mc);
        // A frame anchored (however deep) in the story it would show: the story would hold itself.
        if (StoryHoldsItself(db, story)) return Fail();
        Data()->SetResultUID(mc);
    }
    PMString CreateName() const override { return PMString("New Text Frame"); }
};

// Item list: two frames (splines or multi-column items). The second follows the first in the
// first's story. When the second leaves a story in which it was the only frame, that story's
// text moves to the end of the first story and the emptied story is deleted.
class TextLinkCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        IDataBase* db = DB();
        const UID first = MultiColumnOf(db, Item(0));
        const UID second = MultiColumnOf(db, Item(1));
        if (!first.IsValid() || !second.IsValid() || first == second) return Fail();
        auto* mc1 = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, first);
        auto* mc2 = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, second);
        TextModel* story1 = StoryModel(db, mc1->GetStoryUID());
        TextModel* story2 = StoryModel(db, mc2->GetStoryUID());
        if (!story1) return Fail();
        auto* list1 = ImplAt<TextFrameList, ITextFrameList>(db, story1->StoryUID());
        if (story2 && story2 != story1) {
            auto* list2 = ImplAt<TextFrameList, ITextFrameList>(db, story2->StoryUID());
            list2->RemoveFrame(second);
            if (list2->GetFrameCount() == 0) {
                TextSlice slice;
                const int32 length = story2->GetPrimaryStoryThreadSpan() - 1;
                if (!story2->ExtractSlice(0, length, &slice)) return Fail();  // tables do not move
                story2->RemoveKeepingItems(0, length);
                story1->InsertSlice(story1->GetPrimaryStoryThreadSpan() - 1, slice);
                DeleteStoryAndContents(db, story2->StoryUID());
            }
        } else if (story2 == story1) {
            list1->RemoveFrame(second);
        }
        mc2->SetStory(story1->StoryUID());
        list1->InsertFrame(second, first);
        if (StoryHoldsItself(db, story1->StoryUID())) return Fail();
    }
    PMString CreateName() const override { return PMString("Link Text Frames"); }
};

// Item list: a column, or a frame (spline or multi-column item) for all its columns. Number 0:
// the capacity (-1: unlimited, -2 or below: composed).
class SetColumnCapacityCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        IDataBase* db = DB();
        std::vector<UID> columns;
        if (db && db->GetClass(Item(0)) == kFrameItemBoss) {
            columns.push_back(Item(0));
        } else if (auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, MultiColumnOf(db, Item(0)))) {
            for (int32 i = 0; i < mc->GetColumnCount(); ++i) columns.push_back(mc->GetNthColumnUID(i));
        }
        if (columns.empty()) return Fail();
        for (UID column : columns) {
            if (auto* col = ImplAt<TextFrameColumn, ITextFrameColumn>(db, column)) {
                col->SetCapacity(std::max(Data()->GetNumber(0), kComposedCapacity));
            }
        }
    }
    PMString CreateName() const override { return PMString("Set Column Capacity"); }
};

// Item list: two stories. The first one's main text (with its formatting and owned items) moves
// to the end of the second one's main text.
class MoveStoryTextCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TextModel* from = Model();
        TextModel* to = StoryModel(DB(), Item(1));
        if (!from || !to || from == to) return Fail();
        TextSlice slice;
        const int32 length = from->GetPrimaryStoryThreadSpan() - 1;
        if (!from->ExtractSlice(0, length, &slice)) return Fail();
        from->RemoveKeepingItems(0, length);
        to->InsertSlice(to->GetPrimaryStoryThreadSpan() - 1, slice);
        // The moved items must not show the story they now sit in.
        if (StoryHoldsItself(DB(), to->StoryUID())) return Fail();
    }
    PMString CreateName() const override { return PMString("Move Story Text"); }
};

// --- Tables ----------------------------------------------------------------------------------

// Item list: the story. Start: where in the main text. Numbers: rows, columns, header rows,
// footer rows. Result: the table.
class InsertTableCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TextModel* model = Model();
        const ITextCmdData* d = Data();
        const int32 at = d->GetStart(), rows = d->GetNumber(0), cols = d->GetNumber(1);
        const int32 header = d->GetNumber(2), footer = d->GetNumber(3);
        if (!model || at < 0 || at >= model->GetPrimaryStoryThreadSpan() || rows < 1 || cols < 1 ||
            rows * static_cast<int64>(cols) > kMaxTableCells || header < 0 || footer < 0 || header + footer >= rows) {
            return Fail();
        }
        if (model->InsertText(at, std::u16string(1, kTextChar_Table), nullptr, true) != kSuccess) return Fail();
        const UID table = DB()->NewUID(kTableModelBoss);
        model->Anchors(kTableStrandBoss)->Attach(at, table);
        TableAt(DB(), table)->Init(model->StoryUID(), rows, cols, header, footer);
        Data()->SetResultUID(table);
    }
    PMString CreateName() const override { return PMString("Insert Table"); }
};

enum class TableEdit { kInsertRows, kDeleteRows, kInsertColumns, kDeleteColumns, kMerge, kHeaderFooter };

// Item list: the table. Numbers as each edit needs: (at, count), (row, column, rows, columns),
// (header, footer).
template <TableEdit kEdit>
class TableEditCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TableModel* table = Table();
        if (!table || !table->Story()) return Fail();
        const ITextCmdData* d = Data();
        const int32 a = d->GetNumber(0), b = d->GetNumber(1);
        switch (kEdit) {
            case TableEdit::kInsertRows: return Check(table->InsertRows(a, b));
            case TableEdit::kDeleteRows: return Check(table->DeleteRows(a, b));
            case TableEdit::kInsertColumns: return Check(table->InsertColumns(a, b));
            case TableEdit::kDeleteColumns: return Check(table->DeleteColumns(a, b));
            case TableEdit::kMerge: return Check(table->MergeCells(a, b, d->GetNumber(2), d->GetNumber(3)));
            case TableEdit::kHeaderFooter: return Check(table->SetHeaderFooter(a, b));
        }
    }
    PMString CreateName() const override {
        switch (kEdit) {
            case TableEdit::kInsertRows: return PMString("Insert Rows");
            case TableEdit::kDeleteRows: return PMString("Delete Rows");
            case TableEdit::kInsertColumns: return PMString("Insert Columns");
            case TableEdit::kDeleteColumns: return PMString("Delete Columns");
            case TableEdit::kMerge: return PMString("Merge Cells");
            case TableEdit::kHeaderFooter: return PMString("Header and Footer Rows");
        }
        return PMString();
    }
};

// Item list: the table. Attributes to apply (copied), or classes to clear (none: all).
template <bool kApply>
class TableAttrCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        TableModel* table = Table();
        if (!table) return Fail();
        InterfacePtr<ITableAttrModifier> modifier(static_cast<const ITableModel*>(table), UseDefaultIID());
        if (kApply) {
            if (Data()->GetAttributes().IsEmpty() || !FillIsNoneOrSwatch(DB(), Data()->GetAttributes())) return Fail();
            modifier->ApplyOverrides(Data()->GetAttributes());
        } else {
            modifier->ClearOverrides(Data()->GetClasses());
        }
    }
    // Cells of this table that are selected hear of it.
    void DoNotify() override {
        ISelectionManager* manager = GetSelectionManager();  // no reference added
        TableTarget target;
        if (manager && manager->GetTableSelection(target) && target.table == UIDRef(DB(), Item(0))) {
            manager->NotifySelectionAttributeChanged();
        }
    }
    PMString CreateName() const override {
        return PMString(kApply ? "Apply Table Attributes" : "Clear Table Overrides");
    }
};

// --- Registration ----------------------------------------------------------------------------

struct CmdDef {
    ClassID cls;
    ImplFactory factory;
};

template <class T>
CmdDef Cmd(ClassID cls) {
    return {cls, &MakeImplementation<T>};
}

}  // namespace

// Item list: a frame (spline). Number 0: 1 sets a new story along its path holding the text
// (refused when it has one already), 0 removes the path story with its contents. Result: the
// new story.
class PathTextCmd : public TextCmd {
public:
    using TextCmd::TextCmd;

protected:
    void Do() override {
        IDataBase* db = DB();
        auto* path = ImplAt<TextOnPath, ITextOnPath>(db, Item(0));
        if (!path || !layout::IsA(db, Item(0), kSplineItemBoss)) return Fail();
        if (Data()->GetNumber(0) == 0) {
            const UID story = path->GetPathStoryUID();
            if (!story.IsValid()) return Fail();
            path->Set(kInvalidUID);
            return DeleteStoryAndContents(db, story);
        }
        StoryList* list = StoryListOf(db);
        if (path->GetPathStoryUID().IsValid() || !list) return Fail();
        const UID story = AddStory(db, list);
        if (!story.IsValid()) return;
        path->Set(story);
        Data()->SetResultUID(story);
    }
    PMString CreateName() const override { return PMString(Data()->GetNumber(0) ? "Type on Path" : "Delete Type on Path"); }
};

void RegisterTextCommands() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(Impl<TextCmdData>(kTextCmdDataImpl), host);
    reg.RegisterImplementation(Impl<RangeData>(kRangeDataImpl), host);
    reg.RegisterImplementation(Impl<UIDData>(kUIDDataImpl), host);
    reg.RegisterImplementation(Impl<BoolData>(kBoolDataImpl), host);
    const CmdDef commands[] = {
        Cmd<NewStoryCmd>(kNewStoryCmdBoss),
        Cmd<DeleteStoryCmd>(kDeleteStoryCmdBoss),
        Cmd<InsertTextCmd>(kInsertTextCmdBoss),
        Cmd<DeleteTextCmd>(kDeleteTextCmdBoss),
        Cmd<ReplaceTextCmd>(kReplaceTextCmdBoss),
        Cmd<ApplyTextAttrCmd>(kApplyTextAttrCmdBoss),
        Cmd<ClearTextAttrCmd>(kClearTextAttrCmdBoss),
        Cmd<ApplyStyleCmd<false>>(kApplyCharStyleCmdBoss),
        Cmd<ApplyStyleCmd<true>>(kApplyParaStyleCmdBoss),
        Cmd<AnchorCmd>(kAnchorCmdBoss),
        Cmd<NewTextFrameCmd>(kNewTextFrameCmdBoss),
        Cmd<TextLinkCmd>(kTextLinkCmdBoss),
        Cmd<SetColumnCapacityCmd>(kSetColumnCapacityCmdBoss),
        Cmd<MoveStoryTextCmd>(kMoveStoryTextCmdBoss),
        Cmd<InsertTableCmd>(kInsertTableCmdBoss),
        Cmd<TableEditCmd<TableEdit::kInsertRows>>(kInsertRowsCmdBoss),
        Cmd<TableEditCmd<TableEdit::kDeleteRows>>(kDeleteRowsCmdBoss),
        Cmd<TableEditCmd<TableEdit::kInsertColumns>>(kInsertColumnsCmdBoss),
        Cmd<TableEditCmd<TableEdit::kDeleteColumns>>(kDeleteColumnsCmdBoss),
        Cmd<TableEditCmd<TableEdit::kMerge>>(kMergeCellsCmdBoss),
        Cmd<TableEditCmd<TableEdit::kHeaderFooter>>(kSetHeaderFooterCmdBoss),
        Cmd<TableAttrCmd<true>>(kApplyTableAttrCmdBoss),
        Cmd<TableAttrCmd<false>>(kClearTableAttrCmdBoss),
        Cmd<PathTextCmd>(kPathTextCmdBoss),
    };
    uint32 implID = 0x7F030240;
    for (const CmdDef& def : commands) {
        const ImplementationID impl(implID++);
        reg.RegisterImplementation(ImplementationDef{impl, def.factory, false}, host);
        std::vector<InterfaceBinding> interfaces = {{ICommand::kDefaultIID, impl},
                                                    {IID_ITEXTCMDDATA, kTextCmdDataImpl}};
        if (def.cls == kAnchorCmdBoss) {
            interfaces.push_back({IID_IRANGEDATA, kRangeDataImpl});
            interfaces.push_back({IID_IUIDDATA, kUIDDataImpl});
        }
        reg.RegisterClass({def.cls, kInvalidClass, interfaces, {}}, host);
    }
}

}  // namespace hostimpl
