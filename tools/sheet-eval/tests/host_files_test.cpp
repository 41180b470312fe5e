// sheet-eval on files where the user keeps them: workbooks named by host
// paths, the default device's documents in the user's documents folder, and
// a --device folder of other files refused. What it writes is read back by
// an independent reader (Python's csv module and python3-xlrd).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeHostFolder(const char* stem) {
    std::string made = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(made.data())) return {};
    return fs::canonical(made);
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below `dir`, as paths relative to it.
std::set<std::string> Tree(const fs::path& dir) {
    std::set<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        entries.insert(e.path().lexically_relative(dir).string());
    return entries;
}

bool XlrdInstalled() {
    return device::RunChild({"/usr/bin/python3", "-c", "import xlrd"}, "", std::chrono::seconds(60)).status == 0;
}

// The first sheet of an .xls file as xlrd reads it: one line a row, cells
// separated by "|", numbers as Python writes them.
std::string ReadWithXlrd(const fs::path& file) {
    const std::string program =
        "import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "for r in range(s.nrows): print('|'.join(str(v) for v in s.row_values(r)))\n";
    device::ChildResult r =
        device::RunChild({"/usr/bin/python3", "-c", program, file.string()}, "", std::chrono::seconds(60));
    return r.status == 0 ? r.out : "xlrd failed";
}

std::string ReadCsvWithPython(const fs::path& file) {
    const std::string program =
        "import sys, csv\n"
        "for row in csv.reader(open(sys.argv[1], newline='')): print('|'.join(row))\n";
    return device::RunChild({"/usr/bin/python3", "-c", program, file.string()}, "", std::chrono::seconds(60)).out;
}

// A user's home in a temporary folder: HOME and the XDG folders point into
// it, and no device is chosen, so a run takes the default device there.
class HostFiles : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = MakeHostFolder("user");
        home_ = top_ / "home";
        docs_ = top_ / "papers";
        fs::create_directories(home_ / ".config");
        fs::create_directories(docs_ / "rel");
    }
    void TearDown() override { fs::remove_all(top_); }

    std::vector<device::EnvSetting> Environment() const {
        return {{"HOME", home_.string()},          {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt},
                {"XDG_RUNTIME_DIR", std::nullopt}, {"DEVICE_ROOT", std::nullopt},   {"DEVICE_CARD", std::nullopt},
                {"DEVICE_DOCUMENTS", std::nullopt}};
    }
    // sheet-eval started in the folder `in` with `args`, its entries from
    // `entries`; standard error joins the output.
    device::ChildResult Run(const fs::path& in, std::vector<std::string> args, const std::string& entries = "") {
        const fs::path input = top_ / "entries.txt";
        Write(input, entries);
        std::vector<std::string> argv{"/usr/bin/env", "-C", in.string(), device::SuiteBinDir() + "/sheet-eval"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(input.string());
        device::Child child(argv, "", device::ChildStderr::Output, Environment());
        return child.Finish(std::chrono::seconds(60));
    }
    fs::path DeviceFolder() const { return home_ / ".local" / "share" / "handheld-suite" / "device"; }
    // Run as another user, uid and gid 65534, with a home of that user's:
    // only for root.
    device::ChildResult RunAsOther(const fs::path& in, std::vector<std::string> args, const std::string& entries) {
        const fs::path other = top_ / "other";
        fs::create_directories(other);
        ::chown(other.c_str(), 65534, 65534);
        ::chmod(top_.c_str(), 0755);
        const fs::path input = top_ / "entries.txt";
        Write(input, entries);
        // The build's folder may be closed to other users (a checkout in a
        // private temporary folder): the other user runs a copy from here.
        const fs::path program = top_ / "sheet-eval";
        if (!fs::exists(program)) {
            fs::copy_file(device::SuiteBinDir() + "/sheet-eval", program);
            fs::permissions(program, fs::perms(0755));
        }
        std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups",   "/usr/bin/env",  "-C",
                                      in.string(),        program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(input.string());
        std::vector<device::EnvSetting> env = Environment();
        env[0].value = other.string();
        device::Child child(argv, "", device::ChildStderr::Output, env);
        return child.Finish(std::chrono::seconds(60));
    }

    fs::path top_, home_, docs_;
};

// ./book.csv opens, changes, is saved as an .xls beside it and reopens by its
// absolute path; an independent reader sees the change, and nothing is
// written outside the file's folder but the device's own.
TEST_F(HostFiles, AWorkbookNamedByAHostPathOpensAndSavesBackInItsFolder) {
    if (!XlrdInstalled()) GTEST_SKIP() << "python3-xlrd not installed";
    Write(docs_ / "rel" / "book.csv", "Item,Qty\nPens,12\nInk,3\n");
    const std::set<std::string> before = Tree(top_);
    device::ChildResult r = Run(docs_, {"--open", "rel/book.csv", "--save", "./rel/book.xls"}, "B4: =B2+B3\nA4: Sum\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadWithXlrd(docs_ / "rel" / "book.xls"), "Item|Qty\nPens|12.0\nInk|3.0\nSum|15.0\n");
    EXPECT_EQ(ReadCsvWithPython(docs_ / "rel" / "book.csv"), "Item|Qty\nPens|12\nInk|3\n");

    // Reopened by its absolute path from elsewhere, changed and saved over itself.
    r = Run(top_, {"--open", (docs_ / "rel" / "book.xls").string(), "--save", (docs_ / "rel" / "book.xls").string()},
            "B2: 20\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("B4\tnumber\t23"), std::string::npos) << r.out;
    EXPECT_EQ(ReadWithXlrd(docs_ / "rel" / "book.xls"), "Item|Qty\nPens|20.0\nInk|3.0\nSum|23.0\n");

    std::set<std::string> added;
    for (const std::string& entry : Tree(top_))
        if (!before.count(entry) && entry.rfind("home/", 0) != 0 && entry != "entries.txt") added.insert(entry);
    EXPECT_EQ(added, std::set<std::string>{"papers/rel/book.xls"});
    // The user's home got the device and its documents folder, nothing else.
    std::set<std::string> homeTop;
    for (const auto& e : fs::directory_iterator(home_)) homeTop.insert(e.path().filename().string());
    EXPECT_EQ(homeTop, (std::set<std::string>{".config", ".local", "Documents"}));
}

// Nothing outside the file's folder is reached: not a file that links out
// of it, not by "..". What the link leads to is untouched. (A folder named on
// the command line through a link is the folder it leads to.)
TEST_F(HostFiles, NothingOutsideTheFilesFolderIsReached) {
    Write(top_ / "secret.csv", "secret,1\n");
    fs::create_symlink(top_ / "secret.csv", docs_ / "link.csv");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--open", "./link.csv"},
                                                 {"--open", "\\papers\\..\\..\\secret.csv"},
                                                 {"--open", "book.csv", "--save", "\\papers\\..\\..\\out.xls"}}) {
        if (args.size() > 2) Write(docs_ / "book.csv", "a,1\n");
        device::ChildResult r = Run(docs_, args);
        EXPECT_EQ(r.status, 3) << args[1] << ": " << r.out;
    }
    EXPECT_EQ(Read(top_ / "secret.csv"), "secret,1\n");
    EXPECT_FALSE(fs::exists(top_ / "out.xls"));
    EXPECT_FALSE(fs::exists(home_ / "out.xls"));
}

// On a fresh default device, a save into My Documents lands in the user's
// documents folder (user-dirs.dirs's, else ~/Documents), under Handheld.
TEST_F(HostFiles, TheDefaultDevicesDocumentsAreInTheUsersDocumentsFolder) {
    if (!XlrdInstalled()) GTEST_SKIP() << "python3-xlrd not installed";
    Write(home_ / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n");
    device::ChildResult r = Run(top_, {"--save", "\\My Documents\\saved.xls"}, "A1: 42\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadWithXlrd(home_ / "Papiers" / "Handheld" / "saved.xls"), "42.0\n");
    EXPECT_TRUE(fs::exists(DeviceFolder() / ".system"));
    EXPECT_FALSE(fs::exists(DeviceFolder() / "My Documents" / "saved.xls"));
    // The next run finds it there.
    r = Run(top_, {"--open", "\\My Documents\\saved.xls"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "A1\tnumber\t42\n");
}

// A default device from before, whose own My Documents holds files, keeps
// them where they are.
TEST_F(HostFiles, AnOlderDefaultDeviceKeepsItsOwnDocuments) {
    fs::create_directories(DeviceFolder() / "Windows");
    fs::create_directories(DeviceFolder() / "My Documents");
    Write(DeviceFolder() / "My Documents" / "old.csv", "7\n");
    device::ChildResult r = Run(top_, {"--open", "\\My Documents\\old.csv", "--save", "\\My Documents\\old.xls"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "A1\tnumber\t7\n");
    EXPECT_TRUE(fs::exists(DeviceFolder() / "My Documents" / "old.xls"));
    EXPECT_FALSE(fs::exists(home_ / "Documents" / "Handheld"));
}

// --device names a folder of the user's own files: refused, nothing written.
TEST_F(HostFiles, ADeviceFolderOfOtherFilesIsRefused) {
    Write(docs_ / "notes.txt", "mine");
    const std::set<std::string> before = Tree(docs_);
    device::ChildResult r = Run(top_, {"--device", docs_.string(), "--save", "\\b.lu"}, "A1: 1\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "sheet-eval: refusing --device " + docs_.string() +
                         ": holds other files and is no device folder; give a new or empty folder, or a device's\n");
    EXPECT_EQ(Tree(docs_), before);
    // An empty folder becomes a device.
    fs::create_directories(top_ / "empty");
    EXPECT_EQ(Run(top_, {"--device", (top_ / "empty").string()}, "A1: 1\n").status, 0);
    EXPECT_TRUE(fs::exists(top_ / "empty" / ".system"));
}

// A file the user may not change: the save says it is read-only and leaves
// it as it was, whatever the folder allows. Ours without a write bit.
TEST_F(HostFiles, AReadOnlyFileIsSaidToBeSoAndStaysAsItWas) {
    Write(docs_ / "locked.lu", "kept");
    fs::permissions(docs_ / "locked.lu", fs::perms::owner_read);
    const device::ChildResult r = Run(docs_, {"--save", "./locked.lu"}, "A1: 1\n");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("error 52: The file is read-only"), std::string::npos) << r.out;
    EXPECT_EQ(Read(docs_ / "locked.lu"), "kept");
}

// Another user's file that only its owner may write, in a folder everyone
// may write: another user's save is refused as read-only, and the file keeps
// its contents and its owner. (Made as root, saved as uid 65534.)
TEST_F(HostFiles, AnotherUsersFileIsReadOnlyToUs) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file another user owns needs root";
    Write(docs_ / "theirs.lu", "theirs");
    fs::permissions(docs_, fs::perms::all);
    fs::permissions(docs_ / "theirs.lu", fs::perms(0644));
    const device::ChildResult r = RunAsOther(docs_, {"--save", "./theirs.lu"}, "A1: 1\n");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("error 52: The file is read-only"), std::string::npos) << r.out;
    EXPECT_EQ(Read(docs_ / "theirs.lu"), "theirs");
    struct stat st {};
    ASSERT_EQ(::stat((docs_ / "theirs.lu").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    // A file of its own beside it saves.
    EXPECT_EQ(RunAsOther(docs_, {"--save", "./mine.lu"}, "A1: 1\n").status, 0);
    EXPECT_TRUE(fs::exists(docs_ / "mine.lu"));
}

// A home where the device folder cannot be made (here a file stands where
// the folder would go, as a read-only home would refuse it): the run says
// which folder, why and what to set, and writes nothing. Without HOME the
// user database's home is taken, and the message says so.
TEST_F(HostFiles, ADeviceFolderThatCannotBeMadeIsSaidSo) {
    Write(top_ / "not-a-folder", "");
    std::vector<device::EnvSetting> env = Environment();
    env[0].value = (top_ / "not-a-folder").string();
    const fs::path input = top_ / "entries.txt";
    Write(input, "A1: 1\n");
    device::Child child({device::SuiteBinDir() + "/sheet-eval", "--save", "\\My Documents\\a.lu", input.string()}, "",
                        device::ChildStderr::Output, env);
    const device::ChildResult r = child.Finish(std::chrono::seconds(60));
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "sheet-eval: cannot make the device folder " +
                         (top_ / "not-a-folder" / ".local" / "share" / "handheld-suite" / "device").string() +
                         ": Not a directory; give --device DIR, or set DEVICE_ROOT, XDG_DATA_HOME or HOME to a folder "
                         "you may write\n");
    if (::geteuid() != 0) return;
    // Without HOME, as a user whose home in the user database does not exist.
    env[0].value = std::nullopt;
    ::chmod(top_.c_str(), 0755);
    device::Child other({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                         device::SuiteBinDir() + "/sheet-eval", input.string()},
                        "", device::ChildStderr::Output, env);
    const device::ChildResult unset = other.Finish(std::chrono::seconds(60));
    EXPECT_EQ(unset.status, 2) << unset.out;
    EXPECT_NE(unset.out.find("(HOME is not set: the home folder is the one the user database gives)"),
              std::string::npos)
        << unset.out;
}

// A name that is not UTF-8 cannot be a device's name: the run refuses it
// rather than open or save another name, and writes nothing.
TEST_F(HostFiles, ANameThatIsNotUtf8IsRefused) {
    const std::string latin1 = "caf\xE9.lu";
    const std::set<std::string> before = Tree(docs_);
    device::ChildResult r = Run(docs_, {"--save", "./" + latin1}, "A1: 1\n");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out,
              "sheet-eval: ./" + latin1 + ": the name is not UTF-8, and the device's names are; rename the file\n");
    EXPECT_EQ(Tree(docs_), before);
    Write(docs_ / latin1, "kept");
    r = Run(docs_, {"--open", "./" + latin1});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(Read(docs_ / latin1), "kept");
}

// Names up to the host's limit of 255 bytes save and open: the temporary
// beside one is named after it as far as it fits. In ASCII and in a script
// of two bytes a letter, whose cut falls between letters.
TEST_F(HostFiles, ANameAtTheLengthLimitSavesAndOpens) {
    for (const std::string& letter : {std::string("a"), std::string("\xD0\x96")}) {
        std::string name;
        while (name.size() + letter.size() + 3 <= 255) name += letter;
        name += ".lu";
        SCOPED_TRACE(name.size());
        device::ChildResult r = Run(docs_, {"--save", "./" + name}, "A1: 41\n");
        ASSERT_EQ(r.status, 0) << r.out;
        r = Run(docs_, {"--open", "./" + name, "--save", "./" + name}, "A2: =A1+1\n");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "A1\tnumber\t41\nA2\tnumber\t42\n");
        std::set<std::string> left;
        for (const auto& e : fs::directory_iterator(docs_)) left.insert(e.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"rel", name})) << "a temporary was left";
        fs::remove(docs_ / name);
    }
}

}  // namespace
