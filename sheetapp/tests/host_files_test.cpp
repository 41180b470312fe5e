// Lumo on a workbook of the user's own, named by a host path relative to the
// current folder or absolute: a person changes it, saves it and it is the
// same file, read back by an independent reader (python3-xlrd); nothing is
// written outside the file's folder but the device's own state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/testing_program.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeHostFolder(const char* stem) {
    std::string made = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(made.data())) return {};
    return fs::canonical(made);
}

std::set<std::string> Tree(const fs::path& dir) {
    std::set<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        entries.insert(e.path().lexically_relative(dir).string());
    return entries;
}

std::string ReadWithXlrd(const fs::path& file) {
    const std::string program =
        "import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))\n";
    device::ChildResult r =
        device::RunChild({"/usr/bin/python3", "-c", program, file.string()}, "", std::chrono::seconds(60));
    return r.status == 0 ? r.out : "xlrd failed";
}

// The names a folder holds, not those within its folders.
std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// papers/book.xls ("Item", 1 in its first row), written by sheet-eval on the device.
bool MakeBook(const fs::path& top, const fs::path& papers, const fs::path& device) {
    fs::create_directories(papers);
    std::ofstream(top / "entries.txt") << "A1: Item\nB1: 1\n";
    return device::RunChild({device::SuiteBinDir() + "/sheet-eval", "--device", device.string(), "--save",
                             (papers / "book.xls").string(), (top / "entries.txt").string()})
               .status == 0;
}

// Lumo started in the folder `in` on `document` (none when empty), driven by `script`.
device::ChildResult RunLumo(const fs::path& in, const fs::path& device, const std::string& document,
                            const std::string& script, const fs::path& shots) {
    device::ProgramRun run{.program = "Lumo", .device = device, .script = script, .shots = shots};
    if (!document.empty()) run.args = {document};
    std::vector<std::string> argv{"/usr/bin/env", "-C", in.string()};
    for (std::string& word : device::ProgramCommand(run)) argv.push_back(word);
    return device::Child(argv, "", device::ChildStderr::Output, device::NoDisplay()).Finish(std::chrono::seconds(120));
}

}  // namespace

TEST(LumoHostFiles, AWorkbookNamedByAHostPathIsChangedAndSavedInPlace) {
    if (device::RunChild({"/usr/bin/python3", "-c", "import xlrd"}).status != 0)
        GTEST_SKIP() << "python3-xlrd not installed";
    const fs::path top = MakeHostFolder("lumo-user");
    const fs::path papers = top / "papers", device = top / "device", shots = top / "shots";
    fs::create_directories(papers / "rel");
    fs::create_directories(shots);
    {
        std::ofstream(top / "entries.txt") << "A1: Item\nB1: 1\n";
        device::ChildResult made =
            device::RunChild({device::SuiteBinDir() + "/sheet-eval", "--device", device.string(), "--save",
                              (papers / "rel" / "book.xls").string(), (top / "entries.txt").string()});
        ASSERT_EQ(made.status, 0);
    }
    const std::set<std::string> before = Tree(papers);

    // By a path relative to the current folder: "Pens" into A2, saved.
    device::ChildResult r =
        RunLumo(papers, device, "rel/book.xls",
                "tap 55 107\ntype Pens\nkey Enter\ncommand 40127\nscreenshot relative.png\nquit\n", shots);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadWithXlrd(papers / "rel" / "book.xls"), "Item|1.0\nPens|\n");

    // By its absolute path from elsewhere: 12 into B2, saved, reopened.
    r = RunLumo(top, device, (papers / "rel" / "book.xls").string(),
                "tap 118 107\ntype 12\nkey Enter\ncommand 40127\nscreenshot absolute.png\nquit\n", shots);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadWithXlrd(papers / "rel" / "book.xls"), "Item|1.0\nPens|12.0\n");
    EXPECT_EQ(Tree(papers), before);  // the same file, no temporary left, nothing beside it
    for (const auto& e : fs::directory_iterator(top))
        EXPECT_TRUE(e.path().filename() == "papers" || e.path().filename() == "device" ||
                    e.path().filename() == "shots" || e.path().filename() == "entries.txt")
            << e.path();
    device::KeepScreenshots(shots, "sheetapp/screens/host-files");
    fs::remove_all(top);
}

// The recent-file list outlasts the run that mapped a host file's folder: a
// later run, started without a document and in another folder, reopens the
// same file from File > Recent Files, changes it and saves it in place. The
// device folder keeps no entry for the folder.
TEST(LumoHostFiles, ARecentHostFileReopensInALaterRun) {
    if (device::RunChild({"/usr/bin/python3", "-c", "import xlrd"}).status != 0)
        GTEST_SKIP() << "python3-xlrd not installed";
    const fs::path top = MakeHostFolder("lumo-recent");
    const fs::path papers = top / "papers", device = top / "device", shots = top / "shots";
    fs::create_directories(shots);
    ASSERT_TRUE(MakeBook(top, papers, device));
    const std::set<std::string> deviceBefore = Names(device);

    device::ChildResult r =
        RunLumo(papers, device, "book.xls", "tap 55 107\ntype Pens\nkey Enter\ncommand 40127\nquit\n", shots);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(ReadWithXlrd(papers / "book.xls"), "Item|1.0\nPens|\n");

    // No document, another folder: Recent Files' first entry is the host file.
    r = RunLumo(top, device, "",
                "command 5341\ntap 118 107\ntype 12\nkey Enter\ncommand 40127\n"
                "screenshot recent.png\nquit\n",
                shots);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadWithXlrd(papers / "book.xls"), "Item|1.0\nPens|12.0\n");
    EXPECT_EQ(Tree(papers), std::set<std::string>{"book.xls"});
    EXPECT_EQ(Names(device), deviceBefore);
    device::KeepScreenshots(shots, "sheetapp/screens/host-files");
    fs::remove_all(top);
}

// The file dialogs' folder outlasts the run that mapped a host folder: a
// workbook opened through the Open dialog from that folder makes it the
// dialogs' folder, and a later run, started without a document and in
// another folder, opens the dialog there: the file's plain name opens it.
TEST(LumoHostFiles, TheDialogsFolderIsAHostFolderInALaterRun) {
    if (device::RunChild({"/usr/bin/python3", "-c", "import xlrd"}).status != 0)
        GTEST_SKIP() << "python3-xlrd not installed";
    const fs::path top = MakeHostFolder("lumo-folder");
    const fs::path papers = top / "papers", device = top / "device", shots = top / "shots";
    fs::create_directories(shots);
    ASSERT_TRUE(MakeBook(top, papers, device));
    const std::set<std::string> deviceBefore = Names(device);

    // The document maps its folder; File > Open chooses the book there by its handheld path.
    device::ChildResult r = RunLumo(papers, device, "book.xls",
                                    "command 102\ntap 140 257\ntype \\papers\\book.xls\nkey Enter\nquit\n", shots);
    ASSERT_EQ(r.status, 0) << r.out;

    r = RunLumo(top, device, "",
                "command 102\nscreenshot open-in-host-folder.png\ntap 140 257\ntype book.xls\n"
                "key Enter\ntap 118 107\ntype 12\nkey Enter\ncommand 40127\nquit\n",
                shots);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadWithXlrd(papers / "book.xls"), "Item|1.0\n|12.0\n");
    EXPECT_EQ(Tree(papers), std::set<std::string>{"book.xls"});
    EXPECT_EQ(Names(device), deviceBefore);
    device::KeepScreenshots(shots, "sheetapp/screens/host-files");
    fs::remove_all(top);
}
