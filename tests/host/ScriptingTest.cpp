// Scripting as the command file and scripts reach it: the test plug-in's providers ('XXsd' on page
// items, 'XXvl' on text through the attribute script utility), the host's base provider, and
// scripts run by the scripting-support module with its limits.
#include "HostFixture.h"
#include "PubhostRun.h"

#include "CommandFile.h"
#include "IDocument.h"
#include "ITableModel.h"
#include "LayoutUtils.h"
#include "ScriptUtils.h"
#include "TextComposer.h"
#include "TextUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sstream>

namespace {

// Drives scripting the way a job does: a test hands one command line to the command file, then
// checks the return code, the printed text, the document and the list of undo names. Lines either
// get and set a property directly or run a script file written into the fixture's folder, and both
// ways end at the same providers. Each test starts with a new document holding one frame and one
// story. The output buffer is shared and holds only the latest line's text, and script limits stay
// in force from one run to the next within a test.
class ScriptingTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
    // The module is named as a single file beside the test plug-in folder. Without it the script
    // verb is refused, as ScriptingWithoutModuleTest shows, while the property verbs belong to the
    // host.
    std::vector<std::string> PlugInFiles() const override { return {Module("VRQ Scripting Support Module")}; }

    void SetUp() override {
        // The base set-up comes first because the document is created in the session it starts. A
        // failed assertion below keeps the test body from running.
        HostFixture::SetUp();
        fDoc = DocumentManager::NewDocument(PMString("Scripts"));
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
        fItem = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(0, 0, 100, 100));
        ASSERT_TRUE(fItem.GetUID() != kInvalidUID);
        // The story ends with a closing return that is not in this literal, so its length is 7:
        // indices 0 to 5 are the letters and index 6 is the return. The ranges in the tests count
        // on this.
        ASSERT_EQ(InSequence([&] { fStory = TextUtils::CreateStory(fDB, WideString("abcdef")); }), kSuccess);
    }

    // Runs one command line; the output lands in fOut.
    ErrorCode Run(const std::string& line) {
        // Clearing first keeps a check from matching text of an earlier line. It also means that
        // output must be checked or copied before the next Run().
        fOut.str("");
        return CommandFile::RunLine(line, fOut);
    }
    std::string Out() const { return fOut.str(); }
    // Builds the word by which a command line names an object, \"#\" and its UID. A story's word
    // can be followed by :start:length to name a range of its text.
    std::string ItemWord() const { return "#" + std::to_string(fItem.GetUID().Get()); }

    std::string WriteScript(const std::string& name, const std::string& text) {
        // An existing file of the same name is overwritten, so loops can reuse one name. The
        // stream is a temporary and is closed at the end of its statement, before the path is
        // handed out. Binary mode keeps the byte count exact, which the file size test needs.
        const std::string path = (fRoot / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // This pointer and fDB belong to the document made in SetUp(). A test that runs the close line
    // must not use them afterwards.
    IDocument* fDoc = nullptr;
    IDataBase* fDB = nullptr;
    UIDRef fItem;
    UIDRef fStory;
    std::ostringstream fOut;
};

TEST_F(ScriptingTest, ProviderPropertyIsReadSetAsOneUndoStepAndUndone) {
    ASSERT_EQ(Run("script-get " + ItemWord() + " XXsd"), kSuccess) << Out();
    // A property that was never set reads as an empty string and still succeeds.
    EXPECT_NE(Out().find("'XXsd' = \"\""), std::string::npos) << Out();

    ASSERT_EQ(Run("script-set " + ItemWord() + " XXsd \"price list\""), kSuccess) << Out();
    ASSERT_EQ(Run("script-get " + ItemWord() + " XXsd"), kSuccess) << Out();
    EXPECT_NE(Out().find("'XXsd' = \"price list\""), std::string::npos) << Out();
    const std::vector<PMString> steps = UndoManager::UndoNames(fDB);
    ASSERT_FALSE(steps.empty());
    // The newest step comes first in the list, so front() is the set just made. The two reads of
    // the property add no step.
    EXPECT_EQ(steps.front().GetUTF8String(), "Set Script Property 'XXsd'");

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(Run("script-get " + ItemWord() + " XXsd"), kSuccess) << Out();
    EXPECT_NE(Out().find("'XXsd' = \"\""), std::string::npos) << Out();
}

TEST_F(ScriptingTest, ProviderPropertySurvivesSaveAndReopen) {
    const std::string path = (fRoot / "Scripted.pmh").string();
    ASSERT_EQ(Run("script-set " + ItemWord() + " XXsd kept"), kSuccess) << Out();
    ASSERT_EQ(Run("save-as \"" + path + "\""), kSuccess) << Out();
    ASSERT_EQ(Run("close"), kSuccess) << Out();
    ASSERT_EQ(Run("open \"" + path + "\""), kSuccess) << Out();
    // Only the UID number is taken from fItem here, since its database was closed above. The check
    // relies on an item keeping its UID through save and reopen.
    ASSERT_EQ(Run("script-get " + ItemWord() + " XXsd"), kSuccess) << Out();
    EXPECT_NE(Out().find("'XXsd' = \"kept\""), std::string::npos) << Out();
    ASSERT_EQ(Run("script-get document name"), kSuccess) << Out();
    // The document was called \"Scripts\" when it was made. The name now comes from the file,
    // without its extension.
    EXPECT_NE(Out().find("\"Scripted\""), std::string::npos) << Out();
}

TEST_F(ScriptingTest, RefusedSetIsTakenBackWithoutAnUndoStep) {
    ASSERT_EQ(Run("script-set " + ItemWord() + " XXsd kept"), kSuccess) << Out();
    // Counted after the good set, so the later comparison sees only what the refused one adds.
    const std::size_t steps = UndoManager::UndoNames(fDB).size();
    // The provider stores "fail" and then refuses it.
    EXPECT_NE(Run("script-set " + ItemWord() + " XXsd fail"), kSuccess);
    EXPECT_NE(Out().find("failed with 1"), std::string::npos) << Out();
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    ASSERT_EQ(Run("script-get " + ItemWord() + " XXsd"), kSuccess);
    // Because the provider had already stored \"fail\", reading \"kept\" shows that the change was
    // rolled back and not merely rejected before it was made.
    EXPECT_NE(Out().find("\"kept\""), std::string::npos) << Out();
}

TEST_F(ScriptingTest, UnhandledPropertiesFallThroughToTheBaseProvider) {
    const std::string story = "#" + std::to_string(fStory.GetUID().Get());
    // Ranges are start and length over the 7 characters of \"abcdef\" and its return: 1:3 gives
    // \"bcd\", 5:2 gives \"f\" and the return, and 5:3 would end at 8 and is refused. Property IDs
    // have four characters, which is why \"ID  \" is quoted to keep its two spaces and the
    // three-letter XXs gets the usage text.
    struct Case {
        std::string line;
        bool ok;
        std::string expected;
    } cases[] = {
        {"script-get " + ItemWord() + " clas", true, "= \"page item\""},
        {"script-get " + ItemWord() + " \"ID  \"", true, "= " + std::to_string(fItem.GetUID().Get())},
        {"script-get " + ItemWord() + " zzzz", false, "a page item has no property 'zzzz'"},
        {"script-get " + ItemWord() + " XXvl", false, "has no property 'XXvl'"},  // a text property
        {"script-get document name", true, "= \"Scripts\""},
        {"script-get app name", true, "= \"pubhost\""},
        {"script-get " + story + ":1:3 cont", true, "= \"bcd\""},
        {"script-get " + story + ":5:2 cont", true, "= \"f\r\""},
        {"script-get " + story + ":5:3 cont", false, "lies outside the story"},  // one past the end
        {"script-get " + story + " leng", true, "= 7"},
        {"script-get #99999 clas", false, "no script object #99999"},
        {"script-get " + ItemWord() + " XXs", false, "usage: script-get"},
        {"script-set " + ItemWord() + " clas x", false, "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Only success or failure is compared here; the expected text tells one kind of failure
        // from another.
        EXPECT_EQ(Run(c.line) == kSuccess, c.ok) << Out();
        EXPECT_NE(Out().find(c.expected), std::string::npos) << Out();
    }
}

TEST_F(ScriptingTest, ScriptReadsArgumentsAndReturnsItsResult) {
    const std::string path = WriteScript("a.jsx",
                                         "// reads the mode and answers for it\n"
                                         "args.answer = 40 + 2;\n"
                                         "'mode was ' + args.mode;\n");
    // The word mode=VDP reaches the script as args.mode. The value of the script's last expression
    // becomes the result, and what the script stores in args is reported back as text, so the
    // number 42 is printed as \"42\".
    ASSERT_EQ(Run("script " + path + " mode=VDP"), kSuccess) << Out();
    EXPECT_NE(Out().find("result \"mode was VDP\""), std::string::npos) << Out();
    EXPECT_NE(Out().find("args.answer = \"42\""), std::string::npos) << Out();
    std::string answer;
    // The arguments can still be read after the run has ended, so later code can pick up a
    // script's answer.
    ASSERT_TRUE(ScriptArguments::Get("answer", answer));
    EXPECT_EQ(answer, "42");
}

TEST_F(ScriptingTest, ScriptReachesHostObjectsThroughProviders) {
    // The text provider applies through the attribute script utility: one command per set.
    const std::string path = WriteScript(
        "objects.jsx",
        "var doc = app.activeDocument;\n"
        "var item = doc.item(" + std::to_string(fItem.GetUID().Get()) + ");\n"
        "item.set('XXsd', 'from script');\n"
        "var range = doc.item(" + std::to_string(fStory.GetUID().Get()) + ").text(1, 3);\n"
        "var before = range.get('XXvl');\n"
        "range.set('XXvl', 7);\n"
        "var after = range.get('XXvl');\n"
        "range.set('XXvl', null);\n"
        "[doc.get('name'), item.kind, before, after, range.get('XXvl'), doc.pageItems().length > 0].join('|');\n");
    const std::size_t steps = UndoManager::UndoNames(fDB).size();
    ASSERT_EQ(Run("script " + path), kSuccess) << Out();
    // The two empty fields are the XXvl reads before the set and after the removal: join() writes
    // null and undefined as nothing. The 7 between them shows that the set was visible inside the
    // same run.
    EXPECT_NE(Out().find("result \"Scripts|page item||7||true\""), std::string::npos) << Out();
    ASSERT_EQ(Run("script-get " + ItemWord() + " XXsd"), kSuccess);
    EXPECT_NE(Out().find("\"from script\""), std::string::npos) << Out();
    const std::vector<PMString> names = UndoManager::UndoNames(fDB);
    // The script made three separate changes, yet the list may grow by only one entry.
    ASSERT_EQ(names.size(), steps + 1) << "XXsd, XXvl set and XXvl removed are one run";
    EXPECT_EQ(names.front().GetUTF8String(), "Run Script 'objects.jsx'");
}

// Getting a story's contents and setting them back changes nothing, however often; a range over
// the whole story takes its text and keeps the closing return.
TEST_F(ScriptingTest, ContentsSetBackChangeNothing) {
    // A script expression, not a command word: it is pasted into the scripts below to reach the
    // story.
    const std::string story = "app.activeDocument.item(" + std::to_string(fStory.GetUID().Get()) + ")";
    // Reads up to the total length, so the closing return is part of every comparison.
    auto text = [&] { return TextUtils::GetText(fStory, 0, TextUtils::GetTotalLength(fStory)).GetUTF8String(); };
    // The whole range covers indices 0 to 6, return included. Setting 'xyz' there gives \"xyz\"
    // plus the kept return, and a text that already ends in a return does not get a second one.
    // The range 6:1 is the closing return alone, so 'g' lands before it and gives \"abcdefg\". The
    // doubled backslashes leave the escape for the script to read.
    struct Case {
        std::string script;
        std::string after;
    } cases[] = {
        {"var s = " + story + ";\ns.set('cont', s.get('cont'));\ns.set('cont', s.get('cont'));\n", "abcdef\r"},
        {"var s = " + story + ";\nvar r = s.text(0, s.get('leng'));\nr.set('cont', r.get('cont'));\n", "abcdef\r"},
        {"var s = " + story + ";\ns.text(0, s.get('leng')).set('cont', 'xyz');\n", "xyz\r"},
        {"var s = " + story + ";\ns.text(0, s.get('leng')).set('cont', 'x\\ry\\r');\n", "x\ry\r"},
        {"var s = " + story + ";\ns.text(6, 1).set('cont', 'g');\n", "abcdefg\r"},
        {"var s = " + story + ";\ns.set('cont', '');\n", "\r"},
    };
    const std::size_t steps = UndoManager::UndoNames(fDB).size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(Run("script " + WriteScript("cont.jsx", c.script)), kSuccess) << Out();
        EXPECT_EQ(text(), c.after);
        // Text set back is no change: no undo step.
        const bool changed = c.after != "abcdef\r";
        // Asserted because of the undo that follows: with no step of its own, this case would undo
        // something made earlier.
        ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + (changed ? 1 : 0));
        if (changed) {
            // Puts the text and the step count back, so each case starts from \"abcdef\" and the
            // count taken before the loop stays valid.
            ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        }
        EXPECT_EQ(text(), "abcdef\r");
    }
    // The command file's range over the whole story, one past it refused.
    const std::string word = "#" + std::to_string(fStory.GetUID().Get());
    ASSERT_EQ(Run("script-set " + word + ":0:7 cont q"), kSuccess) << Out();
    EXPECT_EQ(text(), "q\r");
    // The story is now \"q\" and its return, 2 characters long, so a range of 3 from index 0
    // reaches one past the end.
    EXPECT_NE(Run("script-set " + word + ":0:3 cont q"), kSuccess);
    EXPECT_NE(Out().find("lies outside the story"), std::string::npos) << Out();
}

// A story holding a table: its contents are its main text, the cells' text stays the table's; a
// story on a path is set like any other.
TEST_F(ScriptingTest, TablesAreScriptObjectsWhileTheirStoryHoldsThem) {
    UIDRef table;
    // The UIDRef is assigned inside the sequence and used after it, so the sequence's result is
    // checked before the table is touched.
    ASSERT_EQ(InSequence([&] { table = TextUtils::InsertTable(fStory, 3, 2, 2); }), kSuccess);
    ASSERT_TRUE(table.IsValid());
    const std::string word = "#" + std::to_string(table.GetUID().Get());
    // The object's kind is worked out from the UIDRef alone, without a command line.
    EXPECT_EQ(ScriptHost::ObjectOf(table).kind, ScriptObjectKind::kTable);
    struct Case {
        std::string line;
        bool ok;
        std::string expected;
    } cases[] = {
        {"script-get " + word + " clas", true, "= \"table\""},
        {"script-get " + word + " \"ID  \"", true, "= " + std::to_string(table.GetUID().Get())},
        {"script-get " + word + " XXsd", false, "a table has no property 'XXsd'"},  // a page item's
        {"script-set " + word + " clas x", false, "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line) == kSuccess, c.ok) << Out();
        EXPECT_NE(Out().find(c.expected), std::string::npos) << Out();
    }
    ASSERT_EQ(Run("script " + WriteScript("table.jsx", "app.activeDocument.item(" + std::to_string(table.GetUID().Get()) +
                                                           ").kind;\n")),
              kSuccess)
        << Out();
    // The stored result is the bare text. The quotes seen in other tests belong to the printed
    // form.
    EXPECT_EQ(ScriptHost::GetLastRun().result, "table");

    // Once its anchor has left the story, the table is no object a script can reach.
    ScriptObject object;
    std::string why;
    // Resolved while the table is still there and kept across the deletion. Resolving the word
    // afterwards would test the lookup and not what happens to an object a caller already holds.
    ASSERT_TRUE(ScriptHost::ResolveObject(word, object, why)) << why;
    // The index must be read before the deletion, as the table model is reached through the table
    // itself. One character at this index anchors the table in the story, so deleting it takes the
    // table out.
    const int32 anchor = InterfacePtr<ITableModel>(table, UseDefaultIID())->GetAnchorIndex();
    ASSERT_EQ(InSequence([&] { (void)TextUtils::DeleteText(fStory, anchor, 1); }), kSuccess);
    ScriptValue value;
    bool hasValue = false;
    // A held object that has left the document gets its own code, so a caller can tell it from a
    // property that is not supported.
    EXPECT_EQ(ScriptHost::GetProperty(object, MakeScriptID("clas"), value, hasValue), kScriptObjectGone);
}

TEST_F(ScriptingTest, ContentsOfStoriesHoldingTablesOrOnPaths) {
    UIDRef table;
    ASSERT_EQ(InSequence([&] {
                  table = TextUtils::InsertTable(fStory, 3, 1, 2);
                  (void)TextUtils::SetCellText(table, 0, 0, WideString("cell"));
              }),
              kSuccess);
    ASSERT_TRUE(table.IsValid());
    // Both texts are taken before the script runs. The main text leaves out the cells and the
    // closing return, which is why a return is added to it in the comparison below, while the full
    // text includes the cells.
    const std::string main = TextUtils::GetMainText(fStory);
    const std::string all = TextUtils::GetText(fStory).GetUTF8String();
    const std::string story = "app.activeDocument.item(" + std::to_string(fStory.GetUID().Get()) + ")";
    ASSERT_EQ(Run("script " + WriteScript("table.jsx", "var s = " + story + ";\n"
                                                         "s.set('cont', s.get('cont'));\n"
                                                         "s.set('cont', s.get('cont'));\n"
                                                         "s.get('cont');\n")),
              kSuccess)
        << Out();
    EXPECT_EQ(ScriptHost::GetLastRun().result, main + "\r");
    // Comparing the full text catches cell text copied into the main text, and the table lost or
    // moved, which the script's own result might not show.
    EXPECT_EQ(TextUtils::GetText(fStory).GetUTF8String(), all);
    // The old UIDRef still answers, so the set kept the existing table and did not build a new
    // one.
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 0), "cell");

    // A story set on a path takes a set of its contents like any other.
    const UIDRef path = TextComposer::CreatePathText(fItem, WideString("along"));
    ASSERT_TRUE(path.IsValid());
    const std::string onPath = "app.activeDocument.item(" + std::to_string(path.GetUID().Get()) + ")";
    ASSERT_EQ(Run("script " + WriteScript("path.jsx", "var p = " + onPath + ";\n"
                                                        "p.set('cont', p.get('cont'));\n"
                                                        "p.text(0, p.get('leng')).set('cont', 'round');\n")),
              kSuccess)
        << Out();
    // The range covers \"along\" and its return, and the return is kept, as in a story inside a
    // frame.
    EXPECT_EQ(TextUtils::GetText(path).GetUTF8String(), "round\r");
    // The same story must still be the one on the path: its text was changed in place.
    EXPECT_EQ(TextComposer::GetPathStory(fItem), path);
}

// A run is one undo step; a run that throws, stops at a limit or caught a refused change leaves
// the document as it was before it, with no undo step.
TEST_F(ScriptingTest, RunIsOneUndoStepOrNothing) {
    ASSERT_EQ(Run("script-set " + ItemWord() + " XXsd before"), kSuccess) << Out();
    // Touches a page item property, a text attribute and the story's contents, so a rollback has
    // to cover all three. Every failing tail comes after these lines and therefore fails with the
    // changes already made. The caught case also uses the variable doc declared here.
    const std::string changes = "var doc = app.activeDocument;\n"
                                "doc.item(" + std::to_string(fItem.GetUID().Get()) + ").set('XXsd', 'changed');\n"
                                "var s = doc.item(" + std::to_string(fStory.GetUID().Get()) + ");\n"
                                "s.text(0, 2).set('XXvl', 5);\n"
                                "s.set('cont', 'new text');\n";
    // Joins the item property, the text property and the story's text into one string to compare.
    // It calls Run() twice and so replaces the output; check the output of a script before calling
    // it.
    auto state = [&] {
        (void)Run("script-get " + ItemWord() + " XXsd");
        const std::string item = Out();
        (void)Run("script-get #" + std::to_string(fStory.GetUID().Get()) + ":0:2 XXvl");
        return item + Out() + TextUtils::GetText(fStory, 0, TextUtils::GetTotalLength(fStory)).GetUTF8String();
    };
    const std::string before = state();
    // The set above made a step of its own, which is already included in this count.
    const std::size_t steps = UndoManager::UndoNames(fDB).size();
    struct Case {
        std::string name;
        std::string tail;
        std::string message;
        // Long enough that only time.jsx, with its 300 ms, is meant to reach the time limit. In
        // memory.jsx each new string is twice as long as the last (1, 2, 4 and so on), so the
        // memory limit comes first.
        int64 timeLimitMs = 20000;
    } cases[] = {
        {"throws.jsx", "throw new Error('late');\n", "status -12005"},
        {"time.jsx", "while (true) {}\n", "status -12006", 300},
        {"memory.jsx", "var a = ['x']; for (;;) a.push(a[a.length - 1] + a[a.length - 1]);\n", "status -12007"},
        {"caught.jsx", "try { doc.item(" + std::to_string(fItem.GetUID().Get()) + ").set('XXsd', 'fail'); } catch (e) {}\n",
         "was caught by the script; the run is taken back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are milliseconds, then bytes. They stay set after the loop, so ok.jsx and
        // reads.jsx run under those of the last case.
        ScriptHost::SetLimits({c.timeLimitMs, 4 * 1024 * 1024});
        // This also holds for caught.jsx: the script itself ends normally, but a change refused by
        // a provider fails the run even when the script catches the error.
        EXPECT_NE(Run("script " + WriteScript(c.name, changes + c.tail)), kSuccess);
        EXPECT_NE(Out().find(c.message), std::string::npos) << Out();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    }
    ASSERT_EQ(Run("script " + WriteScript("ok.jsx", changes)), kSuccess) << Out();
    const std::string after = state();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("\"changed\""), std::string::npos) << after;
    EXPECT_NE(after.find("= 5"), std::string::npos) << after;
    EXPECT_NE(after.find("new text\r"), std::string::npos) << after;
    // Asserted so that the single undo below is known to take back this run, and all three of its
    // changes at once.
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(state(), before);
    // A run that changes nothing leaves no step.
    ASSERT_EQ(Run("script " + WriteScript("reads.jsx", "app.activeDocument.get('name');\n")), kSuccess) << Out();
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
}

// A run inside an enclosing sequence belongs to it: a run that ends well is part of its one undo
// step, and one that fails fails the sequence, which takes back its own changes with the run's.
TEST_F(ScriptingTest, RunInsideASequenceEndsWithIt) {
    // Has no variables and no result to check; it is used alone as the good script and with a
    // throw behind it as the failing one.
    const std::string set = "app.activeDocument.item(" + std::to_string(fItem.GetUID().Get()) + ").set('XXsd', 'run');\n";
    auto itemValue = [&] {
        (void)Run("script-get " + ItemWord() + " XXsd");
        return Out();
    };
    ASSERT_EQ(Run("script-set " + ItemWord() + " XXsd before"), kSuccess) << Out();
    const std::string before = itemValue();
    const std::size_t steps = UndoManager::UndoNames(fDB).size();

    const std::string failing = WriteScript("fails.jsx", set + "throw new Error('late');\n");
    // Keeps the script line's own code, since InSequence() returns the result of the whole
    // sequence. The test needs both.
    ErrorCode run = kSuccess;
    // The \"z\" is inserted before the script runs and succeeds by itself. Its absence afterwards
    // shows that the failed run took the enclosing sequence's earlier work with it.
    EXPECT_NE(InSequence([&] {
                  (void)TextUtils::ReplaceText(fStory, 0, 0, WideString("z"));
                  run = Run("script " + failing);
              }),
              kSuccess);
    EXPECT_NE(run, kSuccess);
    // The failure is reported through return values and must not stay behind in the global error
    // code, where the next sequence would find it.
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(itemValue(), before);
    EXPECT_EQ(TextUtils::GetText(fStory).GetUTF8String(), "abcdef\r");
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);

    const std::string good = WriteScript("good.jsx", set);
    EXPECT_EQ(InSequence([&] {
                  (void)TextUtils::ReplaceText(fStory, 0, 0, WideString("z"));
                  run = Run("script " + good);
              }),
              kSuccess);
    EXPECT_EQ(run, kSuccess) << Out();
    // The insertion by the sequence and the property set by the script are both kept, and the
    // count below shows that they share one step.
    EXPECT_EQ(TextUtils::GetText(fStory).GetUTF8String(), "zabcdef\r");
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    // One undo takes back both the script's change and the insertion around it.
    EXPECT_EQ(itemValue(), before);
    EXPECT_EQ(TextUtils::GetText(fStory).GetUTF8String(), "abcdef\r");
}

// Page items say what they are, where they lie and on which page; documents their file and pages.
TEST_F(ScriptingTest, PageItemsAndDocumentsAnswerWhereTheyAre) {
    const UIDRef page = LayoutUtils::GetNthPage(fDB, 0);
    // The rectangle is given relative to the page as left 10, top 20, right 110, bottom 70. The
    // script's answer is expected to come back to these four numbers.
    const UIDRef frame = LayoutUtils::CreateFrame(page, PMRect(10, 20, 110, 70));
    const UIDRef spread = LayoutUtils::GetSpread(page);
    UIDList layers(fDB);
    ASSERT_EQ(LayoutUtils::GetSpreadLayers(spread, layers), kSuccess);
    // Guards layers[0], which is read while the script text is being put together.
    ASSERT_GT(layers.Length(), 0);
    auto uid = [](const UIDRef& r) { return std::to_string(r.GetUID().Get()); };
    // Bounds are read as left, top, right, bottom. The page's left and top are subtracted from
    // both corners, so the result does not depend on where the page lies: 10, 20, 110, 70. A page
    // gives itself as its page. A spread has none, and a document not yet saved has no path, so
    // those two fields are empty in the joined text, the second at its very end.
    const std::string script =
        "var doc = app.activeDocument;\n"
        "function at(u) { return doc.item(u); }\n"
        "var f = at(" + uid(frame) + "), p = at(" + uid(page) + ");\n"
        "var fb = f.get('bnds'), pb = p.get('bnds');\n"
        "[f.kind, p.kind, at(" + uid(spread) + ").kind, at(" + std::to_string(layers[0].Get()) + ").get('clas'),\n"
        " fb[0] - pb[0], fb[1] - pb[1], fb[2] - pb[0], fb[3] - pb[1],\n"
        " f.get('ppag') == " + uid(page) + ", p.get('ppag') == " + uid(page) + ",\n"
        " at(" + uid(spread) + ").get('ppag'), doc.get('pgct'), doc.get('path')].join('|');\n";
    ASSERT_EQ(Run("script " + WriteScript("where.jsx", script)), kSuccess) << Out();
    EXPECT_NE(Out().find("result \"page item|page|spread|layer|10|20|110|70|true|true||1|\""), std::string::npos)
        << Out();

    (void)LayoutUtils::AddSpread(fDB, 2);
    const std::string path = (fRoot / "Where.pmh").string();
    ASSERT_EQ(Run("save-as \"" + path + "\""), kSuccess) << Out();
    ASSERT_EQ(Run("script-get document pgct"), kSuccess) << Out();
    // The document began with one page and the added spread brings two more.
    EXPECT_NE(Out().find("= 3"), std::string::npos) << Out();
    ASSERT_EQ(Run("script-get document path"), kSuccess) << Out();
    EXPECT_NE(Out().find("= \"" + path + "\""), std::string::npos) << Out();
    EXPECT_NE(Run("script-set " + ItemWord() + " bnds 1"), kSuccess);
    EXPECT_NE(Out().find("read-only"), std::string::npos) << Out();
}

// A number a script holds that is no finite number is refused before any provider sees it, alone
// or inside a list; the document keeps its value and gains no undo step.
TEST_F(ScriptingTest, SetsOfNumbersThatAreNotFiniteAreRefused) {
    // A script expression for three characters from index 1, shared by every script in this test.
    const std::string range = "app.activeDocument.item(" + std::to_string(fStory.GetUID().Get()) + ").text(1, 3)";
    // Gives the range a known value first, so that the final read can tell a refused set from one
    // that cleared the property.
    ASSERT_EQ(Run("script " + WriteScript("seven.jsx", range + ".set('XXvl', 7);")), kSuccess) << Out();
    const std::size_t steps = UndoManager::UndoNames(fDB).size();
    // These are pasted into the script as source text. In the last one 0 / 0 yields NaN two lists
    // deep, so the check has to go through nested lists and not only the outer one.
    for (const char* value : {"NaN", "Infinity", "-Infinity", "[1, [2, 0 / 0]]"}) {
        SCOPED_TRACE(value);
        EXPECT_NE(Run("script " + WriteScript("bad.jsx", range + ".set('XXvl', " + value + ");")), kSuccess);
        EXPECT_NE(Out().find("the value holds a number that is not finite"), std::string::npos) << Out();
    }
    ASSERT_EQ(Run("script " + WriteScript("get.jsx", range + ".get('XXvl');")), kSuccess) << Out();
    EXPECT_NE(Out().find("result \"7\""), std::string::npos) << Out();
    // The scripts that read the value and the refused sets leave the count where it was after the
    // 7 was stored.
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
}

TEST_F(ScriptingTest, FailingScriptsAreReportedAndTheHostGoesOn) {
    // Only the scripts that must run into the time limit get a short one: on a busy machine the
    // others (growing to the memory limit above all) could otherwise meet it first.
    struct Case {
        std::string name;
        std::string text;
        // Zero marks a script that has to succeed; its message is then looked for in the ordinary
        // output.
        int32 status;
        // Part of the expected output, with file name and line where they matter. A list of
        // exactly 65536 items passes the size check and fails later, at the property itself, while
        // 65537 is stopped by a RangeError. In list-huge.jsx the long array sits inside another
        // list, so nested items count too.
        std::string message;
        int32 timeLimitMs = 20000;
    } cases[] = {
        {"syntax.jsx", "var a = 1;\nvar b = ;\n", -12004, "syntax.jsx line 2: SyntaxError"},
        {"throws.jsx", "var a = 1;\n\nthrow new Error('boom');\n", -12005, "throws.jsx line 3: Error: boom"},
        {"loops.jsx", "while (true) {}\n", -12006, "time limit of 200 ms", 200},
        {"catches.jsx", "while (true) { try { while (true) {} } catch (e) {} }\n", -12006, "time limit", 200},
        {"grows.jsx", "var a = ['x']; for (;;) a.push(a[a.length - 1] + a[a.length - 1]);\n", -12007,
         "memory limit of 4194304 bytes"},
        {"host.jsx", "app.activeDocument.item(1).get('XXsd');\n", -12005, "cannot get 'XXsd' of the document"},
        // Lists handed to the host: at most 65536 items in all, whatever the array's length says.
        {"list-at.jsx", "var a = []; a.length = 65536;\napp.set('XXsd', a);\n", -12005,
         "list-at.jsx line 2: Error: cannot set 'XXsd' of the application"},
        {"list-past.jsx", "var a = []; a.length = 65537;\napp.set('XXsd', a);\n", -12005,
         "list-past.jsx line 2: RangeError: a value holds more than 65536 list items"},
        {"list-huge.jsx", "var a = []; a.length = 4294967295;\napp.set('XXsd', [[], a]);\n", -12005,
         "more than 65536 list items"},
        {"nofile.jsx", "typeof require + typeof print + typeof File;\n", 0, "result \"undefinedundefinedundefined\""},
        {"Compiled.JSXBIN", "@JSXBIN@ES@2.0@MyBbyBn0ABJAnASzBjBBneBjBAfBBB\n", -12003, "cannot run here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so the 200 ms of a looping script does not carry over to the
        // next. The size, 4 * 1024 * 1024, is the 4194304 bytes named in the memory message.
        ScriptHost::SetLimits({c.timeLimitMs, 4 * 1024 * 1024});
        const std::string path = WriteScript(c.name, c.text);
        EXPECT_EQ(Run("script " + path) == kSuccess, c.status == 0) << Out();
        if (c.status != 0) {
            EXPECT_NE(Out().find("status " + std::to_string(c.status)), std::string::npos) << Out();
        }
        EXPECT_NE(Out().find(c.message), std::string::npos) << Out();
    }
    // Names that are no script file: missing, a folder, a pipe (refused, not waited on).
    std::filesystem::create_directory(fRoot / "folder.jsx");
    // Opening a pipe that has no writer normally blocks, so a host that opened the path before
    // looking at what kind of file it is would hang here.
    ASSERT_EQ(::mkfifo((fRoot / "pipe.jsx").c_str(), 0600), 0);
    for (const char* name : {"missing.jsx", "folder.jsx", "pipe.jsx"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(Run("script " + (fRoot / name).string()), kSuccess);
        // All three share one status, different from those for scripts that were read and then
        // failed.
        EXPECT_NE(Out().find("status -12002"), std::string::npos) << Out();
    }
    // After all that, a script still runs.
    ASSERT_EQ(Run("script " + WriteScript("fine.jsx", "1 + 1")), kSuccess) << Out();
    EXPECT_NE(Out().find("result \"2\""), std::string::npos) << Out();
}

// Built-ins that loop inside the interpreter's own code (no script statement runs meanwhile) stop
// at the time limit too: a backtracking regular expression, sorting and joining large arrays.
// Each would otherwise run for minutes.
TEST_F(ScriptingTest, BuiltInsThatLoopForLongStopAtTheTimeLimit) {
    // Memory is raised to 64 MiB so that the large arrays run into the time limit and not into the
    // memory limit first.
    ScriptHost::SetLimits({200, 64 * 1024 * 1024});
    // The pattern finds no b, and the number of ways to split the letters between the two plus
    // signs doubles with each letter. The second script sorts about a million elements. In the
    // last one each join is a separate call, so time has to be counted over the whole run and not
    // per call.
    const char* const scripts[] = {
        "/(a+)+b/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa');\n",
        "var a = new Array(1000001).join('9,').split(',');\na.sort(); a.reverse(); a.sort();\n",
        "new Array(100000000).join('').length;\n",
        // The run's value turned into text: four thousand million empty items joined.
        "var a = []; a.length = 4294967295; a\n",
        "while (true) { new Array(100000).join('x'); }\n",
    };
    for (const char* text : scripts) {
        SCOPED_TRACE(text);
        EXPECT_NE(Run("script " + WriteScript("long.jsx", text)), kSuccess);
        EXPECT_NE(Out().find("status -12006"), std::string::npos) << Out();
        EXPECT_NE(Out().find("stopped after the time limit of 200 ms"), std::string::npos) << Out();
    }
    // Runs under the same 200 ms, so a stopped run must not leave its used-up time or its stop
    // request to the next one.
    ASSERT_EQ(Run("script " + WriteScript("fine.jsx", "6 * 7")), kSuccess) << Out();
    EXPECT_NE(Out().find("result \"42\""), std::string::npos) << Out();
}

TEST_F(ScriptingTest, ScriptFileLargerThanTheMemoryLimitIsNotRead) {
    const int64 limit = 64 * 1024;
    ScriptHost::SetLimits({2000, limit});
    // The two characters \"1;\" and limit - 2 spaces make exactly 65536 bytes; the other file has
    // one space more, 65537.
    const std::string atLimit = WriteScript("at.jsx", "1;" + std::string(limit - 2, ' '));
    const std::string pastLimit = WriteScript("past.jsx", "1;" + std::string(limit - 1, ' '));
    (void)Run("script " + atLimit);
    // Only the size refusal is ruled out. Whether this script finishes is left open, because the
    // same small limit also governs the memory it runs in.
    EXPECT_EQ(Out().find("larger than the memory limit"), std::string::npos) << Out();
    EXPECT_NE(Run("script " + pastLimit), kSuccess);
    EXPECT_NE(Out().find("status -12007"), std::string::npos) << Out();
    EXPECT_NE(Out().find("(65537 bytes) is larger than the memory limit of 65536 bytes"), std::string::npos) << Out();
}

TEST_F(ScriptingTest, ScriptVerbWords) {
    // In turn: no file, an argument without an equals sign, an argument with an empty name, a set
    // without a value and a get without a property. No a.jsx is written, so the words are checked
    // before a file is looked for.
    for (const char* bad : {"script", "script a.jsx novalue", "script a.jsx =x", "script-set app name",
                            "script-get app"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(Run(bad), kSuccess);
        EXPECT_NE(Out().find("usage:"), std::string::npos) << Out();
    }
}

// The host program, as a job runs it: the module loaded from the modules folder, a script run
// from the command file, and a failing script ending the file with its status.
TEST(ScriptingHostProgram, CommandFileRunsScriptsThroughTheModule) {
    namespace fs = std::filesystem;
    const fs::path dir = pubhost_run::FreshFolder("vrq-pubhost-scripts");
    std::ofstream(dir / "pre.jsx") << "args.mode == 'Catalog' ? '1' : '0';\n";
    std::ofstream(dir / "bad.jsx") << "\nnull.x;\n";
    // The expect line checks the output of the script before it. The third command fails and ends
    // the file, so the echo must not run and the program returns 1.
    std::ofstream(dir / "job.txt") << "script \"" << (dir / "pre.jsx").string() << "\" mode=Catalog\n"
                                   << "expect result \"1\"\n"
                                   << "script \"" << (dir / "bad.jsx").string() << "\"\n"
                                   << "echo not reached\n";
    std::string output;
    const int status = pubhost_run::RunScript(dir, {VRQ_MODULES_DIR}, dir / "job.txt", output);
    // The folder can go before the checks, since they use only the captured status and output.
    fs::remove_all(dir);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("script pre.jsx: result \"1\""), std::string::npos) << output;
    EXPECT_NE(output.find("script bad.jsx: status -12005: bad.jsx line 2: TypeError"), std::string::npos) << output;
    EXPECT_EQ(output.find("not reached"), std::string::npos) << output;
}

// Uses the same test plug-ins as ScriptingTest but names no module file, so the script verb exists
// with nothing behind it to run a script.
class ScriptingWithoutModuleTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
};

TEST_F(ScriptingWithoutModuleTest, ScriptVerbSaysTheModuleIsMissing) {
    std::ostringstream out;
    // No a.jsx exists here either; the missing module has to be what is reported, not the missing
    // file.
    EXPECT_NE(CommandFile::RunLine("script a.jsx", out), kSuccess);
    EXPECT_NE(out.str().find("the scripting-support module is not loaded"), std::string::npos) << out.str();
}

}  // namespace
