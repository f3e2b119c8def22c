// The selection: what the user has selected in the front document, and the suites that act on it.
//
// There is one active selection in a session, and it belongs to the front document: one range
// of a story (text), one block of cells of a table (table), or some page items (layout). While
// another document is in front, the manager answers "nothing selected"; closing the document
// clears its selection, and so does reverting it.
//
// The selection follows the document. A text range (or insertion point) moves with the inserts
// and deletes of its story: text inserted before it or at its start shifts it, text inserted
// strictly inside widens it, text inserted at or after its end leaves it; text typed at an
// insertion point puts it after the new text. A delete before it shifts it back, one that
// overlaps it shrinks it to what is left, one that covers it collapses it to an insertion point
// where the deleted text was. Cell text works the same; text of a cell that is deleted leaves
// the selection. A cell selection follows its cells as rows and columns are inserted and deleted
// (the block that holds the selected cells still there). Deleted stories, tables and page items
// leave the selection, whether a command, an undo or a redo deleted them; items that undo brings
// back are not selected again. When a command or sequence is rolled back, the selection is put
// back as it was when it began. Undo and redo carry a text selection along the one change that
// turns the story's text before the step into the text after it (exactly the edit that the step
// made or undoes when it inserted, deleted or replaced one stretch of text), and keep it inside
// the text.
//
// Suites. The manager lives on the abstract selection boss (kAbstractSelectionBoss). Next to it
// there is one concrete selection boss per kind (kTextSelectionBoss, kTableSelectionBoss,
// kLayoutSelectionBoss), each carrying IConcreteSelection. A plug-in that acts on "whatever is
// selected" defines a suite interface and adds
//   - its abstract implementation to kAbstractSelectionBoss, and
//   - a concrete implementation to each concrete boss whose kind it supports,
// all under the suite's own interface ID. Callers reach the abstract suite through the manager:
//
//     InterfacePtr<IMySuite> suite(GetSelectionManager(), IID_IMYSUITE);
//
// and the abstract implementation forwards to the concrete one of the current selection:
//
//     bool MyAbstractSuite::CanDoIt() const {
//         InterfacePtr<ISelectionManager> manager(this, UseDefaultIID());  // same boss
//         InterfacePtr<IMySuite> concrete(
//             static_cast<IMySuite*>(manager->QueryConcreteSelection(IID_IMYSUITE)));
//         return concrete && concrete->CanDoIt();  // null: nothing selected, or a kind it skips
//     }
//
// The concrete implementation reads its target from IConcreteSelection on its own boss.
//
// Extensions. A plug-in that must hear about selection changes adds an ISelectionExtension
// implementation to a concrete boss under IID_ISELECTIONEXTENSION (one per concrete class: the
// first plug-in's add-in serves). The manager tells:
//   - SelectionChanged to the concrete boss of the kind that was selected before and to that of
//     the kind selected now (once when they are the same kind), after the change. A change that
//     a command or sequence made (edits, deletions, selecting inside it) is told once, when the
//     outermost command or sequence has ended, and only when the selection then differs from
//     what the extensions last heard; a change by undo or redo, once after the step;
//   - SelectionAttributeChanged to the concrete boss of the current kind, when formatting of
//     the selected objects changed (text attribute commands call
//     SelectionManager::NotifySelectionAttributeChanged with the range they changed).
#pragma once

#include "IPMUnknown.h"
#include "WorkspaceIDs.h"

#include <memory>
#include <vector>

class ICommand;

enum class SelectionKind : int32 { kNone = 0, kText = 1, kTable = 2, kLayout = 3 };

// A block of table cells.
struct GridArea {
    int32 firstRow = 0, firstColumn = 0, rowCount = 0, columnCount = 0;
    friend bool operator==(const GridArea& a, const GridArea& b) {
        return a.firstRow == b.firstRow && a.firstColumn == b.firstColumn && a.rowCount == b.rowCount &&
               a.columnCount == b.columnCount;
    }
    friend bool operator!=(const GridArea& a, const GridArea& b) { return !(a == b); }
};

// A text selection: a range of a story; length 0 is an insertion point.
struct TextTarget {
    UIDRef story;
    int32 start = 0;
    int32 length = 0;
};

struct TableTarget {
    UIDRef table;
    GridArea cells;
};

// The message of an attribute-changed notice that a command's change of page-item data sends.
constexpr uint32 kSelectionDataChangedMessage = 0x2C62;
// The state a change record names for a command that ran to its end.
constexpr int32 kCommandStateDone = 2;

// What changed, as a selection extension hears of it: the data interface the command changed on
// some object (the protocol), the command, and the command's state.
struct SelectionChangeRecord {
    InterfaceID protocol;
    ICommand* command = nullptr;
    int32 state = 0;
};

// One entry of a suite broadcast: the suite interface whose observers are told, with optional data.
struct SuiteBroadcastEntry {
    uint32 interfaceID = 0;
    std::shared_ptr<void> data;
};
// Kept in ascending order of interface ID, one entry per interface.
using SuiteBroadcastList = std::vector<SuiteBroadcastEntry>;

// The target list: the concrete suites of the current selection that implement one interface,
// each holding a reference that the list releases when it goes.
using TargetSuiteList = std::vector<InterfacePtr<IPMUnknown>>;

class ISelectionManager : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISELECTIONMANAGER;

    // kNone when nothing is selected or the selection's document is not in front.
    virtual SelectionKind GetSelectionKind() const = 0;
    // The database of the selection; null when nothing is selected.
    virtual IDataBase* GetDataBase() const = 0;

    // Each Select replaces the whole selection and brings the target's document to the front.
    // They return false and leave the selection as it was for a target that is not an object of
    // an open document or not of the kind (a story: ITextModel; a table: ITableModel; a page item:
    // IHierarchy and not a spread, page or spread layer), and for a range outside the text
    // (0 <= start, 0 <= length, start + length <= ITextModel::TotalLength()) or cells outside the
    // table (at least one row and one column).
    virtual bool SelectText(const UIDRef& story, int32 start, int32 length) = 0;
    // The same, asking the front layout view to scroll the text into sight (`scroll` 0: leave the
    // view where it is); the view records the option (ILayoutView::GetLastSelectionScroll).
    virtual bool SelectText(const UIDRef& story, int32 start, int32 length, int32 scroll) = 0;
    virtual bool SelectTableCells(const UIDRef& table, const GridArea& cells) = 0;
    // The items of one database, in the order given (repeats dropped). An empty list deselects.
    virtual bool SelectPageItems(const UIDList& items) = 0;
    virtual bool SelectPageItems(const UIDList& items, int32 scroll) = 0;
    virtual void DeselectAll() = 0;

    // The current target; false (and an empty target) when the selection is of another kind.
    virtual bool GetTextSelection(TextTarget& target) const = 0;
    virtual bool GetTableSelection(TableTarget& target) const = 0;
    // The selected page items; empty unless the selection is a layout selection.
    virtual UIDList GetSelectedItems() const = 0;

    // Interface `iid` of the concrete boss of the current selection, with a reference added;
    // null when nothing is selected or that boss lacks the interface.
    virtual IPMUnknown* QueryConcreteSelection(InterfaceID iid) const = 0;
    // The same for the concrete boss of `kind`, whether selected or not; null for kNone.
    virtual IPMUnknown* QueryConcreteBoss(SelectionKind kind, InterfaceID iid) const = 0;
    // The target list for `iid`: empty when nothing is selected or no concrete boss of the
    // selection implements it. The host keeps one concrete boss per kind, so the list holds at
    // most one suite today; callers loop over it as if it could hold more.
    virtual TargetSuiteList GetTargetSuites(InterfaceID iid) const = 0;

    // Suite broadcasts: when the outermost command or sequence has ended well, every command of
    // it that changed page-item data of an interface that the current kind's extension observes
    // (ISelectionExtension::CreateObserverProtocols) is told to that extension, one call per
    // command and interface, all with one broadcast list. A list that comes back non-empty is
    // told to the observers of the suites it names; the last such list is kept here.
    virtual SuiteBroadcastList GetLastSuiteBroadcast() const = 0;
    virtual int32 CountSuiteBroadcasts() const = 0;

    // Tells the extension of the current kind that formatting of the selection changed.
    virtual void NotifySelectionAttributeChanged() = 0;
    // Text formatting changed over [start, start + length) of `story`: tells the text
    // extension when that range touches the text selection (for an insertion point: when the
    // range holds or borders it). Returns whether it told.
    virtual bool NotifySelectionAttributeChanged(const UIDRef& story, int32 start, int32 length) = 0;
};

// On each concrete selection boss: its kind and, while that kind is selected, the target.
class IConcreteSelection : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ICONCRETESELECTION;
    virtual SelectionKind GetKind() const = 0;
    // True while the current selection is of this boss's kind.
    virtual bool IsCurrent() const = 0;
    // The target while current (see ISelectionManager); empty otherwise. A cell selection has a
    // text target too: the story that holds the table, as an insertion point at the start of the
    // first selected cell's text.
    virtual TextTarget GetTextTarget() const = 0;
    virtual TableTarget GetTableTarget() const = 0;
    virtual UIDList GetItems() const = 0;
};

// Implemented by plug-ins on a concrete selection boss (IID_ISELECTIONEXTENSION).
class ISelectionExtension : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISELECTIONEXTENSION;
    virtual void SelectionChanged(ISelectionManager* manager) = 0;
    virtual void SelectionAttributeChanged(ISelectionManager* manager) = 0;
    // A command changed data of an observed interface (`change.protocol`); the extension may add
    // entries to `list`, keeping its order. `message` is kSelectionDataChangedMessage.
    virtual void SelectionAttributeChanged(SuiteBroadcastList* /*list*/, uint32 /*message*/,
                                           const SelectionChangeRecord& /*change*/) {}
    // The data interfaces whose changes by commands the extension wants to hear of, as a new list
    // that the caller owns; null for none.
    virtual std::vector<InterfaceID>* CreateObserverProtocols() { return nullptr; }
};

// The session's selection manager (no reference added), or null without a session.
HOST_API ISelectionManager* GetSelectionManager();

// Shortcuts to the session's manager for code that has no interface at hand (commands, tests).
// Without a session they do nothing and answer false / kNone.
class SelectionManager {
public:
    HOST_API static SelectionKind GetSelectionKind();
    HOST_API static void DeselectAll();
    HOST_API static void NotifySelectionAttributeChanged();
    HOST_API static bool NotifySelectionAttributeChanged(const UIDRef& story, int32 start, int32 length);
};
