// The selection manager, the concrete selection bosses and the selection notices.
#include "WorkspaceInternal.h"

#include "IDocument.h"
#include "IHierarchy.h"
#include "ISession.h"
#include "ITableModel.h"
#include "ITextModel.h"

#include <algorithm>
#include <limits>

namespace hostimpl {

namespace {

struct Selection {
    SelectionKind kind = SelectionKind::kNone;
    IDataBase* db = nullptr;
    TextTarget text;
    TableTarget table;
    UIDList items;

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

bool ClosedOverlap(int32 aStart, int32 aLength, int32 bStart, int32 bLength) {
    // Empty ranges touch what holds or borders them; other ranges must share a character.
    if (aLength == 0 || bLength == 0) return aStart <= bStart + bLength && bStart <= aStart + aLength;
    return aStart < bStart + bLength && bStart < aStart + aLength;
}

class SelectionManagerImpl : public CPMUnknown<ISelectionManager> {
public:
    explicit SelectionManagerImpl(BossObject* boss) : CPMUnknown<ISelectionManager>(boss) {}
    ~SelectionManagerImpl() override {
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
        if (fSelection.db == db) Change(Selection());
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

    void Change(const Selection& next) {
        const Selection before = Current();
        if (next.db && !IsFront(next.db)) DocumentManager::SetFrontDocument(DocumentManager::FindDocument(next.db));
        fSelection = next;
        const Selection after = Current();
        if (before == after) return;
        // The kind that lost its selection hears first, then the kind that has it now.
        if (before.kind != SelectionKind::kNone) Tell(before.kind, false);
        if (after.kind != SelectionKind::kNone && after.kind != before.kind) Tell(after.kind, false);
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
    mutable IPMUnknown* fConcrete[3] = {nullptr, nullptr, nullptr};
};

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
        if (ISelectionManager* manager = ::GetSelectionManager(); manager && GetKind() == SelectionKind::kText) {
            manager->GetTextSelection(target);
        }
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
