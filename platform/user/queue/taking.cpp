// Taking messages from the calling thread's queue: what other threads sent
// runs first, then posted messages in order, WM_QUIT, paints (parents before
// children) and due timers; and dispatching what was taken.
#include <algorithm>
#include <chrono>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"

using namespace user::detail;

namespace {

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool MatchesWindow(HWND filter, HWND hwnd) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
    if (hwnd == filter) return true;
    Window* w = Find(hwnd);
    for (Window* a = w ? w->parent : nullptr; a; a = a->parent)
        if (a->hwnd() == filter) return true;
    return false;
}

// The first window of this thread, parents before children, that needs painting.
Window* FindPaint(Window* w, DWORD thread, HWND filter) {
    if (!w->visible()) return nullptr;
    // WM_SETREDRAW FALSE holds a window's painting back; its invalid area waits.
    if (w->thread == thread && !w->noRedraw && !w->update.Empty() && MatchesWindow(filter, w->hwnd())) return w;
    for (Window* c : w->children)
        if (Window* p = FindPaint(c, thread, filter)) return p;
    return nullptr;
}

// Looks for the next message for the calling thread; the lock is held.
bool Fetch(std::unique_lock<std::mutex>& lock, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    auto& s = S();
    Queue& q = MyQueue();
    while (RunOneSent(lock, q)) {}
    // Messages left for windows that are gone are dropped.
    for (auto it = q.posted.begin(); it != q.posted.end();)
        it = it->message == WM_NULL && it->hwnd && !Find(it->hwnd) ? q.posted.erase(it) : it + 1;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!InRange(it->message, lo, hi) || !MatchesWindow(filter, it->hwnd)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    if (q.quit && InRange(WM_QUIT, lo, hi)) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, Now(), s.penPos};
        if (remove) q.quit = false;
        return true;
    }
    if (InRange(WM_PAINT, lo, hi)) {
        for (Window* t : s.tops)
            if (Window* w = FindPaint(t, q.thread, filter)) {
                *out = MSG{w->hwnd(), WM_PAINT, 0, 0, Now(), s.penPos};
                return true;
            }
    }
    if (InRange(WM_TIMER, lo, hi)) {
        ULONGLONG now = devclock::Ticks();
        Timer* best = nullptr;
        for (Timer& t : Q().timers) {
            if (t.thread != q.thread || t.due > now || !MatchesWindow(filter, t.hwnd)) continue;
            if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
        }
        if (best) {
            *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), Now(), s.penPos};
            if (remove) best->due = now + best->interval;
            return true;
        }
    }
    return false;
}

void NoteTaken(const MSG& m) {
    MyQueue().last = m;
    NoteKey(m);
}

}  // namespace

bool user::detail::TakeMessage(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    MSG m{};
    bool found = Fetch(lock, &m, hwnd, lo, hi, remove);
    if (!found && Q().idle && Q().idleThread == GetCurrentThreadId()) {
        // A polling program: let the back end gather input, at most every 10 ms.
        static thread_local std::chrono::steady_clock::time_point last;
        auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(10)) {
            last = now;
            user::IdleSource idle = Q().idle;
            void* context = Q().idleContext;
            lock.unlock();
            bool did = idle(context, false);
            lock.lock();
            if (did) found = Fetch(lock, &m, hwnd, lo, hi, remove);
        }
    }
    if (!found) return false;
    if (remove) NoteTaken(m);
    *out = m;
    return true;
}

void user::detail::AwaitMessage(MSG* out, HWND hwnd, UINT lo, UINT hi) {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    MSG m{};
    for (;;) {
        if (Fetch(lock, &m, hwnd, lo, hi, true)) break;
        if (Q().idle && Q().idleThread == GetCurrentThreadId()) {
            user::IdleSource idle = Q().idle;
            void* context = Q().idleContext;
            lock.unlock();
            bool did = idle(context, true);
            lock.lock();
            if (did) continue;
        }
        // Sleep until something arrives or the next timer is due; under a
        // manual clock look again now and then, as a test may move it.
        ULONGLONG due = NextTimerDue(GetCurrentThreadId());
        ULONGLONG now = devclock::Ticks();
        auto wait = std::chrono::milliseconds(50);
        if (!devclock::IsManual() && due != ~0ull)
            wait = std::chrono::milliseconds(due > now ? std::min<ULONGLONG>(due - now, 1000) : 0);
        // A click on the desktop wakes nobody here: its source is asked
        // again soon, or the click would wait for the next timer (a second).
        if (Q().idle && Q().idleOutside && Q().idleThread == GetCurrentThreadId())
            wait = std::min<std::chrono::milliseconds>(wait, std::chrono::milliseconds(kOutsideInputMs));
        s.wake.wait_for(lock, wait);
    }
    NoteTaken(m);
    *out = m;
}

BOOL WaitMessage() {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    Queue& q = MyQueue();
    if (!q.posted.empty() || !q.sent.empty() || q.quit) return TRUE;
    s.wake.wait_for(lock, std::chrono::milliseconds(50));
    return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Queue& q = MyQueue();
    DWORD status = 0;
    for (const MSG& m : q.posted) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) status |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE) status |= QS_MOUSEMOVE;
        else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) status |= QS_MOUSEBUTTON;
        else status |= QS_POSTMESSAGE;
    }
    if (!q.sent.empty()) status |= QS_SENDMESSAGE;
    ULONGLONG now = devclock::Ticks();
    for (const Timer& t : Q().timers)
        if (t.thread == q.thread && t.due <= now) status |= QS_TIMER;
    for (Window* t : s.tops)
        if (FindPaint(t, q.thread, nullptr)) status |= QS_PAINT;
    return (status & flags) | ((status & flags) << 16);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
    const ULONGLONG start = devclock::Ticks();
    const auto realStart = std::chrono::steady_clock::now();
    for (;;) {
        if (count > 0) {
            const DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (r != WAIT_TIMEOUT) return r;
        }
        if (LOWORD(GetQueueStatus(wakeMask)) != 0) return WAIT_OBJECT_0 + count;
        if (timeoutMs != INFINITE) {
            // As the kernel's waits: a manual clock nobody moves ends the wait
            // when its time has passed for real.
            if (devclock::Ticks() - start >= timeoutMs ||
                std::chrono::steady_clock::now() - realStart >= std::chrono::milliseconds(timeoutMs))
                return WAIT_TIMEOUT;
        }
        // A message wakes us at once; the objects are looked at again every
        // few milliseconds, as they do not wake the queue.
        auto& s = S();
        std::unique_lock lock(s.mutex);
        if (MyQueue().sent.empty()) s.wake.wait_for(lock, std::chrono::milliseconds(2));
    }
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    if (msg->message == WM_PAINT) {
        auto& s = S();
        {
            std::lock_guard lock(s.mutex);
            if (Window* w = Find(msg->hwnd)) w->paintBegun = false;
        }
        LRESULT r = CallProc(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
        // A handler that never began painting would be asked again forever.
        std::lock_guard lock(s.mutex);
        if (Window* w = Find(msg->hwnd))
            if (!w->paintBegun) {
                w->update.Clear();
                w->erase = false;
            }
        return r;
    }
    if (msg->fromOtherProcess) return CallProcFromOtherProcess(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    const MSG& m = MyQueue().last;
    return DWORD(MAKELONG(WORD(m.pt.x), WORD(m.pt.y)));
}

LONG GetMessageTime() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return LONG(MyQueue().last.time);
}
