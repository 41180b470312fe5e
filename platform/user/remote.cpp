// Windows between processes of one device root.
//
// Under <root>/.system/windows each process that has top-level windows keeps
//   <pid>.lock  held with an exclusive lock for the life of the process, so
//               others can tell a live publisher from a leftover;
//   <pid>.win   its top-level windows, one per line (rewritten whole, by rename);
//   <pid>.sock  a stream socket (mode 0600) taking one request per connection,
//               from processes of this user only, each connection served on
//               a thread of its own;
//   <pid>.keys  its hot keys, and <pid>.tray its notification-area icons.
// "foreground" names the window that came forward last; "stamp" (a u64,
// little-endian) counts the publications, so a reader can tell cheaply
// whether anything changed since it last looked.
//
// A socket path holds at most 107 bytes and device folders can be deeper, so
// a long one is reached through a descriptor of its folder
// ("/proc/self/fd/N/<pid>.sock"); the socket stays in the folder either way,
// guarded by the folder's permissions. A process that cannot publish says so
// on standard error once, and a request that cannot reach its peer fails with
// the last error set.
//
// A request is a 40-byte header, then its data:
//   u32 magic "HWM1", u32 kind (1 post, 2 send, 3 send with data, 4 come forward),
//   u64 window, u32 message, u64 wParam, i64 lParam, u32 data length;
// a send is answered with an i64 result. Everything read from a peer is
// checked: unknown kinds, foreign windows, pointer-carrying messages, private
// messages the window does not accept from outside, and data that is longer
// than the limit or shorter than announced are refused.
#include "platform/user/remote.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/sync.h"
#include "platform/user/control_defs.h"
#include "platform/user/internal.h"

namespace fs = std::filesystem;

namespace user::remote {
namespace {

constexpr uint32_t kMagic = 0x314D5748;  // "HWM1"
std::atomic<uint64_t> g_foregroundRequests{0};
constexpr size_t kHeader = 40;
constexpr int kTimeoutMs = 5000;
constexpr uintmax_t kMaxTableBytes = 1u << 20;
enum Kind : uint32_t { kPost = 1, kSend = 2, kSendData = 3, kForeground = 4 };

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

fs::path Folder() { return device::Root() / ".system" / "windows"; }

std::string Hex16(const std::u16string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (char16_t c : s)
        for (int sh = 12; sh >= 0; sh -= 4) out.push_back(d[(c >> sh) & 0xF]);
    return out;
}

bool Unhex16(const std::string& s, std::u16string* out) {
    if (s.size() % 4 || s.size() > 4 * 4096) return false;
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

void BumpStamp(const fs::path& dir);

void RemoveFilesOf(const fs::path& dir, long pid) {
    std::error_code ec;
    for (const char* ext : kOwnFiles) fs::remove(dir / (std::to_string(pid) + ext), ec);
    BumpStamp(dir);
}

// Whether the process that published under pid is still alive: it holds its
// lock file. A leftover gets cleaned away.
bool Alive(const fs::path& dir, long pid) {
    if (pid == long(getpid())) return true;
    fs::path lock = dir / (std::to_string(pid) + ".lock");
    int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free) RemoveFilesOf(dir, pid);
    close(fd);
    return !free;
}

struct Entry {
    uint64_t hwnd = 0;
    WindowInfo info;
};

std::vector<Entry> ReadPublished(const fs::path& file) {
    std::vector<Entry> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line) && out.size() < 4096) {
        std::istringstream f(line);
        std::string h, cls, title;
        int visible = 0;
        Entry e;
        if (!(f >> h >> visible >> e.info.rect.left >> e.info.rect.top >> e.info.rect.right >> e.info.rect.bottom >> cls))
            continue;
        std::string owner;
        f >> title >> owner;  // the owner is absent in older lines
        if (title == "-") title.clear();
        e.info.owner = reinterpret_cast<HWND>(uintptr_t(std::strtoull(owner.c_str(), nullptr, 16)));
        if (!Unhex16(cls, &e.info.className) || !Unhex16(title, &e.info.title)) continue;
        e.hwnd = std::strtoull(h.c_str(), nullptr, 16);
        e.info.visible = visible != 0;
        out.push_back(e);
    }
    return out;
}

// Counts one more publication in the folder's stamp (under its lock, so
// no count is lost between processes).
void BumpStamp(const fs::path& dir) {
    int fd = open((dir / "stamp").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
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

bool WriteAtomically(const fs::path& file, const std::string& text) {
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << text;
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    return !ec;
}

// Reads exactly n bytes before the deadline: a peer that trickles or stalls
// cannot hold the listener for long.
bool ReadAll(int fd, uint8_t* buf, size_t n, std::chrono::steady_clock::time_point deadline) {
    size_t got = 0;
    while (got < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        ssize_t r = recv(fd, buf + got, n - got, 0);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// The address of a socket file, whatever the length of its folder's path.
class SocketAddress {
public:
    explicit SocketAddress(const fs::path& file) {
        addr_.sun_family = AF_UNIX;
        std::string path = file.string();
        if (path.size() >= sizeof addr_.sun_path) {
            dirFd_ = open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (dirFd_ < 0) {
                error_ = errno;
                return;
            }
            path = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + file.filename().string();
            if (path.size() >= sizeof addr_.sun_path) {
                error_ = ENAMETOOLONG;
                return;
            }
        }
        std::memcpy(addr_.sun_path, path.c_str(), path.size() + 1);
        ok_ = true;
    }
    ~SocketAddress() {
        if (dirFd_ >= 0) close(dirFd_);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool ok() const { return ok_; }
    int error() const { return error_; }  // errno when not ok
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t size() const { return sizeof addr_; }

private:
    sockaddr_un addr_{};
    int dirFd_ = -1;
    int error_ = 0;
    bool ok_ = false;
};

bool WriteAll(int fd, const uint8_t* buf, size_t n) {
    size_t sent = 0;
    while (sent < n) {
        ssize_t r = send(fd, buf + sent, n - sent, MSG_NOSIGNAL);
        if (r <= 0) return false;
        sent += size_t(r);
    }
    return true;
}

// The system's messages another process may send: those whose arguments
// are numbers or handles. Messages whose arguments mean something only inside
// the sender (pointers, procedures) never come from another process;
// WM_COPYDATA and WM_SETTINGCHANGE come with their data instead.
bool SystemMessageFromOutside(UINT msg, LPARAM lParam) {
    switch (msg) {
        case WM_NULL: case WM_CLOSE: case WM_COMMAND: case WM_SYSCOMMAND: case WM_KEYDOWN: case WM_KEYUP:
        case WM_CHAR: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_HOTKEY: case WM_ACTIVATE: case WM_SIZE: case WM_MOVE: case WM_SYSCOLORCHANGE:
        case WM_CANCELMODE: case WM_ENABLE: case WM_HSCROLL: case WM_VSCROLL: case WM_QUIT:
        case WM_RENDERFORMAT: case WM_RENDERALLFORMATS: case WM_DESTROYCLIPBOARD:
            return true;
        case WM_SETTINGCHANGE:
            return lParam == 0;
        default:
            return false;
    }
}

// A message of the system's own range whose arguments are pointers: what
// they point at stays in the sender, so it is never sent to another process.
// The rest of that range is the system's number-only messages above and the
// few private ones a program keeps below WM_USER (Lumo's 0x3FF).
bool PointerSystemMessage(UINT msg) {
    switch (msg) {
        case WM_CREATE: case WM_NCCREATE: case WM_SETTEXT: case WM_GETTEXT: case WM_NOTIFY: case WM_DRAWITEM:
        case WM_MEASUREITEM: case WM_DELETEITEM: case WM_COMPAREITEM: case WM_WINDOWPOSCHANGED: case WM_HELP:
            return true;
        default:
            return false;
    }
}

// What a sender lets go: the system's number-only messages above, and any
// private one, which the receiver admits or not.
bool MaySendToOutside(UINT msg, LPARAM lParam) {
    return msg >= WM_USER || SystemMessageFromOutside(msg, lParam) || !PointerSystemMessage(msg);
}

// The private messages each of our windows takes from other processes. A
// window handle is never used again in a process, so the entries of windows
// that are gone are only dropped, the next time one is added.
struct OutsideMessages {
    std::mutex mutex;
    std::map<HWND, std::vector<UINT>> byWindow;
};

OutsideMessages& Taken() {
    static OutsideMessages* t = new OutsideMessages;
    return *t;
}

// What reaches a window of ours from another process: the system's
// number-only messages, and a private message only when the window takes it,
// for a control's own messages (a toolbar's, a list view's) take and fill
// pointers into this process.
bool AdmittedFromOutside(HWND hwnd, UINT msg, LPARAM lParam) {
    return SystemMessageFromOutside(msg, lParam) || AcceptsFromOutside(hwnd, msg);
}

// Reads one request and carries it out; `inTurn` runs between the two (the
// listener waits there for the same process's earlier requests).
void Serve(int fd, const std::function<void()>& inTurn = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    uint8_t h[kHeader];
    if (!ReadAll(fd, h, kHeader, deadline) || le::ReadU32(h) != kMagic) return;
    uint32_t kind = le::ReadU32(h + 4);
    auto hwnd = reinterpret_cast<HWND>(uintptr_t(le::ReadU64(h + 8)));
    UINT msg = le::ReadU32(h + 16);
    WPARAM wParam = WPARAM(le::ReadU64(h + 20));
    LPARAM lParam = LPARAM(le::ReadI64(h + 28));
    uint32_t length = le::ReadU32(h + 36);
    if (length > kMaxCopyDataBytes || (kind != kSendData && length != 0)) return;
    std::vector<uint8_t> data(length);
    if (length && !ReadAll(fd, data.data(), length, deadline)) return;  // shorter than announced: dropped
    if (inTurn) inTurn();
    DWORD owner;
    {
        auto& s = detail::S();
        std::lock_guard lock(s.mutex);
        detail::Window* w = detail::Find(hwnd);
        if (!w) return;
        owner = w->thread;
    }
    LRESULT result = 0;
    switch (kind) {
        case kPost:
            if (!AdmittedFromOutside(hwnd, msg, lParam)) return;
            if (msg == WM_QUIT) {
                PostThreadMessageW(owner, WM_QUIT, wParam, 0);
            } else {
                detail::PostFromOtherProcess(hwnd, msg, wParam, lParam);
            }
            return;  // no answer
        case kSend:
            if (!AdmittedFromOutside(hwnd, msg, lParam) || msg == WM_QUIT) return;
            result = detail::RunOnThread(owner, [=] { return detail::CallProcFromOtherProcess(hwnd, msg, wParam, lParam); });
            break;
        case kSendData:
            if (msg == WM_COPYDATA) {
                // The receiver gets its own copy, exactly as long as what arrived.
                result = detail::RunOnThread(owner, [&] {
                    COPYDATASTRUCT cds{ULONG_PTR(lParam), DWORD(data.size()), data.empty() ? nullptr : data.data()};
                    return detail::CallProc(hwnd, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds));
                });
            } else if (msg == WM_SETTINGCHANGE) {
                std::u16string text;
                for (size_t i = 0; i + 1 < data.size(); i += 2) text.push_back(char16_t(le::ReadU16(&data[i])));
                result = detail::RunOnThread(owner, [&] {
                    return detail::CallProc(hwnd, WM_SETTINGCHANGE, wParam, reinterpret_cast<LPARAM>(text.c_str()));
                });
            } else {
                return;
            }
            break;
        case kForeground:
            g_foregroundRequests.fetch_add(1);
            result = detail::RunOnThread(owner, [=] {
                if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
                return LRESULT(SetForegroundWindow(hwnd));
            });
            break;
        default:
            return;
    }
    uint8_t reply[8];
    le::WriteI64(reply, int64_t(result));
    WriteAll(fd, reply, sizeof reply);
}

// The process at the other end of a connection when it is one of this
// user's: only they may talk to our windows (the socket's folder says so
// too; this holds even where a folder's permissions were loosened).
bool PeerOfThisUser(int fd, pid_t* pid) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer || peer.uid != geteuid())
        return false;
    *pid = peer.pid;
    return true;
}

// Each connection is served on a thread of its own, so a peer that connects
// and sends nothing holds up no one else. The requests of one process are
// still carried out in the order it connected (a pen down posted before its
// pen up): each connection takes a ticket of its process and waits for the
// one before it. At most kMaxServing are served at once; the next waits for
// a thread to end.
constexpr int kMaxServing = 128;

struct Turns {
    std::mutex mutex;
    std::condition_variable next;
    struct Peer {
        uint64_t issued = 0;
        uint64_t done = 0;
    };
    std::map<pid_t, Peer> peers;
    int serving = 0;
};

Turns& T() {
    static Turns* t = new Turns;
    return *t;
}

void ServeInTurn(int fd, pid_t pid, uint64_t ticket) {
    Turns& t = T();
    auto awaitTurn = [&] {
        std::unique_lock lock(t.mutex);
        t.next.wait(lock, [&] { return t.peers[pid].done + 1 == ticket; });
    };
    bool waited = false;
    Serve(fd, [&] {
        awaitTurn();
        waited = true;
    });
    close(fd);
    // A dropped request still ends in its turn, so later ones keep theirs.
    if (!waited) awaitTurn();
    std::lock_guard lock(t.mutex);
    Turns::Peer& peer = t.peers[pid];
    peer.done = ticket;
    if (peer.done == peer.issued) t.peers.erase(pid);
    --t.serving;
    t.next.notify_all();
}

void Listen(int listenFd) {
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // closed at shutdown
        }
        pid_t pid = 0;
        if (!PeerOfThisUser(fd, &pid)) {
            close(fd);
            continue;
        }
        uint64_t ticket = 0;
        {
            Turns& t = T();
            std::unique_lock lock(t.mutex);
            // At the bound, further connections wait in the socket's backlog.
            t.next.wait(lock, [&] { return t.serving < kMaxServing; });
            ++t.serving;
            ticket = ++t.peers[pid].issued;
        }
        std::thread(ServeInTurn, fd, pid, ticket).detach();
    }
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
        chmod(reinterpret_cast<const sockaddr_un*>(addr.get())->sun_path, 0600) != 0 || listen(p.listenFd, SOMAXCONN) != 0)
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

// A connection to the process owning hwnd; -1 with the last error set.
int Connect(HWND hwnd) {
    long pid = long(reinterpret_cast<uintptr_t>(hwnd) >> 32);
    fs::path dir = Folder();
    if (pid <= 0 || !Alive(dir, pid)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    SocketAddress addr(dir / (std::to_string(pid) + ".sock"));
    // Connecting never waits (a peer that stopped accepting fails at once),
    // and a send waits a bounded time.
    int fd = addr.ok() ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    if (fd < 0 || connect(fd, addr.get(), addr.size()) != 0) {
        if (fd >= 0) close(fd);
        SetLastError(ERROR_BROKEN_PIPE);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval tv{kTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

bool Request(HWND hwnd, uint32_t kind, UINT msg, WPARAM wParam, LPARAM lParam, const void* data, uint32_t length,
             LRESULT* result) {
    if (length > kMaxCopyDataBytes) return false;
    int fd = Connect(hwnd);
    if (fd < 0) return false;
    std::vector<uint8_t> frame(kHeader + length);
    le::WriteU32(&frame[0], kMagic);
    le::WriteU32(&frame[4], kind);
    le::WriteU64(&frame[8], uint64_t(reinterpret_cast<uintptr_t>(hwnd)));
    le::WriteU32(&frame[16], msg);
    le::WriteU64(&frame[20], uint64_t(wParam));
    le::WriteI64(&frame[28], int64_t(lParam));
    le::WriteU32(&frame[36], length);
    if (length) std::memcpy(&frame[kHeader], data, length);
    bool ok = WriteAll(fd, frame.data(), frame.size());
    if (!ok) SetLastError(ERROR_BROKEN_PIPE);
    if (ok && result) {
        // Wait for the answer, handling what our own windows are sent meanwhile
        // so two processes sending to each other do not stall.
        uint8_t reply[8];
        size_t got = 0;
        ULONGLONG waited = 0;
        ok = false;
        while (waited < ULONGLONG(kTimeoutMs) * 4) {
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, 20);
            waited += 20;
            if (r < 0) break;
            if (r == 0) {
                detail::RunSentMessages();
                continue;
            }
            ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
            if (n <= 0) break;
            got += size_t(n);
            if (got == sizeof reply) {
                *result = LRESULT(le::ReadI64(reply));
                ok = true;
                break;
            }
        }
        if (!ok) SetLastError(waited < ULONGLONG(kTimeoutMs) * 4 ? ERROR_BROKEN_PIPE : ERROR_TIMEOUT);
    }
    close(fd);
    return ok;
}

void WriteForeground(const fs::path& dir, HWND hwnd) {
    std::ostringstream s;
    s << std::hex << uint64_t(reinterpret_cast<uintptr_t>(hwnd)) << "\n";
    WriteAtomically(dir / "foreground", s.str());
    BumpStamp(dir);
}

uint64_t ReadStamp(const fs::path& dir) {
    int fd = open((dir / "stamp").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint8_t bytes[8] = {};
    ssize_t n = pread(fd, bytes, sizeof bytes, 0);
    close(fd);
    return n == ssize_t(sizeof bytes) ? le::ReadU64(bytes) : 0;
}

HWND ReadForeground(const fs::path& dir) {
    std::ifstream in(dir / "foreground");
    std::string h;
    if (!(in >> h)) return nullptr;
    return reinterpret_cast<HWND>(uintptr_t(std::strtoull(h.c_str(), nullptr, 16)));
}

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

void ServeConnection(int fd) { Serve(fd); }

void AcceptFromOutside(HWND hwnd, UINT msg) {
    if (PointerSystemMessage(msg)) return;  // its pointer would be the sender's
    std::vector<HWND> gone;
    {
        OutsideMessages& t = Taken();
        std::lock_guard lock(t.mutex);
        for (const auto& [window, messages] : t.byWindow)
            if (window != hwnd) gone.push_back(window);
    }
    // Asked outside the lock: IsWindow takes the windows' own.
    std::erase_if(gone, [](HWND window) { return IsWindow(window); });
    OutsideMessages& t = Taken();
    std::lock_guard lock(t.mutex);
    for (HWND window : gone) t.byWindow.erase(window);
    std::vector<UINT>& messages = t.byWindow[hwnd];
    if (std::find(messages.begin(), messages.end(), msg) == messages.end()) messages.push_back(msg);
}

void AcceptNothingFromOutside(HWND hwnd) {
    OutsideMessages& t = Taken();
    std::lock_guard lock(t.mutex);
    t.byWindow.erase(hwnd);
}

bool AcceptsFromOutside(HWND hwnd, UINT msg) {
    OutsideMessages& t = Taken();
    std::lock_guard lock(t.mutex);
    auto it = t.byWindow.find(hwnd);
    return it != t.byWindow.end() && std::find(it->second.begin(), it->second.end(), msg) != it->second.end();
}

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
            RECT r = detail::ScreenRectOf(w);
            std::ostringstream line;
            line << std::hex << uint64_t(w->handle) << std::dec << ' ' << (w->visible() ? 1 : 0) << ' ' << r.left
                 << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << ' ' << Hex16(w->cls->name) << ' '
                 << (w->text.empty() ? std::string("-") : Hex16(w->text.substr(0, 1024))) << ' ' << std::hex
                 << uint64_t(reinterpret_cast<uintptr_t>(w->owner)) << '\n';
            text += line.str();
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

void PublishTable(const char* kind, const std::string& text) {
    auto& p = P();
    std::lock_guard lock(p.mutex);
    if (!Start(p)) return;
    WriteAtomically(p.dir / (std::to_string(getpid()) + "." + kind), text);
    BumpStamp(p.dir);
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
        if (entry.file_size(ec) > kMaxTableBytes || ec) continue;  // no table of ours grows so large
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out.push_back({pid, text.str()});
    }
    std::sort(out.begin(), out.end(), [](const Table& a, const Table& b) { return a.pid < b.pid; });
    return out;
}

uint64_t PublishedStamp() { return ReadStamp(Folder()); }

bool FindHotKey(UINT modifiers, UINT vk, HWND* hwnd, int* id) {
    fs::path dir = Folder();
    std::error_code ec;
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
            if (v != vk || (m & ~MOD_KEYUP) != (modifiers & ~MOD_KEYUP) || (value >> 32) != uint64_t(pid)) continue;
            *hwnd = reinterpret_cast<HWND>(uintptr_t(value));
            *id = i;
            return true;
        }
    }
    return false;
}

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

BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!MaySendToOutside(msg, lParam)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Request(hwnd, kPost, msg, wParam, lParam, nullptr, 0, nullptr) ? TRUE : FALSE;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxCopyDataBytes) return 0;
        Request(hwnd, kSendData, msg, wParam, LPARAM(cds->dwData), cds->lpData, cds->cbData, &result);
        return result;
    }
    if (msg == WM_SETTINGCHANGE && lParam) {
        std::u16string text(reinterpret_cast<LPCWSTR>(lParam));
        text = text.substr(0, 1024);
        std::vector<uint8_t> bytes(text.size() * 2 + 2, 0);
        for (size_t i = 0; i < text.size(); ++i) le::WriteU16(&bytes[i * 2], text[i]);
        Request(hwnd, kSendData, msg, wParam, 0, bytes.data(), uint32_t(bytes.size()), &result);
        return result;
    }
    if (!MaySendToOutside(msg, lParam)) return 0;
    Request(hwnd, kSend, msg, wParam, lParam, nullptr, 0, &result);
    return result;
}

BOOL Foreground(HWND hwnd) {
    LRESULT result = 0;
    if (!Request(hwnd, kForeground, 0, 0, 0, nullptr, 0, &result)) return FALSE;
    return result ? TRUE : FALSE;
}

HWND ForegroundAnywhere() {
    auto hwnd = ReadForeground(Folder());
    return IsWindow(hwnd) ? hwnd : nullptr;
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

uint64_t user::ForegroundRequests() { return user::remote::g_foregroundRequests.load(); }
