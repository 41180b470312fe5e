// Publishing this process's windows and tables in the folder, and the
// socket others reach them through: started with the first publication,
// withdrawn at exit (or by Shutdown).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/user/queue/control_defs.h"
#include "platform/user/remote/folder.h"
#include "platform/user/remote/server.h"
#include "platform/user/remote/wire.h"
#include "platform/user/tree/state.h"

namespace fs = std::filesystem;

namespace user::remote {
namespace {

struct Publisher {
    std::mutex mutex;
    fs::path dir;
    int lockFd = -1;
    int listenFd = -1;
    std::string published;  // the last text written
    bool started = false;
    std::string error;  // why publishing failed; nothing is retried after it
};

Publisher& P() {
    static Publisher* p = new Publisher;
    return *p;
}

void RemoveOwnFiles() {
    auto& p = P();
    if (!p.started) return;
    RemoveFilesOf(p.dir, long(getpid()));
}

// Marks publishing as failed and says why, once: other programs will not
// find this process's windows, which is worth knowing.
bool FailStart(Publisher& p, const std::string& what, int err) {
    p.error = what + " " + p.dir.string() + ": " + std::strerror(err);
    std::fprintf(stderr, "windows of this program cannot be reached by others (%s)\n", p.error.c_str());
    if (p.lockFd >= 0) close(p.lockFd);
    if (p.listenFd >= 0) close(p.listenFd);
    p.lockFd = p.listenFd = -1;
    std::error_code ec;
    std::string pid = std::to_string(getpid());
    fs::remove(p.dir / (pid + ".lock.new"), ec);
    fs::remove(p.dir / (pid + ".lock"), ec);
    return false;
}

// Starts publishing: lock file, socket, listener. Lock held.
bool Start(Publisher& p) {
    if (p.started) return true;
    if (!p.error.empty()) return false;
    p.dir = Folder();
    std::error_code ec;
    fs::create_directories(p.dir, ec);
    std::string pid = std::to_string(getpid());
    // The lock file appears under its name already locked, so nobody can
    // take it for a leftover in between.
    fs::path lockTmp = p.dir / (pid + ".lock.new");
    p.lockFd = open(lockTmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (p.lockFd < 0 || flock(p.lockFd, LOCK_EX | LOCK_NB) != 0) return FailStart(p, "cannot lock in", errno);
    fs::rename(lockTmp, p.dir / (pid + ".lock"), ec);
    if (ec) return FailStart(p, "cannot lock in", ec.value());
    fs::path sock = p.dir / (pid + ".sock");
    fs::remove(sock, ec);
    SocketAddress addr(sock);
    if (!addr.ok()) return FailStart(p, "cannot reach", addr.error());
    p.listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (p.listenFd < 0 || bind(p.listenFd, addr.get(), addr.size()) != 0 ||
        chmod(reinterpret_cast<const sockaddr_un*>(addr.get())->sun_path, 0600) != 0 ||
        listen(p.listenFd, SOMAXCONN) != 0)
        return FailStart(p, "cannot listen in", errno);
    std::thread(Listen, p.listenFd).detach();
    p.started = true;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(RemoveOwnFiles);
    }
    return true;
}

}  // namespace

void PublishChanged() {
    auto& p = P();
    std::string text;
    HWND active = nullptr;
    {
        auto& s = detail::S();
        std::lock_guard lock(s.mutex);
        if (s.tops.empty() && !p.started) return;
        for (detail::Window* w : s.tops) {
            // A control's drop-down (a combo's list, a picker's calendar) is
            // no window another program looks for: leaving it out spares a
            // write of the table for every combo box made or destroyed.
            if (w->destroying || (w->exStyle & WS_EX_NOACTIVATE)) continue;
            text += WindowLine(uint64_t(w->handle),
                               WindowInfo{w->cls->name, w->text, detail::ScreenRectOf(w), w->visible(), w->owner});
        }
        active = s.active;
    }
    std::lock_guard lock(p.mutex);
    if (!Start(p)) return;
    if (text != p.published) {
        WriteAtomically(p.dir / (std::to_string(getpid()) + ".win"), text);
        BumpStamp(p.dir);
        p.published = text;
    }
    static HWND lastForeground = nullptr;
    if (active && active != lastForeground) WriteForeground(p.dir, active);
    lastForeground = active;
}

void PublishTable(const char* kind, const std::string& text) {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    if (!Start(p)) return;
    WriteAtomically(p.dir / (std::to_string(getpid()) + "." + kind), text);
    BumpStamp(p.dir);
}

std::string PublishError() {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    return p.error;
}

void Shutdown() {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    p.error.clear();
    if (!p.started) return;
    RemoveOwnFiles();
    if (p.listenFd >= 0) {
        shutdown(p.listenFd, SHUT_RDWR);
        close(p.listenFd);
    }
    if (p.lockFd >= 0) close(p.lockFd);
    p.listenFd = p.lockFd = -1;
    p.started = false;
    p.published.clear();
}

}  // namespace user::remote
