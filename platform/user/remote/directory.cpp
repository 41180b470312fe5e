// What the device's other processes published: their windows (read again
// only when the folder's stamp moved) and their other tables.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/user/remote/folder.h"
#include "platform/user/tree/state.h"

namespace fs = std::filesystem;

namespace user::remote {
namespace {

// No table of ours grows so large.
constexpr uintmax_t kMaxTableBytes = 1u << 20;

// What the other live processes published, read again only when the stamp
// moved: a walk over the desktop's windows asks for each window in turn,
// and reading every table at each step made it quadratic. A process that
// was killed moves no stamp, so each use checks that the processes it
// reports are still alive, through a descriptor of each one's lock file
// kept open (one call instead of three).
class Snapshot {
public:
    struct Process {
        long pid = 0;
        int lockFd = -1;
        std::vector<Entry> windows;
    };

    // Calls use(processes, foreground) with the live processes, in the
    // order of their files in the folder, and the window that came forward
    // last (as published, not checked).
    template <class Use>
    auto With(Use&& use) {
        std::lock_guard lock(mutex_);
        Refresh();
        for (size_t i = 0; i < processes_.size();) {
            if (StillAlive(processes_[i])) {
                ++i;
            } else {
                close(processes_[i].lockFd);
                processes_.erase(processes_.begin() + std::ptrdiff_t(i));
            }
        }
        return use(std::as_const(processes_), foreground_);
    }

private:
    void Refresh() {
        const fs::path dir = Folder();
        const pid_t self = getpid();
        if (dir != dir_ || self != pid_) {
            Clear(self == pid_);
            if (stampFd_ >= 0 && self == pid_) close(stampFd_);
            stampFd_ = -1;
            stamp_ = 0;
        }
        // The stamp file is never replaced, so it is read through one
        // descriptor. It is read before the tables, so a change made while
        // they are read moves it past what is kept, and the next use reads again.
        if (stampFd_ < 0) stampFd_ = open((dir / "stamp").c_str(), O_RDONLY | O_CLOEXEC);
        uint8_t bytes[8] = {};
        const uint64_t stamp =
            stampFd_ >= 0 && pread(stampFd_, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes) ? le::ReadU64(bytes) : 0;
        if (stamp != 0 && stamp == stamp_ && dir == dir_ && self == pid_) return;
        Clear(true);
        dir_ = dir;
        pid_ = self;
        stamp_ = stamp;
        foreground_ = ReadForeground(dir);
        std::error_code ec;
        size_t windows = 0;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.path().extension() != ".win") continue;
            std::string name = entry.path().filename().string();
            char* end = nullptr;
            long pid = std::strtol(name.c_str(), &end, 10);
            if (pid <= 0 || std::string(end) != ".win" || pid == long(self) || !Alive(dir, pid)) continue;
            Process p;
            p.pid = pid;
            p.lockFd = open((dir / (std::to_string(pid) + ".lock")).c_str(), O_RDONLY | O_CLOEXEC);
            if (p.lockFd < 0) continue;  // gone meanwhile
            for (const Entry& e : ReadPublished(entry.path()))
                if (uint64_t(e.hwnd >> 32) == uint64_t(pid) && windows < kMaxWindows) {
                    p.windows.push_back(e);
                    ++windows;
                }
            processes_.push_back(std::move(p));
        }
    }

    // A process holds its lock for life: a shared lock cannot be had while
    // it lives. When it can, the file may also be a newer one of a process
    // that got the same id, which the full check by name settles.
    bool StillAlive(const Process& p) {
        if (flock(p.lockFd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
        flock(p.lockFd, LOCK_UN);
        if (!Alive(dir_, p.pid)) return false;
        stamp_ = 0;  // another process of that id: read its tables again
        return true;
    }

    // In a forked child the descriptors are shared with the parent: locks
    // taken through them would be the parent's, so they are left to it.
    void Clear(bool ours) {
        for (const Process& p : processes_)
            if (ours) close(p.lockFd);
        processes_.clear();
    }

    static constexpr size_t kMaxWindows = 1024;
    std::mutex mutex_;
    fs::path dir_;
    pid_t pid_ = 0;
    int stampFd_ = -1;
    uint64_t stamp_ = 0;
    HWND foreground_ = nullptr;
    std::vector<Process> processes_;
};

Snapshot& Others() {
    static Snapshot* s = new Snapshot;
    return *s;
}

}  // namespace

bool Describe(HWND hwnd, WindowInfo* info) {
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(hwnd));
    const long pid = long(value >> 32);
    if (pid <= 0) return false;
    return Others().With([&](const std::vector<Snapshot::Process>& processes, HWND) {
        for (const Snapshot::Process& p : processes) {
            if (p.pid != pid) continue;
            for (const Entry& e : p.windows)
                if (e.hwnd == value) {
                    if (info) *info = e.info;
                    return true;
                }
        }
        return false;
    });
}

HWND Find(LPCWSTR className, LPCWSTR title) {
    return Others().With([&](const std::vector<Snapshot::Process>& processes, HWND) -> HWND {
        for (const Snapshot::Process& p : processes)
            for (const Entry& e : p.windows) {
                if (className && !EqualNoCase(e.info.className, className)) continue;  // class names ignore case
                if (title && e.info.title != title) continue;
                return reinterpret_cast<HWND>(uintptr_t(e.hwnd));
            }
        return nullptr;
    });
}

std::vector<HWND> AllOtherTopLevel() {
    return Others().With([](const std::vector<Snapshot::Process>& processes, HWND) {
        std::vector<HWND> out;
        for (const Snapshot::Process& p : processes)
            for (const Entry& e : p.windows) out.push_back(reinterpret_cast<HWND>(uintptr_t(e.hwnd)));
        return out;
    });
}

std::vector<Table> OtherTables(const char* kind) {
    std::vector<Table> out;
    fs::path dir = Folder();
    std::string ext = std::string(".") + kind;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ext) continue;
        std::string name = entry.path().filename().string();
        char* end = nullptr;
        long pid = std::strtol(name.c_str(), &end, 10);
        if (pid <= 0 || std::string(end) != ext || pid == long(getpid()) || !Alive(dir, pid)) continue;
        if (entry.file_size(ec) > kMaxTableBytes || ec) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out.push_back({pid, text.str()});
    }
    std::sort(out.begin(), out.end(), [](const Table& a, const Table& b) { return a.pid < b.pid; });
    return out;
}

uint64_t PublishedStamp() { return ReadStamp(Folder()); }

std::vector<HWND> DesktopOrder() {
    std::vector<HWND> mine;
    {
        auto& s = detail::S();
        std::lock_guard lock(s.mutex);
        for (detail::Window* t : s.tops)
            if (!t->destroying) mine.push_back(t->hwnd());
    }
    return Others().With([&](const std::vector<Snapshot::Process>& processes, HWND front) {
        std::vector<HWND> order;
        const long frontPid = long(uint64_t(reinterpret_cast<uintptr_t>(front)) >> 32);
        // The process that came forward last leads, when it is another live one
        // and still has that window.
        const Snapshot::Process* leader = nullptr;
        for (const Snapshot::Process& p : processes)
            if (p.pid == frontPid && detail::IsRemote(front))
                for (const Entry& e : p.windows)
                    if (e.hwnd == uint64_t(reinterpret_cast<uintptr_t>(front))) leader = &p;
        auto add = [&](const Snapshot::Process& p) {
            for (const Entry& e : p.windows) order.push_back(reinterpret_cast<HWND>(uintptr_t(e.hwnd)));
        };
        if (leader) add(*leader);
        order.insert(order.end(), mine.begin(), mine.end());
        for (const Snapshot::Process& p : processes)
            if (&p != leader) add(p);
        return order;
    });
}

}  // namespace user::remote
