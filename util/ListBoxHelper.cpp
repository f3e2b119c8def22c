/*
 * Looks up a list box by widget ID and carries out row operations on it, with a fresh lookup for
 * each operation. Row pointers take a detour: SetElementData appends the pointer to fData and
 * stores its index in the row, and GetElementData goes back through that index. MoveElement
 * appends the pointer again, and SortElements is a series of such moves, so both use up entries
 * until EmptyListBox resets the count. Both mute the list box while rows change and unmute it
 * before the final selection, so that observers hear of that one.
 */
#include "ListBoxHelper.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

// A row's number when it carries no data.
constexpr int32 kNoRowData = -1;

}  // namespace

// fData starts out pointing into this very object. A memberwise copy would point into the other
// helper's array, so the class must stay non-copyable.
VLMListBoxHelper::VLMListBoxHelper(IPMUnknown* owner, PluginID plugin, WidgetID listBox, WidgetID furtherWidget)
    : fOwner(owner), fPluginID(plugin), fListBoxID(listBox), fFurtherID(furtherWidget), fData(fInline) {}

VLMListBoxHelper::~VLMListBoxHelper() {
    fOwner = nullptr;
    // The inline array is part of the helper and must not be deleted; the pointers held in either
    // array remain the caller's.
    if (fData != fInline) delete[] fData;
}

IControlView* VLMListBoxHelper::FindListBox() const {
    if (!fOwner) return nullptr;
    InterfacePtr<IPanelControlData> panel(fOwner, UseDefaultIID());
    IControlView* found = panel ? panel->FindWidget(fListBoxID, IPanelControlData::kSearchAll) : nullptr;
    // A widget of another kind under the same ID counts as not found, so callers can ask the
    // result for a list controller.
    return found && found->GetWidgetKind() == WidgetKind::kListBox ? found : nullptr;
}

namespace {

// The list box's controller, referenced while the caller holds it; null without list box.
InterfacePtr<IListBoxController> ListController(const VLMListBoxHelper& helper) {
    // FindListBox returns an unreferenced view; the InterfacePtr holds the controller for the
    // length of the caller's operation.
    return InterfacePtr<IListBoxController>(helper.FindListBox(), UseDefaultIID());
}

bool HasColumn(const IListBoxController& list, WidgetID column) {
    const std::vector<WidgetID>& columns = list.GetColumns();
    // A list without declared columns has one, which any widget ID names.
    return columns.empty() || std::find(columns.begin(), columns.end(), column) != columns.end();
}

bool HasRow(const IListBoxController& list, int32 row) { return row >= 0 && row < list.GetRowCount(); }

}  // namespace

void VLMListBoxHelper::AddElement(const PMString& text, WidgetID textWidget, int32 index) {
    auto list = ListController(*this);
    if (!list) return;
    // AddRow answers the row's actual place, which differs from the index when a negative or too
    // large one appends.
    const int32 row = list->AddRow({}, kNoRowData, index);
    (void)list->SetRowText(row, textWidget, text);  // a column the list lacks leaves the row's texts empty
    RefreshListBox();
}

void VLMListBoxHelper::DeselectAll(bool notify) {
    if (auto list = ListController(*this)) list->DeselectAll(notify);
}

void VLMListBoxHelper::EmptyListBox() {
    auto list = ListController(*this);
    if (!list) return;
    list->Clear();
    RefreshListBox();
    // Only the count goes back to 0: an array that has grown is kept and filled again from its
    // first entry.
    fDataCount = 0;
}

void* VLMListBoxHelper::GetElementData(int32 row) const {
    auto list = ListController(*this);
    if (!list || !HasRow(*list, row)) return nullptr;
    const int32 entry = list->GetRowData(row);
    // A row without data carries -1 and stops here. The upper bound keeps a number beyond the used
    // entries from being read.
    if (entry < 0 || static_cast<uint32>(entry) >= fDataCount) return nullptr;
    return fData[entry];
}

int32 VLMListBoxHelper::GetElementCount() const {
    auto list = ListController(*this);
    return list ? list->GetRowCount() : 0;
}

PMString VLMListBoxHelper::GetElementText(WidgetID textWidget, int32 row) const {
    auto list = ListController(*this);
    return list ? list->GetRowText(row, textWidget) : PMString();
}

bool VLMListBoxHelper::FindElementWidget(int32 row, WidgetID textWidget) const {
    auto list = ListController(*this);
    return list && HasRow(*list, row) && HasColumn(*list, textWidget);
}

int32 VLMListBoxHelper::FindElementByText(WidgetID textWidget, PMString text) const {
    auto list = ListController(*this);
    if (!list || !HasColumn(*list, textWidget)) return -1;
    for (int32 row = 0; row < list->GetRowCount(); ++row) {
        if (list->GetRowText(row, textWidget) == text) return row;
    }
    return -1;
}

int32 VLMListBoxHelper::GetSelectedIndex() const {
    auto list = ListController(*this);
    return list ? list->GetSelected() : -1;
}

// Reads the pointer, moves the row, then stores the pointer under the row's new index. Without
// reselect, muting and selection are left to the caller, as SortElements needs.
void VLMListBoxHelper::MoveElement(int32 from, int32 to, bool reselect) {
    auto list = ListController(*this);
    if (!list || !HasRow(*list, from)) return;
    if (reselect) {
        DeselectAll(false);
        SetBulkLoad(true);
    }
    // Must be read before the move, since afterwards another row may stand at this index.
    void* data = GetElementData(from);
    if (list->MoveRow(from, to)) {
        // With 5 rows, a target of -1 or 9 becomes 4. SetElementData and SelectElement need this
        // real index, because they do not take an out-of-range one as the end.
        const int32 last = list->GetRowCount() - 1;
        const int32 at = to < 0 || to > last ? last : to;
        // Out of memory the row keeps the number it had, which still names its data.
        (void)SetElementData(data, at);
        to = at;
    }
    // Muting ends before the selection, otherwise its notice would be lost.
    if (reselect) {
        SetBulkLoad(false);
        RefreshListBox();
        SelectElement(to, true);
    }
}

void VLMListBoxHelper::SetBulkLoad(bool on) {
    if (IControlView* view = FindListBox()) view->SetMuted(on);
}

void VLMListBoxHelper::RefreshListBox() {
    // The host's list box shows its rows as they change: finding it is all an update asks of it.
    (void)FindListBox();
}

// The removed row's entry stays in fData, so the numbers the other rows carry still fit.
void VLMListBoxHelper::RemoveElementAt(int32 row) {
    auto list = ListController(*this);
    if (!list || !list->RemoveRow(row)) return;
    RefreshListBox();
}

void VLMListBoxHelper::SelectElement(int32 row, bool notify) {
    if (auto list = ListController(*this)) (void)list->Select(row, notify, false);  // a missing row selects nothing
}

int32 VLMListBoxHelper::SelectElementsByText(WidgetID textWidget, PMString text, bool notify) {
    auto list = ListController(*this);
    if (!list || !HasColumn(*list, textWidget)) return -1;
    int32 last = -1;
    for (int32 row = 0; row < list->GetRowCount(); ++row) {
        // The last argument of Select adds the row to the selection; SelectElement passes false
        // there to replace it.
        if (list->GetRowText(row, textWidget) != text) continue;
        (void)list->Select(row, notify, true);  // the row exists: it is selected
        last = row;
    }
    return last;
}

bool VLMListBoxHelper::SetElementData(void* data, int32 row) {
    auto list = ListController(*this);
    if (!list || !HasRow(*list, row)) return false;
    // Growth is needed only when all entries are used: the fifth pointer moves the list from 4
    // entries to 6, the seventh from 6 to 9.
    if (fDataCount == fDataCapacity) {
        uint32 capacity = fDataCapacity;
        while (capacity <= fDataCount) capacity = capacity * 3 / 2;
        void** grown = new (std::nothrow) void*[capacity];
        // Nothing has been changed yet, so on failure the old array and the row's number still
        // hold.
        if (!grown) return false;
        std::copy(fData, fData + fDataCount, grown);
        // The old array is released only after its entries are copied, and only if it came from
        // the heap.
        if (fData != fInline) delete[] fData;
        fData = grown;
        fDataCapacity = capacity;
    }
    // The pointer is stored at the current count, and that same number goes into the row before
    // the count rises.
    fData[fDataCount] = data;
    (void)list->SetRowData(row, static_cast<int32>(fDataCount));  // the row exists
    ++fDataCount;
    return true;
}

void VLMListBoxHelper::SetElementIcon(int32 rsrcID, WidgetID textWidget, int32 row) {
    auto list = ListController(*this);
    if (!list || !HasColumn(*list, textWidget)) return;
    (void)list->SetRowIcon(row, rsrcID);  // a missing row takes no icon
}

// The checks run from owner to row and column to uniqueness, and the text is written only when all
// have passed.
int32 VLMListBoxHelper::SetElementText(const PMString& text, WidgetID textWidget, int32 row, bool unique) {
    if (!fOwner) return kListNoOwner;
    auto list = ListController(*this);
    if (!list || !HasRow(*list, row) || !HasColumn(*list, textWidget)) return kListNoRowWidget;
    if (unique) {
        for (int32 other = 0; other < list->GetRowCount(); ++other) {
            // The row itself is skipped, so setting a text it already shows is not refused as
            // taken.
            if (other != row && list->GetRowText(other, textWidget) == text) return kListTextTaken;
        }
    }
    (void)list->SetRowText(row, textWidget, text);  // row and column were found above
    RefreshListBox();
    return kListTextSet;
}

// Sorts a list of texts and row numbers first, then moves the real rows into that order one at a
// time, from the top down.
void VLMListBoxHelper::SortElements(WidgetID textWidget, bool ascending) {
    auto list = ListController(*this);
    if (!list) return;
    std::vector<std::pair<PMString, int32>> order;
    for (int32 row = 0; row < list->GetRowCount(); ++row) order.emplace_back(list->GetRowText(row, textWidget), row);
    // The stable sort keeps rows with equal texts in their present order, in both directions.
    std::stable_sort(order.begin(), order.end(), [ascending](const auto& a, const auto& b) {
        const int32 compared = a.first.Compare(false, b.first);
        return ascending ? compared < 0 : compared > 0;
    });
    DeselectAll(false);
    SetBulkLoad(true);
    for (size_t i = 0; i < order.size(); ++i) {
        const int32 from = order[i].second;
        const int32 target = static_cast<int32>(i);
        // The rows above the target are already placed, so a row still to come never stands above
        // it and moves can only go up.
        if (from == target) continue;
        // Passing true would unmute the list and select a row after each move.
        MoveElement(from, target, false);
        // The rows from the target up to the moved row's old place went down by one.
        for (size_t later = i + 1; later < order.size(); ++later) {
            // For C, A, B the order is A from 1, B from 2, C from 0. Moving A to 0 pushes C to 1,
            // moving B to 1 pushes C to 2, and C is then in place. Without this update later moves
            // would take the wrong rows.
            if (order[later].second < from) ++order[later].second;
        }
    }
    SetBulkLoad(false);
    RefreshListBox();
    SelectElement(1, true);
}
