// The host's widgets: one boss class per kind over a shared base (view, children, subject), each
// kind adding the data a person changes. Every change tells the widget's subject once.
#include "DialogInternal.h"
#include "HostIDs.h"
#include "CommandFile.h"
#include "../HostInternal.h"
#include "IEventHandler.h"
#include "ISubject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace hostimpl {

// Builds widget trees from WidgetDef tables, holds their state, and lets text values act on them
// as a person would. CreateWidgetTree makes an object by kind, InitControlView gives it its
// identity, and BuildWidgetContents fills in data and children, all without notices. Later setters
// store first and then, if asked to notify, come through this function, which stays silent for a
// widget that is muted or has no view or subject. SetFromText checks that the widget can be
// reached before it changes anything. RegisterWidgetClasses has to run before the standard widget
// classes can be created.
void NotifyWidgetChange(const IPMUnknown* widget, ClassID message, ProtocolID protocol) {
    InterfacePtr<IControlView> view(widget, UseDefaultIID());
    if (!view || view->IsMuted()) return;
    InterfacePtr<ISubject> subject(widget, UseDefaultIID());
    if (subject) subject->Change(message, protocol, view.get());
}

namespace {

// --- View and children ------------------------------------------------------------------------

class ControlView : public CPMUnknown<IControlView> {
public:
    explicit ControlView(BossObject* boss) : CPMUnknown<IControlView>(boss) {}
    WidgetID GetWidgetID() const override { return fID; }
    WidgetKind GetWidgetKind() const override { return fKind; }
    IControlView* GetParentView() const override { return fParent; }
    PluginID GetPluginID() const override { return fPlugin; }
    PMRect GetFrame() const override { return fFrame; }
    void SetFrame(const PMRect& frame) override { fFrame = frame; }
    int32 GetFrameBinding() const override { return fBinding; }
    void SetFrameBinding(int32 binding) override { fBinding = binding; }
    bool IsEnabled() const override { return fEnabled; }
    void Enable(bool enabled) override { fEnabled = enabled; }
    bool IsVisible() const override { return fVisible; }
    void Show(bool visible) override { fVisible = visible; }
    bool IsMuted() const override { return fMuted; }
    void SetMuted(bool muted) override { fMuted = muted; }
    int32 GetRsrcID() const override { return fRsrcID; }
    void SetRsrcID(int32 rsrcID) override { fRsrcID = rsrcID; }
    PMString GetTitle() const override { return fTitle; }
    // The title is translated once on the way in and then marked as not translatable, so the shown
    // text is not looked up again as if it were a key.
    void SetTitle(const PMString& title) override {
        fTitle = title;
        fTitle.Translate();
        fTitle.SetTranslatable(false);
    }

    // These fields are written from outside the class: InitControlView sets the ID, kind and
    // plug-in, and PanelControlData keeps fParent in step with its list of children.
    WidgetID fID;
    WidgetKind fKind = WidgetKind::kPanel;
    IControlView* fParent = nullptr;  // the parent keeps the child, never the other way round
    PluginID fPlugin;

private:
    PMRect fFrame;
    int32 fBinding = 0;
    bool fEnabled = true;
    bool fVisible = true;
    // Muting stops notices in NotifyWidgetChange and nothing else. The state of a muted widget
    // still changes, and a muted button that is pressed still reaches its dialog.
    bool fMuted = false;
    int32 fRsrcID = 0;
    PMString fTitle;
};

class PanelControlData : public CPMUnknown<IPanelControlData> {
public:
    explicit PanelControlData(BossObject* boss) : CPMUnknown<IPanelControlData>(boss) {}
    ~PanelControlData() override {
        // A child may be held elsewhere and outlive the panel, so each one loses its parent
        // pointer as the panel gives up its reference.
        for (IControlView* child : fChildren) Detach(child);
    }
    int32 Length() const override { return static_cast<int32>(fChildren.size()); }
    // The pointer is borrowed from the panel, with no reference added. An index out of range gives
    // null.
    IControlView* GetWidget(int32 index) const override {
        return index >= 0 && index < Length() ? fChildren[static_cast<size_t>(index)] : nullptr;
    }
    IControlView* FindWidget(WidgetID id, int32 depth) const override {
        // The depth counts levels: 1 looks at the direct children only, 2 at their children as
        // well, and 0 or less finds nothing.
        if (depth <= 0) return nullptr;
        // Direct children are compared before any of them is entered, so a near widget wins over a
        // nested one with the same ID. Below that the search goes branch by branch: with children
        // A and B, all of A's subtree within the depth is searched before B's.
        for (IControlView* child : fChildren) {
            if (child->GetWidgetID() == id) return child;
        }
        for (IControlView* child : fChildren) {
            InterfacePtr<IPanelControlData> panel(child, UseDefaultIID());
            if (!panel) continue;
            if (IControlView* found = panel->FindWidget(id, depth - 1)) return found;
        }
        return nullptr;
    }
    int32 GetIndex(const IControlView* child) const override {
        auto it = std::find(fChildren.begin(), fChildren.end(), child);
        return it == fChildren.end() ? -1 : static_cast<int32>(it - fChildren.begin());
    }
    void AddWidget(IControlView* child, int32 index) override {
        if (!child) return;
        // This reference is the panel's own; Detach gives it back.
        child->AddRef();
        // Only a ControlView has the parent field. Another implementation of the view is still
        // added to the list, but it is not told its parent here.
        if (auto* view = dynamic_cast<ControlView*>(child)) {
            InterfacePtr<IControlView> self(this, UseDefaultIID());
            view->fParent = self.get();
        }
        // Any index outside 0 to Length means append, so -1 and an index far too large both put
        // the child last.
        if (index < 0 || index > Length()) index = Length();
        fChildren.insert(fChildren.begin() + index, child);
    }
    void RemoveWidget(int32 index) override {
        if (index < 0 || index >= Length()) return;
        IControlView* child = fChildren[static_cast<size_t>(index)];
        // The child leaves the list before it is released, so nothing that the release sets off
        // can find it in this panel any more.
        fChildren.erase(fChildren.begin() + index);
        Detach(child);
    }

private:
    static void Detach(IControlView* child) {
        // The parent is cleared first because Release may delete the child.
        if (auto* view = dynamic_cast<ControlView*>(child)) view->fParent = nullptr;
        child->Release();
    }
    std::vector<IControlView*> fChildren;
};

// Lets a data interface ask its own object for the kind. Without a view the answer is kPanel, so
// neither the radio button rule nor the push button rule applies.
WidgetKind KindOf(const IPMUnknown* self) {
    InterfacePtr<IControlView> view(self, UseDefaultIID());
    return view ? view->GetWidgetKind() : WidgetKind::kPanel;
}

// --- Text ---------------------------------------------------------------------------------------

class TextControlData : public CPMUnknown<ITextControlData> {
public:
    explicit TextControlData(BossObject* boss) : CPMUnknown<ITextControlData>(boss) {}
    PMString GetString() const override { return fText; }
    void SetString(const PMString& text, bool notify) override {
        // The new text is brought into its shown form before it is compared, since fText also
        // holds the shown form. Setting the same translatable key twice is therefore no change.
        PMString shown = text;
        shown.Translate();
        shown.SetTranslatable(false);
        // An unchanged text leaves the selection alone and sends no notice. Without this return an
        // observer that writes the same text back would set itself off again without end.
        if (shown == fText) return;
        fText = shown;
        // The selection collapses to the end of the new text. This also keeps both offsets inside
        // the text when it gets shorter.
        fStart = fEnd = fText.CharCount();
        if (notify) NotifyWidgetChange(this, kTextChangeStateMessage, kTextControlProtocol);
    }
    void GetSelection(int32& start, int32& end) const override {
        start = fStart;
        end = fEnd;
    }
    void SetSelection(int32 start, int32 end) override {
        // The start is clamped first and then bounds the end, so 0 <= fStart <= fEnd <= length
        // holds. In a text of 10 characters, (5, 2) becomes 5..5 and (-3, 20) becomes 0..10.
        fStart = std::clamp(start, 0, fText.CharCount());
        fEnd = std::clamp(end, fStart, fText.CharCount());
    }
    int32 GetMaxLength() const override { return fMaxLength; }
    // A negative count becomes 0, which SetFromText reads as no limit. SetString does not apply
    // the limit, so program code can set a longer text.
    void SetMaxLength(int32 count) override { fMaxLength = std::max(count, 0); }

private:
    PMString fText;
    int32 fStart = 0;
    int32 fEnd = 0;
    int32 fMaxLength = 0;
};

std::string FormatNumber(double value) {
    std::ostringstream out;
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3. Large values
    // change to an exponent, as 1e15 does with 1e+15, and GetValue can read that form back.
    out.precision(15);
    out << value;
    return out.str();
}

// Keeps no number of its own: the text in the same object's ITextControlData is the only store, so
// each read parses and each write formats. A value with more than 15 significant digits therefore
// comes back rounded.
class TextValue : public CPMUnknown<ITextValue> {
public:
    explicit TextValue(BossObject* boss) : CPMUnknown<ITextValue>(boss) {}
    bool GetValue(double& value) const override {
        // Set before the first way out, so a failed read leaves 0 in the caller's variable and not
        // an old number.
        value = 0;
        InterfacePtr<ITextControlData> text(this, UseDefaultIID());
        if (!text) return false;
        const std::string s = text->GetString().GetUTF8String();
        const char* begin = s.c_str();
        char* end = nullptr;
        // strtod skips leading white space and stops at the first character it cannot use. "12 "
        // gives 12 once the trailing space is skipped, "12pt" fails because the end is not
        // reached, and "1e999" overflows to infinity and is refused.
        const double v = std::strtod(begin, &end);
        // Nothing was read as a number, as with an empty text or "abc".
        if (end == begin) return false;
        while (*end == ' ') ++end;
        // The number ends the text: a NUL inside it is not the end.
        if (end != begin + s.size() || !std::isfinite(v)) return false;
        value = v;
        return true;
    }
    double GetTextAsValue() const override {
        double v = 0;
        (void)GetValue(v);  // text that is no number reads as 0, as the base validation tells
        return v;
    }
    void SetValue(double value, bool notify) override {
        InterfacePtr<ITextControlData> text(this, UseDefaultIID());
        // SetString compares texts, not numbers: writing 2 over "2" tells nobody, while writing 2
        // over "2.0" changes the text and sends the notice. The range is not applied here.
        if (text) text->SetString(PMString(ConvertUTF8ToUTF16(FormatNumber(value))), notify);
    }
    double GetMinimum() const override { return fMinimum; }
    double GetMaximum() const override { return fMaximum; }
    void SetRange(double minimum, double maximum) override {
        fMinimum = minimum;
        fMaximum = maximum;
    }
    bool IsValid() const override {
        double v = 0;
        // Both limits belong to the range. SetRange and SetValue do not alter the text to fit, so
        // a box can hold a number that fails this test. With the starting range of 0..0 only 0
        // passes.
        return GetValue(v) && v >= fMinimum && v <= fMaximum;
    }

private:
    double fMinimum = 0;
    double fMaximum = 0;
};

// --- Boxes and buttons --------------------------------------------------------------------------

ClassID StateMessage(int32 state) {
    if (state == kTriStateOn) return kTrueStateMessage;
    if (state == kTriStateOff) return kFalseStateMessage;
    return kUnknownStateMessage;
}

class TriStateControlData : public CPMUnknown<ITriStateControlData> {
public:
    explicit TriStateControlData(BossObject* boss) : CPMUnknown<ITriStateControlData>(boss) {}
    int32 GetState() const override { return fState; }
    void SetState(int32 state, bool notify) override {
        // Any value other than on and mixed counts as off, so fState holds one of three values and
        // StateMessage has a message for each.
        if (state != kTriStateOn && state != kTriStateMixed) state = kTriStateOff;
        if (state == fState) return;
        fState = state;
        // fState is already on when the siblings go off, so an observer of a sibling finds the new
        // button on. With notify set, the siblings' off notices come before this button's own on
        // notice.
        if (state == kTriStateOn && KindOf(this) == WidgetKind::kRadioButton) SwitchOffSiblings(notify);
        if (notify) NotifyWidgetChange(this, StateMessage(state), kTriStateControlProtocol);
    }

private:
    // A cluster keeps one radio button on: the others go off, and say so.
    void SwitchOffSiblings(bool notify) {
        InterfacePtr<IControlView> self(this, UseDefaultIID());
        IControlView* parent = self ? self->GetParentView() : nullptr;
        // The rule holds for direct children of a cluster. A radio button in a plain panel, or in
        // a panel inside the cluster, switches nothing off.
        if (!parent || parent->GetWidgetKind() != WidgetKind::kRadioCluster) return;
        InterfacePtr<IPanelControlData> cluster(parent, UseDefaultIID());
        // The length is asked for again in each round, because an observer told by SetState below
        // may change the cluster.
        for (int32 i = 0; cluster && i < cluster->Length(); ++i) {
            IControlView* other = cluster->GetWidget(i);
            // The button must skip itself, or it would be switched off again by its own press.
            if (SameBoss(other, self.get())) continue;
            InterfacePtr<ITriStateControlData> data(other, UseDefaultIID());
            // Switching off does not lead back into SwitchOffSiblings, which runs for the on state
            // only, so the calls end here. The sibling's kind is not asked: a check box placed in
            // the cluster goes off too.
            if (data && data->GetState() != kTriStateOff) data->SetState(kTriStateOff, notify);
        }
    }
    int32 fState = kTriStateOff;
};

// A push button springs back at once; a picture button stays on until switched off. A press
// is told on both the two-state and the tri-state protocol, whichever its observer watches, and
// then the dialog holding the button hears of it (OK and Cancel).
class BooleanControlData : public CPMUnknown<IBooleanControlData> {
public:
    explicit BooleanControlData(BossObject* boss) : CPMUnknown<IBooleanControlData>(boss) {}
    bool IsSelected() const override { return fSelected; }
    void Select(bool notify) override {
        // Taken before the notices go out, so that the view is still held when the dialog is
        // looked up after them.
        InterfacePtr<IControlView> view(this, UseDefaultIID());
        // There is no early return for a button that is already on. Each press counts, so a
        // selected picture button tells its observers again when it is pressed.
        fSelected = KindOf(this) != WidgetKind::kButton;
        if (notify) {
            NotifyWidgetChange(this, kTrueStateMessage, kBooleanControlProtocol);
            NotifyWidgetChange(this, kTrueStateMessage, kTriStateControlProtocol);
        }
        // The dialog may close and let go of its widgets: both stay alive until the press is over.
        InterfacePtr<IDialog> dialog(view ? DialogOfWidget(view.get()) : nullptr, IID_IDIALOG);
        // This does not depend on notify: a silent Select still counts as a press for the dialog.
        // It comes last, so observers have run before the dialog acts on the button.
        if (dialog) dialog->ButtonPressed(view->GetWidgetID());
    }
    void Deselect(bool notify) override {
        // Unlike Select, this does nothing when the state would stay the same. A push button never
        // stays selected, so it never sends the false message.
        if (!fSelected) return;
        fSelected = false;
        if (notify) {
            NotifyWidgetChange(this, kFalseStateMessage, kBooleanControlProtocol);
            NotifyWidgetChange(this, kFalseStateMessage, kTriStateControlProtocol);
        }
    }

private:
    bool fSelected = false;
};

// A plain pair of numbers that BuildWidgetContents fills from the definition. Pressing the button
// neither reads nor changes them.
class StateValueData : public CPMUnknown<IStateValueData> {
public:
    explicit StateValueData(BossObject* boss) : CPMUnknown<IStateValueData>(boss) {}
    int32 GetOffValue() const override { return fOff; }
    int32 GetOnValue() const override { return fOn; }
    void SetValues(int32 offValue, int32 onValue) override {
        fOff = offValue;
        fOn = onValue;
    }

private:
    int32 fOff = 0;
    int32 fOn = 0;
};

// --- Lists --------------------------------------------------------------------------------------

class DropDownListController : public CPMUnknown<IDropDownListController> {
public:
    explicit DropDownListController(BossObject* boss) : CPMUnknown<IDropDownListController>(boss) {}
    int32 GetItemCount() const override { return static_cast<int32>(fItems.size()); }
    PMString GetItemText(int32 index) const override { return Valid(index) ? fItems[Idx(index)].text : PMString(); }
    void AddItem(const PMString& text, int32 index) override {
        Item item{text, true};
        item.text.Translate();
        item.text.SetTranslatable(false);
        // An index outside the list appends. After this line it lies between 0 and the item count,
        // as the insertion and the selection step below need.
        if (index < 0 || index > GetItemCount()) index = GetItemCount();
        fItems.insert(fItems.begin() + index, item);
        // Keeps the same item selected when it moves down: with item 2 selected, an insertion at 1
        // makes it 3. With nothing selected, -1 stays as it is because the index is at least 0
        // here.
        if (fSelected >= index) ++fSelected;
    }
    void RemoveItem(int32 index) override {
        if (!Valid(index)) return;
        fItems.erase(fItems.begin() + index);
        // The selection follows its item: with item 3 selected, removing item 1 makes it 2, and
        // removing item 3 leaves none selected. Like Clear, this sends no notice, so a caller that
        // needs one must see to it.
        if (fSelected == index) {
            fSelected = -1;
        } else if (fSelected > index) {
            --fSelected;
        }
    }
    void Clear() override {
        fItems.clear();
        fSelected = -1;
    }
    bool IsItemEnabled(int32 index) const override { return Valid(index) && fItems[Idx(index)].enabled; }
    // Disabling the selected item leaves it selected. The notice is the same one that Select
    // sends, so an observer has to read the list to tell the two apart.
    void SetItemEnabled(int32 index, bool enabled, bool notify) override {
        if (!Valid(index) || fItems[Idx(index)].enabled == enabled) return;
        fItems[Idx(index)].enabled = enabled;
        if (notify) NotifyWidgetChange(this, kPopupChangeStateMessage, kDropDownListProtocol);
    }
    int32 GetSelected() const override { return fSelected; }
    bool Select(int32 index, bool notify) override {
        // -1 is a proper request and means no selection. Disabled items are not refused here;
        // SetFromText does that for a person's choice.
        if (index != -1 && !Valid(index)) return false;
        if (index == fSelected) return true;
        fSelected = index;
        if (notify) NotifyWidgetChange(this, kPopupChangeStateMessage, kDropDownListProtocol);
        return true;
    }

private:
    struct Item {
        PMString text;
        bool enabled;
    };
    bool Valid(int32 index) const { return index >= 0 && index < GetItemCount(); }
    static size_t Idx(int32 index) { return static_cast<size_t>(index); }
    std::vector<Item> fItems;
    int32 fSelected = -1;
};

// The selected flag lives in each row, so it travels with the row through insertions, moves and
// sorting, and no index has to be corrected as in the drop-down list. The rule to keep is that
// each row has one text for every index Column can return.
class ListBoxController : public CPMUnknown<IListBoxController> {
public:
    explicit ListBoxController(BossObject* boss) : CPMUnknown<IListBoxController>(boss) {}
    // Has to run before the first row is added. AddRow sizes the texts by fColumns, and the
    // readers then index them by column without a further check, so a column declared later would
    // lie beyond the texts of older rows.
    void Setup(std::vector<WidgetID> columns, bool multiple) {
        fColumns = std::move(columns);
        fMultiple = multiple;
    }
    int32 GetRowCount() const override { return static_cast<int32>(fRows.size()); }
    const std::vector<WidgetID>& GetColumns() const override { return fColumns; }
    int32 AddRow(const std::vector<PMString>& texts, int32 data, int32 index) override {
        Row row;
        row.texts = texts;
        // Pads missing texts with empty ones and cuts off surplus ones. With three columns, two
        // given texts leave the third empty; with no declared columns one text is kept.
        row.texts.resize(std::max<size_t>(fColumns.size(), 1));
        row.data = data;
        if (index < 0 || index > GetRowCount()) index = GetRowCount();
        fRows.insert(fRows.begin() + index, row);
        return index;
    }
    bool RemoveRow(int32 row) override {
        if (!Valid(row)) return false;
        // Read before the row is gone. The notice goes out after the removal, so an observer sees
        // the new list, and there is no parameter to silence it.
        const bool wasSelected = fRows[Idx(row)].selected;
        fRows.erase(fRows.begin() + row);
        if (wasSelected) Changed(true, kListSelectionChangedMessage);
        return true;
    }
    void Clear() override {
        const bool hadSelection = GetSelected() >= 0;
        fRows.clear();
        if (hadSelection) Changed(true, kListSelectionChangedMessage);
    }
    bool MoveRow(int32 from, int32 to) override {
        if (!Valid(from)) return false;
        Row row = fRows[Idx(from)];
        fRows.erase(fRows.begin() + from);
        // The target is a position in the list after the row has been taken out. With rows A B C
        // D, moving 0 to 2 gives B C A D. A target out of range puts the row last.
        if (to < 0 || to > GetRowCount()) to = GetRowCount();
        fRows.insert(fRows.begin() + to, row);
        return true;
    }
    void SortRows(WidgetID column, bool ascending) override {
        const size_t c = Column(column);
        if (c == kNoColumn) return;
        // The stable sort keeps rows with equal texts in their order, so sorting by one column and
        // then by another leaves ties in the first order. Both comparisons are strict, as the sort
        // requires: equal texts must compare as false in either direction.
        std::stable_sort(fRows.begin(), fRows.end(), [c, ascending](const Row& a, const Row& b) {
            const int32 order = a.texts[c].Compare(false, b.texts[c]);
            return ascending ? order < 0 : order > 0;
        });
    }
    PMString GetRowText(int32 row, WidgetID column) const override {
        const size_t c = Column(column);
        return Valid(row) && c != kNoColumn ? fRows[Idx(row)].texts[c] : PMString();
    }
    bool SetRowText(int32 row, WidgetID column, const PMString& text) override {
        const size_t c = Column(column);
        if (!Valid(row) || c == kNoColumn) return false;
        fRows[Idx(row)].texts[c] = text;
        return true;
    }
    // 0 is returned for a missing row and is also the default data, so where 0 has a meaning the
    // row number has to be checked first.
    int32 GetRowData(int32 row) const override { return Valid(row) ? fRows[Idx(row)].data : 0; }
    bool SetRowData(int32 row, int32 data) override {
        if (!Valid(row)) return false;
        fRows[Idx(row)].data = data;
        return true;
    }
    int32 GetRowIcon(int32 row) const override { return Valid(row) ? fRows[Idx(row)].icon : 0; }
    bool SetRowIcon(int32 row, int32 rsrcID) override {
        if (!Valid(row)) return false;
        fRows[Idx(row)].icon = rsrcID;
        return true;
    }
    bool IsMultipleSelection() const override { return fMultiple; }
    bool IsSelected(int32 row) const override { return Valid(row) && fRows[Idx(row)].selected; }
    // With several rows selected this gives the lowest one; GetSelectedRows gives them all, in
    // ascending order.
    int32 GetSelected() const override {
        for (int32 i = 0; i < GetRowCount(); ++i) {
            if (fRows[Idx(i)].selected) return i;
        }
        return -1;
    }
    std::vector<int32> GetSelectedRows() const override {
        std::vector<int32> rows;
        for (int32 i = 0; i < GetRowCount(); ++i) {
            if (fRows[Idx(i)].selected) rows.push_back(i);
        }
        return rows;
    }
    bool Select(int32 row, bool notify, bool extend) override {
        if (!Valid(row)) return false;
        // Two things count as a change: the row was not selected, or another row loses its
        // selection below. Selecting a row that is already the only selected one sends no notice.
        bool changed = !fRows[Idx(row)].selected;
        // `extend` counts only in a list with multiple selection. In any other list the other rows
        // are cleared even when the caller asks to extend.
        if (!(extend && fMultiple)) {
            for (int32 i = 0; i < GetRowCount(); ++i) {
                if (i != row && fRows[Idx(i)].selected) {
                    fRows[Idx(i)].selected = false;
                    changed = true;
                }
            }
        }
        fRows[Idx(row)].selected = true;
        if (changed) Changed(notify, kListSelectionChangedMessage);
        return true;
    }
    bool Deselect(int32 row, bool notify) override {
        if (!Valid(row)) return false;
        // A row that is already off is a success without a notice; false is kept for a row that
        // does not exist.
        if (!fRows[Idx(row)].selected) return true;
        fRows[Idx(row)].selected = false;
        Changed(notify, kListSelectionChangedMessage);
        return true;
    }
    void DeselectAll(bool notify) override {
        bool changed = false;
        for (Row& row : fRows) {
            changed = changed || row.selected;
            row.selected = false;
        }
        if (changed) Changed(notify, kListSelectionChangedMessage);
    }
    // The person's click (or shift-click): one notice for the whole new selection.
    bool SelectByUser(const std::vector<int32>& rows, std::string& why) {
        if (rows.size() > 1 && !fMultiple) {
            why = "the list box takes one row at a time";
            return false;
        }
        // All rows are checked before the first flag changes, so a refused click leaves the
        // selection as it was.
        for (int32 row : rows) {
            if (!Valid(row)) {
                why = "the list box has no row " + std::to_string(row);
                return false;
            }
        }
        bool changed = false;
        for (int32 i = 0; i < GetRowCount(); ++i) {
            // The given rows are the complete new selection, not an addition to it. With rows 0
            // and 1 selected, a request for 1 and 2 switches 0 off and 2 on. An empty request
            // clears the selection.
            const bool on = std::find(rows.begin(), rows.end(), i) != rows.end();
            changed = changed || fRows[Idx(i)].selected != on;
            fRows[Idx(i)].selected = on;
        }
        // A person's click has a message of its own, so observers can tell it from a selection
        // made by Select, which sends kListSelectionChangedMessage.
        if (changed) Changed(true, kListSelectionChangedByUserMessage);
        return true;
    }

private:
    // The largest size_t, which no real column index reaches. Callers must compare with it before
    // they index a row's texts.
    static constexpr size_t kNoColumn = static_cast<size_t>(-1);
    struct Row {
        std::vector<PMString> texts;
        int32 data = 0;
        int32 icon = 0;
        bool selected = false;
    };
    bool Valid(int32 row) const { return row >= 0 && row < GetRowCount(); }
    static size_t Idx(int32 row) { return static_cast<size_t>(row); }
    // A list without declared columns has one, named by any widget ID.
    size_t Column(WidgetID column) const {
        if (fColumns.empty()) return 0;
        auto it = std::find(fColumns.begin(), fColumns.end(), column);
        return it == fColumns.end() ? kNoColumn : static_cast<size_t>(it - fColumns.begin());
    }
    void Changed(bool notify, ClassID message) {
        if (notify) NotifyWidgetChange(this, message, kListBoxProtocol);
    }
    std::vector<WidgetID> fColumns;
    bool fMultiple = false;
    std::vector<Row> fRows;
};

// Node 0 is a root that is not shown: its children are the top-level nodes, it is left out of the
// node count, and a selection of 0 means that nothing is selected. HasNode refuses it, so the
// text, parent and expansion methods treat it as no node, while GetChildren takes it to list the
// top level.
class TreeViewController : public CPMUnknown<ITreeViewController> {
public:
    explicit TreeViewController(BossObject* boss) : CPMUnknown<ITreeViewController>(boss) {}
    void Rebuild(const TreeViewModel& model) override {
        std::set<int32> expanded;
        // Expanded nodes are remembered by ID before the old nodes are dropped. A node that has
        // the same ID in the new model opens again, wherever it now stands.
        for (const auto& [id, node] : fNodes) {
            if (node.expanded) expanded.insert(id);
        }
        fNodes.clear();
        // Read adds children to an existing parent entry, and having 0 in the map makes the root
        // known from the start.
        fNodes[0] = Node{};
        Read(model, 0, expanded);
        // The selection is kept by ID as well. If its node is gone it falls back to 0, and
        // observers are told; this call has no parameter to keep them quiet.
        if (fSelected != 0 && !HasNode(fSelected)) {
            fSelected = 0;
            NotifyWidgetChange(this, kTreeSelectionChangedMessage, kTreeViewProtocol);
        }
    }
    int32 GetNodeCount() const override { return fNodes.empty() ? 0 : static_cast<int32>(fNodes.size()) - 1; }
    std::vector<int32> GetChildren(int32 parentID) const override {
        auto it = fNodes.find(parentID);
        return it == fNodes.end() ? std::vector<int32>() : it->second.children;
    }
    bool HasNode(int32 nodeID) const override { return nodeID != 0 && fNodes.count(nodeID) != 0; }
    int32 GetParent(int32 nodeID) const override { return HasNode(nodeID) ? fNodes.at(nodeID).parent : 0; }
    PMString GetNodeText(int32 nodeID) const override { return HasNode(nodeID) ? fNodes.at(nodeID).text : PMString(); }
    bool IsExpanded(int32 nodeID) const override { return HasNode(nodeID) && fNodes.at(nodeID).expanded; }
    bool Expand(int32 nodeID, bool expanded) override {
        if (!HasNode(nodeID)) return false;
        // Opening or closing a node sends no notice.
        fNodes[nodeID].expanded = expanded;
        return true;
    }
    int32 GetSelected() const override { return fSelected; }
    bool Select(int32 nodeID, bool notify) override {
        if (nodeID != 0 && !HasNode(nodeID)) return false;
        if (nodeID == fSelected) return true;
        fSelected = nodeID;
        if (notify) NotifyWidgetChange(this, kTreeSelectionChangedMessage, kTreeViewProtocol);
        return true;
    }

private:
    struct Node {
        int32 parent = 0;
        PMString text;
        std::vector<int32> children;
        bool expanded = false;
    };
    // A node ID the model gives twice (or 0) is shown once: the tree cannot hold a cycle.
    void Read(const TreeViewModel& model, int32 parent, const std::set<int32>& expanded) {
        for (int32 id : model.GetChildren(parent)) {
            if (id == 0 || fNodes.count(id)) continue;
            Node node;
            node.parent = parent;
            node.text = model.GetText(id);
            node.expanded = expanded.count(id) != 0;
            // Stored before its children are read, so an ID that turns up again further down is
            // already known and the recursion ends. Reading goes depth first: if 0 lists 1 and 2,
            // and 1 also lists 2, then 2 ends up under 1 and is skipped under 0.
            fNodes[id] = node;
            fNodes[parent].children.push_back(id);
            Read(model, id, expanded);
        }
    }
    std::map<int32, Node> fNodes{{0, Node{}}};
    int32 fSelected = 0;
};

class ProgressBarControlData : public CPMUnknown<IProgressBarControlData> {
public:
    explicit ProgressBarControlData(BossObject* boss) : CPMUnknown<IProgressBarControlData>(boss) {}
    double GetMinimum() const override { return fMinimum; }
    double GetMaximum() const override { return fMaximum; }
    void SetRange(double minimum, double maximum) override {
        fMinimum = minimum;
        // Raises a maximum below the minimum, since std::clamp needs its limits in order.
        // SetRange(10, 5) gives 10..10 and moves the value to 10.
        fMaximum = std::max(minimum, maximum);
        // Moving the value into the new range sends no notice.
        fValue = std::clamp(fValue, fMinimum, fMaximum);
    }
    double GetValue() const override { return fValue; }
    void SetValue(double value, bool notify) override {
        // Clamping comes before the comparison, so with a bar full at 100 a value of 150 is no
        // change and tells nobody.
        value = std::clamp(value, fMinimum, fMaximum);
        if (value == fValue) return;
        fValue = value;
        if (notify) NotifyWidgetChange(this, kProgressValueChangedMessage, kProgressBarProtocol);
    }

private:
    double fMinimum = 0;
    double fMaximum = 0;
    double fValue = 0;
};

// The panels themselves are the children in the same object's IPanelControlData; only the index of
// the shown one is kept here.
class PanelSwitchData : public CPMUnknown<IPanelSwitchData> {
public:
    explicit PanelSwitchData(BossObject* boss) : CPMUnknown<IPanelSwitchData>(boss) {}
    int32 GetPanelCount() const override {
        InterfacePtr<IPanelControlData> panels(this, UseDefaultIID());
        return panels ? panels->Length() : 0;
    }
    int32 GetShownIndex() const override { return fShown; }
    WidgetID GetShownPanelID() const override {
        InterfacePtr<IPanelControlData> panels(this, UseDefaultIID());
        // Before a panel has been shown fShown is -1, for which GetWidget gives null, and the
        // answer is kInvalidWidgetID.
        IControlView* shown = panels ? panels->GetWidget(fShown) : nullptr;
        return shown ? shown->GetWidgetID() : kInvalidWidgetID;
    }
    bool ShowPanelAt(int32 index, bool notify) override {
        InterfacePtr<IPanelControlData> panels(this, UseDefaultIID());
        if (!panels || index < 0 || index >= panels->Length()) return false;
        // Visibility is set even when the index is already the shown one. This hides panels added
        // since the last call and undoes a Show made from elsewhere; only a new index goes on to
        // send a notice.
        for (int32 i = 0; i < panels->Length(); ++i) panels->GetWidget(i)->Show(i == index);
        if (index == fShown) return true;
        fShown = index;
        if (notify) NotifyWidgetChange(this, kPanelSwitchedMessage, kPanelSwitchProtocol);
        return true;
    }
    bool ShowPanel(WidgetID panel, bool notify) override {
        InterfacePtr<IPanelControlData> panels(this, UseDefaultIID());
        for (int32 i = 0; panels && i < panels->Length(); ++i) {
            // Only direct children are compared, and the first one with the ID is taken.
            if (panels->GetWidget(i)->GetWidgetID() == panel) return ShowPanelAt(i, notify);
        }
        return false;
    }

private:
    int32 fShown = -1;
};

// --- Describing ---------------------------------------------------------------------------------

std::string Hex(uint32 v) {
    char buf[16];
    // Writes upper-case digits without padding, so 255 becomes 0xFF. A 32-bit value needs ten
    // characters and the closing NUL, which fits the buffer.
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

std::string Quoted(const PMString& s) { return "\"" + s.GetUTF8String() + "\""; }

const char* StateName(int32 state) {
    return state == kTriStateOn ? "on" : state == kTriStateMixed ? "mixed" : "off";
}

void DescribeTree(const ITreeViewController* tree, int32 parent, const std::string& indent, std::string& out) {
    for (int32 id : tree->GetChildren(parent)) {
        out += indent + "node " + std::to_string(id) + " " + Quoted(tree->GetNodeText(id));
        if (tree->IsExpanded(id)) out += " expanded";
        if (tree->GetSelected() == id) out += " selected";
        out += "\n";
        DescribeTree(tree, id, indent + "  ", out);
    }
}

// Writes one line for the widget, then its list rows or tree nodes, then its children, each level
// two spaces further in. For most data it is the interfaces found on the widget that decide what
// is written, so a class of its own with the same interfaces is described just as fully.
void Describe(const IControlView* view, const std::string& indent, std::string& out) {
    out += indent + WidgetKindName(view->GetWidgetKind()) + " " + Hex(view->GetWidgetID().Get());
    if (!view->GetTitle().IsEmpty()) out += " " + Quoted(view->GetTitle());
    // ITextValue is asked for first because a numeric box has ITextControlData too. Without the
    // else it would be written a second time as plain text.
    if (InterfacePtr<ITextValue> value{view, UseDefaultIID()}) {
        out += " value=" + Quoted(InterfacePtr<ITextControlData>(view, UseDefaultIID())->GetString()) + " range " +
               FormatNumber(value->GetMinimum()) + ".." + FormatNumber(value->GetMaximum());
    } else if (InterfacePtr<ITextControlData> text{view, UseDefaultIID()}) {
        // A static text starts with its title as its text, so the text is written only once the
        // two have come to differ.
        if (view->GetWidgetKind() != WidgetKind::kStaticText || text->GetString() != view->GetTitle())
            out += " text=" + Quoted(text->GetString());
    }
    if (InterfacePtr<ITriStateControlData> state{view, UseDefaultIID()}) out += std::string(" ") + StateName(state->GetState());
    if (InterfacePtr<IDropDownListController> list{view, UseDefaultIID()}) {
        out += " selected=" + std::to_string(list->GetSelected()) + " items";
        for (int32 i = 0; i < list->GetItemCount(); ++i) {
            out += " " + Quoted(list->GetItemText(i));
            if (!list->IsItemEnabled(i)) out += "(disabled)";
        }
    }
    if (InterfacePtr<IProgressBarControlData> bar{view, UseDefaultIID()}) {
        out += " value=" + FormatNumber(bar->GetValue()) + " range " + FormatNumber(bar->GetMinimum()) + ".." +
               FormatNumber(bar->GetMaximum());
    }
    if (InterfacePtr<IPanelSwitchData> set{view, UseDefaultIID()}) out += " shown=" + std::to_string(set->GetShownIndex());
    const WidgetKind kind = view->GetWidgetKind();
    if ((kind == WidgetKind::kPicture || kind == WidgetKind::kPictureButton) && view->GetRsrcID() != 0)
        out += " picture=" + std::to_string(view->GetRsrcID());
    if (!view->IsEnabled()) out += " disabled";
    if (!view->IsVisible()) out += " hidden";
    if (view->IsMuted()) out += " muted";
    if (InterfacePtr<IDialog> dialog{view, UseDefaultIID()}) {
        if (dialog->GetFocus().IsValid()) out += " focus=" + Hex(dialog->GetFocus().Get());
    }
    out += "\n";
    if (InterfacePtr<IListBoxController> list{view, UseDefaultIID()}) {
        out += indent + "  rows=" + std::to_string(list->GetRowCount()) + (list->IsMultipleSelection() ? " multiple" : "") + "\n";
        // For a list without declared columns one invalid ID stands for the single column, as
        // Column answers 0 for any ID in that case. Without it the row texts would be missing from
        // the output.
        const std::vector<WidgetID> columns = list->GetColumns().empty() ? std::vector<WidgetID>{kInvalidWidgetID}
                                                                        : list->GetColumns();
        for (int32 row = 0; row < list->GetRowCount(); ++row) {
            out += indent + "  row " + std::to_string(row);
            for (WidgetID c : columns) out += " " + Quoted(list->GetRowText(row, c));
            out += " data=" + std::to_string(list->GetRowData(row));
            if (list->IsSelected(row)) out += " selected";
            out += "\n";
        }
    }
    if (InterfacePtr<ITreeViewController> tree{view, UseDefaultIID()}) DescribeTree(tree.get(), 0, indent + "  ", out);
    InterfacePtr<IPanelControlData> panel(view, UseDefaultIID());
    for (int32 i = 0; panel && i < panel->Length(); ++i) Describe(panel->GetWidget(i), indent + "  ", out);
}

bool ParseNumber(const std::string& text, int32& value) { return CommandFile::ParseInt(text, value); }

}  // namespace

// --- Building -----------------------------------------------------------------------------------

ClassID WidgetClassOf(WidgetKind kind) {
    // A new kind needs a case here, a row in the table of RegisterWidgetClasses and a word in
    // WidgetKindName. Without the case it would be built as a plain panel by the last return.
    switch (kind) {
        case WidgetKind::kPanel: return kPanelWidgetBoss;
        case WidgetKind::kStaticText: return kStaticTextWidgetBoss;
        case WidgetKind::kTextEditBox: return kTextEditBoxWidgetBoss;
        case WidgetKind::kNumericEditBox: return kNumericEditBoxWidgetBoss;
        case WidgetKind::kCheckBox: return kCheckBoxWidgetBoss;
        case WidgetKind::kRadioCluster: return kRadioClusterWidgetBoss;
        case WidgetKind::kRadioButton: return kRadioButtonWidgetBoss;
        case WidgetKind::kButton: return kButtonWidgetBoss;
        case WidgetKind::kDropDownList: return kDropDownListWidgetBoss;
        case WidgetKind::kListBox: return kListBoxWidgetBoss;
        case WidgetKind::kTreeView: return kTreeViewWidgetBoss;
        case WidgetKind::kPicture: return kPictureWidgetBoss;
        case WidgetKind::kPictureButton: return kPictureButtonWidgetBoss;
        case WidgetKind::kProgressBar: return kProgressBarWidgetBoss;
        case WidgetKind::kGroupFrame: return kGroupFrameWidgetBoss;
        case WidgetKind::kPanelSet: return kPanelSetWidgetBoss;
    }
    return kPanelWidgetBoss;
}

void InitControlView(IControlView* view, const WidgetDef& def, PluginID plugin) {
    // For another implementation of the view the ID, kind and plug-in are not set here; it gets
    // only its frame and title, which go through the interface.
    if (auto* impl = dynamic_cast<ControlView*>(view)) {
        impl->fID = def.id;
        impl->fKind = def.kind;
        impl->fPlugin = plugin;
    }
    view->SetFrame(def.bounds);
    if (!def.title.empty()) view->SetTitle(PMString(def.title));
}

// Fills whatever data interfaces the widget has, always with notify off, so starting values are
// told to nobody. The meaning of def.state depends on the widget: a resource ID for pictures, a
// state for check boxes and radio buttons, an index for drop-down lists.
void BuildWidgetContents(IControlView* view, const WidgetDef& def, PluginID plugin) {
    switch (def.kind) {
        case WidgetKind::kPicture:
        case WidgetKind::kPictureButton:
            view->SetRsrcID(def.state);
            break;
        default:
            break;
    }
    if (InterfacePtr<IStateValueData> values{view, UseDefaultIID()}) values->SetValues(def.offValue, def.onValue);
    if (InterfacePtr<ITextControlData> text{view, UseDefaultIID()}) {
        if (def.kind == WidgetKind::kStaticText) {
            // Takes the title that InitControlView has already translated and stored, so that call
            // must come before this one.
            text->SetString(view->GetTitle(), false);
        } else {
            PMString initial(def.value);
            // A starting value is content, not a key, and must show as it is written in the
            // definition.
            initial.SetTranslatable(false);
            text->SetString(initial, false);
        }
    }
    if (InterfacePtr<ITextValue> value{view, UseDefaultIID()}) {
        value->SetRange(def.minimum, def.maximum);
        // Replaces the text set from def.value above, so a numeric box starts with def.number,
        // written by FormatNumber.
        value->SetValue(def.number, false);
    }
    if (InterfacePtr<ITriStateControlData> state{view, UseDefaultIID()}) state->SetState(def.state, false);
    if (InterfacePtr<IDropDownListController> list{view, UseDefaultIID()}) {
        for (const std::string& item : def.items) list->AddItem(PMString(item));
        (void)list->Select(def.state, false);  // an index outside the items leaves none selected
    }
    if (InterfacePtr<IListBoxController> list{view, UseDefaultIID()}) {
        if (auto* impl = dynamic_cast<ListBoxController*>(list.get())) impl->Setup(def.columns, def.multipleSelection);
        for (const ListRowDef& row : def.rows) {
            std::vector<PMString> texts;
            for (const std::string& t : row.texts) texts.emplace_back(ConvertUTF8ToUTF16(t));
            list->AddRow(texts, row.data);
        }
    }
    if (InterfacePtr<IProgressBarControlData> bar{view, UseDefaultIID()}) {
        // The range has to come first. A new bar has the range 0..0, so a value of 40 set before
        // the range 0..100 would be clamped to 0 and stay there.
        bar->SetRange(def.minimum, def.maximum);
        bar->SetValue(def.number, false);
    }
    InterfacePtr<IPanelControlData> panel(view, UseDefaultIID());
    for (const WidgetDef& childDef : def.children) {
        // This is where the recursion happens: the child comes back with its own subtree complete.
        // A child whose class could not be created is null and is left out, while its siblings are
        // still added.
        InterfacePtr<IControlView> child(WidgetUtils::CreateWidgetTree(childDef, plugin));
        if (child && panel) panel->AddWidget(child);
    }
    // Has to follow the children, as there is no panel to show before them. It shows the first and
    // hides the others; a set without panels keeps the index -1.
    if (InterfacePtr<IPanelSwitchData> set{view, UseDefaultIID()}) (void)set->ShowPanelAt(0, false);
}

void CollectWidgetHooks(IControlView* root, InterfaceID iid, const std::function<void(IPMUnknown*)>& take) {
    if (!root) return;
    // The reference from QueryInterface is not released here, so `take` receives it and has to
    // release it. A widget is visited before its children.
    if (IPMUnknown* hook = root->QueryInterface(iid)) take(hook);
    InterfacePtr<IPanelControlData> panel(root, UseDefaultIID());
    for (int32 i = 0; panel && i < panel->Length(); ++i) CollectWidgetHooks(panel->GetWidget(i), iid, take);
}

IDialog* DialogOfWidget(const IControlView* widget) {
    const IControlView* root = widget;
    while (root && root->GetParentView()) root = root->GetParentView();
    // The climb ends at the topmost widget. If that one is no dialog, as with a palette or a tree
    // not yet attached, the result is null, so callers must test it.
    if (!root) return nullptr;
    InterfacePtr<IDialog> dialog(root, UseDefaultIID());
    return dialog.get();  // the dialog outlives the widgets it holds
}

bool PressWidget(IControlView* widget) {
    // Only push buttons and picture buttons are bound to this interface among the host's own
    // classes. Check boxes and radio buttons are refused here and change through their state.
    InterfacePtr<IBooleanControlData> button(widget, UseDefaultIID());
    if (!button) return false;
    button->Select(true);
    return true;
}

bool ClickWidget(IControlView* widget, std::string& why) {
    // The widget, and the dialog that may close under the click, live until the click is over.
    InterfacePtr<IControlView> hold(widget, UseDefaultIID());
    // A handler on the widget has the final word: if it does not take the click, the button is not
    // pressed behind its back. PressWidget is called directly only where there is no handler.
    if (InterfacePtr<IEventHandler> handler{widget, UseDefaultIID()}) {
        if (handler->LButtonDn(WidgetEvent{PMPoint(1, 1)})) return true;
        why = "the widget's event handler did not take the click";
        return false;
    }
    if (PressWidget(widget)) return true;
    why = "the widget is no button";
    return false;
}

bool SelectRowsByUser(IControlView* listBox, const std::vector<int32>& rows, std::string& why) {
    InterfacePtr<IListBoxController> list(listBox, UseDefaultIID());
    // SelectByUser belongs to the host's class and is called on it directly, so a list with
    // another controller is refused like a widget that is no list.
    auto* impl = dynamic_cast<ListBoxController*>(list.get());
    if (!impl) {
        why = "not a list box";
        return false;
    }
    return impl->SelectByUser(rows, why);
}

void RegisterWidgetClasses() {
    Registry& reg = Registry::Get();
    // One default-made plug-in ID is given as the owner of everything registered below.
    const PluginID host{};
    reg.RegisterImplementation(Impl<ControlView>(kControlViewImpl), host);
    reg.RegisterImplementation(Impl<PanelControlData>(kPanelControlDataImpl), host);
    reg.RegisterImplementation(Impl<TextControlData>(kTextControlDataImpl), host);
    reg.RegisterImplementation(Impl<TextValue>(kTextValueImpl), host);
    reg.RegisterImplementation(Impl<BooleanControlData>(kBooleanControlDataImpl), host);
    reg.RegisterImplementation(Impl<TriStateControlData>(kTriStateControlDataImpl), host);
    reg.RegisterImplementation(Impl<ListBoxController>(kListBoxControllerImpl), host);
    reg.RegisterImplementation(Impl<DropDownListController>(kDropDownListControllerImpl), host);
    reg.RegisterImplementation(Impl<TreeViewController>(kTreeViewControllerImpl), host);
    reg.RegisterImplementation(Impl<ProgressBarControlData>(kProgressBarControlDataImpl), host);
    reg.RegisterImplementation(Impl<PanelSwitchData>(kPanelSwitchDataImpl), host);
    reg.RegisterImplementation(Impl<StateValueData>(kStateValueDataImpl), host);

    // Each kind below names this class as its parent and so gets the view, the children and the
    // two subject bindings. Even a check box therefore has an IPanelControlData, with no children
    // in it, which lets tree walks treat all widgets alike.
    reg.RegisterClass({kWidgetBoss,
                       kInvalidClass,
                       {{IID_ICONTROLVIEW, kControlViewImpl},
                        {IID_IPANELCONTROLDATA, kPanelControlDataImpl},
                        {IID_ISUBJECT, kSubjectImpl},
                        {IID_ICONTROLSUBJECT, kSubjectImpl}},
                       {}},
                      host);
    const InterfaceBinding text{IID_ITEXTCONTROLDATA, kTextControlDataImpl};
    const InterfaceBinding tri{IID_ITRISTATECONTROLDATA, kTriStateControlDataImpl};
    const InterfaceBinding boolean{IID_IBOOLEANCONTROLDATA, kBooleanControlDataImpl};
    // The interfaces bound here decide what BuildWidgetContents fills in and what Describe writes.
    // A kind with an empty list has only the shared base and differs through its kind value, as
    // the radio cluster does in TriStateControlData.
    const std::vector<std::pair<ClassID, std::vector<InterfaceBinding>>> kinds = {
        {kPanelWidgetBoss, {}},
        {kStaticTextWidgetBoss, {text}},
        {kTextEditBoxWidgetBoss, {text}},
        {kNumericEditBoxWidgetBoss, {text, {IID_ITEXTVALUE, kTextValueImpl}}},
        {kCheckBoxWidgetBoss, {tri}},
        {kRadioClusterWidgetBoss, {}},
        {kRadioButtonWidgetBoss, {tri}},
        {kButtonWidgetBoss, {boolean}},
        {kDropDownListWidgetBoss, {{IID_IDROPDOWNLISTCONTROLLER, kDropDownListControllerImpl}}},
        {kListBoxWidgetBoss, {{IID_ILISTBOXCONTROLLER, kListBoxControllerImpl}}},
        {kTreeViewWidgetBoss, {{IID_ITREEVIEWCONTROLLER, kTreeViewControllerImpl}}},
        {kPictureWidgetBoss, {}},
        {kPictureButtonWidgetBoss, {boolean, {IID_ISTATEVALUEDATA, kStateValueDataImpl}}},
        {kProgressBarWidgetBoss, {{IID_IPROGRESSBARCONTROLDATA, kProgressBarControlDataImpl}}},
        {kGroupFrameWidgetBoss, {}},
        {kPanelSetWidgetBoss, {{IID_IPANELSWITCHDATA, kPanelSwitchDataImpl}}},
    };
    for (const auto& [cls, interfaces] : kinds) reg.RegisterClass({cls, kWidgetBoss, interfaces, {}}, host);
}

}  // namespace hostimpl

using namespace hostimpl;

bool CControlEH::LButtonDn(const WidgetEvent&) {
    InterfacePtr<IControlView> view(this, UseDefaultIID());
    // False for a widget that is no button, which ClickWidget reports as a click not taken.
    return view && PressWidget(view.get());
}

IControlView* WidgetUtils::CreateWidgetTree(const WidgetDef& def, PluginID plugin) {
    // A class named in the definition goes before the standard class of the kind, so a plug-in can
    // supply its own widget class and still have it filled in by the steps below.
    const ClassID cls = def.cls.IsValid() ? def.cls : WidgetClassOf(def.kind);
    auto* view = CreateObject2<IControlView>(cls);
    // A null result makes the caller leave out this widget together with its whole subtree.
    if (!view) return nullptr;
    InitControlView(view, def, plugin);
    BuildWidgetContents(view, def, plugin);
    return view;
}

std::string WidgetUtils::DescribeWidgets(const IControlView* root) {
    std::string out;
    // A null root gives an empty string.
    if (root) Describe(root, "", out);
    return out;
}

// Each kind reads the value in its own way, then uses the same setters as program code, with
// notices on. A value that is refused gives false with the reason in `why`, before the widget's
// state has changed.
bool WidgetUtils::SetFromText(IControlView* widget, const std::string& value, std::string& why) {
    if (!widget) {
        why = "no such widget";
        return false;
    }
    // A person reaches only what is shown and enabled, with every panel around it.
    for (const IControlView* w = widget; w; w = w->GetParentView()) {
        // The setters do not ask about this themselves, so the check has to stand before all the
        // cases. A widget that is both disabled and hidden is reported as disabled.
        if (w->IsEnabled() && w->IsVisible()) continue;
        why = std::string("the widget is ") + (w->IsEnabled() ? "hidden" : "disabled");
        return false;
    }
    switch (widget->GetWidgetKind()) {
        case WidgetKind::kTextEditBox:
        case WidgetKind::kNumericEditBox: {
            InterfacePtr<ITextControlData> text(widget, UseDefaultIID());
            PMString typed(ConvertUTF8ToUTF16(value));
            // A limit of 0 means none. The length counts characters after conversion, not the
            // bytes of the UTF-8 value.
            if (text->GetMaxLength() > 0 && typed.CharCount() > text->GetMaxLength()) {
                why = "the edit box takes at most " + std::to_string(text->GetMaxLength()) + " characters";
                return false;
            }
            // The text of a numeric box is not checked as a number or against its range here;
            // ITextValue's IsValid answers that later, from the stored text.
            text->SetString(typed, true);
            if (IDialog* dialog = DialogOfWidget(widget)) dialog->SetFocus(widget->GetWidgetID());
            return true;
        }
        case WidgetKind::kCheckBox:
        case WidgetKind::kRadioButton: {
            InterfacePtr<ITriStateControlData> state(widget, UseDefaultIID());
            // -1 marks a word that is none of the three and leads to the refusal below.
            const int32 s = value == "on" ? kTriStateOn : value == "off" ? kTriStateOff : value == "mixed" ? kTriStateMixed : -1;
            // A radio button takes only on, as a person cannot click it off; it goes off when
            // another one in its cluster goes on.
            if (s < 0 || (widget->GetWidgetKind() == WidgetKind::kRadioButton && s != kTriStateOn)) {
                why = "a " + std::string(WidgetKindName(widget->GetWidgetKind())) + " takes " +
                      (widget->GetWidgetKind() == WidgetKind::kRadioButton ? "on" : "on, off or mixed");
                return false;
            }
            state->SetState(s, true);
            return true;
        }
        case WidgetKind::kButton:
        case WidgetKind::kPictureButton: {
            if (value != "press") {
                why = "a button takes press";
                return false;
            }
            return ClickWidget(widget, why);
        }
        case WidgetKind::kDropDownList: {
            InterfacePtr<IDropDownListController> list(widget, UseDefaultIID());
            int32 index = -1;
            // A value that reads as a number is an index, even if an item has the same text.
            // Otherwise the texts are compared, and the loop runs to the end, so among equal texts
            // the last one counts: with A, B, A the value A gives 2.
            if (!ParseNumber(value, index)) {
                for (int32 i = 0; i < list->GetItemCount(); ++i) {
                    if (list->GetItemText(i).GetUTF8String() == value) index = i;
                }
            }
            // This also refuses -1, which Select would accept as clearing the selection.
            if (index < 0 || index >= list->GetItemCount()) {
                why = "the drop-down list has no item " + value;
                return false;
            }
            if (!list->IsItemEnabled(index)) {
                why = "item " + std::to_string(index) + " is disabled";
                return false;
            }
            return list->Select(index, true);
        }
        case WidgetKind::kListBox: {
            std::vector<int32> rows;
            // "none" leaves the rows empty, which SelectByUser takes as clearing the selection.
            // "0,2" gives rows 0 and 2; the row numbers themselves are checked there, not here.
            if (value != "none") {
                std::stringstream in(value);
                for (std::string part; std::getline(in, part, ',');) {
                    int32 row = 0;
                    if (!ParseNumber(part, row)) {
                        why = "a list box takes row numbers such as 0,2 or none";
                        return false;
                    }
                    rows.push_back(row);
                }
            }
            return SelectRowsByUser(widget, rows, why);
        }
        case WidgetKind::kTreeView: {
            InterfacePtr<ITreeViewController> tree(widget, UseDefaultIID());
            int32 node = 0;
            // Node 0 is accepted and clears the selection, since Select takes it as no node.
            // Select is not called when the value is no number.
            if (!ParseNumber(value, node) || !tree->Select(node, true)) {
                why = "the tree view has no node " + value;
                return false;
            }
            return true;
        }
        case WidgetKind::kPanelSet: {
            InterfacePtr<IPanelSwitchData> set(widget, UseDefaultIID());
            int32 index = 0;
            // The value is the index of the panel, counted from 0, not its widget ID.
            if (!ParseNumber(value, index) || !set->ShowPanelAt(index, true)) {
                why = "the panel set has no panel " + value;
                return false;
            }
            return true;
        }
        default:
            // Panels, static texts, pictures, clusters, list-less frames and progress bars end
            // here, as a person has nothing to set on them directly.
            why = std::string("a ") + WidgetKindName(widget->GetWidgetKind()) + " takes no value";
            return false;
    }
}
