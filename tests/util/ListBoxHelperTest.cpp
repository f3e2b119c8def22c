// The list-box helper on the list box of the test plug-in's example dialog, open as its controller
// sees it: the helper is made for the controller and finds the list under it for every call.
#include "ExampleDialogFixture.h"
#include "IDialog.h"
#include "ISession.h"
#include "ListBoxHelper.h"
#include "host/testplugin/TestPlugInDialogs.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// What the example dialog's observer hears when the list's selection changes from code.
const std::string kListNotice = "heard 0x7E0D14 " + std::to_string(kListSelectionChangedMessage.Get());

class ListBoxHelperTest : public ExampleDialogFixture {
protected:
    VLMListBoxHelper Helper() const {
        return VLMListBoxHelper(fController.get(), PluginID(0x1B9B00), kTestRowsList, kInvalidWidgetID);
    }
    // The list emptied, then the texts added in order.
    static void Fill(VLMListBoxHelper& list, const std::vector<std::string>& texts) {
        list.EmptyListBox();
        for (const std::string& text : texts) list.AddElement(PMString(text), kTestRowText, -1);
    }
    static std::vector<std::string> Texts(const VLMListBoxHelper& list) {
        std::vector<std::string> texts;
        for (int32 row = 0; row < list.GetElementCount(); ++row)
            texts.push_back(list.GetElementText(kTestRowText, row).GetUTF8String());
        return texts;
    }
    // What the dialog's observer heard of the list since the last call.
    static std::vector<std::string> ListNotices() {
        InterfacePtr<ITestDialogLog> log(GetExecutionContextSession(), UseDefaultIID());
        std::vector<std::string> notices;
        for (const std::string& event : log->TakeEvents())
            if (event.rfind("heard 0x7E0D14 ", 0) == 0) notices.push_back(event);
        return notices;
    }
};

}  // namespace

// A row goes where it is asked to; an index past the end or below 0 appends.
TEST_F(ListBoxHelperTest, RowsAreAddedAtTheirIndexOrAppended) {
    VLMListBoxHelper list = Helper();
    ASSERT_NE(list.FindListBox(), nullptr);
    EXPECT_EQ(list.GetElementCount(), 3) << "the resource's rows";
    Fill(list, {"one", "two", "three"});
    list.AddElement(PMString("four"), kTestRowText, 5);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two", "three", "four"}));
    list.AddElement(PMString("first"), kTestRowText, 0);
    list.AddElement(PMString("last"), kTestRowText, -1);
    list.AddElement(PMString("end"), kTestRowText, 6);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"first", "one", "two", "three", "four", "last", "end"}));
    EXPECT_EQ(list.GetElementData(0), nullptr) << "a new row carries no data";

    list.RemoveElementAt(7);
    list.RemoveElementAt(-1);
    EXPECT_EQ(list.GetElementCount(), 7);
    list.RemoveElementAt(6);
    list.RemoveElementAt(0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two", "three", "four", "last"}));
}

// A unique text may be the row's own, never another row's; the results name what was missing.
TEST_F(ListBoxHelperTest, UniqueTextsAreCheckedAgainstTheOtherRowsOnly) {
    VLMListBoxHelper list = Helper();
    Fill(list, {"x", "y", "z"});
    EXPECT_EQ(list.SetElementText(PMString("y"), kTestRowText, 1, true), kListTextSet);
    EXPECT_EQ(list.SetElementText(PMString("x"), kTestRowText, 1, true), kListTextTaken);
    EXPECT_EQ(list.SetElementText(PMString("X"), kTestRowText, 1, true), kListTextSet) << "exact comparison";
    EXPECT_EQ(list.SetElementText(PMString("x"), kTestRowText, 1, false), kListTextSet) << "not unique: taken";
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"x", "x", "z"}));
    EXPECT_EQ(list.SetElementText(PMString("w"), kTestRowText, 3, false), kListNoRowWidget);
    EXPECT_EQ(list.SetElementText(PMString("w"), kTestNameEdit, 0, false), kListNoRowWidget);
    VLMListBoxHelper orphan(nullptr, PluginID(0x1B9B00), kTestRowsList, kInvalidWidgetID);
    EXPECT_EQ(orphan.SetElementText(PMString("w"), kTestRowText, 0, false), kListNoOwner);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"x", "x", "z"}));
}

// The first four pointers stand inside the helper; the fifth moves the list to an array of 6,
// which grows by half (9, 13). Each row finds its own pointer; emptying the list forgets them.
TEST_F(ListBoxHelperTest, RowDataGrowsOutOfTheHelperByHalves) {
    VLMListBoxHelper list = Helper();
    Fill(list, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    int values[10] = {};
    const std::vector<std::pair<int32, uint32>> capacityAfter = {{4, 4}, {5, 6}, {6, 6}, {7, 9}, {9, 9}, {10, 13}};
    int32 given = 0;
    for (const auto& [count, capacity] : capacityAfter) {
        for (; given < count; ++given) ASSERT_TRUE(list.SetElementData(&values[given], given));
        EXPECT_EQ(list.GetRowDataCapacity(), capacity) << count << " entries";
        EXPECT_EQ(list.IsRowDataInline(), count <= 4) << count << " entries";
    }
    for (int32 row = 0; row < 10; ++row) EXPECT_EQ(list.GetElementData(row), &values[row]) << "row " << row;
    EXPECT_FALSE(list.SetElementData(&values[0], 10)) << "no such row";
    EXPECT_EQ(list.GetRowDataCount(), 10u);

    list.EmptyListBox();
    EXPECT_EQ(list.GetRowDataCount(), 0u);
    list.AddElement(PMString("new"), kTestRowText, -1);
    EXPECT_EQ(list.GetElementData(0), nullptr);
    EXPECT_EQ(list.GetElementData(-1), nullptr);
}

// Moving a row takes its data along (as a new entry); with reselect the moved row is the one
// selected, and the list's observers hear of it once.
TEST_F(ListBoxHelperTest, MovedRowsKeepTheirDataAndMayBeReselected) {
    VLMListBoxHelper list = Helper();
    Fill(list, {"x", "y", "z"});
    int x = 0, y = 0, z = 0;
    ASSERT_TRUE(list.SetElementData(&x, 0));
    ASSERT_TRUE(list.SetElementData(&y, 1));
    ASSERT_TRUE(list.SetElementData(&z, 2));
    (void)ListNotices();

    list.MoveElement(0, 2, false);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"y", "z", "x"}));
    EXPECT_EQ(list.GetElementData(2), &x);
    EXPECT_EQ(list.GetRowDataCount(), 4u) << "the move appended an entry";
    EXPECT_EQ(list.GetSelectedIndex(), -1);

    list.SelectElement(1, false);
    list.MoveElement(0, -1, true);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"z", "x", "y"}));
    EXPECT_EQ(list.GetElementData(2), &y) << "a negative target puts the row last";
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(ListNotices(), std::vector<std::string>{kListNotice});

    list.MoveElement(3, 0, true);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"z", "x", "y"})) << "no row 3: nothing moves";
    EXPECT_EQ(list.GetSelectedIndex(), 2);
}

// Sorting orders by text without regard to case, each row keeping its data; the second row is
// selected afterwards, with one notice, and each row that moved added one data entry.
TEST_F(ListBoxHelperTest, SortingOrdersRowsAndKeepsEachRowsData) {
    struct Case {
        std::vector<std::string> texts;
        bool ascending;
        std::vector<std::string> sorted;
        uint32 moves;
    };
    const std::vector<Case> cases = {
        {{"b", "a", "c"}, true, {"a", "b", "c"}, 1},
        {{"b", "a", "c"}, false, {"c", "b", "a"}, 1},
        {{"d", "C", "b", "A"}, true, {"A", "b", "C", "d"}, 3},
        {{"a", "b"}, true, {"a", "b"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sorted.front() + (c.ascending ? " ascending" : " descending"));
        VLMListBoxHelper list = Helper();
        Fill(list, c.texts);
        std::vector<std::string> owned = c.texts;  // each row's data is its own text
        for (int32 row = 0; row < static_cast<int32>(owned.size()); ++row)
            ASSERT_TRUE(list.SetElementData(&owned[static_cast<size_t>(row)], row));
        list.SelectElement(0, false);
        (void)ListNotices();

        list.SortElements(kTestRowText, c.ascending);
        EXPECT_EQ(Texts(list), c.sorted);
        for (int32 row = 0; row < list.GetElementCount(); ++row) {
            const auto* data = static_cast<const std::string*>(list.GetElementData(row));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(*data, c.sorted[static_cast<size_t>(row)]);
        }
        EXPECT_EQ(list.GetSelectedIndex(), 1);
        EXPECT_EQ(ListNotices(), std::vector<std::string>{kListNotice});
        EXPECT_EQ(list.GetRowDataCount(), owned.size() + c.moves);
    }
}

// Rows found and selected by text; every call on a helper without owner or list box answers its
// empty value and changes nothing.
TEST_F(ListBoxHelperTest, RowsAreFoundByTextAndMissingListsAnswerEmpty) {
    VLMListBoxHelper list = Helper();
    Fill(list, {"same", "other", "same"});
    EXPECT_EQ(list.FindElementByText(kTestRowText, PMString("same")), 0);
    EXPECT_EQ(list.FindElementByText(kTestRowText, PMString("Same")), -1);
    EXPECT_EQ(list.SelectElementsByText(kTestRowText, PMString("same"), true), 2);
    EXPECT_EQ(list.GetSelectedIndex(), 2) << "a single-selection list keeps the last match";
    EXPECT_EQ(list.SelectElementsByText(kTestRowText, PMString("none"), true), -1);
    EXPECT_TRUE(list.FindElementWidget(1, kTestRowText));
    EXPECT_FALSE(list.FindElementWidget(3, kTestRowText));
    EXPECT_FALSE(list.FindElementWidget(1, kTestNameEdit));
    list.SetElementIcon(20109, kTestRowText, 1);
    InterfacePtr<IListBoxController> rows(list.FindListBox(), UseDefaultIID());
    EXPECT_EQ(rows->GetRowIcon(1), 20109);
    list.DeselectAll(false);
    EXPECT_EQ(list.GetSelectedIndex(), -1);

    int value = 0;
    std::vector<std::unique_ptr<VLMListBoxHelper>> missing;
    missing.push_back(std::make_unique<VLMListBoxHelper>(nullptr, PluginID(0x1B9B00), kTestRowsList, kInvalidWidgetID));
    // An edit box of that ID is no list box.
    missing.push_back(
        std::make_unique<VLMListBoxHelper>(fController.get(), PluginID(0x1B9B00), kTestNameEdit, kInvalidWidgetID));
    for (const auto& helper : missing) {
        EXPECT_EQ(helper->FindListBox(), nullptr);
        helper->AddElement(PMString("x"), kTestRowText, 0);
        helper->SelectElement(0, true);
        EXPECT_EQ(helper->GetElementCount(), 0);
        EXPECT_EQ(helper->GetSelectedIndex(), -1);
        EXPECT_TRUE(helper->GetElementText(kTestRowText, 0).IsEmpty());
        EXPECT_EQ(helper->FindElementByText(kTestRowText, PMString("same")), -1);
        EXPECT_FALSE(helper->SetElementData(&value, 0));
        EXPECT_EQ(helper->GetElementData(0), nullptr);
    }
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"same", "other", "same"}));
}
