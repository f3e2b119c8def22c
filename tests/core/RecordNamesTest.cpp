// Asking the user for record names, through the data-merge plug-in's get-name dialog (253) as the
// host shows it, answered by a person at the dialog, and the replace question answered from the
// alert queue; the names are looked up in the user's definitions loaded as start-up loads them.
#include "data/DataEngineFixture.h"

#include "DialogHelpers.h"
#include "GetNameDialog.h"
#include "GetNameRequest.h"
#include "PStrings.h"
#include "RecordNames.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;
using testing_helpers::Str;

// "Alpha" becomes current: a search criteria record "Crit", a variable link "Link" and a price
// style "Price". "Beta" is there to be named again.
const std::string kDefinitions = R"("Alpha" recordDefinition;
	VELMORAJNT signature;
	1:"Name" fieldName;
	"Name" keyField;
	"Crit" searchCriteria;
	"Link" extractionRecord;
	"Price" styleRecord;
"Beta" recordDefinition;
	VELMORAJNT signature;
	1:"Name" fieldName;
	"Name" keyField;
)";

const std::string kReplaceDDF = "A DDF named \"beta\" already exists. Use this name anyway?";

using DialogStep = std::function<void(DialogDriver&)>;

class RecordNamesTest : public DataEngineFixture {
protected:
    void SetUp() override {
        DataEngineFixture::SetUp();
        std::string current;
        ASSERT_EQ(LoadDefinitionsFile(kDefinitions, current), 0);
        ASSERT_EQ(current, "Alpha");
        // Each get-name dialog takes the next step; a dialog a step left open (a refused name) is
        // cancelled on its next round.
        DialogManager::SetHandler(kTGPXDialogPluginID, kGetNameDialogRsrcID, [this](DialogDriver& person) {
            if (person.Round() > 1) {
                fRefusedRounds.push_back(person.Round());
                EditBox(person)->GetSelection(fSelection.first, fSelection.second);
                person.Cancel();
                return;
            }
            fProposals.push_back(EditBox(person)->GetString().GetUTF8String());
            InterfacePtr<IControlView> root(person.GetDialog(), UseDefaultIID());
            fTitles.push_back(root->GetTitle().GetUTF8String());
            if (fSteps.empty()) {
                person.Cancel();
                return;
            }
            DialogStep step = fSteps.front();
            fSteps.pop_front();
            step(person);
        });
    }
    void TearDown() override {
        EXPECT_TRUE(fSteps.empty()) << "dialogs expected but not shown: " << fSteps.size();
        (void)FreeRecordDefinitions(0);
        DataEngineFixture::TearDown();
    }

    static InterfacePtr<ITextControlData> EditBox(DialogDriver& person) {
        return InterfacePtr<ITextControlData>(person.FindWidget(kGetNameEditWidgetID), UseDefaultIID());
    }
    static DialogStep TypeAndOk(const std::string& text) {
        return [text](DialogDriver& person) {
            EXPECT_TRUE(person.Type(kGetNameEditWidgetID, text)) << person.LastProblem();
            person.Ok();
        };
    }
    static DialogStep Ok() {
        return [](DialogDriver& person) { person.Ok(); };
    }
    static DialogStep Cancel() {
        return [](DialogDriver& person) { person.Cancel(); };
    }
    static std::vector<std::string> QuestionTexts() {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kQuestion) texts.push_back(alert.text);
        return texts;
    }
    static std::vector<std::string> ErrorTexts() {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kError) texts.push_back(alert.text);
        return texts;
    }
    static int32 GetNameDialogsShown() {
        int32 count = 0;
        for (const DialogRecord& record : DialogManager::Shown()) count += record.rsrcID == kGetNameDialogRsrcID;
        return count;
    }

    std::deque<DialogStep> fSteps;
    std::vector<std::string> fProposals;
    std::vector<std::string> fTitles;
    std::vector<int32> fRefusedRounds;
    std::pair<int32, int32> fSelection{-1, -1};
};

}  // namespace

// A new definition named like an existing one: the question names "DDF" and the name; No asks
// again with the name given at the start; Cancel there ends cancelled with the name unchanged.
TEST_F(RecordNamesTest, ANewDefinitionNamedLikeAnExistingOneIsAskedAboutAndCanBeRenamedOrCancelled) {
    unsigned char name[kRecordNameSize];
    CStrToPStr(name, "Start");
    uint8 cancelled = 9;
    fSteps = {TypeAndOk("beta"), Cancel()};
    AlertLog::QueueAnswer(2);  // No
    EXPECT_EQ(AskUserRecordName(kRecordNameDefinition, name, &cancelled, 0, nullptr, nullptr), 0);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(Str(name), "Start");
    EXPECT_EQ(fProposals, (std::vector<std::string>{"Start", "Start"}));
    EXPECT_EQ(fTitles.front(), "Name of the new record");
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{kReplaceDDF});

    // Yes takes the name as typed; a name nothing has is taken without a question.
    AlertLog::Clear();
    fSteps = {TypeAndOk("beta")};
    AlertLog::QueueAnswer(1);  // Yes
    EXPECT_EQ(AskUserRecordName(kRecordNameDefinition, name, &cancelled, 0, nullptr, nullptr), 0);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(Str(name), "beta");
    EXPECT_EQ(QuestionTexts(), std::vector<std::string>{kReplaceDDF});

    AlertLog::Clear();
    fSteps = {TypeAndOk("Gamma")};
    EXPECT_EQ(AskUserRecordName(kRecordNameDefinition, name, &cancelled, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Str(name), "Gamma");
    EXPECT_TRUE(QuestionTexts().empty());
}

// A variable link's name is the caller's own, without a dialog: taken, Yes keeps it and No ends
// cancelled at once; field and function come back as given.
TEST_F(RecordNamesTest, AVariableLinksTakenNameIsConfirmedOrCancelledAtOnce) {
    struct Case {
        const char* name;
        int32 answer;  // 0: no question expected
        uint8 cancelled;
    };
    const std::vector<Case> cases = {{"link", 1, 0}, {"Link", 2, 1}, {"Other", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertLog::Clear();
        if (c.answer) AlertLog::QueueAnswer(c.answer);
        unsigned char name[kRecordNameSize];
        CStrToPStr(name, c.name);
        unsigned char field[kRecordNameSize];
        CStrToPStr(field, "Name");
        unsigned char function[kRecordNameSize];
        CStrToPStr(function, "Upper");
        uint8 cancelled = 9;
        EXPECT_EQ(AskUserRecordName(kRecordNameVariableLink, name, &cancelled, 0, field, function), 0);
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(Str(name), c.name);
        EXPECT_EQ(Str(field), "Name");
        EXPECT_EQ(Str(function), "Upper");
        const std::vector<std::string> expected =
            c.answer ? std::vector<std::string>{"A Variable Link named \"" + std::string(c.name) +
                                                "\" already exists. Use this name anyway?"}
                     : std::vector<std::string>{};
        EXPECT_EQ(QuestionTexts(), expected);
    }
    EXPECT_EQ(GetNameDialogsShown(), 0);
}

// Search criteria and price styles are looked up among their own records of the current
// definition, without regard to case.
TEST_F(RecordNamesTest, CriteriaAndStylesAreLookedUpInTheirOwnTables) {
    struct Case {
        int16 kind;
        const char* typed;
        const char* question;  // null: taken without one
    };
    const std::vector<Case> cases = {
        {kRecordNameSearchCriteria, "crit", "A Search Criteria named \"crit\" already exists. Use this name anyway?"},
        {kRecordNameSearchCriteria, "Price", nullptr},
        {kRecordNamePriceStyle, "PRICE", "A Price Style named \"PRICE\" already exists. Use this name anyway?"},
        {kRecordNamePriceStyle, "Crit", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AlertLog::Clear();
        if (c.question) AlertLog::QueueAnswer(1);
        fSteps = {TypeAndOk(c.typed)};
        unsigned char name[kRecordNameSize];
        CStrToPStr(name, "Untitled");
        uint8 cancelled = 9;
        EXPECT_EQ(AskUserRecordName(c.kind, name, &cancelled, 0, nullptr, nullptr), 0);
        EXPECT_EQ(cancelled, 0);
        EXPECT_EQ(Str(name), c.typed);
        EXPECT_EQ(QuestionTexts(), c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
    }
}

// Names of 1 to 31 characters: a 32nd cannot be typed; 31 are taken whole.
TEST_F(RecordNamesTest, ThirtyOneCharactersCanBeTypedAndThirtyTwoCannot) {
    const std::string longest(31, 'n');
    fSteps = {[&](DialogDriver& person) {
        EXPECT_FALSE(person.Type(kGetNameEditWidgetID, longest + "n"));
        EXPECT_NE(person.LastProblem().find("at most 31 characters"), std::string::npos) << person.LastProblem();
        EXPECT_EQ(EditBox(person)->GetString().GetUTF8String(), "Start") << "the box kept its text";
        EXPECT_TRUE(person.Type(kGetNameEditWidgetID, longest)) << person.LastProblem();
        person.Ok();
    }};
    unsigned char name[kRecordNameSize];
    CStrToPStr(name, "Start");
    uint8 cancelled = 9;
    EXPECT_EQ(AskUserRecordName(kRecordNameDefinition, name, &cancelled, 0, nullptr, nullptr), 0);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(Str(name), longest);
}

// A running status is handed back at once; without a name or a cancelled flag nothing is asked;
// a kind the questions do not know is refused.
TEST_F(RecordNamesTest, AStatusOrAMissingOutputAsksNothing) {
    unsigned char name[kRecordNameSize];
    CStrToPStr(name, "Beta");
    uint8 cancelled = 9;
    EXPECT_EQ(AskUserRecordName(kRecordNameDefinition, name, &cancelled, 7, nullptr, nullptr), 7);
    EXPECT_EQ(cancelled, 9);
    EXPECT_EQ(AskUserRecordName(kRecordNameDefinition, nullptr, &cancelled, 0, nullptr, nullptr), 0);
    EXPECT_EQ(AskUserRecordName(kRecordNameDefinition, name, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(AskUserRecordName(5, name, &cancelled, 0, nullptr, nullptr), kUnknownRecordNameKind);
    EXPECT_EQ(Str(name), "Beta");
    EXPECT_EQ(GetNameDialogsShown(), 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// The get-name dialog's checks on OK: a refused name shows its message once, is selected whole and
// keeps the dialog open (the test then cancels it, leaving the buffer as it was); a taken name is
// cut to the caller's buffer.
TEST_F(RecordNamesTest, TheGetNameDialogRefusesNamesOutsideItsRules) {
    struct Case {
        const char* what;
        int16 minimum;
        int16 maximum;
        bool anyCharacters;
        std::string proposal;
        int32 bufferSize;
        const char* error;  // null: taken
        std::string answer;
    };
    const std::string tooLong(32, 'x');
    const std::vector<Case> cases = {
        {"empty, minimum 0", 0, 32, false, "", 256, nullptr, ""},
        {"empty, minimum 1", 1, 32, false, "", 256, "The name is too short or holds a character that is not allowed.", ""},
        {"three bad characters", 1, 32, false, "a:b;c^", 256,
         "The name is too short or holds a character that is not allowed.", "a:b;c^"},
        {"bad characters allowed", 1, 32, true, "a:b;c^", 256, nullptr, "a:b;c^"},
        {"32 characters given", 1, 32, false, tooLong, 256, "The name is too long.", tooLong},
        {"cut to the buffer", 0, 6, false, "abcde", 4, nullptr, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlertLog::Clear();
        fRefusedRounds.clear();
        fSteps = {Ok()};
        unsigned char name[256];
        CStrToPStr(name, c.proposal.c_str());
        const int16 result =
            RunGetNameDialog(PMString("Title"), c.anyCharacters, c.minimum, c.maximum, name, c.bufferSize);
        EXPECT_EQ(result, c.error ? kGetNameCancelled : kGetNameOK);
        EXPECT_EQ(Str(name), c.answer);
        EXPECT_EQ(ErrorTexts(), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
        EXPECT_EQ(fRefusedRounds, c.error ? std::vector<int32>{2} : std::vector<int32>{});
        if (c.error) {
            EXPECT_EQ(fSelection, std::make_pair(int32(0), static_cast<int32>(c.proposal.size())))
                << "the refused name is selected";
        }
    }
    EXPECT_EQ(fTitles.back(), "Title");

    // No buffer: nothing is asked.
    EXPECT_EQ(RunGetNameDialog(PMString("Title"), false, 1, 32, nullptr, 256), kGetNameCancelled);

    // Only OK takes a name: a dialog closed from code, neither confirmed nor cancelled, is no answer.
    fSteps = {[](DialogDriver& person) { person.GetDialog()->Close(false); }};
    unsigned char name[256];
    CStrToPStr(name, "Kept");
    EXPECT_EQ(RunGetNameDialog(PMString("Title"), false, 1, 32, name, 256), kGetNameCancelled);
    EXPECT_EQ(Str(name), "Kept");
}
