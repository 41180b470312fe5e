// The thread's loop: taking messages, where a tap activates the window it
// lands on, and handling all that is pending.
#include "platform/user/queue/control_defs.h"
#include "platform/user/queue/queues.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/loop.h"

using namespace user::detail;

namespace {

// A pen going down on a window of another top-level window makes that one
// active as the program takes the message.
bool ActivatesOnTaking(const MSG& m) {
    return m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK || m.message == WM_NCLBUTTONDOWN;
}

}  // namespace

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG m{};
    if (!TakeMessage(&m, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)) return FALSE;
    if ((removeFlags & PM_REMOVE) && ActivatesOnTaking(m)) ActivateOnClick(m.hwnd);
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    MSG m{};
    AwaitMessage(&m, hwnd, filterMin, filterMax);
    if (ActivatesOnTaking(m)) ActivateOnClick(m.hwnd);
    if (msg) *msg = m;
    return m.message != WM_QUIT;
}

namespace {
thread_local user::MessageFilter t_filter = nullptr;
thread_local user::IdleWork t_idle = nullptr;
}  // namespace

void user::SetLoopHooks(MessageFilter filter, IdleWork idle) {
    t_filter = filter;
    t_idle = idle;
}

bool user::FilterMessage(MSG* msg) { return t_filter && t_filter(msg); }

int user::PumpPending(bool* quit, int* exitCode) {
    int handled = 0, idleRuns = 0;
    MSG m;
    for (int guard = 0; guard < 100000; ++guard) {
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
