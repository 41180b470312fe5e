/*
 * Keeps the shared folder's files: where the folder is, whether a publisher lives, the publication
 * stamp, the foreground record and the text form of a .win line. A process is alive while it holds
 * an exclusive flock on its lock file. When the lock can be had, its files are leftovers, so they
 * are removed and the stamp is bumped. Window lines write UTF-16 text as hex so no field holds a
 * space, and reading them back bounds both the line count and the string lengths.
 */
#include "platform/user/remote/folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/endian.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/save_file.h"

namespace fs = std::filesystem;

namespace user::remote {

namespace {

// Each UTF-16 unit becomes four lowercase hex digits, high nibble first: 'A' (0x41) gives "0041".
std::string Hex16(const std::u16string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (char16_t c : s)
        for (int sh = 12; sh >= 0; sh -= 4) out.push_back(d[(c >> sh) & 0xF]);
    return out;
}

// Rejects a length that is not a multiple of four, more than 4096 units, or any digit outside 0-9
// and a-f, uppercase included. An empty string decodes to empty.
bool Unhex16(const std::string& s, std::u16string* out) {
    constexpr size_t kMaxUnits = 4096;
    if (s.size() % 4 || s.size() > 4 * kMaxUnits) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 4) {
        char16_t c = 0;
        for (size_t j = i; j < i + 4; ++j) {
            char h = s[j];
            int v = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
            if (v < 0) return false;
            c = char16_t((c << 4) | v);
        }
        out->push_back(c);
    }
    return true;
}

// What a process keeps in the folder; the lock goes last, so a process is
// never taken for gone while its other files remain.
constexpr const char* kOwnFiles[] = {".win", ".sock", ".keys", ".tray", ".lock"};

}  // namespace

fs::path Folder() { return device::RuntimeDir() / "windows"; }

void RemoveFilesOf(const fs::path& dir, long pid) {
    std::error_code ec;
    // Missing files are not an error.
    for (const char* ext : kOwnFiles) fs::remove(dir / (std::to_string(pid) + ext), ec);
    BumpStamp(dir);
}

bool Alive(const fs::path& dir, long pid) {
    if (pid == long(getpid())) return true;
    fs::path lock = dir / (std::to_string(pid) + ".lock");
    // A missing lock file means gone. If the exclusive lock is free, nobody holds it, so the files
    // are cleaned away while this probe holds the lock, and close releases it.
    int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free) RemoveFilesOf(dir, pid);
    close(fd);
    return !free;
}

std::string WindowLine(uint64_t hwnd, const WindowInfo& info) {
    const RECT& r = info.rect;
    std::ostringstream line;
    // Fields are the handle in hex, visible as 0 or 1, the four rect coordinates in decimal, the
    // class in hex, the title in hex (cut to 1024 units) or "-" when empty, and the owner in hex.
    // Hex16 never yields "-", so the placeholder cannot be confused with a title.
    line << std::hex << hwnd << std::dec << ' ' << (info.visible ? 1 : 0) << ' ' << r.left << ' ' << r.top << ' '
         << r.right << ' ' << r.bottom << ' ' << Hex16(info.className) << ' '
         << (info.title.empty() ? std::string("-") : Hex16(info.title.substr(0, 1024))) << ' ' << std::hex
         << uint64_t(reinterpret_cast<uintptr_t>(info.owner)) << '\n';
    return line.str();
}

std::vector<Entry> ReadPublished(const fs::path& file) {
    std::vector<Entry> out;
    std::ifstream in(file);
    std::string line;
    // Stops at 4096 entries. A line missing its first seven fields is skipped, not fatal.
    while (std::getline(in, line) && out.size() < 4096) {
        std::istringstream f(line);
        std::string h, cls, title;
        int visible = 0;
        Entry e;
        if (!(f >> h >> visible >> e.info.rect.left >> e.info.rect.top >> e.info.rect.right >> e.info.rect.bottom >>
              cls))
            continue;
        std::string owner;
        // A missing owner leaves the string empty, which strtoull reads as 0, a null owner.
        f >> title >> owner;  // the owner is absent in older lines
        if (title == "-") title.clear();
        e.info.owner = reinterpret_cast<HWND>(uintptr_t(std::strtoull(owner.c_str(), nullptr, 16)));
        // A line whose class or title does not decode is dropped.
        if (!Unhex16(cls, &e.info.className) || !Unhex16(title, &e.info.title)) continue;
        e.hwnd = std::strtoull(h.c_str(), nullptr, 16);
        e.info.visible = visible != 0;
        out.push_back(e);
    }
    return out;
}

// The stamp is counted under its lock, so no count is lost between processes.
void BumpStamp(const fs::path& dir) {
    int fd = open((dir / "stamp").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // The blocking exclusive lock makes concurrent bumps take turns. A short or new file reads as
    // 0, so the first bump writes 1.
    if (flock(fd, LOCK_EX) == 0) {
        uint8_t bytes[8] = {};
        uint64_t count = pread(fd, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes) ? le::ReadU64(bytes) : 0;
        le::WriteU64(bytes, count + 1);
        if (pwrite(fd, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
            // A stamp that did not move only delays a reader's next look.
        }
    }
    close(fd);
}

uint64_t ReadStamp(const fs::path& dir) {
    int fd = open((dir / "stamp").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint8_t bytes[8] = {};
    ssize_t n = pread(fd, bytes, sizeof bytes, 0);
    close(fd);
    // A missing or short stamp reads as 0.
    return n == ssize_t(sizeof bytes) ? le::ReadU64(bytes) : 0;
}

bool WriteAtomically(const fs::path& file, const std::string& text) {
    return files::WriteHostFileReplacing(file, text);
}

void WriteForeground(const fs::path& dir, HWND hwnd) {
    std::ostringstream s;
    s << std::hex << uint64_t(reinterpret_cast<uintptr_t>(hwnd)) << "\n";
    WriteAtomically(dir / "foreground", s.str());
    BumpStamp(dir);
}

HWND ReadForeground(const fs::path& dir) {
    std::ifstream in(dir / "foreground");
    std::string h;
    // A missing or empty file gives null. The handle is not checked here.
    if (!(in >> h)) return nullptr;
    return reinterpret_cast<HWND>(uintptr_t(std::strtoull(h.c_str(), nullptr, 16)));
}

}  // namespace user::remote
