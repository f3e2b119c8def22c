// Widgets: list boxes of a thousand rows sorted and moved, multiple selection, a three-level tree
// view rebuilt, radio clusters, tri-state boxes, panel sets, drop-downs and progress bars, each
// change told once to an observer.
#include "../../HostFixture.h"
#include "../testplugin/TestPlugInDialogs.h"
#include "../testplugin/TestPlugInInterfaces.h"

#include "IDialog.h"
#include "ISubject.h"
#include "Palettes.h"

#include <map>

namespace {

// Counts what a widget tells; lives on the test's stack.
class CountingObserver : public IObserver {
public:
    IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
    // Reference counting is left empty because the scope of the test ends this object's life; a
    // Release that deleted it would free stack memory.
    void AddRef() const override {}
    void Release() const override {}
    // The pointer is cast straight from void*, so this observer may only watch subjects that pass
    // their control view as changedBy; another type there would be undefined behaviour. Notices
    // are kept in order of arrival, and the tests compare that order too.
    void Update(ClassID change, ISubject*, ProtocolID, void* changedBy) override {
        heard.push_back({static_cast<IControlView*>(changedBy)->GetWidgetID().Get(), change.Get()});
    }
    // The InterfacePtr gives up its reference when this method returns, so fAttached holds plain
    // pointers that keep nothing alive. The widget has to outlive the observer.
    void Watch(IControlView* widget, ProtocolID protocol) {
        InterfacePtr<ISubject> subject(widget, UseDefaultIID());
        subject->AttachObserver(this, protocol, IID_IOBSERVER);
        fAttached.push_back({subject.get(), protocol});
    }
    // Detaching here keeps subjects from calling a dead stack object. Locals are destroyed in
    // reverse order, so declare the observer after the pointer that holds the dialog or widget
    // tree.
    ~CountingObserver() {
        for (auto& [subject, protocol] : fAttached) subject->DetachObserver(this, protocol, IID_IOBSERVER);
    }
    std::vector<std::pair<uint32, uint32>> heard;  // widget ID, message

private:
    std::vector<std::pair<ISubject*, ProtocolID>> fAttached;
};

// Zero padding makes text order equal number order for 0 to 999: "row 0007" sorts before "row
// 0010", while unpadded "row 10" would come before "row 7". The buffer holds even the longest
// int32: 4 characters, 11 for the number and the terminator make 16.
std::string RowName(int32 i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "row %04d", i);
    return buf;
}

using WidgetTest = HostFixture;

TEST_F(WidgetTest, AListBoxTakesAThousandRowsAndSortsAndMovesThemWithTheirDataAndSelection) {
    InterfacePtr<IDialog> dialog(
        DialogManager::CreateNewDialog(kTestPluginID, kTestExampleDialogRsrc, DialogModality::kModeless));
    dialog->Open();
    DialogDriver driver(dialog);
    IControlView* view = driver.FindWidget(kTestRowsList);
    InterfacePtr<IListBoxController> list(view, UseDefaultIID());
    CountingObserver observer;
    observer.Watch(view, kListBoxProtocol);

    // The observer is already attached, so the single notice expected at the end also shows that
    // clearing and filling the list tell nothing.
    list->Clear();
    // Rows go in backwards, each with the number in its name as its data. After an ascending sort
    // the index, text and data must all agree, which fails if the sort moves texts without their
    // data.
    for (int32 i = 999; i >= 0; --i) list->AddRow({PMString(RowName(i))}, i);
    ASSERT_EQ(list->GetRowCount(), 1000);
    list->SortRows(kTestRowText, true);
    // ASSERT stops at the first wrong row instead of reporting up to a thousand failures.
    for (int32 i = 0; i < 1000; ++i) {
        ASSERT_EQ(list->GetRowText(i, kTestRowText).GetUTF8String(), RowName(i));
        ASSERT_EQ(list->GetRowData(i), i);
    }
    EXPECT_TRUE(list->Select(500));
    // Rows 0 to 499 each shift down by one, so data 0 is now at index 1. The selection belongs to
    // the row, not the index, and goes with it to 0.
    EXPECT_TRUE(list->MoveRow(500, 0));
    EXPECT_EQ(list->GetRowData(0), 500);
    EXPECT_EQ(list->GetRowData(1), 0);
    EXPECT_EQ(list->GetSelected(), 0);
    EXPECT_TRUE(list->MoveRow(0, 1000));  // past the end: last
    EXPECT_EQ(list->GetRowData(999), 500);
    EXPECT_EQ(list->GetSelected(), 999);
    EXPECT_FALSE(list->MoveRow(1000, 0));  // one past the last row
    // In descending order index i holds data 999 - i, so the selected row with data 500 lands at
    // 499.
    list->SortRows(kTestRowText, false);
    EXPECT_EQ(list->GetRowData(0), 999);
    EXPECT_EQ(list->GetRowData(999), 0);
    EXPECT_EQ(list->GetSelected(), 499);
    EXPECT_EQ(list->GetRowData(499), 500);
    // Moving and sorting tell nothing; the one selection by code was told once.
    EXPECT_EQ(observer.heard, (std::vector<std::pair<uint32, uint32>>{{kTestRowsList.Get(), 1899}}));
    dialog->Close(true);
}

TEST_F(WidgetTest, SortingComparesWithoutCaseAndKeepsTheOrderOfEqualTexts) {
    InterfacePtr<IControlView> view(WidgetUtils::CreateWidgetTree(
        ListBox(WidgetID(1), {0, 0, 10, 10}, {WidgetID(2)}, false,
                {{{"b"}, 1}, {{"A"}, 2}, {{"c"}, 3}, {{"a"}, 4}}),
        kTestPluginID));
    InterfacePtr<IListBoxController> list(view, UseDefaultIID());
    list->SortRows(WidgetID(2), true);
    std::vector<int32> data;
    for (int32 i = 0; i < list->GetRowCount(); ++i) data.push_back(list->GetRowData(i));
    // "A" and "a" compare equal, so they keep the order they were given in: data 2 before 4, then
    // "b" with 1 and "c" with 3.
    EXPECT_EQ(data, (std::vector<int32>{2, 4, 1, 3}));
    list->SortRows(WidgetID(9), true);  // no such column: nothing moves
    EXPECT_EQ(list->GetRowData(0), 2);
}

TEST_F(WidgetTest, AMultipleSelectionListTakesSeveralRowsInOneNotice) {
    InterfacePtr<IControlView> view(WidgetUtils::CreateWidgetTree(
        ListBox(WidgetID(1), {0, 0, 10, 10}, {}, true, {{{"x"}, 0}, {{"y"}, 0}, {{"z"}, 0}}), kTestPluginID));
    InterfacePtr<IListBoxController> list(view, UseDefaultIID());
    CountingObserver observer;
    observer.Watch(view, kListBoxProtocol);
    std::string why;
    EXPECT_TRUE(WidgetUtils::SetFromText(view, "0,2", why)) << why;
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<int32>{0, 2}));
    // With the two extra arguments row 1 joins rows 0 and 2; the plain Select(1) below replaces
    // the whole selection.
    EXPECT_TRUE(list->Select(1, true, true));
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<int32>{0, 1, 2}));
    EXPECT_TRUE(list->Select(1));
    EXPECT_EQ(list->GetSelectedRows(), (std::vector<int32>{1}));
    EXPECT_TRUE(WidgetUtils::SetFromText(view, "none", why));
    EXPECT_FALSE(WidgetUtils::SetFromText(view, "0,3", why));  // one past the last row
    EXPECT_EQ(why, "the list box has no row 3");
    // Four changes, four notices: "0,2", the added row, the single row and "none". Setting two
    // rows at once is told once, and the refused "0,3" is not told.
    EXPECT_EQ(observer.heard, (std::vector<std::pair<uint32, uint32>>{{1, 1900}, {1, 1899}, {1, 1899}, {1, 1900}}));
}

// The tree's content as a map from parent ID to ordered child IDs. The top nodes are the children
// of 0, so 0 cannot serve as a node's own ID.
class MapTree : public TreeViewModel {
public:
    std::vector<int32> GetChildren(int32 parentID) const override {
        auto it = children.find(parentID);
        // A node without an entry is a leaf, so the test lists only nodes that have children.
        return it == children.end() ? std::vector<int32>() : it->second;
    }
    PMString GetText(int32 nodeID) const override { return PMString("n" + std::to_string(nodeID)); }
    std::map<int32, std::vector<int32>> children;
};

TEST_F(WidgetTest, AThreeLevelTreeViewRebuildsKeepingWhatIsStillThere) {
    ASSERT_TRUE(PaletteManager::ShowPalette(kTestPalettePanel));
    IControlView* view = PaletteManager::FindPaletteWidget(kTestPalettePanel, kTestPaletteTree);
    InterfacePtr<ITreeViewController> tree(view, UseDefaultIID());
    CountingObserver observer;
    observer.Watch(view, kTreeViewProtocol);

    MapTree model;
    model.children = {{0, {1, 2}}, {1, {11, 12}}, {11, {111, 112}}, {2, {21}}};
    tree->Rebuild(model);
    // Nodes 1, 2, 11, 12, 21, 111 and 112; the root 0 is not counted.
    EXPECT_EQ(tree->GetNodeCount(), 7);
    EXPECT_EQ(tree->GetChildren(11), (std::vector<int32>{111, 112}));
    EXPECT_EQ(tree->GetParent(111), 11);
    EXPECT_TRUE(tree->Expand(1, true));
    EXPECT_TRUE(tree->Expand(11, true));
    EXPECT_TRUE(tree->Select(111));

    model.children = {{0, {2, 1}}, {1, {11, 13}}, {11, {111}}, {2, {21}}};
    tree->Rebuild(model);
    // Nodes 12 and 112 are gone and 13 is new: 7 - 2 + 1 = 6. The top nodes also swap places,
    // which must not disturb what is expanded or selected.
    EXPECT_EQ(tree->GetNodeCount(), 6);
    EXPECT_EQ(tree->GetChildren(0), (std::vector<int32>{2, 1}));
    EXPECT_FALSE(tree->HasNode(12));
    EXPECT_TRUE(tree->IsExpanded(1));
    EXPECT_TRUE(tree->IsExpanded(11));
    // A node that was not there before the rebuild starts collapsed.
    EXPECT_FALSE(tree->IsExpanded(13));
    EXPECT_EQ(tree->GetSelected(), 111);
    const std::string dump = WidgetUtils::DescribeWidgets(view);
    EXPECT_NE(dump.find("      node 111 \"n111\" selected\n"), std::string::npos) << dump;

    // The selected node goes: the selection is cleared, and that is told.
    model.children = {{0, {1}}, {1, {12}}, {12, {1}}};  // 12 names 1 again: shown once
    tree->Rebuild(model);
    EXPECT_EQ(tree->GetNodeCount(), 2);
    // 0 stands for no selection.
    EXPECT_EQ(tree->GetSelected(), 0);
    EXPECT_FALSE(tree->Select(111));
    const uint32 treeID = kTestPaletteTree.Get();
    // One notice comes from Select(111) and one from the rebuild that dropped node 111. The
    // rebuild that kept it and the refused Select add none.
    EXPECT_EQ(observer.heard, (std::vector<std::pair<uint32, uint32>>{{treeID, kTreeSelectionChangedMessage.Get()},
                                                                       {treeID, kTreeSelectionChangedMessage.Get()}}));
}

constexpr WidgetID kRoot{1}, kCluster{2}, kRadioA{3}, kRadioB{4}, kBox{5}, kSet{6}, kPage1{7}, kPage2{8},
    kDrop{9}, kBar{10};

// Every widget shares one rectangle because the test looks at state, not layout. Radio A starts
// on, so switching B on has something to switch off.
WidgetDef TestPanel() {
    const PMRect r{0, 0, 10, 10};
    return Panel(kRoot, r, "",
                 {RadioCluster(kCluster, r, {RadioButton(kRadioA, r, "A", true), RadioButton(kRadioB, r, "B")}),
                  CheckBox(kBox, r, "Box"), PanelSet(kSet, r, {Panel(kPage1, r, "", {}), Panel(kPage2, r, "", {})}),
                  DropDown(kDrop, r, {"a", "b"}), ProgressBar(kBar, r, 0, 10)});
}

TEST_F(WidgetTest, BoxesClustersPanelSetsDropDownsAndBarsTellEachChangeOnce) {
    InterfacePtr<IControlView> root(WidgetUtils::CreateWidgetTree(TestPanel(), kTestPluginID));
    InterfacePtr<IPanelControlData> panel(root, UseDefaultIID());
    auto find = [&](WidgetID id) { return panel->FindWidget(id); };
    // The second argument limits the depth of the search: the cluster is at level 1 and its
    // buttons at level 2.
    EXPECT_EQ(panel->FindWidget(kRadioA, 1), nullptr);  // one level below the cluster
    ASSERT_NE(panel->FindWidget(kRadioA, 2), nullptr);
    CountingObserver observer;
    for (WidgetID id : {kRadioA, kRadioB, kBox}) observer.Watch(find(id), kTriStateControlProtocol);
    observer.Watch(find(kSet), kPanelSwitchProtocol);
    observer.Watch(find(kDrop), kDropDownListProtocol);
    observer.Watch(find(kBar), kProgressBarProtocol);

    std::string why;
    // One action changes two buttons. Both tell it, A going off before B coming on, as the
    // expected list requires.
    EXPECT_TRUE(WidgetUtils::SetFromText(find(kRadioB), "on", why));
    EXPECT_EQ(InterfacePtr<ITriStateControlData>(find(kRadioA), UseDefaultIID())->GetState(), kTriStateOff);
    EXPECT_TRUE(WidgetUtils::SetFromText(find(kBox), "mixed", why));
    EXPECT_FALSE(WidgetUtils::SetFromText(find(kRadioB), "off", why));  // a person cannot switch a radio button off

    EXPECT_FALSE(InterfacePtr<IControlView>(find(kPage2), UseDefaultIID())->IsVisible());
    // Panels are numbered from 0, so "1" shows the second one. Two panels change visibility, but
    // the set tells one switch.
    EXPECT_TRUE(WidgetUtils::SetFromText(find(kSet), "1", why));
    EXPECT_FALSE(find(kPage1)->IsVisible());
    EXPECT_TRUE(find(kPage2)->IsVisible());
    EXPECT_FALSE(WidgetUtils::SetFromText(find(kSet), "2", why));  // one past the last panel

    InterfacePtr<IDropDownListController> drop(find(kDrop), UseDefaultIID());
    EXPECT_EQ(drop->GetSelected(), -1);
    drop->SetItemEnabled(1, false);
    EXPECT_FALSE(WidgetUtils::SetFromText(find(kDrop), "1", why));
    EXPECT_EQ(why, "item 1 is disabled");
    EXPECT_FALSE(drop->Select(2));  // one past the last item
    // An item can be given by its text as well as by its index.
    EXPECT_TRUE(WidgetUtils::SetFromText(find(kDrop), "a", why));

    InterfacePtr<IProgressBarControlData> bar(find(kBar), UseDefaultIID());
    // The range is 0 to 10, so 11 is stored as 10 and told. Setting 10 afterwards changes nothing
    // and is not told, which leaves one notice for the bar.
    bar->SetValue(11);  // kept within the range
    bar->SetValue(10);
    EXPECT_EQ(bar->GetValue(), 10);

    find(kBox)->Enable(false);
    EXPECT_FALSE(WidgetUtils::SetFromText(find(kBox), "on", why));
    EXPECT_EQ(why, "the widget is disabled");

    // The order is part of the check. Refused settings, disabling an item and disabling the box
    // add no entry here.
    const std::vector<std::pair<uint32, uint32>> expected = {
        {kRadioA.Get(), 1895}, {kRadioB.Get(), 1896}, {kBox.Get(), 1897},
        {kSet.Get(), kPanelSwitchedMessage.Get()}, {kDrop.Get(), 1909}, {kBar.Get(), kProgressValueChangedMessage.Get()}};
    EXPECT_EQ(observer.heard, expected);
    EXPECT_NE(WidgetUtils::DescribeWidgets(root).find("    radio-button 0x4 \"B\" on\n"), std::string::npos);
}

}  // namespace

// An edit box's limit holds what a person types, at its exact edge; text set from code is not cut.
TEST_F(WidgetTest, AnEditBoxTakesTypedTextUpToItsLimit) {
    InterfacePtr<IDialog> dialog(
        DialogManager::CreateNewDialog(kTestPluginID, kTestExampleDialogRsrc, DialogModality::kModeless));
    dialog->Open();
    DialogDriver person(dialog);
    InterfacePtr<ITextControlData> box(person.FindWidget(kTestNameEdit), UseDefaultIID());
    EXPECT_EQ(box->GetMaxLength(), 0);
    EXPECT_TRUE(person.Type(kTestNameEdit, std::string(500, 'a'))) << "no limit";
    // Lowering the limit does not cut the 500 characters already in the box; it applies to the
    // next typing.
    box->SetMaxLength(3);
    // Text over the limit is refused whole, not shortened to "abc".
    EXPECT_FALSE(person.Type(kTestNameEdit, "abcd"));
    EXPECT_EQ(person.LastProblem(), "the edit box takes at most 3 characters");
    EXPECT_EQ(box->GetString().GetUTF8String(), std::string(500, 'a')) << "the refused text changed nothing";
    EXPECT_TRUE(person.Type(kTestNameEdit, "abc"));
    // Two accented letters of two bytes each and a "t" make 5 bytes but 3 characters, exactly the
    // limit.
    EXPECT_TRUE(person.Type(kTestNameEdit, "\xC3\xA9t\xC3\xA9")) << "characters, not bytes";
    box->SetString(PMString("longer from code"));
    EXPECT_EQ(box->GetString().GetUTF8String(), "longer from code");
    // A negative limit is stored as 0, which means no limit.
    box->SetMaxLength(-1);
    EXPECT_EQ(box->GetMaxLength(), 0);
    dialog->Close(true);
}
