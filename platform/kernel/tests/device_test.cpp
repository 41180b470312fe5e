#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/device.h"
#include "platform/kernel/device_start.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

TEST(DeviceRoot, FreshRootIsLaidOut) {
    device::ScopedTempDevice dev;
    EXPECT_EQ(device::Root(), std::filesystem::weakly_canonical(dev.dir()));
    for (const char* sub : {"Windows", "My Documents", "Program Files", "Flash Disk"})
        EXPECT_TRUE(std::filesystem::is_directory(dev.dir() / sub)) << sub;
}

TEST(DeviceRoot, CommandLineOptionIsTakenOut) {
    device::ScopedTempDevice dev;
    std::string other = (dev.dir() / "other").string();
    std::string opt = "--device";
    char prog[] = "prog", keep[] = "file.lu";
    char* argv[] = {prog, opt.data(), other.data(), keep, nullptr};
    int argc = 4;
    std::string error;
    ASSERT_TRUE(device::ApplyCommandLine(argc, argv, &error));
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "file.lu");
    EXPECT_EQ(device::Root(), std::filesystem::weakly_canonical(other));

    char* bad[] = {prog, opt.data(), nullptr};
    argc = 2;
    EXPECT_FALSE(device::ApplyCommandLine(argc, bad, &error));
    EXPECT_FALSE(error.empty());
}

TEST(DeviceRoot, HelpIsAskedBeforeAnyDocument) {
    struct Case {
        std::vector<std::string> args;
        bool help;
    };
    const Case cases[] = {
        {{"--help"}, true},         {{"--device", "d", "-h"}, true},
        {{"a.lu", "--help"}, true}, {{"--", "--help"}, false},  // a document's name
        {{"--helper", "h"}, false}, {{}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"prog"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        EXPECT_EQ(device::AsksForHelp(int(words.size()), argv.data()), c.help) << testing::PrintToString(c.args);
    }
}

// A program that starts on a device new to it finds the storage card there,
// as a new handheld comes with one; a device in use keeps the card removed.
// Devices laid out for tests have none.
TEST(DeviceRoot, ADeviceNewToAProgramStartComesWithItsCard) {
    device::ScopedTempDevice dev;
    EXPECT_FALSE(std::filesystem::exists(dev.dir() / "Storage Card"));
    const std::string fresh = (dev.dir() / "fresh").string();
    for (bool again : {false, true}) {
        std::string opt = "--device", dir = fresh;
        char prog[] = "prog";
        char* argv[] = {prog, opt.data(), dir.data(), nullptr};
        int argc = 3;
        std::string error;
        ASSERT_TRUE(device::ApplyCommandLine(argc, argv, &error)) << error;
        EXPECT_NE(std::filesystem::exists(std::filesystem::path(fresh) / "Storage Card"), again);
        std::filesystem::remove(std::filesystem::path(fresh) / "Storage Card");
    }
}

// Without DEVICE_ROOT, XDG_DATA_HOME and HOME the device goes under the
// user's home folder from the user database, never into a shared folder.
TEST(DeviceRoot, WithoutEnvironmentTheDefaultIsNoSharedFolder) {
    const char* names[] = {"DEVICE_ROOT", "XDG_DATA_HOME", "HOME"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
        unsetenv(names[i]);
    }
    const std::filesystem::path chosen = device::DefaultRoot();
    for (int i = 0; i < 3; ++i) {
        if (had[i]) setenv(names[i], saved[i].c_str(), 1);
    }
    const std::string temp = std::filesystem::temp_directory_path().string();
    EXPECT_NE(chosen.string().rfind(temp, 0), 0u) << chosen;
    const struct passwd* user = getpwuid(geteuid());
    if (user && user->pw_dir && *user->pw_dir) {
        EXPECT_EQ(chosen, std::filesystem::path(user->pw_dir) / ".local/share/handheld-suite/device");
    }
}

// A device folder, ".system" folder or registry file that other users can
// write (or that is a link) is refused, and the registry is not opened.
TEST(DeviceRoot, AFolderOthersCanWriteIsRefused) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path& root)> spoil;
    } cases[] = {
        {"root writable by all", [](const fs::path& root) { chmod(root.c_str(), 0777); }},
        {"registry writable by the group",
         [](const fs::path& root) {
             std::ofstream(root / ".system" / "registry.sqlite3");
             chmod((root / ".system" / "registry.sqlite3").c_str(), 0660);
         }},
        {"registry a link",
         [](const fs::path& root) { fs::create_symlink("/dev/null", root / ".system" / "registry.sqlite3"); }},
    };
    for (const Case& c : cases) {
        device::ScopedTempDevice dev;
        c.spoil(device::Root());
        std::string error;
        EXPECT_FALSE(device::CheckRoot(&error)) << c.what;
        EXPECT_NE(error.find("refusing the device folder"), std::string::npos) << error;
        HKEY key = nullptr;
        EXPECT_NE(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Planted", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS)
            << c.what;
        chmod(device::Root().c_str(), 0700);
    }
    device::ScopedTempDevice fresh;
    EXPECT_TRUE(device::CheckRoot(nullptr));
    struct stat info {};
    ASSERT_EQ(stat((device::Root() / ".system").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

namespace {

// Set for the test binary started as a program in the test below.
constexpr char kStartSide[] = "DEVICE_TEST_START_SIDE";

}  // namespace

// The program's half of the test below: a start on the default device.
TEST(DeviceRoot, AStartSide) {
    if (!std::getenv(kStartSide)) GTEST_SKIP() << "the started program's half of AFreshDeviceOnAFullDisk...";
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    int argc = 1;
    std::string error;
    device::ApplyCommandLine(argc, argv, &error);
}

// A default device first laid out on a full disk cannot be given its
// settings there (the desktop's language, the card): the next start, with
// room again, gives them, as a first start would. The disk is a small tmpfs
// in a mount namespace of the test's own, so this needs root.
TEST(DeviceRoot, AFreshDeviceOnAFullDiskIsSettledByTheNextStart) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "a small disk of the test's own (a tmpfs) needs root";
    std::string made = (fs::temp_directory_path() / "full-XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const fs::path top = made, device = top / "handheld-suite" / "device";
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", top.c_str(), "tmpfs", 0, "size=256k") != 0)
            ::_exit(100);
        const int filler = ::open((top / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        static const char block[4096] = {};
        while (::write(filler, block, sizeof block) > 0) {}
        ::close(filler);
        const std::vector<device::EnvSetting> env = {
            {kStartSide, "1"},        {"GTEST_FILTER", "DeviceRoot.AStartSide"},
            {"XDG_DATA_HOME", top},   {"HOME", top.string()},
            {"DEVICE_ROOT", {}},      {"DEVICE_CARD", {}},
            {"DEVICE_DOCUMENTS", {}}, {"DEVICE_HOST_FOLDERS", {}},
            {"XDG_RUNTIME_DIR", {}},  {"LANG", "ru_RU.UTF-8"},
            {"LC_ALL", {}},           {"LC_MESSAGES", {}},
            {"LC_NUMERIC", {}},
        };
        int failed = 0;
        device::Child(std::vector<std::string>{self.string()}, "", device::ChildStderr::Discard, env)
            .Finish(std::chrono::seconds(60));
        failed += fs::exists(device / ".system" / "registry.sqlite3") && !fs::exists(device / ".system" / "unsettled");
        fs::remove(top / "filler");
        device::Child(std::vector<std::string>{self.string()}, "", device::ChildStderr::Discard, env)
            .Finish(std::chrono::seconds(60));
        device::SetRoot(device);
        failed += 10 * (registry::ReadDword(HKEY_CURRENT_USER, u"MUI", u"CurLang").value_or(0) != 0x419);
        failed += 20 * fs::exists(device / ".system" / "unsettled");
        failed += 40 * !fs::is_directory(device / "Storage Card");
        ::_exit(failed);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "100: no tmpfs; 1: the full start settled; 10: no language; 20: unsettled; "
                                         "40: no card";
    fs::remove_all(top, ec);
}
