// Timers: a WM_TIMER (or a call of the timer's procedure) each time one is
// due on the layer clock, taken when the queue has nothing posted before it.
#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"

namespace user::detail {

ULONGLONG NextTimerDue(DWORD thread) {
    ULONGLONG due = ~0ull;
    for (const Timer& t : Q().timers)
        if (t.thread == thread) due = std::min(due, t.due);
    return due;
}

}  // namespace user::detail

using namespace user::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    DWORD thread = GetCurrentThreadId();
    if (hwnd) {
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        thread = w->thread;
    } else {
        // Timers without a window get an id of their own.
        static UINT_PTR next = 0x7F00;
        id = ++next;
    }
    elapseMs = std::max<UINT>(elapseMs, 1);
    ULONGLONG due = devclock::Ticks() + elapseMs;
    auto& timers = Q().timers;
    for (Timer& t : timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = elapseMs;
            t.due = due;
            t.proc = proc;
            return id ? id : 1;
        }
    timers.push_back(Timer{hwnd, id, elapseMs, due, proc, thread, Q().timerOrder++});
    s.wake.notify_all();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto& timers = Q().timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    // A WM_TIMER already taken from the queue is not undone, as on the device.
    return TRUE;
}

ULONGLONG user::MsUntilNextTimer() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    ULONGLONG due = NextTimerDue(GetCurrentThreadId());
    if (due == ~0ull) return due;
    ULONGLONG now = devclock::Ticks();
    return due > now ? due - now : 0;
}
