// The device's hot keys: this process's are published beside its windows,
// so a key pressed in one process reaches the window of another that
// registered it.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/user/remote/folder.h"
#include "platform/user/tree/state.h"

namespace fs = std::filesystem;

namespace user::remote {

// Rebuilds this process's .keys table from s.hotkeys, one line per key: modifiers and virtual key
// in decimal, the handle in hex, then the id. The text is built under S().mutex, and PublishTable
// writes it only after that lock is released. With no hot keys an empty table is published.
void PublishHotKeys() {
    std::string text;
    {
        auto& s = detail::S();
        std::lock_guard lock(s.mutex);
        for (const detail::HotKey& k : s.hotkeys) {
            std::ostringstream line;
            line << k.modifiers << ' ' << k.vk << ' ' << std::hex << uint64_t(reinterpret_cast<uintptr_t>(k.hwnd))
                 << std::dec << ' ' << k.id << '\n';
            text += line.str();
        }
    }
    PublishTable("keys", text);
}

bool FindHotKey(UINT modifiers, UINT vk, HWND* hwnd, int* id) {
    fs::path dir = Folder();
    std::error_code ec;
    // Scans the other live processes' .keys files in directory order, skipping this pid and any
    // name that is not exactly <pid>.keys. It returns the first line whose key matches with
    // modifiers equal once MOD_KEYUP is masked on both sides, reading at most 256 lines per file.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".keys") continue;
        std::string name = entry.path().filename().string();
        char* end = nullptr;
        long pid = std::strtol(name.c_str(), &end, 10);
        if (pid <= 0 || std::string(end) != ".keys" || pid == long(getpid()) || !Alive(dir, pid)) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 0; n < 256 && std::getline(in, line); ++n) {
            std::istringstream f(line);
            UINT m = 0, v = 0;
            std::string h;
            int i = 0;
            if (!(f >> m >> v >> h >> i)) continue;
            uint64_t value = std::strtoull(h.c_str(), nullptr, 16);
            // A handle whose high 32 bits are not the file's pid is ignored, so each table can
            // only name its own process's windows.
            if (v != vk || (m & ~MOD_KEYUP) != (modifiers & ~MOD_KEYUP) || (value >> 32) != uint64_t(pid)) continue;
            *hwnd = reinterpret_cast<HWND>(uintptr_t(value));
            *id = i;
            return true;
        }
    }
    // With no match, or an unreadable folder, the outputs are left untouched.
    return false;
}

}  // namespace user::remote
