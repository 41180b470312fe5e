#include "platform/user/remote/server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/endian.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/admission.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/remote/wire.h"

namespace user::remote {
namespace {

std::atomic<uint64_t> g_foregroundRequests{0};
std::atomic<ComeForward> g_comeForward{nullptr};

// Reads one request and carries it out; `inTurn` runs between the two (the
// listener waits there for the same process's earlier requests to start),
// and `started` once it has started: posted, or begun on the window's
// thread. A request that opens a loop waiting for a person (a dialog, a
// menu) then holds up nothing its sender asks after it: that loop carries
// those out, in their order, as it does the program's own.
void Serve(int fd, const std::function<void()>& inTurn = {}, const std::function<void()>& started = {}) {
    auto start = [&] {
        if (started) started();
    };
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
            start();
            return;  // no answer
        case kSend:
            if (!AdmittedFromOutside(hwnd, msg, lParam) || msg == WM_QUIT) return;
            result = detail::RunOnThread(owner, [=, &start] {
                start();
                return detail::CallProcFromOtherProcess(hwnd, msg, wParam, lParam);
            });
            break;
        case kSendData:
            if (msg == WM_COPYDATA) {
                // The receiver gets its own copy, exactly as long as what arrived.
                result = detail::RunOnThread(owner, [&] {
                    start();
                    COPYDATASTRUCT cds{ULONG_PTR(lParam), DWORD(data.size()), data.empty() ? nullptr : data.data()};
                    return detail::CallProc(hwnd, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds));
                });
            } else if (msg == WM_SETTINGCHANGE) {
                std::u16string text;
                for (size_t i = 0; i + 1 < data.size(); i += 2) text.push_back(char16_t(le::ReadU16(&data[i])));
                result = detail::RunOnThread(owner, [&] {
                    start();
                    return detail::CallProc(hwnd, WM_SETTINGCHANGE, wParam, reinterpret_cast<LPARAM>(text.c_str()));
                });
            } else {
                return;
            }
            break;
        case kForeground:
            g_foregroundRequests.fetch_add(1);
            result = detail::RunOnThread(owner, [=, &start] {
                start();
                ComeForward comeForward = g_comeForward.load();
                return comeForward ? comeForward(hwnd) : LRESULT(0);
            });
            break;
        default: return;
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
// still started in the order it connected (a pen down posted before its pen
// up): each connection takes a ticket of its process and waits until the one
// before it has started. At most kMaxServing are served at once; the next
// waits for a thread to end.
constexpr int kMaxServing = 128;

struct Turns {
    std::mutex mutex;
    std::condition_variable next;
    struct Peer {
        uint64_t issued = 0;
        uint64_t started = 0;  // every ticket up to this one has had its turn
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
    bool passed = false;  // under t.mutex: the next ticket may go
    auto awaitTurn = [&] {
        std::unique_lock lock(t.mutex);
        t.next.wait(lock, [&] { return t.peers[pid].started + 1 == ticket; });
    };
    // Once per ticket, in ticket order; the peer's entry goes when no ticket
    // of it waits.
    auto passTurn = [&] {
        std::lock_guard lock(t.mutex);
        if (passed) return;
        passed = true;
        Turns::Peer& peer = t.peers[pid];
        peer.started = ticket;
        if (peer.started == peer.issued) t.peers.erase(pid);
        t.next.notify_all();
    };
    bool waited = false;
    Serve(
        fd,
        [&] {
            awaitTurn();
            waited = true;
        },
        passTurn);
    close(fd);
    // A dropped request still passes its turn, so later ones keep theirs.
    if (!waited) awaitTurn();
    passTurn();
    std::lock_guard lock(t.mutex);
    --t.serving;
    t.next.notify_all();
}

}  // namespace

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

void SetComeForward(ComeForward comeForward) { g_comeForward = comeForward; }

void ServeConnection(int fd) { Serve(fd); }

}  // namespace user::remote

uint64_t user::ForegroundRequests() { return user::remote::g_foregroundRequests.load(); }
