// The selection manager, the concrete selection bosses and the selection notices.
#include "WorkspaceInternal.h"

#include "ICommand.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "ILayoutView.h"
#include "ISession.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "../text/TextInternal.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace hostimpl {

namespace {

struct Selection {
    SelectionKind kind = SelectionKind::kNone;
    IDataBase* db = nullptr;
    TextTarget text;
    TableTarget table;
    UIDList items;
    // The keys of the selected cells: the table selection follows them when rows and columns
    // come and go. Not compared: the cells they stand for are.
    std::vector<int32> cellKeys;

    friend bool operator==(const Selection& a, const Selection& b) {
        return a.kind == b.kind && a.db == b.db && a.text.story == b.text.story && a.text.start == b.text.start &&
               a.text.length == b.text.length && a.table.table == b.table.table && a.table.cells == b.table.cells &&
               a.items == b.items;
    }
};

bool IsFront(IDataBase* db) {
    IDocument* front = DocumentManager::GetFrontDocument();
    return db && front && front->GetDocDataBase() == db;
}

bool IsOpenDocumentDB(IDataBase* db) { return db && DocumentManager::FindDocument(db) != nullptr; }

// Containers the layout selection never holds: they are chosen with their own tools.
bool IsSelectablePageItem(IDataBase* db, UID uid) {
    if (!db->IsValidUID(uid)) return false;
    InterfacePtr<IHierarchy> hierarchy(db, uid, UseDefaultIID());
    BossObject* boss = BossOf(hierarchy);
    if (!boss) return false;
    for (ClassID container : {kSpreadBoss, kMasterPagesBoss, kPageBoss, kSpreadLayerBoss}) {
        if (boss->IsInstanceOf(container)) return false;
    }
    return true;
}

int32 TextLength(const UIDRef& story) {
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    return model ? model->TotalLength() : -1;
}

// How a range [start, start + length) follows `count` characters inserted at `at`: an insert
// before it (or at its start) shifts it, one strictly inside widens it, one at or after its end
// leaves it. An insertion point takes text typed at it: it moves after the insert.
void FollowInsert(int32 at, int32 count, int32& start, int32& length) {
    if (count <= 0) return;
    if (at <= start) {
        start += count;
    } else if (at < start + length) {
        length += count;
    }
}

// How the range follows `count` characters deleted at `at`: a delete before it shifts it back, one
// that overlaps it shrinks it to what is left, one that covers it collapses it to an insertion point
// where the deleted text was.
void FollowDelete(int32 at, int32 count, int32& start, int32& length) {
    if (count <= 0) return;
    const int32 end = at + count;
    if (end <= start) {
        start -= count;
        return;
    }
    if (at >= start + length) return;
    const int32 overlap = std::min(end, start + length) - std::max(at, start);
    start = std::min(start, at);
    length -= overlap;
}

// The keys of the cells in `cells` (each once, anchors of merged cells included).
std::vector<int32> CellKeys(IDataBase* db, UID table, const GridArea& cells) {
    std::vector<int32> keys;
    TableModel* model = TableAt(db, table);
    if (!model) return keys;
    for (int32 r = cells.firstRow; r < cells.firstRow + cells.rowCount; ++r) {
        for (int32 c = cells.firstColumn; c < cells.firstColumn + cells.columnCount; ++c) {
            const int32 key = model->KeyAt(r, c);
            if (key != 0 && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
    }
    return keys;
}

// The smallest block holding every cell of `keys` that the table still has; false when none is
// left.
bool AreaOfKeys(IDataBase* db, UID table, const std::vector<int32>& keys, GridArea& area) {
    TableModel* model = TableAt(db, table);
    if (!model) return false;
    int32 top = std::numeric_limits<int32>::max(), left = top, bottom = -1, right = -1;
    for (int32 r = 0; r < model->GetRowCount(); ++r) {
        for (int32 c = 0; c < model->GetColumnCount(); ++c) {
            if (std::find(keys.begin(), keys.end(), model->KeyAt(r, c)) == keys.end()) continue;
            top = std::min(top, r);
            left = std::min(left, c);
            bottom = std::max(bottom, r);
            right = std::max(right, c);
        }
    }
    if (bottom < 0) return false;
    area = {top, left, bottom - top + 1, right - left + 1};
    return true;
}

bool ClosedOverlap(int32 aStart, int32 aLength, int32 bStart, int32 bLength) {
    // Empty ranges touch what holds or borders them; other ranges must share a character.
    if (aLength == 0 || bLength == 0) return aStart <= bStart + bLength && bStart <= aStart + aLength;
    return aStart < bStart + bLength && bStart < aStart + aLength;
}

class SelectionManagerImpl;
// The session's manager while it exists. The database and the text model report to it; without
// a manager nothing is selected and there is nothing to follow.
SelectionManagerImpl* gLiveManager = nullptr;

class SelectionManagerImpl : public CPMUnknown<ISelectionManager> {
public:
    explicit SelectionManagerImpl(BossObject* boss) : CPMUnknown<ISelectionManager>(boss) {
        if (!gLiveManager) gLiveManager = this;
    }
    ~SelectionManagerImpl() override {
        if (gLiveManager == this) gLiveManager = nullptr;
        for (IPMUnknown*& concrete : fConcrete) {
            if (concrete) concrete->Release();
            concrete = nullptr;
        }
    }

    SelectionKind GetSelectionKind() const override { return Current().kind; }
    IDataBase* GetDataBase() const override { return Current().db; }

    bool SelectText(const UIDRef& story, int32 start, int32 length) override {
        const int32 total = IsOpenDocumentDB(story.GetDataBase()) ? TextLength(story) : -1;
        if (total < 0 || start < 0 || length < 0 || start > total || length > total - start) return false;
        Selection next;
        next.kind = SelectionKind::kText;
        next.db = story.GetDataBase();
        next.text = {story, start, length};
        Change(next);
        return true;
    }

    bool SelectText(const UIDRef& story, int32 start, int32 length, int32 scroll) override {
        if (!SelectText(story, start, length)) return false;
        NoteScroll(story.GetDataBase(), scroll);
        return true;
    }

    bool SelectTableCells(const UIDRef& table, const GridArea& cells) override {
        if (!IsOpenDocumentDB(table.GetDataBase())) return false;
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        if (!model || cells.firstRow < 0 || cells.firstColumn < 0 || cells.rowCount < 1 || cells.columnCount < 1 ||
            cells.rowCount > model->GetRowCount() - cells.firstRow ||
            cells.columnCount > model->GetColumnCount() - cells.firstColumn) {
            return false;
        }
        Selection next;
        next.kind = SelectionKind::kTable;
        next.db = table.GetDataBase();
        next.table = {table, cells};
        next.cellKeys = CellKeys(next.db, table.GetUID(), cells);
        Change(next);
        return true;
    }

    bool SelectPageItems(const UIDList& items) override {
        if (items.IsEmpty()) {
            DeselectAll();
            return true;
        }
        IDataBase* db = items.GetDataBase();
        if (!IsOpenDocumentDB(db)) return false;
        Selection next;
        next.kind = SelectionKind::kLayout;
        next.db = db;
        next.items = UIDList(db);
        for (UID uid : items) {
            if (!IsSelectablePageItem(db, uid)) return false;
            if (!next.items.Contains(uid)) next.items.Append(uid);
        }
        Change(next);
        return true;
    }

    bool SelectPageItems(const UIDList& items, int32 scroll) override {
        if (!SelectPageItems(items)) return false;
        NoteScroll(items.GetDataBase(), scroll);
        return true;
    }

    void DeselectAll() override { Change(Selection()); }

    bool GetTextSelection(TextTarget& target) const override {
        const Selection current = Current();
        target = current.text;
        return current.kind == SelectionKind::kText;
    }
    bool GetTableSelection(TableTarget& target) const override {
        const Selection current = Current();
        target = current.table;
        return current.kind == SelectionKind::kTable;
    }
    UIDList GetSelectedItems() const override { return Current().items; }

    IPMUnknown* QueryConcreteSelection(InterfaceID iid) const override {
        return QueryConcreteBoss(GetSelectionKind(), iid);
    }

    IPMUnknown* QueryConcreteBoss(SelectionKind kind, InterfaceID iid) const override {
        const int32 slot = static_cast<int32>(kind) - 1;
        if (slot < 0 || slot >= 3) return nullptr;
        static constexpr ClassID kConcreteClasses[3] = {kTextSelectionBoss, kTableSelectionBoss, kLayoutSelectionBoss};
        IPMUnknown*& concrete = fConcrete[slot];
        if (!concrete) concrete = CreateObject(kConcreteClasses[slot], IID_ICONCRETESELECTION);
        return concrete ? concrete->QueryInterface(iid) : nullptr;
    }

    TargetSuiteList GetTargetSuites(InterfaceID iid) const override {
        TargetSuiteList list;
        if (IPMUnknown* suite = QueryConcreteSelection(iid)) list.emplace_back(suite);
        return list;
    }

    SuiteBroadcastList GetLastSuiteBroadcast() const override { return fLastBroadcast; }
    int32 CountSuiteBroadcasts() const override { return fBroadcasts; }

    // The commands of a frame that ended well, with the data interfaces each changed: the
    // extension of the current kind hears of those it observes, all into one broadcast list.
    void HearCommandChanges(const std::vector<CommandDataChange>& changes) {
        const SelectionKind kind = GetSelectionKind();
        if (kind == SelectionKind::kNone || changes.empty()) return;
        InterfacePtr<ISelectionExtension> extension(
            static_cast<ISelectionExtension*>(QueryConcreteBoss(kind, IID_ISELECTIONEXTENSION)));
        if (!extension) return;
        const std::unique_ptr<std::vector<InterfaceID>> protocols(extension->CreateObserverProtocols());
        if (!protocols) return;
        SuiteBroadcastList list;
        for (const CommandDataChange& change : changes) {
            for (InterfaceID protocol : *protocols) {
                if (std::find(change.interfaces.begin(), change.interfaces.end(), protocol) == change.interfaces.end()) {
                    continue;
                }
                extension->SelectionAttributeChanged(&list, kSelectionDataChangedMessage,
                                                     SelectionChangeRecord{protocol, change.command, kCommandStateDone});
            }
        }
        if (list.empty()) return;
        fLastBroadcast = std::move(list);
        ++fBroadcasts;
    }

    void NotifySelectionAttributeChanged() override { Tell(GetSelectionKind(), true); }

    bool NotifySelectionAttributeChanged(const UIDRef& story, int32 start, int32 length) override {
        const Selection current = Current();
        if (!story.IsValid() || start < 0 || length < 0) return false;
        bool touched = false;
        if (current.kind == SelectionKind::kText && current.text.story == story) {
            touched = ClosedOverlap(start, length, current.text.start, current.text.length);
        } else if (current.kind == SelectionKind::kTable) {
            // A cell's text is a thread of the table's story: look for a selected cell whose
            // text the change touched.
            InterfacePtr<ITableModel> model(current.table.table, UseDefaultIID());
            const GridArea& cells = current.table.cells;
            if (model && UIDRef(current.db, model->GetStoryUID()) == story) {
                for (int32 r = cells.firstRow; !touched && r < cells.firstRow + cells.rowCount; ++r) {
                    for (int32 c = cells.firstColumn; !touched && c < cells.firstColumn + cells.columnCount; ++c) {
                        int32 cellStart = 0, cellSpan = 0;
                        if (model->GetCellTextRange(r, c, &cellStart, &cellSpan)) {
                            touched = ClosedOverlap(start, length, cellStart, cellSpan);
                        }
                    }
                }
            }
        }
        if (touched) Tell(current.kind, true);
        return touched;
    }

    // Drops the selection when it names `db`, also while that document is not in front.
    void Forget(IDataBase* db) {
        if (fAtFrameStart.db == db) fAtFrameStart = Selection();
        // Extensions heard of it while its document was in front; a document behind closes
        // unheard, and a later document at the same address must not look like it.
        if (fHeard.db == db && !IsFront(db)) fHeard = Selection();
        if (fSelection.db == db) Change(Selection());
    }

    // --- Following the document ---------------------------------------------------------------
    // Edits move the stored selection at once, so that whoever asks during a command sees it
    // where the text now is. Extensions hear of it when the command (or outermost sequence) has
    // ended, or after an undo or redo step: once, and only when the selection then differs from
    // what they heard last.

    void FollowTextEdit(IDataBase* db, UID story, int32 at, int32 delta, bool wholeThread) {
        if (fSelection.db != db || delta == 0) return;
        if (fSelection.kind == SelectionKind::kText && fSelection.text.story.GetUID() == story) {
            TextTarget& t = fSelection.text;
            // Text of a cell that is gone (its row, column or table deleted) is no longer there
            // to be selected; an insertion point at the next thread's start is not in it.
            if (wholeThread && t.start >= at && t.start < at - delta && t.start + t.length <= at - delta) {
                fSelection = Selection();
            } else if (delta > 0) {
                FollowInsert(at, delta, t.start, t.length);
            } else {
                FollowDelete(at, -delta, t.start, t.length);
            }
        } else if (fSelection.kind == SelectionKind::kTable && TableStory() == story) {
            FollowCells();
        }
        Settle();
    }

    void FollowDeletion(IDataBase* db, UID uid) {
        if (fAtFrameStart.db == db && !uid.IsValid()) fAtFrameStart = Selection();
        if (fSelection.db != db) return;
        // An emptied database (a document read again from its file) keeps none of what was
        // selected, even where the objects come back under the same UIDs.
        if (!uid.IsValid()) {
            fSelection = Selection();
            Settle();
            return;
        }
        switch (fSelection.kind) {
            case SelectionKind::kText:
                if (fSelection.text.story.GetUID() == uid) fSelection = Selection();
                break;
            case SelectionKind::kTable:
                if (fSelection.table.table.GetUID() == uid) fSelection = Selection();
                break;
            case SelectionKind::kLayout:
                if (fSelection.items.Contains(uid)) {
                    UIDList rest(db);
                    for (UID item : fSelection.items) {
                        if (item != uid) rest.Append(item);
                    }
                    if (rest.IsEmpty()) {
                        fSelection = Selection();
                    } else {
                        fSelection.items = rest;
                    }
                }
                break;
            case SelectionKind::kNone:
                break;
        }
        Settle();
    }

    void FrameStarts() {
        fInFrame = true;
        fAtFrameStart = fSelection;
    }

    // A frame rolled back put the text back as it was when the frame began, so the selection of
    // that moment fits it again.
    void FrameEnds(bool rolledBack) {
        if (!fInFrame) return;
        fInFrame = false;
        if (rolledBack) fSelection = fAtFrameStart;
        fAtFrameStart = Selection();
        Settle();
    }

    // Undo, redo and rollback write objects back whole, with no edit to follow: the selection
    // follows the one change that turns the text before into the text after (the common start
    // and end kept, what lies between replaced), which is the edit itself for a step that
    // inserted, deleted or replaced one stretch of text.
    void BeforeApply(IDataBase* db) {
        fApplying = true;
        fTextBeforeApply.clear();
        fApplyFollowsText = false;
        if (fSelection.db != db || fSelection.kind != SelectionKind::kText) return;
        InterfacePtr<ITextModel> model(fSelection.text.story, UseDefaultIID());
        if (!model) return;
        fTextBeforeApply = model->GetText(0, model->TotalLength()).GetUTF16String();
        fApplyFollowsText = true;
    }

    void AfterApply(IDataBase* db) {
        fApplying = false;
        if (fSelection.db == db && fSelection.kind == SelectionKind::kText && fApplyFollowsText) {
            InterfacePtr<ITextModel> model(fSelection.text.story, UseDefaultIID());
            if (model) {
                const std::u16string after = model->GetText(0, model->TotalLength()).GetUTF16String();
                FollowReplacement(fTextBeforeApply, after, fSelection.text);
                // Kept inside the story's text, whatever the change was.
                const int32 total = model->TotalLength();
                fSelection.text.start = std::clamp(fSelection.text.start, 0, total);
                fSelection.text.length = std::clamp(fSelection.text.length, 0, total - fSelection.text.start);
            }
        } else if (fSelection.db == db && fSelection.kind == SelectionKind::kTable) {
            FollowCells();
        }
        fTextBeforeApply.clear();
        fApplyFollowsText = false;
        Settle();
    }

private:
    // The selection as it stands now: nothing while another document is in front, and without
    // the objects deleted since they were selected (a text range shrinks with its story).
    Selection Current() const {
        Selection s = fSelection;
        if (s.kind == SelectionKind::kNone || !IsFront(s.db)) return Selection();
        switch (s.kind) {
            case SelectionKind::kText: {
                const int32 total = TextLength(s.text.story);
                if (total < 0) return Selection();
                s.text.start = std::min(s.text.start, total);
                s.text.length = std::min(s.text.length, total - s.text.start);
                break;
            }
            case SelectionKind::kTable: {
                InterfacePtr<ITableModel> model(s.table.table, UseDefaultIID());
                if (!model) return Selection();
                GridArea& cells = s.table.cells;
                cells.rowCount = std::min(cells.rowCount, model->GetRowCount() - cells.firstRow);
                cells.columnCount = std::min(cells.columnCount, model->GetColumnCount() - cells.firstColumn);
                if (cells.rowCount < 1 || cells.columnCount < 1) return Selection();
                break;
            }
            case SelectionKind::kLayout: {
                UIDList live(s.db);
                for (UID uid : s.items) {
                    if (s.db->IsValidUID(uid)) live.Append(uid);
                }
                if (live.IsEmpty()) return Selection();
                s.items = live;
                break;
            }
            case SelectionKind::kNone:
                break;
        }
        return s;
    }

    void NoteScroll(IDataBase* db, int32 scroll) {
        InterfacePtr<ILayoutView> view(LayoutViews::GetView(db), UseDefaultIID());
        if (view) view->NoteSelectionScroll(scroll);
    }

    void Change(const Selection& next) {
        if (next.db && !IsFront(next.db)) DocumentManager::SetFrontDocument(DocumentManager::FindDocument(next.db));
        fSelection = next;
        Settle();
    }

    // Tells the extensions when the selection differs from what they heard last; while a command
    // runs or undo applies, that waits for its end.
    void Settle() {
        if (fInFrame || fApplying) return;
        const Selection now = Current();
        if (now == fHeard) return;
        const Selection before = std::exchange(fHeard, now);
        // The kind that lost its selection hears first, then the kind that has it now.
        if (before.kind != SelectionKind::kNone) Tell(before.kind, false);
        if (now.kind != SelectionKind::kNone && now.kind != before.kind) Tell(now.kind, false);
    }

    UID TableStory() const {
        InterfacePtr<ITableModel> model(fSelection.table.table, UseDefaultIID());
        return model ? model->GetStoryUID() : kInvalidUID;
    }

    // The selected cells where their rows and columns are now; none left, no selection.
    void FollowCells() {
        const UID table = fSelection.table.table.GetUID();
        GridArea area;
        if (!AreaOfKeys(fSelection.db, table, fSelection.cellKeys, area)) {
            fSelection = Selection();
            return;
        }
        fSelection.table.cells = area;
        fSelection.cellKeys = CellKeys(fSelection.db, table, area);
    }

    static void FollowReplacement(const std::u16string& before, const std::u16string& after, TextTarget& t) {
        const size_t shorter = std::min(before.size(), after.size());
        size_t head = 0;
        while (head < shorter && before[head] == after[head]) ++head;
        size_t tail = 0;
        while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
        const auto at = static_cast<int32>(head);
        FollowDelete(at, static_cast<int32>(before.size() - head - tail), t.start, t.length);
        FollowInsert(at, static_cast<int32>(after.size() - head - tail), t.start, t.length);
    }

    void Tell(SelectionKind kind, bool attributes) {
        InterfacePtr<ISelectionExtension> extension(
            static_cast<ISelectionExtension*>(QueryConcreteBoss(kind, IID_ISELECTIONEXTENSION)));
        if (!extension) return;
        if (attributes) {
            extension->SelectionAttributeChanged(this);
        } else {
            extension->SelectionChanged(this);
        }
    }

    Selection fSelection;
    Selection fHeard;         // the selection as the extensions last heard of it
    Selection fAtFrameStart;  // put back when the running frame is rolled back
    bool fInFrame = false;
    bool fApplying = false;
    bool fApplyFollowsText = false;
    std::u16string fTextBeforeApply;
    mutable IPMUnknown* fConcrete[3] = {nullptr, nullptr, nullptr};
    SuiteBroadcastList fLastBroadcast;
    int32 fBroadcasts = 0;
};

// The text target of a cell selection: the story that holds the table, at the start of the
// first selected cell's text, so that text operations reach the table's story from a cell
// selection. Empty when the table or that cell's text is gone.
TextTarget TableTextTarget(const ISelectionManager& manager) {
    TextTarget target;
    TableTarget table;
    if (!manager.GetTableSelection(table)) return target;
    InterfacePtr<ITableModel> model(table.table, UseDefaultIID());
    int32 start = 0, span = 0;
    if (!model || !model->GetCellTextRange(table.cells.firstRow, table.cells.firstColumn, &start, &span)) {
        return target;
    }
    target.story = UIDRef(table.table.GetDataBase(), model->GetStoryUID());
    target.start = start;
    return target;
}

class ConcreteSelection : public CPMUnknown<IConcreteSelection> {
public:
    explicit ConcreteSelection(BossObject* boss) : CPMUnknown<IConcreteSelection>(boss) {}
    SelectionKind GetKind() const override {
        const ClassID cls = fBoss->GetClass();
        if (cls == kTextSelectionBoss) return SelectionKind::kText;
        if (cls == kTableSelectionBoss) return SelectionKind::kTable;
        if (cls == kLayoutSelectionBoss) return SelectionKind::kLayout;
        return SelectionKind::kNone;
    }
    bool IsCurrent() const override {
        ISelectionManager* manager = ::GetSelectionManager();
        return manager && GetKind() != SelectionKind::kNone && manager->GetSelectionKind() == GetKind();
    }
    TextTarget GetTextTarget() const override {
        TextTarget target;
        ISelectionManager* manager = ::GetSelectionManager();
        if (!manager) return target;
        if (GetKind() == SelectionKind::kText) manager->GetTextSelection(target);
        if (GetKind() == SelectionKind::kTable) target = TableTextTarget(*manager);
        return target;
    }
    TableTarget GetTableTarget() const override {
        TableTarget target;
        if (ISelectionManager* manager = ::GetSelectionManager(); manager && GetKind() == SelectionKind::kTable) {
            manager->GetTableSelection(target);
        }
        return target;
    }
    UIDList GetItems() const override {
        ISelectionManager* manager = ::GetSelectionManager();
        return manager && GetKind() == SelectionKind::kLayout ? manager->GetSelectedItems() : UIDList();
    }
};

ISelectionManager* SessionSelectionManager() {
    InterfacePtr<IWorkspaceSession> state(GetExecutionContextSession(), UseDefaultIID());
    return state ? state->GetSelectionManager() : nullptr;
}

// A document that closes takes its selection with it.
void ClearSelectionOfClosingDocument(IDataBase* db) {
    if (ISelectionManager* manager = SessionSelectionManager()) static_cast<SelectionManagerImpl*>(manager)->Forget(db);
}

}  // namespace

void SelectionFollowsTextEdit(IDataBase* db, UID story, int32 at, int32 delta, bool wholeThread) {
    if (gLiveManager) gLiveManager->FollowTextEdit(db, story, at, delta, wholeThread);
}
void SelectionFollowsDeletion(IDataBase* db, UID uid) {
    if (gLiveManager) gLiveManager->FollowDeletion(db, uid);
}
void SelectionFrameStarts() {
    if (gLiveManager) gLiveManager->FrameStarts();
}
void SelectionFrameEnds(bool rolledBack) {
    if (gLiveManager) gLiveManager->FrameEnds(rolledBack);
}
void SelectionBeforeApply(IDataBase* db) {
    if (gLiveManager) gLiveManager->BeforeApply(db);
}
void SelectionHearsCommandChanges(const std::vector<CommandDataChange>& changes) {
    if (gLiveManager) gLiveManager->HearCommandChanges(changes);
}
void SelectionAfterApply(IDataBase* db) {
    if (gLiveManager) gLiveManager->AfterApply(db);
}

void RegisterSelection() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(Impl<SelectionManagerImpl>(kSelectionManagerImpl), host);
    reg.RegisterImplementation(Impl<ConcreteSelection>(kConcreteSelectionImpl), host);
    reg.RegisterClass({kAbstractSelectionBoss, kInvalidClass, {{IID_ISELECTIONMANAGER, kSelectionManagerImpl}}, {}},
                      host);
    for (ClassID cls : {kTextSelectionBoss, kTableSelectionBoss, kLayoutSelectionBoss}) {
        reg.RegisterClass({cls, kInvalidClass, {{IID_ICONCRETESELECTION, kConcreteSelectionImpl}}, {}}, host);
    }
    AddDocumentCloseHook(&ClearSelectionOfClosingDocument);
}

}  // namespace hostimpl

using namespace hostimpl;

ISelectionManager* GetSelectionManager() { return SessionSelectionManager(); }

SelectionKind SelectionManager::GetSelectionKind() {
    ISelectionManager* manager = GetSelectionManager();
    return manager ? manager->GetSelectionKind() : SelectionKind::kNone;
}

void SelectionManager::DeselectAll() {
    if (ISelectionManager* manager = GetSelectionManager()) manager->DeselectAll();
}

void SelectionManager::NotifySelectionAttributeChanged() {
    if (ISelectionManager* manager = GetSelectionManager()) manager->NotifySelectionAttributeChanged();
}

bool SelectionManager::NotifySelectionAttributeChanged(const UIDRef& story, int32 start, int32 length) {
    ISelectionManager* manager = GetSelectionManager();
    return manager && manager->NotifySelectionAttributeChanged(story, start, length);
}
