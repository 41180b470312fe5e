// The state itself, finding windows in it, and telling ours from another
// process's.
#include "platform/user/tree/state.h"

#include <unistd.h>

#include <atomic>

#include "platform/base/error.h"
#include "platform/kernel/sync.h"

namespace user::detail {

State& S() {
    static State* state = new State;  // lives to the very end: threads may still post at exit
    return *state;
}

thread_local constinit OwnWindows t_ownWindows{};
std::atomic<uint64_t> g_windowsGeneration{1};

void RememberOwnLocked(Window* w) {
    if (w->thread != GetCurrentThreadId()) return;
    OwnWindows& own = t_ownWindows;
    uint64_t generation = g_windowsGeneration.load(std::memory_order_acquire);
    if (own.generation != generation) {
        own = OwnWindows{};
        own.generation = generation;
    }
    size_t slot = OwnSlot(w->handle);
    own.handle[slot] = w->handle;
    own.window[slot] = w;
}

void ForgetOwn(HWND hwnd) {
    uintptr_t h = reinterpret_cast<uintptr_t>(hwnd);
    OwnWindows& own = t_ownWindows;
    size_t slot = OwnSlot(h);
    if (own.handle[slot] == h) own.handle[slot] = 0;
}

void CollectSubtree(Window* w, std::vector<HWND>& out) {
    out.push_back(w->hwnd());
    for (Window* c : w->children) CollectSubtree(c, out);
}

namespace {
// This process's id, asked of the kernel once (every message asks whether its
// window is this process's) and again in a forked child.
std::atomic<uintptr_t> g_selfPid{0};
uintptr_t SelfPid() {
    uintptr_t pid = g_selfPid.load(std::memory_order_relaxed);
    if (pid) return pid;
    static const bool forkWatched =
        pthread_atfork(nullptr, nullptr, [] { g_selfPid.store(0, std::memory_order_relaxed); }) == 0;
    pid = uintptr_t(getpid());
    if (forkWatched) g_selfPid.store(pid, std::memory_order_relaxed);
    return pid;
}
}  // namespace

bool IsRemote(HWND hwnd) {
    uintptr_t h = reinterpret_cast<uintptr_t>(hwnd);
    uintptr_t pid = h >> 32;
    return pid != 0 && pid != SelfPid();
}

bool IsOurWindow(HWND hwnd) {
    if (Window* w = OwnWindow(hwnd)) return !w->destroying;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (w) RememberOwnLocked(w);
    return w && !w->destroying;
}

}  // namespace user::detail
