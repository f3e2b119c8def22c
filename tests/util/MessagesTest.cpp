// Numbered messages, questions, error reports, the prompt and the requester's error file, shown
// through the host's alerts with the data-merge plug-in's string table loaded.
#include "EngineState.h"
#include "CAlert.h"
#include "ErrorFile.h"
#include "HostFixture.h"
#include "IDialog.h"
#include "IDocument.h"
#include "Messages.h"
#include "IIdleTask.h"
#include "ModuleRequest.h"
#include "IModuleInterface.h"
#include "PlugIn.h"
#include "PromptDialog.h"
#include "TestHelpers.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Texts of the data-merge plug-in's English string table that the tests show.
const std::string kPrefsResetText =
    "The preferences file of PX Tag Display was made by another version or is damaged. The preferences have "
    "been reset to their defaults.";

struct PStr {
    unsigned char bytes[256] = {0};
    // Text past the length byte fails the test rather than write past the buffer.
    explicit PStr(const std::string& text = std::string()) {
        const testing_helpers::P checked(text);
        std::memcpy(bytes, checked.bytes, sizeof bytes);
    }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
    operator unsigned char*() { return bytes; }
};

PMString Data(const std::string& text) {
    PMString s(text);
    s.SetTranslatable(false);
    return s;
}

std::string ErrorText(int16 number) {
    PStr text;
    GetErrorMessagePStr(text, number);
    return text.Text();
}

std::string InfoText(int16 number) {
    PStr text;
    GetMessagePStr(text, number);
    return text.Text();
}

// The data-merge plug-in, whose dialogs the prompt is one of.
constexpr PluginID kPXTagDisplayDialogs{0x1B9B00};

class MessagesTest : public HostFixture {
protected:
    // The data-merge plug-in holds the message tables and shows a pending status.
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        gEngineState.RequestRunActive = 0;
        gEngineState.RequesterWantsAlerts = 0;
        EXPECT_EQ(SetErrorFilePath(nullptr), 0);
        AlertLog::Clear();
    }
    void TearDown() override {
        EXPECT_EQ(SetErrorFilePath(nullptr), 0);
        HostFixture::TearDown();
    }

    const std::vector<AlertRecord>& Alerts() const { return AlertLog::Entries(); }
    std::string FileBytes(const std::string& path) const { return testing_helpers::ReadFile(path); }
    // Starts a run as the module request service does: error alerts only when asked for, and
    // the texts into a fresh error file.
    std::string BeginRequestedRun(bool wantsAlerts) {
        const std::string path = (fRoot / "requester-errors.txt").string();
        EXPECT_EQ(SetErrorFilePath(path.c_str()), 0);
        gEngineState.RequestRunActive = 1;
        gEngineState.RequesterWantsAlerts = wantsAlerts ? 1 : 0;
        return path;
    }
};

}  // namespace

// ---- Message texts ---------------------------------------------------------------------------

// A pending status is shown as the idle task and the request service show it: with the message
// parameter text as "^1" when there is one, else plainly (ShowPendingRunStatus does the same).
TEST_F(MessagesTest, EachStatusShowsItsTextWithItsParameterAndNumbersWithoutTextShowTheirNumber) {
    struct Case {
        int16 status;
        const char* param;  // null: no parameter text
        const char* expected;  // null: nothing is shown
    };
    const std::vector<Case> cases = {
        {1, nullptr, "The key directory of the record index could not be read."},
        {31, nullptr, "The data file does not exist."},
        {64, "Prices", "This document uses the record definition \"Prices\", which is not installed."},
        {205, "No such file or directory", "The file could not be opened (No such file or directory)."},
        {314, "12", "The record definitions text is damaged at line 12; the rest was kept."},
        // Its key ends in "Keyy".
        {363, nullptr, "The HTTP data module did not answer. Check that it is installed."},
        // Numbers no table gives a text: their number, never their key; a parameter has no marker.
        {234, nullptr, "error 234"},
        {99, "lost", "error 99"},
        {377, nullptr, "error 377"},
        // Outside 1 to 377 nothing is shown.
        {0, nullptr, nullptr},
        {378, "x", nullptr},
        {-6022, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        AlertLog::Clear();
        if (c.param) {
            PStr param(c.param);
            ReportErrorWithArgs(nullptr, c.status, param, nullptr, nullptr);
        } else {
            ReportError(nullptr, c.status);
        }
        if (!c.expected) {
            EXPECT_TRUE(Alerts().empty());
            continue;
        }
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].kind, CAlert::Kind::kError);
        EXPECT_EQ(Alerts()[0].text, c.expected);
    }
}

TEST_F(MessagesTest, KeysEndingInKeyyFindTheirTextsAndOutOfRangeNumbersHaveNone) {
    for (int16 number : {124, 234, 247, 328, 363})
        EXPECT_EQ(GetErrorMessageKey(number), "0x1B9B00kTGPXErrStr" + std::to_string(number) + "Keyy");
    for (int16 number : {65, 87, 88, 122, 158, 232})
        EXPECT_EQ(GetInfoMessageKey(number), "0x1B9B00kTGPXMsgStr" + std::to_string(number) + "Keyy");
    EXPECT_EQ(GetErrorMessageKey(377), "0x1B9B00kTGPXErrStr377Key");
    EXPECT_EQ(GetInfoMessageKey(236), "0x1B9B00kTGPXMsgStr236Key");

    EXPECT_EQ(ErrorText(201), kPrefsResetText);
    EXPECT_EQ(InfoText(65), "Page");
    EXPECT_EQ(InfoText(216), "Do you want to go on with this document?");
    EXPECT_EQ(InfoText(87), "message 87");
    EXPECT_EQ(InfoText(236), "The definition names UTF-8, but the data file is not UTF-8 text. Index it anyway?");

    for (int16 number : {0, -1, 378}) EXPECT_EQ(ErrorText(number), "") << number;
    for (int16 number : {0, 237}) EXPECT_EQ(InfoText(number), "") << number;

    // A stale destination is overwritten, not appended to.
    PStr text("stale");
    GetErrorMessagePStr(text, 0);
    EXPECT_EQ(text.Text(), "");
}

// The plug-in carries English texts only; a user working in another language sees them, since the
// host falls back to English for a key its language has no text for.
TEST_F(MessagesTest, OtherLanguagesShowTheEnglishTexts) {
    HostSettings::SetUILanguageName("German");
    ReportError(nullptr, 201);
    PStr param("3");
    ReportErrorWithArgs(nullptr, 314, param, nullptr, nullptr);
    ReportError(nullptr, 376);
    ASSERT_EQ(Alerts().size(), 3u);
    EXPECT_EQ(Alerts()[0].text, kPrefsResetText);
    EXPECT_EQ(Alerts()[1].text, "The record definitions text is damaged at line 3; the rest was kept.");
    EXPECT_EQ(Alerts()[2].text, "error 376");
    EXPECT_EQ(InfoText(18), "Default Definition");
}

// Every text the plug-in's string table holds, read from the plug-in file the host loaded, and
// every numbered message as it is shown: none is a key or holds one, and no key is listed twice
// (a second entry would hide the first).
TEST_F(MessagesTest, NoTextOfThePlugInsStringTableIsAKey) {
    std::string path;
    for (const LoadedPlugIn& p : HostSession::GetLoadedPlugIns())
        if (p.name == "VRQ PX Tag Display") path = p.path;
    ASSERT_FALSE(path.empty());
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << path;
    const auto getPlugIn = reinterpret_cast<GetPlugInFunc>(::dlsym(library, "GetPlugIn"));
    ASSERT_NE(getPlugIn, nullptr);
    const std::vector<StringTableDef>& tables = getPlugIn()->GetResources().strings;
    ASSERT_FALSE(tables.empty());
    size_t count = 0;
    for (const StringTableDef& table : tables) {
        std::set<std::string> keys;
        for (const StringEntry& entry : table.entries) {
            const std::string text = entry.text;
            EXPECT_EQ(text.find("Key"), std::string::npos) << entry.key << ": " << text;
            EXPECT_EQ(text.find("0x1B9B00k"), std::string::npos) << entry.key << ": " << text;
            EXPECT_TRUE(keys.insert(entry.key).second) << "listed twice: " << entry.key;
            ++count;
        }
    }
    ::dlclose(library);
    EXPECT_GT(count, 200u);

    for (int16 number = kFirstErrorMessage; number <= kLastErrorMessage; ++number) {
        const std::string text = ErrorText(number);
        EXPECT_FALSE(text.empty()) << number;
        EXPECT_EQ(text.find("Key"), std::string::npos) << number << ": " << text;
    }
    for (int16 number = kFirstInfoMessage; number <= kLastInfoMessage; ++number)
        EXPECT_EQ(InfoText(number).find("Key"), std::string::npos) << number;
}

// The data-merge plug-in itself, as the host runs it: a record definitions file damaged by a data
// block of an odd digit count leaves status 315 with the line at start-up, and the first idle tick
// shows it.
TEST_F(MessagesTest, ThePlugInShowsAStatusLeftAtStartUpWithItsParameter) {
    StopSession();
    const std::filesystem::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Record Definitions", std::ios::binary) << testing_helpers::DamagedDefinitionsText();
    RestartSession();
    AlertLog::Clear();
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].kind, CAlert::Kind::kError);
    EXPECT_EQ(Alerts()[0].text,
              "A data block of the record definitions text has an odd number of digits at line " +
                  std::to_string(testing_helpers::kDamagedDefinitionsLine) + ".");
}

// ---- Text helpers ----------------------------------------------------------------------------

TEST_F(MessagesTest, ReplaceCaretArgsGivesEachParameterTheFirstMarkerLeft) {
    struct Case {
        std::string text;
        std::vector<const char*> args;  // null: a missing parameter
        std::string expected;
    };
    const std::vector<Case> cases = {
        // ^0 is tried first, so the first parameter takes it wherever it stands.
        {"Missing ^1 in ^0", {"A", "B"}, "Missing B in A"},
        {"^0 ^1 ^2 ^3", {"a", "b", "c", "d"}, "a b c d"},
        // Missing parameters are skipped: the first given one is the first parameter.
        {"File ^1", {nullptr, "x.pdf"}, "File x.pdf"},
        // Leftover markers stay, parameters without a marker are dropped.
        {"^1 and ^2", {"one"}, "one and ^2"},
        {"no markers", {"lost"}, "no markers"},
        // Each parameter takes one marker only.
        {"^1^1", {"p", "q"}, "pq"},
    };
    for (const Case& c : cases) {
        PMString text = Data(c.text);
        std::vector<PMString> args;
        args.reserve(c.args.size());
        const PMString* p[4] = {};
        for (size_t i = 0; i < c.args.size(); ++i) {
            if (!c.args[i]) continue;
            args.push_back(Data(c.args[i]));
            p[i] = &args.back();
        }
        ReplaceCaretArgs(text, p[0], p[1], p[2], p[3]);
        EXPECT_EQ(text.GetUTF8String(), c.expected) << c.text;
    }
}

TEST_F(MessagesTest, ReplaceCaretArgsPStrDropsMarkersWithoutParameters) {
    struct Case {
        std::string text;
        const char* p1;
        const char* p2;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"^1 of ^2", "3", "7", "3 of 7"},
        // ^0 has no parameter in this form and disappears with its digit.
        {"^0 and ^1", "P", nullptr, " and P"},
        {"^2 missing", "P", nullptr, " missing"},
        {"a^xb", nullptr, nullptr, "ab"},
        {"100%^", nullptr, nullptr, "100%^"},
    };
    for (const Case& c : cases) {
        PStr text(c.text);
        PStr p1(c.p1 ? c.p1 : ""), p2(c.p2 ? c.p2 : "");
        ReplaceCaretArgsPStr(text, c.p1 ? p1.bytes : nullptr, c.p2 ? p2.bytes : nullptr, nullptr);
        EXPECT_EQ(text.Text(), c.expected) << c.text;
    }

    // The result keeps 255 characters.
    PStr text("^1^2");
    PStr p1(std::string(200, 'a')), p2(std::string(200, 'b'));
    ReplaceCaretArgsPStr(text, p1, p2, nullptr);
    EXPECT_EQ(text.Text(), std::string(200, 'a') + std::string(55, 'b'));
}

// ---- Error reports ---------------------------------------------------------------------------

TEST_F(MessagesTest, ReportsShowMessagesWithParametersEvenWithAlertsOff) {
    CAlert::SetShowAlerts(false);
    EXPECT_EQ(ReportError(nullptr, 201), 0);
    EXPECT_EQ(ReportError(PStr("Disk full"), 201), 0);
    PStr name("Prices");
    EXPECT_EQ(ReportErrorWithArgs(nullptr, 64, name, nullptr, nullptr), 1);
    const PMString path = Data("/tmp/x.prf");
    ReportErrorKeyWithArgs("0x1B9B00kTGPXPrefsFileWriteErrorKey", &path);
    const PMString a = Data("a"), c = Data("c");
    ReportErrorStringWithArgs(Data("^2 ^0 ^1"), &a, nullptr, &c);
    ReportErrorKey("0x1B9B00kTGPXErrStr349Key");
    // The switch is restored after each alert.
    EXPECT_FALSE(CAlert::GetShowAlerts());
    CAlert::SetShowAlerts(true);

    std::vector<std::string> texts;
    for (const AlertRecord& alert : Alerts()) {
        EXPECT_EQ(alert.kind, CAlert::Kind::kError);
        EXPECT_TRUE(alert.shown) << alert.text;
        texts.push_back(alert.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         kPrefsResetText,
                         "Disk full",
                         "This document uses the record definition \"Prices\", which is not installed.",
                         "The preferences file \"/tmp/x.prf\" could not be written.",
                         "c a ^1",
                         "The no-data text must not be empty.",
                     }));
}

TEST_F(MessagesTest, NumbersOutsideTheRangeReportNothing) {
    EXPECT_EQ(ReportError(nullptr, 0), 0);
    EXPECT_EQ(ReportError(nullptr, 378), 0);
    EXPECT_EQ(ReportError(PStr(""), -5), 0);
    PStr param("x");
    EXPECT_EQ(ReportErrorWithArgs(nullptr, 378, param, nullptr, nullptr), 0);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(MessagesTest, RequestedRunWritesEachErrorToTheFileAndShowsAlertsOnlyWhenAsked) {
    for (bool wantsAlerts : {false, true}) {
        SCOPED_TRACE(wantsAlerts ? "requester wants alerts" : "alerts suppressed");
        AlertLog::Clear();
        const std::string path = BeginRequestedRun(wantsAlerts);
        ReportError(PStr("abc"), 0);
        ReportError(PStr("abc"), 0);
        // "abc" CR LF "abc" CR LF
        EXPECT_EQ(FileBytes(path), std::string("\x61\x62\x63\x0D\x0A\x61\x62\x63\x0D\x0A"));
        EXPECT_EQ(Alerts().size(), wantsAlerts ? 2u : 0u);

        // A numbered message goes to the file with its parameters in place.
        PStr name("Prices");
        ReportErrorWithArgs(nullptr, 64, name, nullptr, nullptr);
        EXPECT_EQ(FileBytes(path).substr(10),
                  "This document uses the record definition \"Prices\", which is not installed.\r\n");

        // A question is no error: it shows whatever the requester asked for.
        AlertLog::QueueAnswer(2);
        EXPECT_FALSE(ConfirmAlertKey("0x1B9B00kTGPXMsgStr216Key", 1, 0));
        ASSERT_FALSE(Alerts().empty());
        EXPECT_EQ(Alerts().back().kind, CAlert::Kind::kQuestion);
    }

    // Once the run has ended, reports go back to alerts only.
    const std::string path = (fRoot / "requester-errors.txt").string();
    const std::string before = FileBytes(path);
    gEngineState.RequestRunActive = 0;
    AlertLog::Clear();
    ReportError(PStr("after"), 0);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(Alerts().size(), 1u);
}

// ---- The error file and the resource-check question ------------------------------------------

class ErrorFileTest : public MessagesTest {};

TEST_F(ErrorFileTest, LinesEndOnceInCRLF) {
    // No error file: nothing is written and nothing is wrong.
    EXPECT_EQ(AppendToErrorFile("abc", 3), 0);

    const std::string path = (fRoot / "errors.txt").string();
    std::ofstream(path, std::ios::binary) << "left by an earlier run";
    ASSERT_EQ(SetErrorFilePath(path.c_str()), 0);
    EXPECT_STREQ(GetErrorFilePath(), path.c_str());
    // Setting the path starts the file afresh.
    EXPECT_EQ(FileBytes(path), "");

    EXPECT_EQ(AppendToErrorFile("line\n", 5), 0);
    EXPECT_EQ(AppendToErrorFile("cr\r", 3), 0);
    EXPECT_EQ(AppendToErrorFile("", 0), 0);
    EXPECT_EQ(AppendToErrorFile("end", 3), 0);
    EXPECT_EQ(FileBytes(path), std::string("line\ncr\r\r\nend\r\n"));

    // A file that is replaced by a link while the run goes on is not written through the link.
    const std::string elsewhere = (fRoot / "elsewhere.txt").string();
    std::ofstream(elsewhere, std::ios::binary) << "not the requester's";
    std::filesystem::remove(path);
    std::filesystem::create_symlink(elsewhere, path);
    EXPECT_EQ(AppendToErrorFile("abc", 3), -1);
    EXPECT_EQ(FileBytes(elsewhere), "not the requester's");
}

// Request 1204 names a path that another module or a script chose. Whatever is there other than
// a regular file of one name is refused with -1 and left exactly as it was, the run gets no error
// file, and request 1214 then writes nowhere.
TEST_F(ErrorFileTest, ErrorFileRequestRefusesWhatIsNoPlainFile) {
    namespace fs = std::filesystem;
    const fs::path victim = fRoot / "victim.txt";
    const std::string kept = "someone else's data";
    std::ofstream(victim, std::ios::binary) << kept;
    fs::create_directories(fRoot / "folder" / "inside");
    fs::create_symlink(victim, fRoot / "link");
    fs::create_symlink(fRoot / "not-there.txt", fRoot / "dangling");
    fs::create_hard_link(victim, fRoot / "hard-link");
    ASSERT_EQ(::mkfifo((fRoot / "pipe").c_str(), 0600), 0);

    // Sends 1204 (and then 1214) to the data-merge plug-in's merge-mode face, as the rules plug-in
    // would.
    InterfacePtr<IModuleInterface> face(Session(), InterfaceID(0x1B9B08));
    ASSERT_TRUE(face);
    auto send = [&face](int32 opcode, const void* s0, const void* s1) {
        alignas(8) unsigned char status[368] = {};
        std::vector<unsigned char> args(2440, 0);
        std::memcpy(args.data() + 584, &s0, sizeof s0);
        std::memcpy(args.data() + 592, &s1, sizeof s1);
        TGPXModuleRequest block(kModuleAbsentResult, opcode, status, args.data());
        face->HandleRequest(block.Bytes());
        EXPECT_EQ(block.GetResult(), 0);
        int32 result;
        std::memcpy(&result, status, sizeof result);
        return result;
    };
    const char line[] = "a line";
    const int32 lineLength = 6;

    const struct {
        fs::path path;
        const char* what;
    } refused[] = {
        {fRoot / "link", "a link to a regular file"},
        {fRoot / "dangling", "a link to nothing"},
        {fRoot / "hard-link", "a second name of a file"},
        {fRoot / "folder", "a folder"},
        {fRoot / "pipe", "a pipe"},
        {"/dev/null", "a device"},
        {fRoot / "no-such-folder" / "errors.txt", "a place where no file can be made"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(send(1204, c.path.c_str(), nullptr), -1);
        EXPECT_EQ(send(1214, line, &lineLength), 0) << "no error file: nothing is written";
        EXPECT_EQ(FileBytes(victim.string()), kept);
    }
    EXPECT_TRUE(fs::is_symlink(fRoot / "link"));
    EXPECT_TRUE(fs::is_symlink(fRoot / "dangling"));
    EXPECT_FALSE(fs::exists(fRoot / "not-there.txt"));
    EXPECT_EQ(fs::hard_link_count(victim), 2u);
    EXPECT_TRUE(fs::exists(fRoot / "folder" / "inside"));
    EXPECT_EQ(fs::status(fRoot / "pipe").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    EXPECT_FALSE(fs::exists(fRoot / "no-such-folder"));

    // A regular file is emptied (a missing one made) and takes the lines.
    for (const char* name : {"victim.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        const fs::path own = fRoot / name;
        if (fs::exists(own)) fs::remove(fRoot / "hard-link");
        EXPECT_EQ(send(1204, own.c_str(), nullptr), 0);
        EXPECT_EQ(FileBytes(own.string()), "");
        EXPECT_EQ(send(1214, line, &lineLength), 0);
        EXPECT_EQ(FileBytes(own.string()), "a line\r\n");
    }
    EXPECT_EQ(send(1204, "", nullptr), 0);
}

TEST_F(ErrorFileTest, ResourceCheckQuestionListsWhatWasFound) {
    struct Case {
        char requester[5];
        uint8 links, overset, fonts, flag4, flag5;
        std::vector<int16> messages;
    };
    const std::vector<Case> cases = {
        {"ZazD", 0, 0, 1, 0, 0, {212, 215, 216}},
        {"ZazD", 1, 1, 0, 1, 1, {212, 213, 214, 235, 216}},
        // The fourth finding counts for "ZazD" alone, the fifth for "AQMf" and "AQMh".
        {"AQMf", 0, 0, 0, 1, 1, {212, 234, 216}},
        {"AQMh", 0, 0, 0, 0, 1, {212, 234, 216}},
        {"AQMw", 0, 0, 0, 1, 1, {212, 216}},
    };
    for (const Case& c : cases) {
        AlertLog::Clear();
        std::string expected;
        for (int16 number : c.messages) expected += InfoText(number);
        const uint32 code = MakeModuleCode(c.requester);
        // Unanswered, the question takes "Yes" (which strict mode records).
        EXPECT_EQ(ConfirmResourceProblems(code, c.links, c.overset, c.fonts, c.flag4, c.flag5), 0);
        EXPECT_EQ(HostSession::TakeStrictViolations(),
                  std::vector<std::string>{"question alert with no queued answer: \"" + expected + "\""});
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0].kind, CAlert::Kind::kQuestion);
        EXPECT_EQ(Alerts()[0].text, expected) << c.requester;
        EXPECT_EQ(Alerts()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    }
    AlertLog::QueueAnswer(2);
    EXPECT_EQ(ConfirmResourceProblems(MakeModuleCode("ZazD"), 1, 0, 0, 0, 0), 1);
}

// ---- Questions and the prompt ----------------------------------------------------------------

TEST_F(MessagesTest, QuestionsShowWithAlertsOffAndAnswerTheFirstButton) {
    CAlert::SetShowAlerts(false);
    AlertLog::QueueAnswer(1);
    AlertLog::QueueAnswer(2);
    PStr message("Replace ^1 in ^2?");
    PStr a("A"), b("B");
    EXPECT_TRUE(ConfirmAlertPStrWithArgs(message, a, b, nullptr, 1, 2));
    EXPECT_FALSE(ConfirmAlert(Data("Go on?"), 0, 0));
    EXPECT_TRUE(ConfirmAlertPStr(PStr("Unanswered"), 0, 0));
    EXPECT_EQ(HostSession::TakeStrictViolations(),
              std::vector<std::string>{"question alert with no queued answer: \"Unanswered\""});
    EXPECT_FALSE(CAlert::GetShowAlerts());
    CAlert::SetShowAlerts(true);

    ASSERT_EQ(Alerts().size(), 3u);
    EXPECT_EQ(Alerts()[0].text, "Replace A in B?");
    EXPECT_EQ(Alerts()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(Alerts()[1].buttons, (std::vector<std::string>{"Continue", "Abort"}));
    for (const AlertRecord& alert : Alerts()) {
        EXPECT_EQ(alert.kind, CAlert::Kind::kQuestion);
        EXPECT_TRUE(alert.shown);
    }
    EXPECT_TRUE(Alerts()[2].answeredByDefault);
}

// What a person sees of the prompt dialog: its title, message, the buttons shown and the one
// with the focus (its number, 0 for none).
struct PromptSeen {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    int32 focus = 0;
};

PromptSeen SeePrompt(DialogDriver& prompt) {
    PromptSeen seen;
    InterfacePtr<IControlView> root(prompt.GetDialog(), UseDefaultIID());
    seen.title = root->GetTitle().GetUTF8String();
    InterfacePtr<ITextControlData> message(prompt.FindWidget(kPromptMessageWidgetID), UseDefaultIID());
    seen.message = message->GetString().GetUTF8String();
    for (int32 i = 0; i < kPromptButtonCount; ++i) {
        const IControlView* button = prompt.FindWidget(kPromptButtonWidgetIDs[i]);
        if (button->IsVisible()) seen.buttons.push_back(button->GetTitle().GetUTF8String());
        if (prompt.Focus() == kPromptButtonWidgetIDs[i]) seen.focus = i + 1;
    }
    return seen;
}

// The prompt is the plug-in's dialog 306: the person sees the message and the buttons, presses one,
// and its number less one is the answer. The continue/abort prompt after a missing-file prompt must
// not offer Choose File: its fourth answer would ask the caller to take a file nobody chose.
TEST_F(MessagesTest, PromptsShowTheirDialogAndAnswerTheButtonPressed) {
    struct DownloadStatus {
        int32 code;
        PMString message;
    } notFound{404, Data("Not Found")}, noDownload{-1, Data("ignored")};

    std::vector<PromptSeen> seen;
    std::vector<int32> presses = {4, 2, 3};
    bool hiddenRefused = false;
    DialogManager::SetHandler(kPXTagDisplayDialogs, kPromptDialogRsrcID, [&](DialogDriver& prompt) {
        seen.push_back(SeePrompt(prompt));
        if (seen.size() == 3) hiddenRefused = !prompt.Press(kPromptButtonWidgetIDs[3]);
        EXPECT_TRUE(prompt.Press(kPromptButtonWidgetIDs[presses[seen.size() - 1] - 1])) << prompt.LastProblem();
    });

    PStr link("Photo");
    EXPECT_EQ(ShowMissingFilePrompt("0x1B9B00kTGPXMsgStr90Key", Data("a.jpg"), link.bytes, &notFound), 3);
    EXPECT_EQ(ShowMissingFilePrompt("0x1B9B00kTGPXMsgStr90Key", Data("b.jpg"), link.bytes, &noDownload), 1);
    const PMString file = Data("c.pdf");
    EXPECT_EQ(ShowContinueAbortPrompt("0x1B9B00kTGPXMsgStr90Key", &file), 2);
    EXPECT_TRUE(hiddenRefused);

    ASSERT_EQ(seen.size(), 3u);
    const std::string ask = ". Continue without it, abort the merge, stop asking, or choose the file?";
    EXPECT_EQ(seen[0].message, "The file \"a.jpg\" of \"Photo\" could not be found [Not Found]" + ask);
    EXPECT_EQ(seen[1].message, "The file \"b.jpg\" of \"Photo\" could not be found" + ask);
    EXPECT_EQ(seen[2].message, "The file \"c.pdf\" of \"^1\" could not be found^2" + ask);
    const std::vector<std::string> four = {"Continue", "Abort", "Don't Ask Again", "Choose File..."};
    EXPECT_EQ(seen[0].buttons, four);
    EXPECT_EQ(seen[1].buttons, four);
    EXPECT_EQ(seen[2].buttons, std::vector<std::string>(four.begin(), four.begin() + 3));
    for (const PromptSeen& prompt : seen) {
        EXPECT_EQ(prompt.title, "PX Tag Display");
        EXPECT_EQ(prompt.focus, 1);  // Continue is chosen at first
    }
    EXPECT_TRUE(Alerts().empty());  // no question alert stands in for the dialog any more
}

// A queued answer presses a button as a handler does; a prompt nobody answers is cancelled (which
// the strict session records) and answers its first chosen button, Continue.
TEST_F(MessagesTest, APromptTakesAQueuedAnswerAndAnUnansweredOneContinues) {
    const PMString file = Data("c.pdf");
    DialogManager::QueueAnswer(kPXTagDisplayDialogs, kPromptDialogRsrcID, {{{kPromptButtonWidgetIDs[1], "press"}}, true});
    EXPECT_EQ(ShowContinueAbortPrompt("0x1B9B00kTGPXMsgStr90Key", &file), 1);
    EXPECT_EQ(ShowContinueAbortPrompt("0x1B9B00kTGPXMsgStr90Key", &file), 0);
    EXPECT_EQ(HostSession::TakeStrictViolations(),
              std::vector<std::string>{"modal dialog 0x1B9B00:306 found no answer: cancelled"});
    const std::vector<DialogRecord>& shown = DialogManager::Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].outcome, "closed");
    EXPECT_EQ(shown[1].outcome, "no answer");
}

// Without the data-merge plug-in there is no dialog to show: the user is told, nothing waits for
// an answer, and Continue stands.
TEST_F(MessagesTest, WithoutThePlugInThePromptSaysSoAndContinues) {
    const std::vector<std::string> ostrelOnly = {PlugIn("VRQ Ostrel")};
    RestartSession(nullptr, &ostrelOnly);
    AlertLog::Clear();
    const PMString file = Data("c.pdf");
    EXPECT_EQ(ShowContinueAbortPrompt("0x1B9B00kTGPXMsgStr90Key", &file), 0);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].kind, CAlert::Kind::kError);
    EXPECT_TRUE(DialogManager::Shown().empty());
}

TEST_F(MessagesTest, FrontDocumentIsTheHostsFrontDocument) {
    EXPECT_EQ(GetFrontDocument(), nullptr);
    IDocument* first = DocumentManager::NewDocument(Data("First"));
    IDocument* second = DocumentManager::NewDocument(Data("Second"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetFrontDocument(), second);
    DocumentManager::SetFrontDocument(first);
    EXPECT_EQ(GetFrontDocument(), first);
}
