// Progress runs: what they record, their bounds, and Cancel pressed by a test or the command file
// while the plug-in's work runs.
#include "HostFixture.h"
#include "CommandFile.h"
#include "ProgressRun.h"
#include "../testplugin/TestPlugInMenus.h"

#include <sstream>

namespace {

using Lines = std::vector<std::string>;

class ProgressRunTest : public HostFixture {
protected:
    std::string Run(const std::string& text) {
        std::ostringstream out;
        EXPECT_EQ(CommandFile::RunText(text, out), kSuccess) << out.str();
        return out.str();
    }
};

TEST_F(ProgressRunTest, EveryUpdateIsRecordedAndValuesStayInTheRange) {
    {
        ProgressRun run("0x7E0000kTestBuildIndexKey", 0, 10);
        // The range's exact ends show as given; one past shows at the end.
        for (int32 value : {0, 10, 11, -1, 5}) run.SetPosition(value);
        EXPECT_EQ(run.GetPosition(), 5);
        run.SetTaskText(PMString("Story 2"));
        run.SetRange(20, 30);  // the value moves into the new range
        EXPECT_EQ(run.GetPosition(), 20);
        run.SetRange(8, 3);  // an end below the start: the single value 8
        run.SetPosition(9);
        EXPECT_EQ(ProgressLog::OpenRunCount(), 1);
        EXPECT_FALSE(run.WasCancelled());
    }
    EXPECT_EQ(ProgressLog::OpenRunCount(), 0);
    EXPECT_EQ(ProgressLog::Take(), Lines({"open 1 \"Building the index\" 0..10 cancel", "value 1 0", "value 1 10",
                                          "value 1 10", "value 1 0", "value 1 5", "text 1 \"Story 2\"",
                                          "range 1 20..30", "range 1 8..8", "value 1 8", "end 1"}));
    EXPECT_TRUE(ProgressLog::Take().empty());
}

TEST_F(ProgressRunTest, CancelReachesTheInnermostRunThatAllowsIt) {
    EXPECT_FALSE(ProgressLog::PressCancel());  // no run open
    {
        ProgressRun outer("Outer", 0, 2);
        {
            ProgressRun inner("Inner", 0, 2, false);
            EXPECT_TRUE(ProgressLog::PressCancel());  // refused: the inner run has no Cancel
            EXPECT_FALSE(inner.WasCancelled());
            inner.SetCancelEnabled(true);
            EXPECT_TRUE(ProgressLog::PressCancel());
            EXPECT_TRUE(ProgressLog::PressCancel());  // pressed twice: recorded once
            EXPECT_TRUE(inner.WasCancelled());
            inner.SetPosition(1);  // still recorded after the press
        }
        EXPECT_FALSE(outer.WasCancelled());
    }
    EXPECT_EQ(ProgressLog::Take(), Lines({"open 1 \"Outer\" 0..2 cancel", "open 2 \"Inner\" 0..2", "cancel 2 refused",
                                          "cancel 2", "value 2 1", "end 2 cancelled", "end 1"}));
}

TEST_F(ProgressRunTest, APlugInsWorkSeesCancelPressedAtAGivenUpdate) {
    InterfacePtr<ITestMenuControl> control(Session(), UseDefaultIID());
    struct Case {
        const char* press;  // the progress-cancel line before choosing Build Index
        const char* seen;   // what the component logged, or "" when it ran to the end
        size_t records;     // lines of progress-log
    };
    const Case cases[] = {
        {"progress-cancel 0\n", "progress cancelled at 0", 3},  // open, cancel, end
        {"progress-cancel 3\n", "progress cancelled at 3", 6},  // three values, then the press
        {"progress-cancel 10\n", "", 13},                       // after the last update: recorded, too late
        {"", "", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        control->Log().clear();
        const std::string log =
            Run(std::string(c.press) + "menu-choose \"Main:Plug-Ins:Data Merge:Build Index\"\nprogress-log\n");
        std::vector<std::string> done;
        for (const std::string& entry : control->Log()) {
            if (entry.rfind("progress", 0) == 0) done.push_back(entry);
        }
        EXPECT_EQ(done, *c.seen ? Lines({c.seen}) : Lines()) << log;
        EXPECT_EQ(static_cast<size_t>(std::count(log.begin(), log.end(), '\n')), c.records) << log;
        EXPECT_EQ(log.find("\ncancel ") != std::string::npos, *c.press != 0) << log;
    }
}

TEST_F(ProgressRunTest, ProgressCancelTakesOnlyACountOfUpdates) {
    for (const char* line : {"progress-cancel -1\n", "progress-cancel x\n", "progress-cancel 1 2\n"}) {
        std::ostringstream out;
        EXPECT_EQ(CommandFile::RunText(line, out), kFailure) << line;
        EXPECT_NE(out.str().find("usage: progress-cancel [UPDATES]"), std::string::npos) << out.str();
    }
}

}  // namespace
