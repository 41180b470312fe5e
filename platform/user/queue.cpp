// Message queues, sending and posting, timers, input routing, focus, capture,
// activation, key state and hot keys.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include <unistd.h>

#include "platform/base/error.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/user/internal.h"
#include "platform/user/nonclient.h"
#include "platform/user/sip.h"
#include "platform/user/remote.h"

namespace user::detail {

// Finds or creates the queue of a thread. The map is shared by all threads, and the callers here
// hold S().mutex while calling it. A thread id with no queue yet gets one on first use, even if
// that thread never asks for messages.
Queue& QueueOf(DWORD thread) {
    auto& s = S();
    auto& q = s.queues[thread];
    if (!q) {
        q = std::make_shared<Queue>();
        q->thread = thread;
    }
    return *q;
}

// Unlike QueueOf this never creates a queue, so a null result tells the caller the thread has
// none, or that its QueueGuard has already removed it.
std::shared_ptr<Queue> QueueIfAny(DWORD thread) {
    auto& s = S();
    auto it = s.queues.find(thread);
    return it == s.queues.end() ? nullptr : it->second;
}

// One condition variable serves every thread, so all waiters are woken and each checks its own
// queue.
void PostLocked(Queue& q, const MSG& msg) {
    q.posted.push_back(msg);
    S().wake.notify_all();
}

}  // namespace user::detail

using namespace user::detail;

namespace {

// Key state: bit 0x80 down, bit 0x01 toggled. The thread's view follows the
// messages it has taken; the async view follows the hardware.
std::array<std::atomic<uint8_t>, 256> g_keys{};
// Only the Inject functions and ResetKeys write this table, so it follows the hardware even before
// any thread has taken the matching messages.
std::array<std::atomic<uint8_t>, 256> g_asyncKeys{};

// Ends the queue of a thread when it exits: senders waiting on it are released.
struct QueueGuard {
    // Runs when a thread that once called MyQueue exits. The thread whose id equals the process id
    // is taken as the main thread.
    ~QueueGuard() {
        // A worker thread that ends takes its windows with it; the main
        // thread's windows are left alone, as the program is ending anyway.
        if (GetCurrentThreadId() != DWORD(getpid())) {
            // Handles are gathered under the lock and destroyed after it is released, as
            // DestroyWindow calls window procedures that take the lock again.
            std::vector<HWND> mine;
            {
                auto& s = S();
                std::lock_guard lock(s.mutex);
                for (Window* t : s.tops)
                    if (t->thread == GetCurrentThreadId()) mine.push_back(t->hwnd());
            }
            for (HWND h : mine) DestroyWindow(h);
        }
        auto& s = S();
        std::lock_guard lock(s.mutex);
        auto q = QueueIfAny(GetCurrentThreadId());
        if (!q) return;
        // Marks each message still waiting for this thread as done, so its sender's wait loop
        // ends. The sender reads whatever result the message already held.
        for (auto& m : q->sent) m->done = true;
        s.queues.erase(GetCurrentThreadId());
        s.wake.notify_all();
    }
};


}  // namespace

Queue& user::detail::MyQueue() {
    // The guard is built on a thread's first call, and its destructor runs at that thread's exit.
    thread_local QueueGuard guard;
    return QueueOf(GetCurrentThreadId());
}

namespace {

// The tick count is cut to 32 bits, so message times wrap as DWORD times do.
DWORD Now() { return DWORD(devclock::Ticks()); }

// A filter of 0 and 0 means no filter; otherwise both ends are inclusive.
bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// A null filter takes every message. The value -1 takes only thread messages, whose hwnd is null.
// Any other filter takes that window and every window inside it, found by walking up the parents.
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
    // A hidden window hides its whole subtree, so none of its children are searched.
    if (!w->visible()) return nullptr;
    // WM_SETREDRAW FALSE holds a window's painting back; its invalid area waits.
    if (w->thread == thread && !w->noRedraw && !w->update.Empty() && MatchesWindow(filter, w->hwnd())) return w;
    for (Window* c : w->children)
        if (Window* p = FindPaint(c, thread, filter)) return p;
    return nullptr;
}

// Runs one message sent from another thread, if any. Lock held on entry and exit.
bool RunOneSent(std::unique_lock<std::mutex>& lock, Queue& q) {
    // Takes the oldest message sent from another thread. The shared_ptr keeps it alive after the
    // sender stops waiting.
    if (q.sent.empty()) return false;
    auto m = q.sent.front();
    q.sent.pop_front();
    ++q.inSend;
    // The lock is dropped while the handler runs, as the handler may call back into this API.
    // inSend counts the nesting for InSendMessage.
    lock.unlock();
    LRESULT r = m->task ? m->task() : CallProc(m->hwnd, m->msg, m->wParam, m->lParam);
    lock.lock();
    --q.inSend;
    m->result = r;
    // done is set under the lock, and every waiter is woken; the sender loops on it.
    m->done = true;
    S().wake.notify_all();
    return true;
}

// Looks for the next message for the calling thread; the lock is held.
bool Fetch(std::unique_lock<std::mutex>& lock, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    // Checks in a fixed order: all sent messages are run first, then posted messages oldest first,
    // then the quit flag, then a synthesized WM_PAINT, then timers. Quit, paint and timers are
    // only seen once no posted message matches.
    auto& s = S();
    Queue& q = MyQueue();
    while (RunOneSent(lock, q)) {
    }
    // Messages left for windows that are gone are dropped.
    for (auto it = q.posted.begin(); it != q.posted.end();)
        it = it->message == WM_NULL && it->hwnd && !Find(it->hwnd) ? q.posted.erase(it) : it + 1;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!InRange(it->message, lo, hi) || !MatchesWindow(filter, it->hwnd)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    // The quit request is a flag, not a queued message, so it comes only after the posted messages
    // in range are drained. Peeking without removal leaves it set.
    if (q.quit && InRange(WM_QUIT, lo, hi)) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, Now(), s.penPos};
        if (remove) q.quit = false;
        return true;
    }
    // WM_PAINT is made up on each fetch and never removed from anywhere. It keeps coming until the
    // window's update area is emptied, either by painting or by DispatchMessageW.
    if (InRange(WM_PAINT, lo, hi)) {
        for (Window* t : s.tops)
            if (Window* w = FindPaint(t, q.thread, filter)) {
                *out = MSG{w->hwnd(), WM_PAINT, 0, 0, Now(), s.penPos};
                return true;
            }
    }
    // Picks the earliest due timer of this thread. Ties go to the timer created first, by order.
    // Timers whose due time is still ahead are skipped.
    if (InRange(WM_TIMER, lo, hi)) {
        ULONGLONG now = devclock::Ticks();
        Timer* best = nullptr;
        for (Timer& t : s.timers) {
            if (t.thread != q.thread || t.due > now || !MatchesWindow(filter, t.hwnd)) continue;
            if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
        }
        if (best) {
            *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), Now(), s.penPos};
            // Removal schedules the next tick from now, not from the old due time. A timer 25 ms
            // late at interval 100 next fires 100 ms after it was taken.
            if (remove) best->due = now + best->interval;
            return true;
        }
    }
    return false;
}

// Keeps the last taken message for GetMessagePos and GetMessageTime, and updates the thread's key
// view.
void NoteTaken(const MSG& m) {
    Queue& q = MyQueue();
    q.last = m;
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        int vk = int(m.wParam & 0xFF);
        uint8_t old = g_keys[vk].load();
        // The toggle bit flips only when the key goes from up to down; auto-repeat keeps it.
        // Worked case: 0x00 down gives 0x81, a repeat keeps 0x81, key up gives 0x01, and the next
        // down gives 0x80.
        g_keys[vk] = uint8_t(0x80 | ((old & 0x80) ? (old & 1) : ((old & 1) ^ 1)));
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        int vk = int(m.wParam & 0xFF);
        g_keys[vk] = uint8_t(g_keys[vk].load() & 1);
    }
}

ULONGLONG NextTimerDue(DWORD thread) {
    // ~0ull means the thread has no timers; callers test for that value.
    ULONGLONG due = ~0ull;
    for (const Timer& t : S().timers)
        if (t.thread == thread) due = std::min(due, t.due);
    return due;
}

}  // namespace

// ---- Getting messages ---------------------------------------------------------------

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // PM_REMOVE is the only flag examined; any other bit in removeFlags is ignored.
    auto& s = S();
    std::unique_lock lock(s.mutex);
    MSG m{};
    bool found = Fetch(lock, &m, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
    // Only the thread that registered the idle source polls it. The 10 ms gap is per thread,
    // through the thread_local time point. The source is passed false here, where GetMessageW
    // passes true.
    if (!found && s.idle && s.idleThread == GetCurrentThreadId()) {
        // A polling program: let the back end gather input, at most every 10 ms.
        static thread_local std::chrono::steady_clock::time_point last;
        auto now = std::chrono::steady_clock::now();
        if (now - last >= std::chrono::milliseconds(10)) {
            last = now;
            user::IdleSource idle = s.idle;
            void* context = s.idleContext;
            lock.unlock();
            // The source and context are copied before the lock is dropped, so a concurrent
            // SetIdleSource cannot change them mid-call.
            bool did = idle(context, false);
            lock.lock();
            if (did) found = Fetch(lock, &m, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
        }
    }
    if (!found) return FALSE;
    // Key state and the last-message record follow only messages actually removed, not ones merely
    // peeked.
    if (removeFlags & PM_REMOVE) NoteTaken(m);
    lock.unlock();
    // Activation by a click happens after the lock is released, because SetActiveWindow sends
    // WM_ACTIVATE.
    if ((removeFlags & PM_REMOVE) &&
        (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK || m.message == WM_NCLBUTTONDOWN))
        ActivateOnClick(m.hwnd);
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    MSG m{};
    // Loops until a message is found. Each empty pass first gives the idle source a chance, then
    // sleeps on the shared condition variable.
    for (;;) {
        if (Fetch(lock, &m, hwnd, filterMin, filterMax, true)) break;
        if (s.idle && s.idleThread == GetCurrentThreadId()) {
            user::IdleSource idle = s.idle;
            void* context = s.idleContext;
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
        s.wake.wait_for(lock, wait);
    }
    NoteTaken(m);
    lock.unlock();
    if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK || m.message == WM_NCLBUTTONDOWN)
        ActivateOnClick(m.hwnd);
    if (msg) *msg = m;
    // Returns FALSE only for WM_QUIT, which was still stored in *msg.
    return m.message != WM_QUIT;
}

BOOL WaitMessage() {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    Queue& q = MyQueue();
    // Only posted, sent and quit are checked; due paint or timers do not end the wait early. The
    // call always returns TRUE, after at most 50 ms, so callers loop around it.
    if (!q.posted.empty() || !q.sent.empty() || q.quit) return TRUE;
    s.wake.wait_for(lock, std::chrono::milliseconds(50));
    return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Queue& q = MyQueue();
    DWORD status = 0;
    // Every posted message sets one QS_ bit by its kind. Anything outside the key and mouse ranges
    // counts as QS_POSTMESSAGE.
    for (const MSG& m : q.posted) {
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
            status |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE)
            status |= QS_MOUSEMOVE;
        else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
            status |= QS_MOUSEBUTTON;
        else
            status |= QS_POSTMESSAGE;
    }
    if (!q.sent.empty()) status |= QS_SENDMESSAGE;
    ULONGLONG now = devclock::Ticks();
    for (const Timer& t : s.timers)
        if (t.thread == q.thread && t.due <= now) status |= QS_TIMER;
    for (Window* t : s.tops)
        if (FindPaint(t, q.thread, nullptr)) status |= QS_PAINT;
    // The same masked bits go in both the low and the high word.
    return (status & flags) | ((status & flags) << 16);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
    const ULONGLONG start = devclock::Ticks();
    const auto realStart = std::chrono::steady_clock::now();
    for (;;) {
        if (count > 0) {
            // Objects are polled with a zero timeout, so each pass never blocks on them.
            const DWORD r = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (r != WAIT_TIMEOUT) return r;
        }
        // Messages are reported as the index one past the last handle. With no handles, that is
        // WAIT_OBJECT_0.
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
        // While sent messages are waiting, the loop skips the 2 ms sleep and polls again at once.
        std::unique_lock lock(s.mutex);
        if (MyQueue().sent.empty()) s.wake.wait_for(lock, std::chrono::milliseconds(2));
    }
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // A timer with a callback carries the TIMERPROC in lParam; it is called here instead of the
    // window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    if (msg->message == WM_PAINT) {
        auto& s = S();
        {
            std::lock_guard lock(s.mutex);
            // paintBegun is cleared before the handler runs, so the check after it shows whether
            // this handler began painting.
            if (Window* w = Find(msg->hwnd)) w->paintBegun = false;
        }
        LRESULT r = CallProc(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
        // A handler that never began painting would be asked again forever.
        std::lock_guard lock(s.mutex);
        if (Window* w = Find(msg->hwnd))
            if (!w->paintBegun) {
                // The update area is emptied only when the handler never began painting; otherwise
                // painting itself takes care of it.
                w->update.Clear();
                w->erase = false;
            }
        return r;
    }
    // Messages marked by PostFromOtherProcess go through CallProcFromOtherProcess instead of
    // CallProc.
    if (msg->fromOtherProcess) return CallProcFromOtherProcess(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---- Posting and sending -------------------------------------------------------------

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // A broadcast reaches at most 64 top-level windows, and the count is clamped to the
        // buffer. It always returns TRUE.
        HWND list[64];
        int n = std::min(user::TopLevelWindows(list, 64), 64);
        for (int i = 0; i < n; ++i) PostMessageW(list[i], msg, wParam, lParam);
        return TRUE;
    }
    if (IsRemote(hwnd)) return user::remote::Post(hwnd, msg, wParam, lParam);
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // A null hwnd posts a thread message to the caller's own queue.
    if (!hwnd) {
        PostLocked(MyQueue(), MSG{nullptr, msg, wParam, lParam, Now(), s.penPos});
        return TRUE;
    }
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // The message goes to the queue of the thread that owns the window, not the caller's.
    PostLocked(QueueOf(w->thread), MSG{hwnd, msg, wParam, lParam, Now(), s.penPos});
    return TRUE;
}

BOOL user::detail::PostFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    MSG m{hwnd, msg, wParam, lParam, Now(), s.penPos};
    // This mark makes DispatchMessageW route the message through CallProcFromOtherProcess.
    m.fromOtherProcess = true;
    PostLocked(QueueOf(w->thread), m);
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // The target thread must already have a queue; posting never creates one.
    auto q = QueueIfAny(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PostLocked(*q, MSG{nullptr, msg, wParam, lParam, Now(), s.penPos});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Queue& q = MyQueue();
    // A second call before the quit is taken replaces the exit code.
    q.quit = true;
    q.quitCode = exitCode;
    s.wake.notify_all();
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        HWND list[64];
        int n = std::min(user::TopLevelWindows(list, 64), 64);
        for (int i = 0; i < n; ++i) SendMessageW(list[i], msg, wParam, lParam);
        return 0;
    }
    if (IsRemote(hwnd)) return user::remote::Send(hwnd, msg, wParam, lParam);
    auto& s = S();
    std::unique_lock lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    DWORD target = w->thread;
    // A window of the calling thread is called directly, with no queueing.
    if (target == GetCurrentThreadId()) {
        lock.unlock();
        return CallProc(hwnd, msg, wParam, lParam);
    }
    // Another thread's window: queue it there and wait, handling what is sent
    // to us meanwhile so two threads sending to each other do not stall.
    auto m = std::make_shared<SentMessage>();
    *m = SentMessage{hwnd, msg, wParam, lParam};
    QueueOf(target).sent.push_back(m);
    s.wake.notify_all();
    Queue& mine = MyQueue();
    while (!m->done) {
        if (RunOneSent(lock, mine)) continue;
        // Stops waiting when the target thread's queue is gone. The result is then whatever the
        // message held.
        if (!QueueIfAny(target)) break;  // the owner thread ended
        s.wake.wait_for(lock, std::chrono::milliseconds(50));
    }
    return m->result;
}

LRESULT user::detail::RunOnThread(DWORD thread, std::function<LRESULT()> task) {
    // On the calling thread the task runs at once. A thread with no queue gets nothing run, and 0
    // is returned.
    if (thread == GetCurrentThreadId()) return task();
    auto& s = S();
    std::unique_lock lock(s.mutex);
    auto target = QueueIfAny(thread);
    if (!target) return 0;
    auto m = std::make_shared<SentMessage>();
    m->task = std::move(task);
    target->sent.push_back(m);
    s.wake.notify_all();
    Queue& mine = MyQueue();
    while (!m->done) {
        if (RunOneSent(lock, mine)) continue;  // as SendMessageW: no stall between two senders
        if (!QueueIfAny(thread)) break;
        s.wake.wait_for(lock, std::chrono::milliseconds(50));
    }
    return m->result;
}

void user::detail::PutBackMessage(const MSG& msg) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // The message goes to the front, so it is the next one Fetch returns.
    MyQueue().posted.push_front(msg);
    s.wake.notify_all();
}

void user::detail::RunSentMessages() {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    Queue& q = MyQueue();
    // Runs every message sent from other threads, until none is left.
    while (RunOneSent(lock, q)) {
    }
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsRemote(hwnd)) return user::remote::Post(hwnd, msg, wParam, lParam);
    auto& s = S();
    std::unique_lock lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (w->thread == GetCurrentThreadId()) {
        lock.unlock();
        CallProc(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    auto m = std::make_shared<SentMessage>();
    *m = SentMessage{hwnd, msg, wParam, lParam};
    // The sender does not wait; the result RunOneSent stores is never read.
    m->wantsReply = false;
    QueueOf(w->thread).sent.push_back(m);
    s.wake.notify_all();
    return TRUE;
}

BOOL InSendMessage() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return MyQueue().inSend > 0;
}

DWORD GetMessagePos() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    const MSG& m = MyQueue().last;
    // Packs the screen point of the last taken message: low 16 bits of x in the low word, low 16
    // bits of y in the high word.
    return DWORD(MAKELONG(WORD(m.pt.x), WORD(m.pt.y)));
}

LONG GetMessageTime() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return LONG(MyQueue().last.time);
}

namespace {
thread_local user::MessageFilter t_filter = nullptr;
thread_local user::IdleWork t_idle = nullptr;
}  // namespace

void user::SetLoopHooks(MessageFilter filter, IdleWork idle) {
    // Both hooks are thread_local; each thread sets its own and starts with none.
    t_filter = filter;
    t_idle = idle;
}

// A true result means the filter handled the message, and PumpPending skips translation and
// dispatch.
bool user::FilterMessage(MSG* msg) { return t_filter && t_filter(msg); }

int user::PumpPending(bool* quit, int* exitCode) {
    int handled = 0, idleRuns = 0;
    MSG m;
    // The guard caps one call at 100000 messages, so a queue that always refills cannot hold the
    // caller forever.
    for (int guard = 0; guard < 100000; ++guard) {
        // Peeking without removal first lets WM_QUIT stay queued, through the quit flag, for an
        // outer loop to see.
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            // Idle work may post or invalidate; it runs when the queue empties,
            // a few times at most, so work that always finds more cannot spin.
            if (!t_idle || ++idleRuns > 3) break;
            t_idle();
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) break;
        }
        if (m.message == WM_QUIT) {
            if (quit) *quit = true;
            if (exitCode) *exitCode = int(m.wParam);
            break;
        }
        PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
        ++handled;
        if (FilterMessage(&m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return handled;
}

ULONGLONG user::MsUntilNextTimer() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    ULONGLONG due = NextTimerDue(GetCurrentThreadId());
    // Passes the no-timer value ~0ull through unchanged, and gives 0 for a timer already due.
    if (due == ~0ull) return due;
    ULONGLONG now = devclock::Ticks();
    return due > now ? due - now : 0;
}

void user::SetIdleSource(IdleSource source, void* context) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.idle = source;
    s.idleContext = context;
    // The registering thread is recorded; only it polls the source in PeekMessageW and
    // GetMessageW.
    s.idleThread = GetCurrentThreadId();
}

// ---- Timers ----------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    DWORD thread = GetCurrentThreadId();
    if (hwnd) {
        Window* w = FindOrFail(hwnd);
        if (!w) return 0;
        // A window's timer belongs to the window's thread, not the caller's, so its WM_TIMER
        // reaches that thread's queue.
        thread = w->thread;
    } else {
        // Timers without a window get an id of their own.
        static UINT_PTR next = 0x7F00;
        // The id passed in is replaced each time, so every windowless call makes a new timer and
        // returns its new id.
        id = ++next;
    }
    // A zero elapse is raised to 1 ms.
    elapseMs = std::max<UINT>(elapseMs, 1);
    ULONGLONG due = devclock::Ticks() + elapseMs;
    for (Timer& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = elapseMs;
            t.due = due;
            t.proc = proc;
            // Setting an existing window and id pair again resets its interval, due time and
            // callback, but keeps its creation order. An id of 0 is reported as 1.
            return id ? id : 1;
        }
    s.timers.push_back(Timer{hwnd, id, elapseMs, due, proc, thread, s.timerOrder++});
    s.wake.notify_all();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // The first timer matching both the window and the id is removed; that pair is what SetTimer
    // reuses.
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    // A WM_TIMER already taken from the queue is not undone, as on the device.
    return TRUE;
}

// ---- Focus, capture, activation --------------------------------------------------------------

HWND GetFocus() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.focus;
}

HWND SetFocus(HWND hwnd) {
    auto& s = S();
    HWND old;
    HWND top = nullptr;
    {
        std::lock_guard lock(s.mutex);
        old = s.focus;
        if (hwnd) {
            Window* w = Find(hwnd);
            // A missing or disabled window cannot take focus; focus stays and null is returned.
            if (!w || (w->style & WS_DISABLED)) return nullptr;
            top = TopOf(w)->hwnd();
        }
        if (old == hwnd) return old;
    }
    // Focus in another top-level window activates that window first.
    if (top && GetActiveWindow() != top) {
        SetActiveWindow(top);
        std::lock_guard lock(s.mutex);
        // The WM_ACTIVATE handler may already have moved focus to this window; then nothing more
        // is sent.
        if (s.focus == hwnd) return old;
        old = s.focus;
    }
    if (old) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    {
        std::lock_guard lock(s.mutex);
        // The WM_KILLFOCUS handler may have destroyed the window that was to get focus; focus is
        // then left unchanged.
        if (hwnd && !Find(hwnd)) return old;
        s.focus = hwnd;
    }
    if (hwnd) CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetCapture() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.capture;
}

HWND SetCapture(HWND hwnd) {
    auto& s = S();
    HWND old;
    {
        std::lock_guard lock(s.mutex);
        // Capturing a window that does not exist fails and leaves capture as it was.
        if (hwnd && !Find(hwnd)) return nullptr;
        old = s.capture;
        s.capture = hwnd;
    }
    // The old holder hears WM_CAPTURECHANGED with the new holder in lParam. Setting the same
    // window again sends nothing.
    if (old && old != hwnd) CallProc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    auto& s = S();
    HWND old;
    {
        std::lock_guard lock(s.mutex);
        old = s.capture;
        s.capture = nullptr;
    }
    // The call returns TRUE even when nothing held the capture.
    if (old) CallProc(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetActiveWindow() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.active;
}

HWND SetActiveWindow(HWND hwnd) {
    auto& s = S();
    HWND old;
    {
        std::lock_guard lock(s.mutex);
        Window* w = hwnd ? Find(hwnd) : nullptr;
        if (hwnd && !w) return nullptr;
        if (w) {
            // Activation always goes to the top-level window that contains the given one.
            w = TopOf(w);
            hwnd = w->hwnd();
        }
        old = s.active;
        if (old == hwnd) return old;
        s.active = hwnd;
        if (w) {
            auto it = std::find(s.tops.begin(), s.tops.end(), w);
            if (it != s.tops.end() && it != s.tops.begin()) {
                s.tops.erase(it);
                size_t pos = 0;
                if (!(w->exStyle & WS_EX_TOPMOST))
                    while (pos < s.tops.size() && (s.tops[pos]->exStyle & WS_EX_TOPMOST)) ++pos;
                s.tops.insert(s.tops.begin() + pos, w);
                // Moving forward can uncover parts of it, so its screen area is exposed for
                // repainting.
                if (VisibleTree(w)) ExposeScreenArea(ScreenRectOf(w));
            }
        }
    }
    if (old) CallProc(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    if (hwnd) {
        CallProc(hwnd, WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
        user::remote::PublishChanged();
    } else {
        std::lock_guard lock(s.mutex);
        // With nothing active, no window keeps focus.
        s.focus = nullptr;
    }
    user::RefreshShell();  // the taskbar shows the active program's title
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (IsRemote(hwnd)) return user::remote::Foreground(hwnd);
    if (!IsWindow(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow() {
    // Another process's foreground window wins; otherwise the local active window is returned.
    if (HWND f = user::remote::ForegroundAnywhere()) return f;
    return GetActiveWindow();
}

void user::detail::ActivateOnClick(HWND hwnd) {
    auto& s = S();
    HWND top;
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return;
        // A pop-up that never takes the activation (a drop-down) leaves it where it is.
        if (TopOf(w)->exStyle & WS_EX_NOACTIVATE) return;
        top = TopOf(w)->hwnd();
        if (s.active == top) return;
    }
    SetActiveWindow(top);
}

// ---- Key state ------------------------------------------------------------------------------

void user::detail::ResetKeys() {
    for (auto& k : g_keys) k = 0;
    for (auto& k : g_asyncKeys) k = 0;
}

SHORT GetKeyState(int vk) {
    uint8_t k = g_keys[vk & 0xFF].load();
    // Bit 15 reports down and bit 0 toggled, from the thread's view that follows taken messages.
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// Only the down bit is reported; the async view has no toggle.
SHORT GetAsyncKeyState(int vk) { return (g_asyncKeys[vk & 0xFF].load() & 0x80) ? SHORT(0x8000) : 0; }

// Fixed at 500 ms; PostPen uses it for the double-click test.
UINT GetDoubleClickTime() { return 500; }

// ---- Input injection -------------------------------------------------------------------------

namespace {

// Built from the async view, so hot keys follow the hardware, not the messages a thread has taken.
// Only VK_LWIN gives MOD_WIN.
UINT CurrentModifiers() {
    UINT m = 0;
    if (g_asyncKeys[VK_SHIFT] & 0x80) m |= MOD_SHIFT;
    if (g_asyncKeys[VK_CONTROL] & 0x80) m |= MOD_CONTROL;
    if (g_asyncKeys[VK_MENU] & 0x80) m |= MOD_ALT;
    if (g_asyncKeys[VK_LWIN] & 0x80) m |= MOD_WIN;
    return m;
}

// Only Shift and Control are reported; PostPen adds MK_LBUTTON itself.
WPARAM PenKeys() {
    WPARAM k = 0;
    if (g_asyncKeys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (g_asyncKeys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

// A window hears no pen and no keys while it, or a window it lies in, is
// disabled: a box that disables its owner quiets the owner's children too,
// as on the handheld. (Owned pop-ups, the box among them, are not inside.)
bool InputBlockedLocked(const Window* w) {
    for (; w; w = w->parent)
        if (w->style & WS_DISABLED) return true;
    return false;
}

// Picks the target in this order: the capture window, then the window the pen went down on (for
// moves and ups), then the deepest window under the point.
void PostPen(UINT msg, int x, int y) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.penPos = POINT{x, y};
    POINT pt{x, y};
    Window* target = nullptr;
    if (s.capture) target = Find(s.capture);
    bool following = false;
    if (!target && msg != WM_LBUTTONDOWN && s.penTarget) {
        target = Find(s.penTarget);
        following = target != nullptr;
    }
    // Down and up clear the followed window after it has been used, so a down always hit-tests
    // afresh.
    if (msg == WM_LBUTTONUP || msg == WM_LBUTTONDOWN) s.penTarget = nullptr;
    if (!target) {
        target = TopLevelAtLocked(pt);
        if (target) target = DeepestAtLocked(target, pt);
    }
    // A point over no window, or over a disabled one, is dropped after penPos is updated.
    if (!target || InputBlockedLocked(target)) return;
    POINT origin = ClientOrigin(target);
    int cx = x - origin.x, cy = y - origin.y;
    Queue& q = QueueOf(target->thread);
    // Under capture there is no frame routing: every message goes to the client, in its
    // coordinates. These can be negative and keep their sign through the int16_t cast.
    if (!s.capture) {
        // The frame (caption, buttons, scroll bars) hears the pen as WM_NC
        // messages; a pen that went down on the frame stays with it.
        int hit = NonClientHitLocked(target, pt);
        bool frame = following ? s.penTargetFrame : hit != HTCLIENT;
        if (msg == WM_LBUTTONDOWN) {
            s.penTarget = target->hwnd();
            s.penTargetFrame = frame;
        }
        if (frame) {
            UINT nc = msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : msg == WM_LBUTTONUP ? WM_NCLBUTTONUP : WM_NCMOUSEMOVE;
            // Frame messages carry the hit-test code in wParam and screen coordinates in lParam.
            PostLocked(q, MSG{target->hwnd(), nc, WPARAM(hit), MAKELONG(WORD(int16_t(x)), WORD(int16_t(y))),
                              DWORD(devclock::Ticks()), pt});
            return;
        }
    }
    // MK_LBUTTON is set while the pen is down, and never on the up itself.
    WPARAM keys = PenKeys() | (msg == WM_LBUTTONUP ? 0 : (s.penDown ? MK_LBUTTON : 0));
    if (msg == WM_LBUTTONDOWN) {
        ULONGLONG now = devclock::Ticks();
        int half = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        bool near = std::abs(x - q.lastDownPoint.x) <= half && std::abs(y - q.lastDownPoint.y) <= half;
        // A double needs all of these: a class with CS_DBLCLKS, a previous down that was not
        // itself a double, the same window, within 500 ms, and within half of SM_CXDOUBLECLK on
        // each axis. So three quick taps give down, double, down.
        bool dbl = (target->cls->wc.style & CS_DBLCLKS) && !q.lastWasDouble && q.lastDownWindow == target->hwnd() &&
                   now - q.lastDownTime <= GetDoubleClickTime() && near;
        q.lastDownWindow = target->hwnd();
        q.lastDownTime = now;
        q.lastDownPoint = pt;
        q.lastWasDouble = dbl;
        if (dbl) msg = WM_LBUTTONDBLCLK;
    }
    PostLocked(q, MSG{target->hwnd(), msg, keys, MAKELONG(WORD(int16_t(cx)), WORD(int16_t(cy))), DWORD(devclock::Ticks()), pt});
}

}  // namespace

namespace {

// A pen going down or up on a notification-area icon tells the icon's
// window (in whichever process) through its callback message.
struct TrayTap {
    // Left empty when no icon lies under the pen; TellTray then posts nothing.
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT message = 0;
};

void TellTray(const TrayTap& tap, UINT penMessage) {
    // The icon's window hears its callback message, with the icon id in wParam and the pen message
    // in lParam.
    if (tap.hwnd && tap.message) PostMessageW(tap.hwnd, tap.message, WPARAM(tap.id), LPARAM(penMessage));
}

}  // namespace

void user::InjectPenDown(int x, int y) {
    TrayTap tap;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.penDown = true;
        // The tray is looked up only without capture, so a captured pen never reaches an icon.
        if (!s.capture) TrayIconAtLocked(POINT{x, y}, &tap.hwnd, &tap.id, &tap.message);
    }
    g_asyncKeys[VK_LBUTTON] = 0x80;
    // The window hears the pen before the icon's owner is told.
    PostPen(WM_LBUTTONDOWN, x, y);
    TellTray(tap, WM_LBUTTONDOWN);
}

void user::InjectPenMove(int x, int y) { PostPen(WM_MOUSEMOVE, x, y); }

void user::InjectPenUp(int x, int y) {
    WCHAR key = 0;
    bool panelButton = false;
    TrayTap tap;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.penDown = false;
        if (!s.capture) {
            // The panel key, panel button and tray are looked up only without capture.
            key = PanelKeyAtLocked(POINT{x, y});
            panelButton = PanelButtonAtLocked(POINT{x, y});
            TrayIconAtLocked(POINT{x, y}, &tap.hwnd, &tap.id, &tap.message);
        }
    }
    g_asyncKeys[VK_LBUTTON] = 0;
    PostPen(WM_LBUTTONUP, x, y);
    TellTray(tap, WM_LBUTTONUP);
    // A tap on the input panel's keyboard types its character; one on the
    // taskbar's panel button shows or hides the panel.
    if (key) InjectChar(key);
    if (panelButton) {
        SIPINFO info{};
        info.cbSize = sizeof info;
        SipGetInfo(&info);
        SipShowIM((info.fdwFlags & SIPF_ON) ? SIPF_OFF : SIPF_ON);
    }
}

void user::InjectKey(int vk, bool down) {
    vk &= 0xFF;
    g_asyncKeys[vk] = down ? 0x80 : 0;
    // Left and right Shift, Control and Alt also set the generic key. VK_RWIN is not mapped to
    // VK_LWIN here.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) g_asyncKeys[VK_SHIFT] = down ? 0x80 : 0;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) g_asyncKeys[VK_CONTROL] = down ? 0x80 : 0;
    if (vk == VK_LMENU || vk == VK_RMENU) g_asyncKeys[VK_MENU] = down ? 0x80 : 0;
    auto& s = S();
    std::unique_lock lock(s.mutex);
    UINT mods = CurrentModifiers();
    // For the Win key itself, MOD_WIN is dropped, so a hot key on Win alone is registered with
    // modifiers 0.
    UINT hotMods = mods & ~(vk == VK_LWIN ? MOD_WIN : 0);
    bool local = false;
    for (const HotKey& k : s.hotkeys)
        local = local || (int(k.vk) == vk && (k.modifiers & ~MOD_KEYUP) == hotMods);
    // Hot keys only count when a modifier or an application button is involved,
    // so plain typing never touches the other processes' files.
    bool mayBeHotKey = hotMods != 0 || (vk >= VK_APP1 && vk <= VK_APP6);
    if (!local && mayBeHotKey) {
        lock.unlock();
        HWND other = nullptr;
        int id = 0;
        // The lock is released for the remote lookup. A key taken by another process is swallowed
        // both down and up, and WM_HOTKEY is posted only on the down.
        if (user::remote::FindHotKey(hotMods, UINT(vk), &other, &id)) {
            if (down) user::remote::Post(other, WM_HOTKEY, WPARAM(id), MAKELONG(WORD(hotMods), WORD(vk)));
            return;
        }
        lock.lock();
    }
    for (const HotKey& k : s.hotkeys) {
        if (int(k.vk) != vk || (k.modifiers & ~MOD_KEYUP) != (mods & ~(vk == VK_LWIN ? MOD_WIN : 0))) continue;
        // MOD_KEYUP hot keys fire on release, the others on press. The other phase of a matching
        // key falls through and reaches the focus window as a normal key.
        if (bool(k.modifiers & MOD_KEYUP) == down) continue;
        Window* w = Find(k.hwnd);
        if (!w) continue;
        PostLocked(QueueOf(w->thread), MSG{k.hwnd, WM_HOTKEY, WPARAM(k.id),
                                           MAKELONG(WORD(k.modifiers), WORD(vk)), DWORD(devclock::Ticks()), s.penPos});
        return;
    }
    // Keys go to the focus window or, with none, to the active window.
    Window* target = s.focus ? Find(s.focus) : nullptr;
    if (!target && s.active) target = Find(s.active);
    if (!target || InputBlockedLocked(target)) return;
    // The repeat count is 1. For an up, the two top bits are set, as in the keystroke lParam
    // layout of the standard.
    LPARAM l = down ? 1 : LPARAM(0xC0000001u);
    // Alt itself, F10 and keys pressed with Alt (and not Ctrl) are system
    // keys: they reach menus and dialog mnemonics, not typing.
    bool alt = g_asyncKeys[VK_MENU] & 0x80;
    bool sys = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F10 ||
               (alt && !(g_asyncKeys[VK_CONTROL] & 0x80));
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PostLocked(QueueOf(target->thread), MSG{target->hwnd(), msg, WPARAM(vk), l, DWORD(devclock::Ticks()), s.penPos});
}

void user::InjectChar(WCHAR ch) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* target = s.focus ? Find(s.focus) : nullptr;
    if (!target && s.active) target = Find(s.active);
    if (!target || InputBlockedLocked(target)) return;
    // The character goes straight to the queue, with a repeat count of 1 and no key messages.
    PostLocked(QueueOf(target->thread), MSG{target->hwnd(), WM_CHAR, WPARAM(ch), 1, DWORD(devclock::Ticks()), s.penPos});
}

void user::InjectButton(int number, bool held) {
    // Numbers outside 1 to 6 are ignored; 1 to 6 map to VK_APP1 to VK_APP6.
    if (number < 1 || number > 6) return;
    int vk = VK_APP1 + number - 1;
    bool taken = false;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        for (const HotKey& k : s.hotkeys)
            taken = taken || (int(k.vk) == vk && (k.modifiers & ~MOD_KEYUP) == MOD_WIN);
    }
    HWND other = nullptr;
    int id = 0;
    taken = taken || user::remote::FindHotKey(MOD_WIN, UINT(vk), &other, &id);
    // A button no hot key takes starts its built-in action. A held button picks the action at
    // number plus kButtonCount, so held button 2 uses action 2 + kButtonCount.
    if (!taken && number <= detail::kButtonCount) {
        detail::StartButtonAction(held ? number + detail::kButtonCount : number);
        return;
    }
    // The Win bit is set straight in the async table, with no key message, so CurrentModifiers
    // reports MOD_WIN. The button then arrives as Win plus the application key, down and then up.
    g_asyncKeys[VK_LWIN] = 0x80;
    InjectKey(vk, true);
    InjectKey(vk, false);
    g_asyncKeys[VK_LWIN] = 0;
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    HWND other = nullptr;
    int otherId = 0;
    // Other processes are checked before the local table.
    if (user::remote::FindHotKey(modifiers, vk, &other, &otherId)) {
        SetLastError(1409);  // another program holds it
        return FALSE;
    }
    auto& s = S();
    std::unique_lock lock(s.mutex);
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (const HotKey& k : s.hotkeys)
        if (k.vk == vk && (k.modifiers & ~MOD_KEYUP) == (modifiers & ~MOD_KEYUP) && !(k.hwnd == hwnd && k.id == id)) {
            SetLastError(1409);  // hot key already registered
            return FALSE;
        }
    for (HotKey& k : s.hotkeys)
        if (k.hwnd == hwnd && k.id == id) {
            k.modifiers = modifiers;
            k.vk = vk;
            return TRUE;
        }
    s.hotkeys.push_back(HotKey{hwnd, id, modifiers, vk});
    lock.unlock();
    user::remote::PublishHotKeys();
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    // Only the first entry with that window and id is removed.
    auto it = std::find_if(s.hotkeys.begin(), s.hotkeys.end(), [&](const HotKey& k) { return k.hwnd == hwnd && k.id == id; });
    if (it == s.hotkeys.end()) return FALSE;
    s.hotkeys.erase(it);
    lock.unlock();
    user::remote::PublishHotKeys();
    return TRUE;
}

// ---- Translation ------------------------------------------------------------------------------

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    int vk = int(msg->wParam & 0xFF);
    // The thread's key view is used, not the async one, so the character matches the messages
    // already taken.
    bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    bool caps = GetKeyState(VK_CAPITAL) & 1;
    WCHAR ch = 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives control codes: Ctrl+A is 1 and Ctrl+Z is 26.
        if (ctrl)
            ch = WCHAR(vk - 'A' + 1);
        else
            ch = WCHAR((shift != caps) ? vk : vk + 32);
    } else if (vk >= '0' && vk <= '9' && !ctrl) {
        // Shifted digits follow a US layout, indexed by the digit: Shift+1 gives '!'.
        static const char16_t shifted[] = u")!@#$%^&*(";
        ch = shift ? shifted[vk - '0'] : WCHAR(vk);
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        // Keypad digits always give digits; Shift and Num Lock are not consulted.
        ch = WCHAR('0' + vk - VK_NUMPAD0);
    } else {
        switch (vk) {
            case VK_SPACE: ch = u' '; break;
            case VK_RETURN: ch = u'\r'; break;
            case VK_BACK: ch = 8; break;
            case VK_TAB: ch = u'\t'; break;
            case VK_ESCAPE: ch = 27; break;
            case VK_MULTIPLY: ch = u'*'; break;
            case VK_ADD: ch = u'+'; break;
            case VK_SUBTRACT: ch = u'-'; break;
            case VK_DECIMAL: ch = u'.'; break;
            case VK_DIVIDE: ch = u'/'; break;
            case VK_OEM_1: ch = shift ? u':' : u';'; break;
            case VK_OEM_PLUS: ch = shift ? u'+' : u'='; break;
            case VK_OEM_COMMA: ch = shift ? u'<' : u','; break;
            case VK_OEM_MINUS: ch = shift ? u'_' : u'-'; break;
            case VK_OEM_PERIOD: ch = shift ? u'>' : u'.'; break;
            case VK_OEM_2: ch = shift ? u'?' : u'/'; break;
            case VK_OEM_3: ch = shift ? u'~' : u'`'; break;
            case VK_OEM_4: ch = shift ? u'{' : u'['; break;
            case VK_OEM_5: ch = shift ? u'|' : u'\\'; break;
            case VK_OEM_6: ch = shift ? u'}' : u']'; break;
            case VK_OEM_7: ch = shift ? u'"' : u'\''; break;
            default: return FALSE;
        }
    }
    // The character comes next, before anything queued after the key.
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(msg->hwnd);
    if (!w) return FALSE;
    Queue& q = QueueOf(w->thread);
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character is pushed to the front of the owner thread's queue. It keeps the key's lParam,
    // time and point, and is WM_SYSCHAR for a system key.
    q.posted.push_front(MSG{msg->hwnd, charMsg, WPARAM(ch), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

// ---- Accelerators ------------------------------------------------------------------------------

#ifdef RT_ACCELERATOR
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!table || !msg || !hwnd) return 0;
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    // WM_SYSCHAR and key-up messages never match an entry.
    if (!key && msg->message != WM_CHAR) return 0;
    bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000,
         alt = GetKeyState(VK_MENU) & 0x8000;
    for (const ACCEL& a : AcceleratorEntries(table)) {
        if (a.fVirt & FVIRTKEY) {
            // A virtual key matches the key message with exactly its modifiers.
            if (!key || a.key != WORD(msg->wParam)) continue;
            // A virtual-key entry must match Shift, Ctrl and Alt exactly: an entry for Ctrl+S does
            // not fire on Ctrl+Shift+S.
            if (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FALT) != alt)
                continue;
        } else {
            // A character matches the character message, whatever Shift and Ctrl made it.
            if (msg->message != WM_CHAR || a.key != WORD(msg->wParam)) continue;
            if (bool(a.fVirt & FALT) != alt) continue;
        }
        // The first matching entry wins. The command is sent, not posted, with 1 in the high word
        // of wParam to mark an accelerator.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
#endif

BOOL MessageBeep(UINT type);  // defined with the test hooks
