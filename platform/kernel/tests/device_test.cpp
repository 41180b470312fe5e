#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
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
