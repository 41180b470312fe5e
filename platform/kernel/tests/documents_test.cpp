// Documents named by host paths, and the default device's documents in the
// user's own documents folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/device_start.h"
#include "platform/kernel/documents.h"
#include "platform/kernel/files.h"
#include "platform/kernel/save_file.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/toolhelp.h"
#include "platform/kernel/testing.h"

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

// An environment variable set for one test, put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The current folder for one test.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCurrentFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Takes back every mapping of this process but the card's, as a new run has none.
void Unmap(std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) device::MapFolder(name, {}, nullptr);
}

bool Reachable(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Which names on a command line are host paths, and the handheld path each
// becomes: a host file's folder is mapped under its own name, a file in the
// device folder keeps its handheld path, and anything else is a handheld path.
TEST(HostDocuments, EachNameBecomesAHandheldPath) {
    device::ScopedTempDevice dev;
    const fs::path host = MakeHostFolder("reports");
    fs::create_directories(host / "sub");
    fs::create_directories(host / "Windows");
    Write(host / "book.xls", "x");
    const std::u16string folder = Utf8ToUtf16(host.filename().string());
    {
        ScopedCurrentFolder here(host);
        struct Case {
            std::string name;
            std::u16string handheld;  // empty: refused
        };
        const Case cases[] = {
            {"\\My Documents\\a.lu", u"\\My Documents\\a.lu"},
            {"/My Documents/a.lu", u"/My Documents/a.lu"},  // no such folder here: the device's
            {"absent.lu", u"absent.lu"},                    // no such file here: the device's
            {(host / "book.xls").string(), u"\\" + folder + u"\\book.xls"},
            {(host / "sub" / ".." / "new.xls").string(), u"\\" + folder + u"\\new.xls"},
            {"book.xls", u"\\" + folder + u"\\book.xls"},
            {"./book.xls", u"\\" + folder + u"\\book.xls"},
            {"sub/b.xls", u"\\sub\\b.xls"},
            {"../" + host.filename().string() + "/sub/b.xls", u"\\sub\\b.xls"},
            // The device has a "Windows" of its own: the host's gets a name of its own.
            {"Windows/w.xls", u"\\Windows 2\\w.xls"},
            {(dev.dir() / "My Documents" / "in.lu").string(), u"\\My Documents\\in.lu"},
            {"./missing/x.xls", u""},
            {(dev.dir() / ".system" / "registry.sqlite3").string(), u""},
        };
        for (const Case& c : cases) {
            std::u16string got;
            std::string error;
            const bool ok = device::DocumentPath(c.name, &got, &error);
            EXPECT_EQ(ok, !c.handheld.empty()) << c.name << ": " << error;
            if (ok) {
                EXPECT_EQ(got, c.handheld) << c.name;
            } else {
                EXPECT_FALSE(error.empty()) << c.name;
            }
        }
    }
    // The mapped folder is the host's: what the run writes there is the host file.
    EXPECT_EQ(device::MappedFolder(folder), host);
    EXPECT_EQ(device::MappedFolder(u"Windows 2"), host / "Windows");
    EXPECT_EQ(device::HostPath(u"\\" + folder + u"\\book.xls"), host / "book.xls");
    EXPECT_EQ(files::WriteFileReplacing(u"\\" + folder + u"\\book.xls", std::vector<BYTE>{'n', 'e', 'w'}),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(Read(host / "book.xls"), "new");
    EXPECT_FALSE(fs::exists(host / "book.xls.tmp"));
    Unmap({folder.c_str(), u"sub", u"Windows 2"});
    fs::remove_all(host);
}

// Nothing outside the mapped folder is reached through it: not by "..",
// not by a link out of it, and where the folder holds the device folder
// (a document in the home folder), not the device's own files either.
TEST(HostDocuments, NothingOutsideTheDocumentsFolderIsReached) {
    device::ScopedTempDevice dev;
    const fs::path outside = MakeHostFolder("outside");
    Write(outside / "secret.xls", "secret");
    fs::create_directories(outside / "docs");
    const fs::path docs = outside / "docs";
    fs::create_symlink(outside / "secret.xls", docs / "link.xls");
    fs::create_symlink(outside, docs / "up");
    std::u16string book;
    std::string error;
    ASSERT_TRUE(device::DocumentPath((docs / "book.xls").string(), &book, &error)) << error;
    ASSERT_EQ(book, u"\\docs\\book.xls");
    for (const char16_t* refused : {u"\\docs\\link.xls", u"\\docs\\up\\secret.xls", u"\\docs\\..\\..\\secret.xls"})
        EXPECT_FALSE(Reachable(refused)) << Utf16ToUtf8(refused);
    // A save replaces the link by the file, never writing where it led.
    EXPECT_EQ(files::WriteFileReplacing(u"\\docs\\link.xls", std::vector<BYTE>{'x'}), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(fs::is_symlink(docs / "link.xls"));
    EXPECT_EQ(Read(outside / "secret.xls"), "secret");

    // A folder holding the device folder: its files are reached, the device's are not.
    const fs::path home = dev.dir().parent_path();
    const std::u16string homeName = Utf8ToUtf16(home.filename().string());
    Write(outside / "inhome.lu", "");
    ASSERT_TRUE(device::DocumentPath((home / "book.xls").string(), &book, &error)) << error;
    EXPECT_EQ(book, u"\\" + homeName + u"\\book.xls");
    const std::u16string viaHome = u"\\" + homeName + u"\\" + Utf8ToUtf16(dev.dir().filename().string());
    EXPECT_TRUE(Reachable(u"\\" + homeName + u"\\" + Utf8ToUtf16(outside.filename().string()) + u"\\inhome.lu"));
    for (const std::u16string& refused : {viaHome, viaHome + u"\\.system\\registry.sqlite3", viaHome + u"\\Windows"})
        EXPECT_FALSE(Reachable(refused)) << Utf16ToUtf8(refused);
    // The device's own paths stay the device's.
    EXPECT_EQ(device::HandheldPath(dev.dir() / "My Documents"), u"\\My Documents");
    fs::create_symlink(dev.dir() / "Windows", docs / "device");
    EXPECT_FALSE(Reachable(u"\\docs\\device"));
    Unmap({u"docs", homeName.c_str()});
    fs::remove_all(outside);
}

// The documents folder of user-dirs.dirs, for each way the line is written.
TEST(HostDocuments, TheUsersDocumentsFolderComesFromUserDirs) {
    const fs::path home = MakeHostFolder("home");
    ScopedEnv homeVar("HOME", home.string());
    ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    fs::create_directories(home / "config");
    struct Case {
        const char* file;  // nullptr: no user-dirs.dirs
        fs::path documents;
    };
    const Case cases[] = {
        {nullptr, home / "Documents" / "Handheld"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente" / "Handheld"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n",
         "/srv/docs/Handheld"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home / "Documents" / "Handheld"},  // the home folder: none set
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", home / "Documents" / "Handheld"},
    };
    for (const Case& c : cases) {
        fs::remove(home / "config" / "user-dirs.dirs");
        if (c.file) Write(home / "config" / "user-dirs.dirs", c.file);
        EXPECT_EQ(device::UserDocumentsFolder(), c.documents) << (c.file ? c.file : "no file");
    }
    fs::remove_all(home);
}

// The default device keeps its documents in the user's documents folder; one
// whose own "My Documents" already holds files keeps them there.
TEST(HostDocuments, TheDefaultDeviceKeepsItsDocumentsWhereTheUserSeesThem) {
    const fs::path home = MakeHostFolder("home");
    ScopedEnv homeVar("HOME", home.string());
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv documents("DEVICE_DOCUMENTS", std::nullopt);
    {
        device::ScopedTempDevice dev;
        device::MapUserDocuments();
        EXPECT_EQ(device::MappedFolder(u"My Documents"), home / "Documents" / "Handheld");
        EXPECT_STREQ(std::getenv("DEVICE_DOCUMENTS"), (home / "Documents" / "Handheld").c_str());
        EXPECT_EQ(files::WriteFileReplacing(u"\\My Documents\\saved.lu", std::vector<BYTE>{'s'}), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(Read(home / "Documents" / "Handheld" / "saved.lu"), "s");
        EXPECT_FALSE(fs::exists(dev.dir() / "My Documents" / "saved.lu"));
        // The device's own state stays in the device folder.
        EXPECT_TRUE(fs::exists(dev.dir() / ".system"));
        EXPECT_FALSE(fs::exists(home / "Documents" / "Handheld" / ".system"));
        Unmap({u"My Documents"});
    }
    {
        device::ScopedTempDevice dev;
        fs::create_directories(dev.dir() / "My Documents" / "Personal");
        Write(dev.dir() / "My Documents" / "Personal" / "old.lu", "old");
        device::MapUserDocuments();
        EXPECT_EQ(device::MappedFolder(u"My Documents"), fs::path());
        EXPECT_TRUE(Reachable(u"\\My Documents\\Personal\\old.lu"));
    }
    {
        // Empty folders alone are no documents to keep.
        device::ScopedTempDevice dev;
        fs::create_directories(dev.dir() / "My Documents" / "Templates");
        device::MapUserDocuments();
        EXPECT_EQ(device::MappedFolder(u"My Documents"), home / "Documents" / "Handheld");
        Unmap({u"My Documents"});
    }
    fs::remove_all(home);
}

// --device names a folder of other files: refused before anything is
// written into it. A new, empty or laid-out folder is taken.
TEST(HostDocuments, ADeviceFolderOfOtherFilesIsRefused) {
    device::ScopedTempDevice dev;
    const fs::path host = MakeHostFolder("papers");
    Write(host / "notes.txt", "mine");
    std::string dir = host.string();
    std::vector<std::string> words{"program", "--device", dir};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = 3;
    std::string error;
    EXPECT_FALSE(device::ApplyCommandLine(argc, argv.data(), &error));
    EXPECT_NE(error.find("refusing --device " + dir), std::string::npos) << error;
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(host)) entries.push_back(e.path().filename());
    EXPECT_EQ(entries, std::vector<fs::path>{"notes.txt"});
    EXPECT_EQ(device::Root(), dev.dir());
    fs::remove_all(host);
}

// Where the session has a run-time folder of the user's own, a device's
// run-time state lives there, one private folder per device folder; the
// device folder keeps its files only. Without one, or with one that others
// may write to, it stays in the device's own folder.
TEST(HostDocuments, RunTimeStateLivesInTheSessionsFolder) {
    const fs::path session = MakeHostFolder("run");
    ::chmod(session.c_str(), 0700);
    std::optional<ScopedEnv> runtime;
    runtime.emplace("XDG_RUNTIME_DIR", session.string());
    fs::path first;
    {
        device::ScopedTempDevice dev;
        first = device::RuntimeDir();
        EXPECT_EQ(first.parent_path(), session / "handheld-suite");
        struct stat st {};
        for (const fs::path& p : {first.parent_path(), first}) {
            ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
        }
        process::RegisterChild(DWORD(::getpid()), u"\\Windows\\Lumo.exe", process::StartOrderNow());
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, u"HostDocumentsEvent");
        ASSERT_NE(event, nullptr);
        EXPECT_FALSE(fs::is_empty(first / "processes"));
        EXPECT_FALSE(fs::is_empty(first / "events"));
        EXPECT_FALSE(fs::exists(dev.dir() / ".system" / "processes"));
        EXPECT_FALSE(fs::exists(dev.dir() / ".system" / "events"));
        CloseHandle(event);
        device::ScopedTempDevice other;
        EXPECT_NE(device::RuntimeDir(), first);
        EXPECT_EQ(device::RuntimeDir().parent_path(), session / "handheld-suite");
    }
    EXPECT_FALSE(fs::exists(first));  // a test's device takes its run-time state with it
    for (mode_t mode : {mode_t(0777), mode_t(0750)}) {
        ::chmod(session.c_str(), mode);
        device::ScopedTempDevice dev;
        EXPECT_EQ(device::RuntimeDir(), dev.dir() / ".system") << std::oct << mode;
    }
    runtime.emplace("XDG_RUNTIME_DIR", std::nullopt);
    {
        device::ScopedTempDevice dev;
        EXPECT_EQ(device::RuntimeDir(), dev.dir() / ".system");
    }
    runtime.reset();
    fs::remove_all(session);
}

// A host folder mapped for the run gets no entry in the device folder, which
// is left as it was when the run ends; the root's listing shows the folder
// while it is mapped.
TEST(HostDocuments, AHostFolderLeavesTheDeviceFolderAsItWas) {
    device::ScopedTempDevice dev;
    const fs::path host = MakeHostFolder("ledger");
    Write(host / "book.xls", "x");
    const std::u16string folder = Utf8ToUtf16(host.filename().string());
    std::set<fs::path> before;
    for (const auto& e : fs::directory_iterator(dev.dir())) before.insert(e.path().filename());
    std::u16string book;
    std::string error;
    ASSERT_TRUE(device::DocumentPath((host / "book.xls").string(), &book, &error)) << error;
    EXPECT_EQ(book, u"\\" + folder + u"\\book.xls");
    std::set<fs::path> after;
    for (const auto& e : fs::directory_iterator(dev.dir())) after.insert(e.path().filename());
    EXPECT_EQ(after, before);

    auto listed = [](const std::u16string& pattern) {
        std::map<std::u16string, DWORD> names;
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(pattern.c_str(), &data);
        for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &data))
            names[data.cFileName] = data.dwFileAttributes;
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        return names;
    };
    auto root = listed(u"\\*");
    ASSERT_TRUE(root.count(folder)) << Utf16ToUtf8(folder);
    EXPECT_TRUE(root[folder] & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(listed(u"\\" + folder.substr(0, 3) + u"*").count(folder), 1u);
    EXPECT_EQ(listed(u"\\nomatch*").count(folder), 0u);
    EXPECT_EQ(listed(u"\\" + folder + u"\\*").count(u"book.xls"), 1u);
    Unmap({folder.c_str()});
    EXPECT_EQ(listed(u"\\*").count(folder), 0u);
    fs::remove_all(host);
}

// Lists that outlast the run keep a host folder's document by its host path,
// which a later run (no mapping yet) maps again to reach the same file.
TEST(HostDocuments, ALastingNameReachesTheSameFileInALaterRun) {
    device::ScopedTempDevice dev;
    const fs::path host = MakeHostFolder("ledger");
    Write(host / "book.xls", "x");
    std::u16string book;
    std::string error;
    ASSERT_TRUE(device::DocumentPath((host / "book.xls").string(), &book, &error)) << error;
    const std::u16string folder = Utf8ToUtf16(host.filename().string());
    struct Case {
        std::u16string handheld, lasting;
    };
    const Case cases[] = {
        {book, Utf8ToUtf16((host / "book.xls").string())},
        {u"/" + folder + u"/new.xls", Utf8ToUtf16((host / "new.xls").string())},
        {u"\\My Documents\\a.lu", u"\\My Documents\\a.lu"},
        {u"\\Storage Card\\a.lu", u"\\Storage Card\\a.lu"},
        {u"\\", u"\\"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device::LastingDocumentName(c.handheld), c.lasting) << Utf16ToUtf8(c.handheld);
    const std::u16string lasting = device::LastingDocumentName(book);
    Unmap({folder.c_str()});  // the run ends
    std::u16string again;
    ASSERT_TRUE(device::DocumentPath(Utf16ToUtf8(lasting), &again, &error)) << error;
    EXPECT_EQ(device::HostPath(again), host / "book.xls");
    Unmap({folder.c_str()});
    fs::remove_all(host);
}

namespace {

// The started program's side of the test below: this test binary, started
// through CreateProcessW with HOST_DOCUMENTS_REPORT set, reads the document
// by the handheld path its starter gave and reports what it read.
constexpr char kReportVariable[] = "HOST_DOCUMENTS_REPORT";
constexpr char kDocumentVariable[] = "HOST_DOCUMENTS_DOCUMENT";

}  // namespace

TEST(HostDocuments, StartedProgramSide) {
    const char* report = std::getenv(kReportVariable);
    const char* document = std::getenv(kDocumentVariable);
    if (!report || !document) GTEST_SKIP() << "the started program's half of StartedProgramsSeeTheSameHostFolders";
    const fs::path host = device::HostPath(Utf8ToUtf16(document));
    Write(report, host.empty() || !fs::exists(host) ? "unreachable" : Read(host));
}

// A program started by one that mapped a host folder sees the same folder
// under the same name, so a document it is handed by handheld path opens.
TEST(HostDocuments, StartedProgramsSeeTheSameHostFolders) {
    device::ScopedTempDevice dev;
    const fs::path host = MakeHostFolder("ledger");
    Write(host / "book.xls", "host bytes");
    std::u16string book;
    std::string error;
    ASSERT_TRUE(device::DocumentPath((host / "book.xls").string(), &book, &error)) << error;

    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    process::InstallProgram(u"\\Windows\\docstest.exe", self.filename().string());
    const fs::path report = dev.dir().parent_path() / (dev.dir().filename().string() + "-report");
    ScopedEnv bin("SUITE_BIN_DIR", self.parent_path().string());
    ScopedEnv root("DEVICE_ROOT", dev.dir().string());
    ScopedEnv filter("GTEST_FILTER", "HostDocuments.StartedProgramSide");
    ScopedEnv reportVar(kReportVariable, report.string());
    ScopedEnv documentVar(kDocumentVariable, Utf16ToUtf8(book));
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(u"\\Windows\\docstest.exe", book.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &pi))
        << GetLastError();
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(Read(report), "host bytes");
    Unmap({Utf8ToUtf16(host.filename().string()).c_str()});
    fs::remove(report, ec);
    fs::remove_all(host);
}
