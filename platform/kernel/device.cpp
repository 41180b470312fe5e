#include "platform/kernel/device.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/kernel/toolhelp.h"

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

}  // namespace

void EnsureLayout(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const char* sub : {"Windows", "My Documents", "Program Files", "Flash Disk"})
        std::filesystem::create_directories(dir / sub, ec);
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
    // Every program passes here at start, so each is in the device's process list.
    process::RegisterSelf();
    return true;
}

}  // namespace device
