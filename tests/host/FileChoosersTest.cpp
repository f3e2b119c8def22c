// The headless file and folder choosers: answers from the queue, the must-exist and filter-index
// refusals, where a save chooser puts a name, the records tests read, and the command-file verbs.
#include "FileChoosers.h"
#include "HostFixture.h"
#include "CommandFile.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Plays the user's part in the file choosers by queueing answers in advance, then checks what each
// chooser returns and what it records. Every chooser shown takes the next queued answer, applies
// its own checks, and adds a record holding the title, filters, result and reason for a refusal.
// Queue, records and the folder where a save chooser starts outlive a single call, so the order of
// calls matters within a test. The last test reaches the same queue and records through
// command-file text.
class FileChoosersTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
    std::string Path(const std::string& name) const { return (fRoot / name).string(); }
    // Two entries, so 0 and 1 are the valid filter indexes and 2 is the first one out of range.
    const std::vector<FileFilter> kTwoFilters = {{"Data Files", "*.txt;*.csv"}, {"All Files", "*"}};
};

TEST_F(FileChoosersTest, OpenChooserRefusesWhatTheUserCouldNotHavePicked) {
    std::ofstream(Path("data.csv")) << "a,1\n";
    fs::create_directories(Path("folder"));
    struct Case {
        const char* name;
        std::string answer;
        // -1 queues no filter of its own, and the caller's index stays as it was.
        int32 queuedFilter;
        bool mustExist;
        bool chosen;
        int32 filterAfter;  // the caller's index after the chooser (it starts at 0)
        const char* why;
    };
    const std::vector<Case> cases = {
        {"an existing file", Path("data.csv"), -1, true, true, 0, ""},
        {"the last filter", Path("data.csv"), 1, true, true, 1, ""},
        {"one past the last filter", Path("data.csv"), 2, true, false, 0, "filter index 2 is not one of the 2 filters"},
        {"a missing file", Path("gone.csv"), -1, true, false, 0, "does not exist"},
        {"a missing file, must-exist off", Path("gone.csv"), -1, false, true, 0, ""},
        {"a folder", Path("folder"), -1, true, false, 0, "is a folder, not a file"},
        {"the user cancels", "", -1, true, false, 0, "cancelled by the user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's record, so that exactly one is expected below.
        FileChoosers::ClearShown();
        FileChoosers::QueueChoice(c.answer, c.queuedFilter);
        int32 filter = 0;
        // A refused or cancelled chooser must leave the caller's path as it was, which this marker
        // value makes visible.
        std::string path = "untouched";
        EXPECT_EQ(FileChoosers::ChooseFileToOpen(PMString("Pick data"), kTwoFilters, filter, c.mustExist, path),
                  c.chosen);
        EXPECT_EQ(path, c.chosen ? c.answer : "untouched");
        EXPECT_EQ(filter, c.filterAfter);
        ASSERT_EQ(FileChoosers::Shown().size(), 1u);
        const ChooserRecord& r = FileChoosers::Shown()[0];
        EXPECT_EQ(r.kind, ChooserRecord::Kind::kOpen);
        EXPECT_EQ(r.title, "Pick data");
        EXPECT_EQ(r.filters, kTwoFilters);
        EXPECT_EQ(r.chosen, c.chosen);
        // An empty `why` matches any text, so the rows that succeed check nothing here.
        EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
    }
    // Refused answers are used up as well, otherwise a row would receive the answer left by the
    // one before. With the queue empty, the next chooser returns false at once and says why.
    EXPECT_EQ(FileChoosers::PendingChoices(), 0);
    int32 filter = 0;
    std::string path;
    EXPECT_FALSE(FileChoosers::ChooseFileToOpen(PMString("Pick data"), kTwoFilters, filter, true, path));
    EXPECT_EQ(FileChoosers::Shown().back().why, "no answer queued");
}

TEST_F(FileChoosersTest, SaveChooserPlacesBareNamesAndFoldersAndAddsTheFiltersExtension) {
    fs::create_directories(Path("out"));
    // The first filter has a single pattern, so "export" becomes "export.ddf". The second has two,
    // which leaves no single extension to add, and "plain" stays as typed.
    const std::vector<FileFilter> ddf = {{"DDF Filter", "*.ddf"}, {"Any", "*.ddf;*.txt"}};
    const std::string userData = (fRoot / "UserData").string();
    struct Case {
        const char* name;
        std::string answer;
        int32 queuedFilter;
        std::string proposed;
        std::string expected;  // empty: cancelled
    };
    // The rows depend on their order: "second.ddf" lands in "out" only because the row before it
    // chose a file there. "new/" is never created; its trailing slash is enough to have it taken
    // as a folder, and the proposed name is added to it.
    const std::vector<Case> cases = {
        // Before any choice the chooser starts in the user data folder.
        {"a bare name", "export", -1, "Record Definitions.ddf", userData + "/export.ddf"},
        {"a whole path", Path("out/mine.ddf"), -1, "x.ddf", Path("out/mine.ddf")},
        // Then it starts where the last choice was.
        {"a bare name after a choice", "second.ddf", -1, "x.ddf", Path("out/second.ddf")},
        {"an existing folder", Path("out"), -1, "Record Definitions.ddf", Path("out/Record Definitions.ddf")},
        {"a new folder's path", Path("new/"), -1, "Proposed.ddf", Path("new/Proposed.ddf")},
        {"no extension, a filter of several patterns", Path("out/plain"), 1, "x.ddf", Path("out/plain")},
        {"a folder and no proposed name", Path("out"), -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileChoosers::QueueChoice(c.answer, c.queuedFilter);
        int32 filter = 0;
        std::string path;
        const bool chosen =
            FileChoosers::ChooseFileToSave(PMString("Export"), ddf, filter, PMString(c.proposed.c_str()), path);
        EXPECT_EQ(chosen, !c.expected.empty());
        EXPECT_EQ(path, c.expected);
        // Records pile up over the rows here, so the newest one is the row's own.
        const ChooserRecord& r = FileChoosers::Shown().back();
        EXPECT_EQ(r.kind, ChooserRecord::Kind::kSave);
        EXPECT_EQ(r.proposedName, c.proposed);
        EXPECT_EQ(r.path, c.expected);
        if (!chosen) {
            EXPECT_EQ(r.why, "no file name was given");
        }
    }
}

TEST_F(FileChoosersTest, CommandFileQueuesAnswersAndPrintsTheChoosersShown) {
    std::ostringstream out;
    // Queues three answers that the three choosers below take in the same order: a file with
    // filter index 1, a cancellation, and a folder.
    ASSERT_EQ(CommandFile::RunText("choose /data/prices.csv 1\ncancel-chooser\nchoose /data\n", out), kSuccess)
        << out.str();
    int32 filter = 0;
    std::string path;
    // Must-exist is off, so the test does not need /data/prices.csv on the machine.
    EXPECT_TRUE(FileChoosers::ChooseFileToOpen(PMString("Data file"), kTwoFilters, filter, false, path));
    // The queued index replaces the 0 passed in, and the record printed later shows it as "(filter
    // 1)".
    EXPECT_EQ(filter, 1);
    EXPECT_FALSE(FileChoosers::ChooseFileToSave(PMString("Export"), kTwoFilters, filter, PMString("a.txt"), path));
    EXPECT_TRUE(FileChoosers::ChooseFolder(PMString("Folder"), path));
    // The `choosers` command prints the records and the expect lines match that output, so it has
    // to come first.
    const std::string script =
        "choosers\n"
        "expect chooser open \"Data file\" [Data Files (*.txt;*.csv) | All Files (*)] -> /data/prices.csv (filter 1)\n"
        "expect chooser save \"Export\" [Data Files (*.txt;*.csv) | All Files (*)] name \"a.txt\" -> cancelled: "
        "cancelled by the user\n"
        "expect chooser folder \"Folder\" -> /data\n"
        "choosers\n";
    ASSERT_EQ(CommandFile::RunText(script, out), kSuccess) << out.str();
    EXPECT_TRUE(FileChoosers::Shown().empty());  // printed and forgotten

    // In turn: no path, a negative index, an index that is no number, a word too many, and an
    // argument to a verb that takes none.
    for (const char* bad : {"choose", "choose a -1", "choose a x", "choose a 1 2", "cancel-chooser now"}) {
        EXPECT_NE(CommandFile::RunLine(bad, out), kSuccess) << bad;
    }
    // A rejected line must not leave half a choice behind, where a later chooser would pick it up.
    EXPECT_EQ(FileChoosers::PendingChoices(), 0);
}

}  // namespace
