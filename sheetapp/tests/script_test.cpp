// Lumo driven as a person would, through --headless --script: each scenario
// is a script in tests/scripts whose screenshots are compared with the
// reference pictures in tests/reference. The taskbar is left out (its clock
// shows the time of the run). LUMO_UPDATE_REFERENCES=1 writes the pictures
// of the run over the references (look at them before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "sheetapp/tests/reference_picture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(SUITE_SOURCE_DIR) / "sheetapp" / "tests";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the scenario's script, then its parts "<name>.2.txt", "<name>.3.txt"
// ... while they exist, each as a Lumo process of its own on the one device
// folder (one person, several starts of the program); the screenshots go to
// `out`. A folder "<name>.device" beside the script holds files the device
// starts with (the pictures a scenario shows).
void RunScenario(const std::string& name, const fs::path& root, const fs::path& out) {
    fs::create_directories(out);
    const fs::path files = kSource / "scripts" / (name + ".device");
    if (fs::exists(files)) fs::copy(files, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (int part = 1;; ++part) {
        const fs::path source = kSource / "scripts" / (name + (part == 1 ? "" : "." + std::to_string(part)) + ".txt");
        if (part > 1 && !fs::exists(source)) break;
        std::string script = ReadFile(source);
        for (size_t at = script.find("{OUT}"); at != std::string::npos; at = script.find("{OUT}", at))
            script.replace(at, 5, out.string());
        device::ChildResult run =
            device::RunProgram({.program = "Lumo", .device = root, .script = script, .shots = out});
        ASSERT_EQ(run.status, 0) << "the scripted run of " << source.filename() << " failed";
    }
}

void CompareWithReferences(const std::string& name, const fs::path& out) {
    const bool update = std::getenv("LUMO_UPDATE_REFERENCES") != nullptr;
    int compared = 0;
    for (const fs::directory_entry& shot : fs::directory_iterator(out)) {
        if (shot.path().extension() != ".png") continue;  // the scripts written for the runs
        const fs::path reference = kSource / "reference" / (name + "_" + shot.path().filename().string());
        if (update) fs::copy_file(shot.path(), reference, fs::copy_options::overwrite_existing);
        gdi::Image got, want;
        ASSERT_TRUE(DecodePngFile(shot.path(), &got)) << shot.path();
        ASSERT_TRUE(DecodePngFile(reference, &want)) << "no reference " << reference;
        EXPECT_LE(DifferingPixels(got, want), 40) << shot.path().filename() << " differs from " << reference;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

class ScriptTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptTest, ScreensMatchTheReferences) {
    device::ScopedTempDevice work;
    const fs::path out = work.dir() / "shots";
    RunScenario(GetParam(), work.dir() / "device", out);
    CompareWithReferences(GetParam(), out);
}

INSTANTIATE_TEST_SUITE_P(Lumo, ScriptTest,
                         ::testing::Values("move", "typing", "undo", "sheets", "pen", "functions", "options", "rowcol",
                                           "find", "names", "format", "protect", "taskfns", "tasks", "print", "picture",
                                           "chart", "panel", "added", "textfile"));

// A table typed, saved through the Save dialog as .lu and as .xls, both
// reopened from the recent-file menu by a second start, a range copied
// there and pasted by a third: the screens, and the files as sheet-eval
// reads them.
TEST(ScriptFilesTest, SavedFilesReopenAndACopiedRangePastesInAnotherProcess) {
    device::ScopedTempDevice work;
    const fs::path out = work.dir() / "shots";
    const fs::path root = work.dir() / "device";
    RunScenario("files", root, out);
    CompareWithReferences("files", out);
    for (const char* name : {"table.lu", "table.xls"}) {
        device::ChildResult read =
            device::RunProgram({.program = "sheet-eval",
                                .device = root,
                                .headless = false,
                                .args = {"--open", std::string("\\My Documents\\") + name, "--formulas"},
                                .stdinPath = "/dev/null"});
        ASSERT_EQ(read.status, 0) << name;
        EXPECT_EQ(read.out,
                  "A1\ttext\tItem\nB1\ttext\tQty\nA2\ttext\tPens\nB2\tnumber\t12\n"
                  "A3\ttext\tInk\nB3\tnumber\t3\t=B2/4\n")
            << name;
    }
}

TEST(LumoCommandLine, HelpListsTheOptionsAndSucceeds) {
    device::ChildResult r =
        device::RunProgram({.program = "Lumo", .headless = false, .args = {"--help"}, .stdinPath = "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* option : {"--device=DIR", "--headless", "--scale=N", "--script=FILE", "--screenshot", "FILE",
                               "Lumo: a spreadsheet", "Exit status:"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
}

TEST(LumoCommandLine, WithoutADisplayItSaysHowToRunHeadlessAndFails) {
    device::ScopedTempDevice work;
    device::ChildResult r = device::RunProgram({.program = "Lumo",
                                                .device = work.dir(),
                                                .headless = false,
                                                .env = device::NoDisplay(),
                                                .stdinPath = "/dev/null",
                                                .stderrTo = device::ChildStderr::Output});
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("no display found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Lumo --headless --script FILE"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A device laid out afresh on a Russian desktop reads numbers as Russian
// does: "1,5" typed is one and a half, and twice it is 3. On an English
// desktop the same keys make a text, which the formula refuses. The saved
// workbook is read back by sheet-eval.
TEST(LumoDesktopLanguage, AFreshDeviceReadsNumbersAsTheDesktopWrites) {
    struct Case {
        const char* lang;
        const char* read;
    } cases[] = {
        {"ru_RU.UTF-8", "A1\tnumber\t1.5\nA2\tnumber\t3\n"},
        {"en_US.UTF-8", "A1\ttext\t1,5\nA2\terror\t!!Val\n"},
    };
    device::ScopedTempDevice work;
    for (const Case& c : cases) {
        const fs::path fresh = work.dir() / c.lang;
        const device::ChildResult run = device::RunProgram(
            {.program = "Lumo",
             .device = fresh,
             .script = "type 1,5\nkey Enter\ntype =A1*2\nkey Enter\nkey ctrl+s\ntype book\nkey Enter\n",
             .shots = work.dir(),
             .env = {{"LANG", c.lang},
                     {"LC_ALL", std::nullopt},
                     {"LC_NUMERIC", std::nullopt},
                     {"LC_MESSAGES", std::nullopt}}});
        ASSERT_EQ(run.status, 0) << c.lang << ": " << run.out;
        const device::ChildResult read = device::RunProgram({.program = "sheet-eval",
                                                             .device = fresh,
                                                             .headless = false,
                                                             .args = {"--open", "\\My Documents\\book.lu"},
                                                             .stdinPath = "/dev/null"});
        ASSERT_EQ(read.status, 0) << c.lang;
        EXPECT_EQ(read.out, c.read) << c.lang;
    }
}

}  // namespace
