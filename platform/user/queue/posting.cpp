// Posting: a message left in the queue of the thread that owns its window,
// taken later by that thread's loop.
#include "platform/base/error.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"

namespace user::detail {

// Stamps the message with the layer clock and pen position, and queues it for the window's owning
// thread.
BOOL PostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // A null window posts a thread message to the caller's own queue.
    if (!hwnd) {
        PostLocked(MyQueue(), MSG{nullptr, msg, wParam, lParam, Now(), s.penPos});
        return TRUE;
    }
    Window* w = FindOrFail(hwnd);
    // An unknown window posts nothing and gives FALSE.
    if (!w) return FALSE;
    PostLocked(QueueOf(w->thread), MSG{hwnd, msg, wParam, lParam, Now(), s.penPos});
    return TRUE;
}

// Like PostToWindow but flagged as from another process, and it has no null-window case.
BOOL PostFromOtherProcess(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    MSG m{hwnd, msg, wParam, lParam, Now(), s.penPos};
    m.fromOtherProcess = true;
    PostLocked(QueueOf(w->thread), m);
    return TRUE;
}

}  // namespace user::detail

using namespace user::detail;

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Looks the queue up without making one, so a thread that has never used its queue can't be
    // posted to.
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
    // Quit is a flag on the queue, not a posted message, and waiting threads are woken to see it.
    q.quit = true;
    q.quitCode = exitCode;
    s.wake.notify_all();
}
