// The record editors of action frames (dialog 317) and variable tables (dialog 316), opened as the
// tagging actions open them: the record of the selection is read through the selection suite,
// the dialog answered as a person would, and after OK the record is stored on the selection in a
// command sequence. The defaults they keep are checked in the saved preferences file.
#include "host/document/LayoutFixture.h"

#include "AttrEditDialogs.h"
#include "FrameSelectionSuite.h"
#include "ISelectionManager.h"
#include "TableSelectionSuite.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::ReadFile;

constexpr PluginID kDataMergePlugIn{0x1B9B00};

// A criterion or action as the test sees it.
struct Item {
    int32 item;
    std::string arg;
    int32 context;
    bool operator==(const Item& o) const { return item == o.item && arg == o.arg && context == o.context; }
};
std::ostream& operator<<(std::ostream& out, const Item& i) {
    return out << "{" << i.item << ", \"" << i.arg << "\", " << i.context << "}";
}
std::vector<Item> Items(const std::vector<AttrItemRec>& list) {
    std::vector<Item> items;
    for (const AttrItemRec& i : list) items.push_back({i.item, i.arg.GetUTF8String(), i.context});
    return items;
}
std::vector<AttrItemRec> Recs(const std::vector<Item>& items) {
    std::vector<AttrItemRec> list;
    for (const Item& i : items) list.push_back({i.item, PMString(i.arg), i.context});
    return list;
}

// The editor settings of one kind as the saved preferences file holds them.
struct SavedDefaults {
    Item criterion;
    Item action;
    bool operator==(const SavedDefaults& o) const { return criterion == o.criterion && action == o.action; }
};
std::ostream& operator<<(std::ostream& out, const SavedDefaults& d) { return out << d.criterion << " " << d.action; }

// What a person sees in the open dialog.
struct Shown {
    std::string title;
    int32 criterion;  // the selected item, -1 none
    int32 action;
    std::string compareText;
    bool compareEnabled;
};

class AttrEditDialogsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        AlertLog::Clear();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kText);
        ASSERT_TRUE(fFrame.IsValid());
        ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({fFrame})));
    }

    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }

    static int32 Int32At(const std::string& bytes, size_t offset) {
        uint32 value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
        return static_cast<int32>(value);
    }
    SavedDefaults Saved(PrefBytes editor) const {
        const std::string prefs = ReadFile(PrefsFile());
        EXPECT_EQ(prefs.size(), 30616u);
        if (prefs.size() != 30616u) return {};
        auto text = [&](PrefCString f) { return std::string(prefs.c_str() + f.offset, strnlen(prefs.c_str() + f.offset, f.size)); };
        return {{Int32At(prefs, EditorCriteriaType(editor).offset), text(EditorCriteriaText(editor)),
                 Int32At(prefs, EditorCriteriaArgument(editor).offset)},
                {Int32At(prefs, EditorActionType(editor).offset), text(EditorActionText(editor)),
                 Int32At(prefs, EditorActionArgument(editor).offset)}};
    }

    static Shown See(DialogDriver& dialog, const AttrEditDialogKind& kind) {
        InterfacePtr<IControlView> root(dialog.GetDialog(), UseDefaultIID());
        InterfacePtr<IDropDownListController> criterion(dialog.FindWidget(kind.criterion), UseDefaultIID());
        InterfacePtr<IDropDownListController> action(dialog.FindWidget(kind.action), UseDefaultIID());
        IControlView* compare = dialog.FindWidget(kind.compareText);
        InterfacePtr<ITextControlData> text(compare, UseDefaultIID());
        return {root->GetTitle().GetUTF8String(), criterion->GetSelected(), action->GetSelected(),
                text->GetString().GetUTF8String(), compare->IsEnabled()};
    }

    // The action frame's record edited as the tagging action edits it; the stored record is read
    // back into `stored`.
    AttrEditOutcome EditActionFrame(ActionFrameAttrRec* stored = nullptr) {
        InterfacePtr<ITGPXSuiteFrame> suite(GetSelectionManager(), IID_ITGPXSUITEFRAME);
        EXPECT_TRUE(suite);
        if (!suite) return AttrEditOutcome::kUnavailable;
        const UIDList frames = List({fFrame});
        ActionFrameAttrRec record;
        EXPECT_EQ(suite->GetActionFrameAttr(frames, 0, &record, 0), 0);
        const AttrEditOutcome outcome = RunActionFrameEditAttrDialog(record);
        if (outcome == AttrEditOutcome::kApplied) {
            EXPECT_EQ(InSequence([&] { EXPECT_EQ(suite->ApplyActionFrameAttr(frames, 0, &record, 0), 0); }), kSuccess);
        }
        if (stored) {
            EXPECT_EQ(ReadActionFrameAttr(fFrame, stored), 0);
        }
        return outcome;
    }
    void StoreActionFrame(const std::vector<Item>& criteria, const std::vector<Item>& actions) {
        ActionFrameAttrRec record;
        record.critList = Recs(criteria);
        record.actionList = Recs(actions);
        ASSERT_EQ(InSequence([&] { ASSERT_EQ(WriteActionFrameAttr(fFrame, &record), 0); }), kSuccess);
    }
    // One answer for the action-frame dialog.
    static void Answer(std::function<void(DialogDriver&)> handler) {
        DialogManager::SetHandler(kDataMergePlugIn, kActionFrameEditAttrDialogRsrcID, std::move(handler));
    }

    const AttrEditDialogKind& fAF = GetAttrEditDialogKind(AttrEditKind::kActionFrame);
    const AttrEditDialogKind& fVT = GetAttrEditDialogKind(AttrEditKind::kVarTable);
    UIDRef fFrame;
};

// A frame without a record: the create title, the defaults of a new preferences block; OK stores
// one criterion and one action and saves the preferences file (also with nothing changed). The
// next opening edits the stored record.
TEST_F(AttrEditDialogsTest, ANewActionFrameRecordStartsFromTheDefaultsAndOkSavesThePreferences) {
    fs::remove(PrefsFile());
    std::vector<Shown> seen;
    Answer([&](DialogDriver& dialog) {
        seen.push_back(See(dialog, fAF));
        EXPECT_TRUE(dialog.Ok());
    });
    ActionFrameAttrRec stored;
    ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kApplied);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "New Action Frame");
    EXPECT_EQ(seen[0].criterion, 0);  // code 1
    EXPECT_EQ(seen[0].action, 0);
    EXPECT_FALSE(seen[0].compareEnabled);
    EXPECT_EQ(stored.foundFlag, 0);
    EXPECT_EQ(Items(stored.critList), (std::vector<Item>{{1, "", 0}}));
    EXPECT_EQ(Items(stored.actionList), (std::vector<Item>{{1, "", 0}}));
    EXPECT_EQ(Saved(kPrefActionFrameEditor), (SavedDefaults{{1, "", 0}, {1, "", 0}}));
    EXPECT_EQ(Saved(kPrefVarTableEditor), (SavedDefaults{{1, "", 0}, {4, "", 0}}));
    EXPECT_TRUE(AlertLog::Entries().empty());

    ASSERT_EQ(EditActionFrame(), AttrEditOutcome::kApplied);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Edit Action Frame");
}

// The contains criterion (code 2) needs the compare text: it is enabled for that code only, and OK
// without a text shows the error and keeps the dialog open at the compare text.
TEST_F(AttrEditDialogsTest, TheContainsCriterionNeedsItsCompareText) {
    Answer([&](DialogDriver& dialog) {
        if (dialog.Round() == 1) {
            EXPECT_FALSE(dialog.Type(fAF.compareText, "x"));  // disabled for code 1
            for (int32 item : {2, 0}) {
                ASSERT_TRUE(dialog.PickItem(fAF.criterion, item));
                EXPECT_FALSE(See(dialog, fAF).compareEnabled);
            }
            ASSERT_TRUE(dialog.PickItem(fAF.criterion, 1));
            EXPECT_TRUE(See(dialog, fAF).compareEnabled);
            ASSERT_TRUE(dialog.Ok());
            EXPECT_TRUE(dialog.IsOpen());
            EXPECT_EQ(dialog.Focus(), fAF.compareText);
            return;
        }
        ASSERT_TRUE(dialog.Type(fAF.compareText, "Total"));
        ASSERT_TRUE(dialog.PickItem(fAF.action, 3));
        ASSERT_TRUE(dialog.Ok());
    });
    ActionFrameAttrRec stored;
    ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kApplied);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_EQ(AlertLog::Entries()[0].text, "Type the text that the frame's text must contain.");
    EXPECT_EQ(Items(stored.critList), (std::vector<Item>{{2, "Total", 0}}));
    EXPECT_EQ(Items(stored.actionList), (std::vector<Item>{{4, "", 0}}));
}

// A stored record with several criteria and actions: the dialog shows the first of each, and OK
// replaces only those; the others stay as they were. Cancel leaves the record alone.
TEST_F(AttrEditDialogsTest, EditingReplacesOnlyTheFirstCriterionAndAction) {
    StoreActionFrame({{2, "old", 0}, {1, "", 7}, {2, "third", 3}}, {{1, "", 0}, {3, "kept", 2}});
    std::vector<Shown> seen;
    Answer([&](DialogDriver& dialog) {
        seen.push_back(See(dialog, fAF));
        ASSERT_TRUE(dialog.Type(fAF.compareText, "new"));
        ASSERT_TRUE(dialog.PickItem(fAF.action, 1));
        ASSERT_TRUE(seen.size() == 1 ? dialog.Ok() : dialog.Cancel());
    });
    ActionFrameAttrRec stored;
    ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kApplied);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Edit Action Frame");
    EXPECT_EQ(seen[0].criterion, 1);
    EXPECT_EQ(seen[0].compareText, "old");
    EXPECT_TRUE(seen[0].compareEnabled);
    EXPECT_EQ(seen[0].action, 0);
    const std::vector<Item> criteria{{2, "new", 0}, {1, "", 7}, {2, "third", 3}};
    const std::vector<Item> actions{{2, "", 0}, {3, "kept", 2}};
    EXPECT_EQ(Items(stored.critList), criteria);
    EXPECT_EQ(Items(stored.actionList), actions);

    ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kCancelled);
    EXPECT_EQ(Items(stored.critList), criteria);
    EXPECT_EQ(Items(stored.actionList), actions);
}

// Codes outside the dialog's drop-down select nothing, and a record without criteria keeps its
// empty list.
TEST_F(AttrEditDialogsTest, UnknownCodesShowNoItemAndAnEmptyCriteriaListStaysEmpty) {
    StoreActionFrame({}, {{9, "", 0}});
    std::vector<Shown> seen;
    Answer([&](DialogDriver& dialog) {
        seen.push_back(See(dialog, fAF));
        ASSERT_TRUE(dialog.PickItem(fAF.criterion, 1));
        ASSERT_TRUE(dialog.Ok());
    });
    ActionFrameAttrRec stored;
    ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kApplied);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].criterion, -1);
    EXPECT_EQ(seen[0].action, -1);
    EXPECT_TRUE(stored.critList.empty());
    EXPECT_EQ(Items(stored.actionList), (std::vector<Item>{{0, "", 0}}));
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// The defaults button keeps the shown criterion and action for new records: Cancel drops them
// (the saved defaults stay), OK saves them, and the next new record starts from them.
TEST_F(AttrEditDialogsTest, DefaultsAreSavedAtOkOnlyAndNewRecordsStartFromThem) {
    auto setDefaults = [&](int32 criterion, const char* text, int32 action, bool ok) {
        Answer([=](DialogDriver& dialog) {
            ASSERT_TRUE(dialog.PickItem(fAF.criterion, criterion));
            if (text) {
                ASSERT_TRUE(dialog.Type(fAF.compareText, text));
            }
            ASSERT_TRUE(dialog.PickItem(fAF.action, action));
            ASSERT_TRUE(dialog.Press(fAF.defaultsButton));
            ASSERT_TRUE(ok ? dialog.Ok() : dialog.Cancel());
        });
    };
    setDefaults(1, "Sold out", 2, true);
    ASSERT_EQ(EditActionFrame(), AttrEditOutcome::kApplied);
    const SavedDefaults saved{{2, "Sold out", 0}, {3, "", 0}};
    EXPECT_EQ(Saved(kPrefActionFrameEditor), saved);

    setDefaults(2, nullptr, 0, false);
    ASSERT_EQ(EditActionFrame(), AttrEditOutcome::kCancelled);
    EXPECT_EQ(Saved(kPrefActionFrameEditor), saved);

    // A new record (another frame) starts from the saved defaults, not from the cancelled ones.
    fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(110, 10, 200, 100), FrameContent::kText);
    std::vector<Shown> seen;
    Answer([&](DialogDriver& dialog) {
        seen.push_back(See(dialog, fAF));
        ASSERT_TRUE(dialog.Ok());
    });
    ActionFrameAttrRec stored;
    ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kApplied);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].criterion, 1);
    EXPECT_EQ(seen[0].compareText, "Sold out");
    EXPECT_EQ(seen[0].action, 2);
    EXPECT_EQ(Items(stored.critList), (std::vector<Item>{{2, "Sold out", 0}}));
    EXPECT_EQ(Items(stored.actionList), (std::vector<Item>{{3, "", 0}}));
    EXPECT_EQ(Saved(kPrefVarTableEditor), (SavedDefaults{{1, "", 0}, {4, "", 0}}));  // the other kind's
}

// The defaults button validates first: the contains criterion without its compare text shows the
// error and keeps nothing as defaults, even when the text is typed before OK.
TEST_F(AttrEditDialogsTest, ADefaultsPressThatFailsValidationKeepsNoDefaults) {
    Answer([&](DialogDriver& dialog) {
        ASSERT_TRUE(dialog.PickItem(fAF.criterion, 1));
        ASSERT_TRUE(dialog.PickItem(fAF.action, 2));
        ASSERT_TRUE(dialog.Press(fAF.defaultsButton));
        EXPECT_EQ(AlertLog::Entries().size(), 1u);
        ASSERT_TRUE(dialog.Type(fAF.compareText, "Total"));
        ASSERT_TRUE(dialog.Ok());
    });
    ActionFrameAttrRec stored;
    ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kApplied);
    EXPECT_EQ(Items(stored.critList), (std::vector<Item>{{2, "Total", 0}}));
    EXPECT_EQ(Saved(kPrefActionFrameEditor), (SavedDefaults{{1, "", 0}, {1, "", 0}}));
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "Type the text that the frame's text must contain.");
}

// A default compare text fits in 1,023 bytes of UTF-8: one byte more is refused with an error
// alert and the defaults stay as they were; the record itself takes the long text.
TEST_F(AttrEditDialogsTest, ADefaultCompareTextLongerThanTheSettingsHoldIsRefused) {
    const std::string accent = "\xC3\xA9";  // one character, two bytes
    struct Case {
        size_t bytes;
        bool kept;
    };
    for (const Case& c : {Case{1023, true}, Case{1024, false}}) {
        SCOPED_TRACE(c.bytes);
        AlertLog::Clear();
        const SavedDefaults before = Saved(kPrefActionFrameEditor);
        const std::string text = std::string(c.bytes - accent.size(), 'a') + accent;
        Answer([&](DialogDriver& dialog) {
            ASSERT_TRUE(dialog.PickItem(fAF.criterion, 1));
            ASSERT_TRUE(dialog.Type(fAF.compareText, text));
            ASSERT_TRUE(dialog.Press(fAF.defaultsButton));
            ASSERT_TRUE(dialog.Ok());
        });
        ActionFrameAttrRec stored;
        ASSERT_EQ(EditActionFrame(&stored), AttrEditOutcome::kApplied);
        ASSERT_EQ(stored.critList.size(), 1u);
        EXPECT_EQ(stored.critList[0].arg.GetUTF8String(), text);
        if (c.kept) {
            EXPECT_EQ(Saved(kPrefActionFrameEditor), (SavedDefaults{{2, text, 0}, {1, "", 0}}));
            EXPECT_TRUE(AlertLog::Entries().empty());
        } else {
            EXPECT_EQ(Saved(kPrefActionFrameEditor), before);
            ASSERT_EQ(AlertLog::Entries().size(), 1u);
            EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
            EXPECT_NE(AlertLog::Entries()[0].text.find("1,023 bytes"), std::string::npos);
        }
    }
}

// The variable-table dialog on a selected table: its criterion codes 3 and 4 need the compare
// text; OK stores the record on the table and the defaults of its own kind.
TEST_F(AttrEditDialogsTest, TheVariableTableDialogEditsTheSelectedTablesRecord) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Before\r"));
    const UIDRef table = TextUtils::InsertTable(story, 7, 2, 3);
    ASSERT_TRUE(table.IsValid());
    ASSERT_TRUE(GetSelectionManager()->SelectTableCells(table, GridArea{0, 0, 1, 1}));
    InterfacePtr<ITGPXSuiteTable> suite(GetSelectionManager(), IID_ITGPXSUITETABLE);
    ASSERT_TRUE(suite);

    std::vector<Shown> seen;
    std::vector<bool> enabled;
    DialogManager::SetHandler(kDataMergePlugIn, kVarTableEditAttrDialogRsrcID, [&](DialogDriver& dialog) {
        seen.push_back(See(dialog, fVT));
        for (int32 item = 0; item < 6; ++item) {
            ASSERT_TRUE(dialog.PickItem(fVT.criterion, item));
            enabled.push_back(See(dialog, fVT).compareEnabled);
        }
        ASSERT_TRUE(dialog.PickItem(fVT.criterion, 3));
        ASSERT_TRUE(dialog.Type(fVT.compareText, "n/a"));
        ASSERT_TRUE(dialog.Press(fVT.defaultsButton));
        ASSERT_TRUE(dialog.Ok());
    });
    VarTableAttrRec record;
    ASSERT_EQ(suite->GetVarTableAttr({}, 0, &record, 0), 0);
    ASSERT_EQ(RunVarTableEditAttrDialog(record), AttrEditOutcome::kApplied);
    ASSERT_EQ(InSequence([&] { EXPECT_EQ(suite->ApplyVarTableAttr({}, 0, &record, 0), 0); }), kSuccess);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "New Variable Table");
    EXPECT_EQ(seen[0].criterion, 0);
    EXPECT_EQ(seen[0].action, 3);  // code 4 of a new preferences block
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true, false, false}));
    VarTableAttrRec stored;
    ASSERT_EQ(suite->GetVarTableAttr({}, 0, &stored, 0), 0);
    EXPECT_EQ(stored.foundFlag, 0);
    EXPECT_EQ(Items(stored.critList), (std::vector<Item>{{4, "n/a", 0}}));
    EXPECT_EQ(Items(stored.actionList), (std::vector<Item>{{4, "", 0}}));
    EXPECT_EQ(Saved(kPrefVarTableEditor), (SavedDefaults{{4, "n/a", 0}, {4, "", 0}}));
    EXPECT_EQ(Saved(kPrefActionFrameEditor), (SavedDefaults{{1, "", 0}, {1, "", 0}}));
}

// Idle tasks run while the dialog is open: what they change in the preferences stays when OK
// saves the dialog's settings. The first tick of the data-merge plug-in records the copy-fit
// module present (byte 19644) when the test plug-in's copy-fit module answers.
class AttrEditDialogsIdleTest : public AttrEditDialogsTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
};

TEST_F(AttrEditDialogsIdleTest, OkKeepsWhatChangedInThePreferencesWhileTheDialogWasOpen) {
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    ASSERT_TRUE(control);
    control->SetCopyFitAnswer(true, 0);
    Answer([&](DialogDriver& dialog) {
        dialog.Idle(1000);
        EXPECT_EQ(ReadFile(PrefsFile()).at(19644), 1);  // the tick saved the block
        ASSERT_TRUE(dialog.PickItem(fAF.action, 2));
        ASSERT_TRUE(dialog.Press(fAF.defaultsButton));
        ASSERT_TRUE(dialog.Ok());
    });
    ASSERT_EQ(EditActionFrame(), AttrEditOutcome::kApplied);
    const std::string prefs = ReadFile(PrefsFile());
    ASSERT_EQ(prefs.size(), 30616u);
    EXPECT_EQ(prefs[19644], 1);
    EXPECT_EQ(Saved(kPrefActionFrameEditor), (SavedDefaults{{1, "", 0}, {3, "", 0}}));
}

}  // namespace
