// Sending: a window's procedure runs on the thread that made the window, so a
// message sent from another thread waits in that thread's queue, and the
// sender waits for its answer (handling what is sent to it meanwhile).
#include <chrono>
#include <utility>

#include "platform/base/error.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"

namespace user::detail {

bool RunOneSent(std::unique_lock<std::mutex>& lock, Queue& q) {
    if (q.sent.empty()) return false;
    auto m = q.sent.front();
    q.sent.pop_front();
    ++q.inSend;
    lock.unlock();
    LRESULT r = m->task ? m->task() : CallProc(m->hwnd, m->msg, m->wParam, m->lParam);
    lock.lock();
    --q.inSend;
    m->result = r;
    m->done = true;
    S().wake.notify_all();
    return true;
}

namespace {
// The origin mark travels from the caller to exactly the procedure call it
// names: whatever that procedure sends on is its own, not the other process's.
thread_local bool t_nextFromOther = false;
thread_local bool t_fromOther = false;

// Queues m on the target thread and waits for it to be done, handling what
// is sent to the calling thread meanwhile so two threads sending to each
// other do not stall. The lock is held on entry and exit.
void AwaitSent(std::unique_lock<std::mutex>& lock, DWORD target, const std::shared_ptr<SentMessage>& m) {
    auto& s = S();
    QueueOf(target).sent.push_back(m);
    s.wake.notify_all();
    Queue& mine = MyQueue();
    while (!m->done) {
        if (RunOneSent(lock, mine)) continue;
        if (!QueueIfAny(target)) break;  // the owner thread ended
        s.wake.wait_for(lock, std::chrono::milliseconds(50));
    }
}
}  // namespace

LRESULT CallProcFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    t_nextFromOther = true;
    return CallProc(hwnd, msg, wParam, lParam);
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool fromOther = std::exchange(t_nextFromOther, false);
    WNDPROC proc;
    DWORD thread;
    if (Window* own = OwnWindow(hwnd)) {
        proc = own->proc;
        thread = own->thread;
    } else {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return 0;
        RememberOwnLocked(w);
        proc = w->proc;
        thread = w->thread;
    }
    // A window's procedure always runs on the thread that owns it.
    if (thread != GetCurrentThreadId())
        return RunOnThread(thread, [=] {
            t_nextFromOther = fromOther;
            return CallProc(hwnd, msg, wParam, lParam);
        });
    if (!proc) return 0;
    bool outer = std::exchange(t_fromOther, fromOther);
    LRESULT r = proc(hwnd, msg, wParam, lParam);
    t_fromOther = outer;
    return r;
}

LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (OwnWindow(hwnd)) return CallProc(hwnd, msg, wParam, lParam);
    auto& s = S();
    std::unique_lock lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    DWORD target = w->thread;
    if (target == GetCurrentThreadId()) {
        lock.unlock();
        return CallProc(hwnd, msg, wParam, lParam);
    }
    // Another thread's window: queue it there and wait.
    auto m = std::make_shared<SentMessage>();
    *m = SentMessage{hwnd, msg, wParam, lParam};
    AwaitSent(lock, target, m);
    return m->result;
}

LRESULT RunOnThread(DWORD thread, std::function<LRESULT()> task) {
    if (thread == GetCurrentThreadId()) return task();
    auto& s = S();
    std::unique_lock lock(s.mutex);
    if (!QueueIfAny(thread)) return 0;
    auto m = std::make_shared<SentMessage>();
    m->task = std::move(task);
    AwaitSent(lock, thread, m);  // as SendToWindow: no stall between two senders
    return m->result;
}

void RunSentMessages() {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    Queue& q = MyQueue();
    while (RunOneSent(lock, q)) {}
}

BOOL SendNotifyToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (OwnWindow(hwnd)) {
        CallProc(hwnd, msg, wParam, lParam);
        return TRUE;
    }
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
    m->wantsReply = false;
    QueueOf(w->thread).sent.push_back(m);
    s.wake.notify_all();
    return TRUE;
}

}  // namespace user::detail

bool user::FromOtherProcess() { return user::detail::t_fromOther; }

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL InSendMessage() {
    using namespace user::detail;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return MyQueue().inSend > 0;
}
