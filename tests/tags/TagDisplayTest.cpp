// The tag display of a document as the tag menu drives it: the display switched between tag
// descriptions and values (one undo step each), the conversions from and to plain-text tags rolled
// back whole when they fail, the setting commands and their notices, the command interceptor and
// the test for tag frames.
#include "model/DataTagAttrTestSupport.h"

#include "CAlert.h"
#include "DataTagManager.h"
#include "DocDataBlock.h"
#include "EngineState.h"
#include "ISubject.h"
#include "ITextCmdData.h"
#include "LayoutUtils.h"
#include "LinkRecordForm.h"
#include "Messages.h"
#include "MemoryShims.h"
#include "RunStateHelpers.h"
#include "TagCommands.h"
#include "TagDisplayCommands.h"
#include "TagDisplayOperations.h"
#include "TagTestSupport.h"
#include "TagsDisplayed.h"
#include "TestHelpers.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using tag_testing::FailNthCommand;

class TagDisplayTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        InitTagStamps();
        AlertLog::Clear();
    }
    void TearDown() override {
        ::unsetenv("VRQ_MEMORY_FAULT");
        DataTagFixture::TearDown();
    }

    void TagText(const UIDRef& story, int32 start, int32 length, const char* key) const {
        ASSERT_TRUE(tag_testing::TagStoryRange(story, start, length, tag_testing::MakeLink(key, "Name"),
                                               gEngineState.ProductMode));
    }

    InterfacePtr<ITGPXDocPrefs> Prefs() const {
        return InterfacePtr<ITGPXDocPrefs>(
            static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(fDB, IID_ITGPXDOCPREFS)));
    }

    // The text of each tag run of the story, as the tag at its first character shows it.
    std::string TagOf(const UIDRef& story, int32 index) const {
        InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, index, GetTagAttributeClass(nullptr));
        return tag ? tag->GetDescription().GetUTF8String() + "|" + tag->GetValue().GetUTF8String() : "-";
    }

    static std::vector<std::string> AlertTexts() {
        std::vector<std::string> texts;
        for (const AlertRecord& a : AlertLog::Entries()) texts.push_back(a.text);
        return texts;
    }
};

// Two toggles bring the setting back; each shows every tag run as the setting says (1: the tag's
// description, 0: its value), under the same tag, and each is one step that undo takes back.
TEST_F(TagDisplayTest, TwoTogglesRestoreTheSettingEachOneUndoStep) {
    const UIDRef story = NewStory("ab one cd two");
    TagText(story, 3, 3, "1");
    TagText(story, 10, 3, "2");
    ASSERT_EQ(GetTagsDisplayed(), 0);
    const std::string tag = TagOf(story, 3);
    const std::string description = tag.substr(0, tag.find('|')), value = tag.substr(tag.find('|') + 1);
    ASSERT_NE(description, value);
    const size_t stepsBefore = UndoManager::UndoNames(fDB).size();

    EXPECT_EQ(ToggleTagTextDisplay(), kSuccess);
    EXPECT_EQ(GetTagsDisplayed(), 1);
    const std::string shown = "ab " + description + " cd " + description + "\r";
    EXPECT_EQ(Text(story), shown);
    EXPECT_EQ(TagOf(story, 3), tag);

    EXPECT_EQ(ToggleTagTextDisplay(), kSuccess);
    EXPECT_EQ(GetTagsDisplayed(), 0);
    EXPECT_EQ(Text(story), "ab " + value + " cd " + value + "\r");
    EXPECT_EQ(TagOf(story, 3), tag);
    EXPECT_EQ(TagOf(story, 3 + static_cast<int32>(value.size()) + 4), tag.substr(0, tag.size()));

    const std::vector<PMString> steps = UndoManager::UndoNames(fDB);
    ASSERT_EQ(steps.size(), stepsBefore + 2);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(GetTagsDisplayed(), 1);
    EXPECT_EQ(Text(story), shown);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// A document without tags: the setting flips, the text stays.
TEST_F(TagDisplayTest, ToggleWithoutTagsFlipsTheSettingAlone) {
    const UIDRef story = NewStory("plain text");
    EXPECT_EQ(ToggleTagTextDisplay(), kSuccess);
    EXPECT_EQ(GetTagsDisplayed(), 1);
    EXPECT_EQ(Text(story), "plain text\r");
}

// The chart-tags setting (on in a new document) is read apart from the tags-displayed one.
TEST_F(TagDisplayTest, TheChartTagsSettingIsReadOnItsOwn) {
    ASSERT_EQ(GetTolveChartTagsDisplayed(), 1);
    ASSERT_EQ(GetTagsDisplayed(), 0);
    ASSERT_EQ(SetTolveChartTagsDisplayed(0), kSuccess);
    EXPECT_EQ(GetTolveChartTagsDisplayed(), 0);
    ASSERT_EQ(SetTagsDisplayed(1), kSuccess);
    EXPECT_EQ(GetTolveChartTagsDisplayed(), 0);
    EXPECT_EQ(GetTagsDisplayed(), 1);
    ASSERT_EQ(SetTolveChartTagsDisplayed(1), kSuccess);
    EXPECT_EQ(GetTolveChartTagsDisplayed(), 1);
    EXPECT_EQ(GetTagsDisplayed(), 1);
}

// A toggle or a conversion whose second story fails stops there and leaves the document as it
// was, with no undo step, and says so; without the failure each goes through in one step. (A
// conversion step runs in a sequence of its own that rolls itself back: only the operation's
// result tells the failure.)
TEST_F(TagDisplayTest, AnOperationFailingMidwayIsRolledBackWhole) {
    struct Case {
        const char* what;
        ClassID failing;  // the command that fails in the second story
        int32 (*run)(IDocument*);
        std::vector<std::string> alerts;  // when it fails
        bool plainTextTags;               // the stories start with plain-text tags rather than data tags
        int32 nth = 2;                    // the failing command's turn
    };
    const Case cases[] = {
        {"toggle", kApplyTextAttrCmdBoss, [](IDocument*) { return ToggleTagTextDisplay(); },
         {"0x1B9B00kTGPXErrorDisplaySequenceFailed"}, false},
        {"toggle whose setting is refused", kTGPXSetTagDisplayedCmdBoss,
         [](IDocument*) { return ToggleTagTextDisplay(); }, {"0x1B9B00kTGPXErrorDisplaySequenceFailed"}, false, 1},
        {"data tags out", kClearTextAttrCmdBoss, ConvertVarLinksToTextTags, {"0x1B9B00kTGPXErrorConvertSequenceFailed"},
         false},
        // The tag that cannot be applied says so; the walk stops there, with no alert for the
        // stories after it.
        {"plain-text tags in", kApplyTextAttrCmdBoss, ConvertTextTagsToVarLinks,
         {"The tag could not be applied to the text.", "0x1B9B00kTGPXErrorConvertSequenceFailed"}, true},
    };
    for (const Case& c : cases) {
        for (const bool fail : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fail ? " failing" : " going through"));
            const UIDRef first = NewStory(c.plainTextTags ? "<!$K1; Name; ; ; : >one<!!> a" : "one a");
            const UIDRef second = NewStory(c.plainTextTags ? "<!$K2; Name; ; ; : >two<!!> b" : "two b");
            const UIDRef third = NewStory(c.plainTextTags ? "<!$K3; Name; ; ; : >six<!!> c" : "six c");
            if (!c.plainTextTags) {
                TagText(first, 0, 3, "1");
                TagText(second, 0, 3, "2");
                TagText(third, 0, 3, "3");
            }
            const std::string before = Text(first) + Text(second) + Text(third);
            const std::string tagsBefore = TagOf(first, 0) + TagOf(second, 0) + TagOf(third, 0);
            const size_t steps = UndoManager::UndoNames(fDB).size();
            const int16 setting = GetTagsDisplayed();
            AlertLog::Clear();
            int32 result = 0;
            {
                FailNthCommand failing(c.failing, fail ? c.nth : 1000);
                result = c.run(fDoc);
            }
            EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
            if (!fail) {
                EXPECT_EQ(result, kSuccess);
                EXPECT_TRUE(AlertLog::Entries().empty());
                EXPECT_NE(Text(first), before.substr(0, before.find('\r') + 1));
                EXPECT_NE(Text(third), before.substr(before.rfind('\r', before.size() - 2) + 1));
                EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
                ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
                EXPECT_EQ(Text(first) + Text(second) + Text(third), before);
                continue;
            }
            EXPECT_NE(result, kSuccess);
            EXPECT_EQ(Text(first) + Text(second) + Text(third), before);
            EXPECT_EQ(TagOf(first, 0) + TagOf(second, 0) + TagOf(third, 0), tagsBefore);
            EXPECT_EQ(GetTagsDisplayed(), setting);
            EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
            EXPECT_EQ(AlertTexts(), c.alerts);
        }
    }
}

// The trace shows each tag in a question; after a No it shows no more, and changes nothing.
TEST_F(TagDisplayTest, TraceAsksAboutEachTagUntilNo) {
    const UIDRef story = NewStory("one two six");
    TagText(story, 0, 3, "1");
    TagText(story, 4, 3, "2");
    TagText(story, 8, 3, "3");
    AlertLog::QueueAnswer(1);  // Yes
    AlertLog::QueueAnswer(2);  // No
    const size_t steps = UndoManager::UndoNames(fDB).size();
    TraceTags();
    EXPECT_EQ(AlertLog::Entries().size(), 2u);
    EXPECT_EQ(AlertLog::PendingAnswers(), 0);
    EXPECT_EQ(Text(story), "one two six\r");
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
}

TEST_F(TagDisplayTest, NoSequenceMeansAnAlertAndResultZero) {
    const UIDRef story = NewStory("<!$K1; Name; ; ; : >one<!!>");
    ErrorUtils::PMSetGlobalErrorCode(kFailure);  // an operation in progress is failing
    EXPECT_EQ(ToggleTagTextDisplay(), 0);
    EXPECT_EQ(ConvertTextTagsToVarLinks(fDoc), 0);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"0x1B9B00kTGPXErrorDisplaySequenceFailed",
                                                      "0x1B9B00kTGPXErrorConvertSequenceFailed"}));
    EXPECT_EQ(GetTagsDisplayed(), 0);
    EXPECT_EQ(Text(story), "<!$K1; Name; ; ; : >one<!!>\r");
}

// The commands' notices: displayed tells the data block's observers once; highlighted and chart
// tags tell them, then the workspace's own; a target without a data block changes nothing.
TEST_F(TagDisplayTest, SettingCommandsSetTheirValueAndSendTheirNotices) {
    struct Observer : IObserver {
        IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
        void AddRef() const override {}
        void Release() const override {}
        void Update(ClassID change, ISubject*, ProtocolID protocol, void*) override {
            char text[48];
            std::snprintf(text, sizeof text, "0x%X on 0x%X", change.Get(), protocol.Get());
            heard.push_back(text);
        }
        std::vector<std::string> heard;
    } observer;
    const UIDRef workspace = WorkspaceUtils::GetDocWorkspace(fDB);
    InterfacePtr<ISubject> subject(workspace, UseDefaultIID());
    ASSERT_TRUE(subject);
    subject->AttachObserver(&observer, kTGPXDocPrefsProtocol, IID_IOBSERVER);
    subject->AttachObserver(&observer, kTGPXDocWorkspaceProtocol, IID_IOBSERVER);

    auto run = [&](ClassID cls, bool value, const UIDRef& target) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(cls));
        InterfacePtr<IBoolData>(cmd, UseDefaultIID())->Set(value);
        InterfacePtr<IUIDData>(cmd, UseDefaultIID())->Set(target);
        return CmdUtils::ProcessCommand(cmd);
    };
    ASSERT_EQ(SetTagsDisplayed(1), kSuccess);
    EXPECT_TRUE(Prefs()->GetTagDisplayValue());
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"0x1B9B07 on 0xC3902"}));

    observer.heard.clear();
    ASSERT_EQ(run(kTGPXSetTagHilitedCmdBoss, false, workspace), kSuccess);
    EXPECT_FALSE(Prefs()->GetTagsHighlighted());
    EXPECT_EQ(UndoManager::UndoNames(fDB).front().GetUTF8String(), "0x1B9B00kTGPXSetTagHilitedSequenceStringKey");
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"0x1B9B09 on 0xC3902", "0x1B9B09 on 0x244"}));

    observer.heard.clear();
    ASSERT_EQ(SetTolveChartTagsDisplayed(0), kSuccess);
    EXPECT_FALSE(Prefs()->GetChartTagsDisplayed());
    EXPECT_EQ(observer.heard, (std::vector<std::string>{"0x1B9B21 on 0xC3902", "0x1B9B21 on 0x244"}));

    // A page item carries no data block: nothing changes, and the command succeeds.
    const UIDRef frame = NewFrame();
    EXPECT_EQ(run(kTGPXSetTagHilitedCmdBoss, true, frame), kSuccess);
    EXPECT_FALSE(Prefs()->GetTagsHighlighted());
    subject->DetachObserver(&observer, kTGPXDocPrefsProtocol, IID_IOBSERVER);
    subject->DetachObserver(&observer, kTGPXDocWorkspaceProtocol, IID_IOBSERVER);
}

TEST_F(TagDisplayTest, SettersWithoutADocumentAnswerOne) {
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = nullptr;
    fDB = nullptr;
    EXPECT_EQ(SetTagsDisplayed(1), 1);
    EXPECT_EQ(SetTolveChartTagsDisplayed(1), 1);
}

// Installed twice it is registered once; removed without being installed it does nothing; it takes
// over only its one command class.
TEST_F(TagDisplayTest, TheInterceptorRegistersOnce) {
    InterfacePtr<ITGPXCommandInterceptor> interceptor(
        CreateObject2<ITGPXCommandInterceptor>(kTGPXCommandInterceptorBoss));
    ASSERT_TRUE(interceptor);
    const int32 before = CmdUtils::CountInterceptors();
    interceptor->Remove();
    EXPECT_EQ(CmdUtils::CountInterceptors(), before);
    interceptor->Install();
    interceptor->Install();
    EXPECT_TRUE(interceptor->IsInstalled());
    EXPECT_EQ(CmdUtils::CountInterceptors(), before + 1);
    // Other commands run as ever.
    EXPECT_EQ(SetTagsDisplayed(1), kSuccess);
    EXPECT_EQ(GetTagsDisplayed(), 1);
    auto* asInterceptor = dynamic_cast<ICommandInterceptor*>(interceptor.get());
    ASSERT_NE(asInterceptor, nullptr);
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kTGPXSetTagDisplayedCmdBoss));
    EXPECT_EQ(asInterceptor->InterceptCommand(cmd, ICommandInterceptor::kBeforeDo), ICommandInterceptor::kNotHandled);
    interceptor->Remove();
    EXPECT_FALSE(interceptor->IsInstalled());
    EXPECT_EQ(CmdUtils::CountInterceptors(), before);
}

// ---- Tag frames ----------------------------------------------------------------------------------

class TagFrameTest : public TagDisplayTest {
protected:
    // A text frame as imported layouts mark their tag frames, with `text`.
    UIDRef TagFrame(const char* text) const {
        const UIDRef story = NewStory(text);
        const UIDRef frame = NewFrame();
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
        GraphicAttributes attributes;
        attributes.strokeSwatch = WorkspaceUtils::CreateProcessSwatch(fDB, CMYKValues{0, 100, 0, 0});
        attributes.strokeWeight = 10;
        attributes.nonPrinting = true;
        EXPECT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(frame), attributes,
                                                    GraphicAttributes::kStroke | GraphicAttributes::kStrokeWeight |
                                                        GraphicAttributes::kNonPrinting),
                  kSuccess);
        return frame;
    }
};

TEST_F(TagFrameTest, ATagFrameIsAnUnlockedMarkedTextFrameHoldingTheMarker) {
    const UIDRef frame = TagFrame("<BT>Name _VRQTAGGEDTEXT_");
    ASSERT_EQ(WorkspaceUtils::GetSwatchName(fDB, WorkspaceUtils::CreateProcessSwatch(fDB, CMYKValues{0, 100, 0, 0}))
                  .GetUTF8String(),
              "C=0 M=100 Y=0 K=0");
    EXPECT_EQ(IsTagFrame(frame), 1);

    struct Change {
        const char* what;
        void (*apply)(const UIDRef& frame, IDataBase* db);
    };
    const Change changes[] = {
        {"locked", [](const UIDRef& f, IDataBase*) { ASSERT_EQ(LayoutUtils::SetLocked(UIDList(f), true), kSuccess); }},
        {"printing",
         [](const UIDRef& f, IDataBase*) {
             GraphicAttributes a;
             ASSERT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(f), a, GraphicAttributes::kNonPrinting), kSuccess);
         }},
        {"9.99 pt",
         [](const UIDRef& f, IDataBase*) {
             GraphicAttributes a;
             a.strokeWeight = 9.99;
             ASSERT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(f), a, GraphicAttributes::kStrokeWeight), kSuccess);
         }},
        {"another swatch",
         [](const UIDRef& f, IDataBase* db) {
             GraphicAttributes a;
             a.strokeSwatch = WorkspaceUtils::CreateProcessSwatch(db, CMYKValues{0, 100, 1, 0});
             ASSERT_EQ(LayoutUtils::SetGraphicAttributes(UIDList(f), a, GraphicAttributes::kStroke), kSuccess);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const UIDRef changed = TagFrame("_VRQTAGGEDTEXT_");
        c.apply(changed, fDB);
        EXPECT_EQ(IsTagFrame(changed), 0);
    }
    EXPECT_EQ(IsTagFrame(TagFrame("_VRQTAGGEDTEX_T")), 0);
    EXPECT_EQ(IsTagFrame(NewFrame()), 0);  // no text
    EXPECT_EQ(IsTagFrame(UIDRef()), 0);
}

}  // namespace
