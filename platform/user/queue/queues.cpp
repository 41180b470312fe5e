// The queues themselves: one a thread, made when first used and ended with
// the thread.
#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"

namespace user::detail {

Queues& Q() {
    static Queues* queues = new Queues;  // lives to the very end, as the state does
    return *queues;
}

Queue& QueueOf(DWORD thread) {
    auto& q = Q().queues[thread];
    if (!q) {
        q = std::make_shared<Queue>();
        q->thread = thread;
    }
    return *q;
}

std::shared_ptr<Queue> QueueIfAny(DWORD thread) {
    auto& queues = Q().queues;
    auto it = queues.find(thread);
    return it == queues.end() ? nullptr : it->second;
}

void PostLocked(Queue& q, const MSG& msg) {
    q.posted.push_back(msg);
    S().wake.notify_all();
}

namespace {

// Ends the queue of a thread when it exits: senders waiting on it are released.
struct QueueGuard {
    ~QueueGuard() {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        auto q = QueueIfAny(GetCurrentThreadId());
        if (!q) return;
        for (auto& m : q->sent) m->done = true;
        Q().queues.erase(GetCurrentThreadId());
        s.wake.notify_all();
    }
};

}  // namespace

Queue& MyQueue() {
    thread_local QueueGuard guard;
    return QueueOf(GetCurrentThreadId());
}

void PutBackMessage(const MSG& msg) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    MyQueue().posted.push_front(msg);
    s.wake.notify_all();
}

void ForgetWindowLocked(HWND hwnd) {
    auto& timers = Q().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
    for (auto& [tid, q] : Q().queues)
        for (auto& m : q->posted)
            if (m.hwnd == hwnd) m.message = WM_NULL;  // dropped, not delivered to a reused handle
}

void ResetQueuesLocked() {
    Queues& all = Q();
    all.timers.clear();
    for (auto& [tid, q] : all.queues) {
        for (auto& m : q->sent) m->done = true;
        q->posted.clear();
        q->sent.clear();
        q->quit = false;
        q->lastDownWindow = nullptr;
    }
    all.idle = nullptr;
    all.idleContext = nullptr;
    all.idleOutside = false;
}

DWORD Now() { return DWORD(devclock::Ticks()); }

}  // namespace user::detail

void user::SetIdleSource(IdleSource source, void* context, bool outside) {
    using namespace user::detail;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Q().idle = source;
    Q().idleContext = context;
    Q().idleOutside = source && outside;
    Q().idleThread = GetCurrentThreadId();
}
