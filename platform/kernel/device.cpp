#include "platform/kernel/device.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/kernel/shortcut_text.h"

namespace device {
namespace {

std::mutex g_mutex;
std::filesystem::path g_root;
bool g_rootIsFresh = false;  // the root was laid out as a new device
std::string g_rootProblem;   // why the root's folder could not be made, when it could not

// Creates `dir` (and the folders above it); a device folder made here is
// the user's alone. Why it could not be made, or empty.
std::string CreateRootFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(dir, ec);
    std::filesystem::create_directories(dir, ec);
    if (ec) return ec.message();
    if (!existed) ::chmod(dir.c_str(), 0700);
    return {};
}

}  // namespace

std::filesystem::path DefaultRoot() {
    if (const char* env = std::getenv("DEVICE_ROOT"); env && *env) return env;
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        data = std::filesystem::path(home) / ".local" / "share";
    } else if (const struct passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir && *user->pw_dir) {
        // No HOME: the home folder the user database gives, the user's own
        // as the one a login would have set.
        data = std::filesystem::path(user->pw_dir) / ".local" / "share";
    } else {
        return {};
    }
    return data / "handheld-suite" / "device";
}

namespace {

// Why `path` may not hold a device's state, or empty when it may: it must be
// this user's own and no one else may write to it. A missing entry is fine.
std::string UnsafeBecause(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    if (info.st_uid != ::geteuid()) return path.string() + " belongs to another user";
    if (S_ISLNK(info.st_mode)) return path.string() + " is a symbolic link";
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return path.string() + " can be written by other users (chmod go-w)";
    return {};
}

// The shortcuts a fresh device has: the bundle's programs in the program
// folders (programs, personal-information programs, utilities) and the
// factory button shortcuts that the bundle can serve.
struct FreshShortcut {
    const char* folder;  // under the device root
    const char* name;    // the file's name without ".lnk"
    const char16_t* target;
};
constexpr FreshShortcut kFreshShortcuts[] = {
    {"Windows/Programs/Applications", "Lumo", u"\\Windows\\Lumo.exe"},
    {"Windows/Programs/Applications", "Numora", u"\\Program Files\\Numora\\Numora.exe"},
    {"Windows/Programs/Applications", "Ovira", u"\\Windows\\Ovira.exe"},
    {"Windows/Programs/Applications", "Beamery", u"\\Windows\\Beamery.exe"},
    {"Windows/Programs/Orvo", "Agendo", u"\\Windows\\Agendo.exe"},
    {"Windows/Programs/Orvo", "Addrix", u"\\Windows\\Addrix.exe"},
    {"Windows/Programs/Orvo", "Dayfold", u"\\Windows\\Dayfold.exe"},
    {"Windows/Programs/Orvo", "Vaultra", u"\\Windows\\vaultra.exe"},
    {"Windows/Programs/Utility", "Lexshift", u"\\Windows\\Lexshift.exe"},
    {"Windows/Programs/Utility", "Buttons", u"\\Windows\\buttons.exe"},
    {"Windows/Programs/Utility", "Contrast", u"\\Windows\\Contrast.exe"},
    {"Windows/Programs/Utility", "Chorelist", u"\\Windows\\chorelist.exe"},
    {"Windows/Programs/Utility", "jobwatch", u"\\Windows\\jobwatch.exe"},
    {"Windows/Programs/Utility", "hivekeep", u"\\Windows\\hivekeep.exe"},
    {"Windows/Ventra/All", "Today", u"\\Windows\\today.exe"},
    {"Windows/Ventra/All", "Contacts", u"\\Windows\\contacts.exe"},
    {"Windows/Ventra/All", "Tasks", u"\\Windows\\tasks.exe"},
    {"Windows/Ventra/All", "Chorelist", u"\\Windows\\chorelist.exe"},
    {"Windows/Ventra/All", "Vaultra", u"\\Windows\\vaultra.exe"},
};

void WriteFreshShortcuts(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const FreshShortcut& s : kFreshShortcuts) {
        std::filesystem::path folder = dir / s.folder;
        std::filesystem::create_directories(folder, ec);
        std::ofstream(folder / (std::string(s.name) + ".lnk"), std::ios::binary) << shortcut::QuotedContents(s.target);
    }
}

}  // namespace

// The folders of a fresh device.
constexpr const char* kLayout[] = {"Windows", "My Documents", "Program Files", "Flash Disk"};

namespace {

// A fresh layout that a program's start has not yet given its settings (see
// SetRoot); in ".system".
constexpr char kUnsettled[] = "unsettled";

}  // namespace

bool EnsureLayout(const std::filesystem::path& dir, bool atStart) {
    std::error_code ec;
    // The layer's own state (registry, clipboard, windows) is for this user's
    // eyes only.
    const std::filesystem::path system = dir / ".system";
    if (::mkdir(system.c_str(), 0700) != 0 && errno == EEXIST) {
        struct stat info {};
        if (::lstat(system.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & 077))
            ::chmod(system.c_str(), 0700);
    }
    // A device without "\Windows" is new; one whose user removed shortcuts keeps them removed.
    const bool fresh = !std::filesystem::exists(dir / "Windows", ec);
    const std::filesystem::path unsettled = system / kUnsettled;
    if (fresh && atStart) {
        // Marked before anything is laid out: a start that cannot even mark
        // it (a full disk) lays nothing out, so the next start is fresh again.
        const int fd = ::open(unsettled.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
    }
    for (const char* sub : kLayout) std::filesystem::create_directories(dir / sub, ec);
    if (fresh) WriteFreshShortcuts(dir);
    struct stat mark {};
    return fresh || (atStart && ::lstat(unsettled.c_str(), &mark) == 0);
}

void SettleFreshLayout() {
    const std::filesystem::path& root = Root();
    if (!root.empty()) ::unlink((root / ".system" / kUnsettled).c_str());
}

bool LooksLaidOut(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir / ".system", ec)) return true;
    for (const char* sub : kLayout)
        if (std::filesystem::is_directory(dir / sub, ec)) return true;
    return false;
}

bool CheckRoot(std::string* error) {
    const std::filesystem::path& root = Root();
    std::string why;
    std::string problem;
    {
        std::lock_guard lock(g_mutex);
        problem = g_rootProblem;
    }
    struct stat info {};
    if (root.empty()) {
        why = "no device folder: set HOME, XDG_DATA_HOME or DEVICE_ROOT, or give --device DIR";
    } else if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        // A home folder that is read-only, missing or no folder at all.
        const char* home = std::getenv("HOME");
        why = "cannot make the device folder " + root.string() + ": " +
              (problem.empty() ? std::string("it is no folder") : problem);
        if (!home || !*home) why += " (HOME is not set: the home folder is the one the user database gives)";
        why += "; give --device DIR, or set DEVICE_ROOT, XDG_DATA_HOME or HOME to a folder you may write";
    } else {
        for (const std::filesystem::path& p : {root, root / ".system", root / ".system" / "registry.sqlite3"}) {
            why = UnsafeBecause(p);
            if (!why.empty()) break;
        }
        if (!why.empty()) why = "refusing the device folder: " + why;
    }
    if (!why.empty() && error) *error = why;
    return why.empty();
}

const std::filesystem::path& Root() {
    std::lock_guard lock(g_mutex);
    if (g_root.empty()) {
        std::error_code ec;
        std::filesystem::path root = DefaultRoot();
        if (root.empty()) return g_root;
        g_rootProblem = CreateRootFolder(root);
        g_root = std::filesystem::weakly_canonical(root, ec);
        if (g_root.empty()) g_root = root;
        g_rootIsFresh = EnsureLayout(g_root, true);
    }
    return g_root;
}

void SetRoot(const std::filesystem::path& dir, bool atStart) {
    std::error_code ec;
    const std::string problem = CreateRootFolder(dir);
    std::filesystem::path canon = std::filesystem::weakly_canonical(dir, ec);
    // A new folder, or one already laid out, gets the device's folders; a
    // folder of other files made the root only to read them (xls-dump's) is
    // left as it was.
    const std::filesystem::path& root = canon.empty() ? dir : canon;
    const bool device = std::filesystem::is_empty(root, ec) || LooksLaidOut(root);
    const bool fresh = device && EnsureLayout(root, atStart);
    std::lock_guard lock(g_mutex);
    g_root = canon.empty() ? dir : canon;
    g_rootIsFresh = fresh;
    g_rootProblem = problem;
}

bool TakeFreshLayout() {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_rootIsFresh, false);
}

}  // namespace device
