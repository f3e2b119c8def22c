// The host program driving the test plug-in's dialogs and palette from a command file: queued
// answers, a modeless dialog set and printed, palettes, and a modal dialog nobody answers.
#include "PubhostRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the host program on command files and judges it by its exit status and output. Both tests
// go through Run, which writes the script into the fixture's folder and starts pubhost with the
// two plug-in folders. One test plays a long script that must end with status 0, its expect lines
// checking the state between commands; the other plays short wrong scripts that must each end with
// status 1. The folder is fresh for each test and removed after it.
class DialogProgram : public ::testing::Test {
protected:
    void SetUp() override { fDir = pubhost_run::FreshFolder("vrq-pubhost-dialogs"); }
    void TearDown() override { fs::remove_all(fDir); }

    // Runs pubhost with the real and the test plug-ins on `script`; answers its exit status.
    int Run(const std::string& script, std::string& output) {
        const fs::path job = fDir / "job.txt";
        // The temporary stream closes at the end of the statement, so the script is fully on disk
        // before pubhost starts. Truncating lets one test call Run several times with the same
        // file.
        std::ofstream(job, std::ios::trunc) << script;
        return pubhost_run::RunScript(fDir, {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}, job, output);
    }

    fs::path fDir;
};

TEST_F(DialogProgram, DrivesDialogsAndPalettesFromACommandFile) {
    std::string out;
    // Answers are queued before the dialog opens and used one per round: the empty name is
    // refused, "x" is accepted, hence rounds 2. Selections count from 0, so picking "Two" reads
    // back as selected=1. The short form 100 names the same dialog as 0x7E0000:100.
    EXPECT_EQ(Run("dialog-answer 0x7E0000:100 0x7E0D11=42 0x7E0D12=on 0x7E0D13=2 0x7E0D14=1 ok\n"
                  "dialog-open 0x7E0000:100\n"
                  "expect dialog 0x7E0000:100 ok\n"
                  "dialogs\n"
                  "expect dialog 0x7E0000:100 modal ok (rounds 1)\n"
                  "# an empty name is refused: the second answer corrects it\n"
                  "dialog-answer 100 0x7E0D11= ok\n"
                  "dialog-answer 100 0x7E0D11=x ok\n"
                  "dialog-open 100\n"
                  "dialogs\n"
                  "expect modal ok (rounds 2)\n"
                  "dialog-open 100 modeless\n"
                  "dialog-set 0x7E0D11=hello 0x7E0D13=Two\n"
                  "widgets\n"
                  "expect   text-edit 0x7E0D11 text=\"hello\"\n"
                  "expect   drop-down 0x7E0D13 selected=1 items \"One\" \"Two\" \"Three\"\n"
                  "expect     row 2 \"Gamma\" data=3\n"
                  "dialog-set 0x7E0D16=11 ok\n"
                  "expect the dialog stays open: focus 0x7E0D16\n"
                  "dialogs\n"
                  "expect dialog 0x7E0000:100 modeless open (rounds 0)\n"
                  "dialog-set cancel\n"
                  "dialogs\n"
                  "expect modeless cancelled\n"
                  "palette show 0x7E0D40\n"
                  "palettes\n"
                  "expect palette 0x7E0D40 0x7E0000:200 shown\n"
                  "palette dump 0x7E0D40\n"
                  "expect progress-bar 0x7E0D42 value=0 range 0..10\n"
                  "# nobody answers: the dialog is cancelled and the file goes on\n"
                  "dialog-open 100\n"
                  "expect dialog 100 cancelled\n"
                  "dialogs\n"
                  "expect modal no answer\n"
                  "echo done\n",
                  out),
              0)
        << out;
    // The echo is the last command, after the dialog that nobody answers, so its text shows that
    // the script went on to the end.
    EXPECT_NE(out.find("done"), std::string::npos) << out;
}

TEST_F(DialogProgram, RefusesWrongDialogWords) {
    // Each entry is a whole script with a part of the message it must produce. The modeless case
    // needs a valid first line, because dialog-set can only miss a widget once a dialog is open.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"dialog-answer 100 0x7E0D11=42\n", "usage: dialog-answer"},  // neither ok nor cancel
        {"dialog-answer 100 0x7E0D11 ok\n", "usage: dialog-answer"},
        {"dialog-open 0x7E0000:999\n", "no loaded plug-in has dialog resource 0x7E0000:999"},
        {"widgets\n", "no dialog is open"},
        {"dialog-open 100 modeless\ndialog-set 0x7E0DFF=1\n", "the dialog has no widget 0x7E0DFF"},
        {"palette show 0x7E0DFF\n", "no loaded plug-in has palette 0x7E0DFF"},
    };
    // One run per case, so an error in one script cannot hide the next. The trace names the
    // failing script, and EXPECT lets the remaining cases run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(Run(c.line, out), 1);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

}  // namespace
