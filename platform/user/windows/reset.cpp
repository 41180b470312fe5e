// Tests start from nothing: every window, timer, focus and queue of this
// process goes, with what the desktop showed.
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/remote.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/tray.h"
#include "platform/user/windows/create.h"
#include "platform/user/windows/input.h"
#include "platform/user/windows/reset.h"

using namespace user::detail;

void user::ResetForTests() {
    user::remote::Shutdown();
    user::tray::ResetForTests();
    ResetKeys();
    ResetAsyncKeys();
    auto& s = S();
    // This thread's windows are destroyed properly, so the objects behind
    // them (controls, dialogs) are freed; any others are dropped.
    std::vector<HWND> mine;
    {
        std::lock_guard lock(s.mutex);
        for (Window* t : s.tops)
            if (t->thread == GetCurrentThreadId()) mine.push_back(t->hwnd());
    }
    for (HWND h : mine) DestroyWindow(h);
    std::lock_guard lock(s.mutex);
    s.tops.clear();
    g_windowsGeneration.fetch_add(1, std::memory_order_acq_rel);  // every thread's own windows lapse
    s.windows.clear();
    for (auto it = s.classes.begin(); it != s.classes.end();) {
        if (it->second->wc.style & CS_GLOBALCLASS) {
            ++it;
            continue;
        }
        DeleteClassBrush(it->second->wc.hbrBackground);
        it = s.classes.erase(it);
    }
    ResetQueuesLocked();
    s.hotkeys.clear();
    s.focus = s.capture = s.active = nullptr;
    s.penDown = false;
    s.penTarget = nullptr;
    ForgetShellLocked();
    PaintDesktopLocked(screen::Bounds());
}
