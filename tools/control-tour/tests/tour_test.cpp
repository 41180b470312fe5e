// The control tour's scripted runs, as a person drives the controls and the
// common dialogs: each script runs headless on a fresh device folder and must
// end with the answers the program printed. Their screenshots land in the
// test's own folder (the reference pictures are in ../screens).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"

namespace {

namespace fs = std::filesystem;

struct ScriptedRun {
    const char* screen;
    const char* expected;  // what the program prints, line by line
};

const ScriptedRun kRuns[] = {
    {"listview", "checked Bananas\nchecked Elderberries\nchecked Apples\nrenamed Cranberries\n"},
    {"icons", ""},
    {"controls", "tab 1\ndate 2024-03-21\n"},
    {"propsheet", "applied\napplied\nok\n"},
    {"toolbars", "command 300\ncommand 303\ncommand 301\ncommand 302\n"},
    {"tray", "hidden\ntapped 5001\ntapped 5000\ntapped 5001\n"},
    {"open", "open \\My Documents\\Sales 2024.xls\n"},
    {"saveas", "saved \\My Documents\\Reports\\q1.lu\nsaved \\My Documents\\Reports\\q1.lu\ncancelled\n"},
    {"pagesetup", "margins 1500 2500 2000 2500 paper 27940 x 21590\n"},
    {"print", "print pages 2-5 copies 3\n"},
    {"iconwidgets", "time 09:30\nclicked 1003\nclicked 1000\ntime 12:45\ntab 1\ntime cancelled 08:15\n"},
    {"fieldgrid",
     "tasks row 0 Call Ann\ntasks row 1 High\ntasks row 2 1/17/2024\ntasks row 3 10:15\npicker\n"
     "dialog row 0\ndialog ok\n"},
};

TEST(ControlTourTest, ScriptedRunsGiveTheirAnswers) {
    for (const ScriptedRun& run : kRuns) {
        SCOPED_TRACE(run.screen);
        device::ScopedTempDevice device;
        const fs::path scripts = fs::path(SUITE_SOURCE_DIR) / "tools/control-tour/scripts";
        device::ChildResult r = device::RunProgram({.program = "control-tour",
                                                    .device = device.dir(),
                                                    .scriptFile = scripts / (std::string(run.screen) + ".txt"),
                                                    .args = {run.screen}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, run.expected);
        EXPECT_TRUE(fs::exists(device.dir() / (std::string(run.screen) + ".png")));
    }
}

}  // namespace
