#include "platform/kernel/device.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/kernel/shortcut_file.h"

namespace device {
namespace {

std::mutex g_mutex;
std::filesystem::path g_root;

std::filesystem::path DefaultRoot() {
    if (const char* env = std::getenv("DEVICE_ROOT"); env && *env) return env;
    std::filesystem::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        data = std::filesystem::path(home) / ".local" / "share";
    } else {
        data = std::filesystem::temp_directory_path();
    }
    return data / "handheld-suite" / "device";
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
        std::ofstream(folder / (std::string(s.name) + ".lnk"), std::ios::binary) << shortcut_file::Contents(s.target);
    }
}

}  // namespace

void EnsureLayout(const std::filesystem::path& dir) {
    std::error_code ec;
    // A device without "\Windows" is new; one whose user removed shortcuts keeps them removed.
    bool fresh = !std::filesystem::exists(dir / "Windows", ec);
    for (const char* sub : {"Windows", "My Documents", "Program Files", "Flash Disk"})
        std::filesystem::create_directories(dir / sub, ec);
    if (fresh) WriteFreshShortcuts(dir);
}

const std::filesystem::path& Root() {
    std::lock_guard lock(g_mutex);
    if (g_root.empty()) {
        std::error_code ec;
        std::filesystem::path root = DefaultRoot();
        std::filesystem::create_directories(root, ec);
        g_root = std::filesystem::weakly_canonical(root, ec);
        if (g_root.empty()) g_root = root;
        EnsureLayout(g_root);
    }
    return g_root;
}

void SetRoot(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::path canon = std::filesystem::weakly_canonical(dir, ec);
    EnsureLayout(canon.empty() ? dir : canon);
    std::lock_guard lock(g_mutex);
    g_root = canon.empty() ? dir : canon;
}

bool ApplyCommandLine(int& argc, char** argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        int consumed = 0;
        const char* value = nullptr;
        if (std::strcmp(arg, "--device") == 0) {
            if (i + 1 >= argc) {
                if (error) *error = "--device needs a folder";
                return false;
            }
            value = argv[i + 1];
            consumed = 2;
        } else if (std::strncmp(arg, "--device=", 9) == 0) {
            value = arg + 9;
            consumed = 1;
        }
        if (!consumed) continue;
        if (!*value) {
            if (error) *error = "--device needs a folder";
            return false;
        }
        SetRoot(value);
        for (int j = i; j + consumed <= argc; ++j) argv[j] = argv[j + consumed];
        argc -= consumed;
        --i;
    }
    return true;
}

}  // namespace device
