// The focus, the capture and the active window: which window hears the keys,
// which one the pen while it is held, and which top-level window leads, of
// this process and of the device.
#include <algorithm>

#include "platform/kernel/sync.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/remote.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/shell.h"
#include "platform/user/windows/focus.h"

using namespace user::detail;

HWND GetFocus() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.focus;
}

// A null hwnd clears the focus. An unknown or disabled window returns null and changes nothing,
// and asking for the current holder sends no messages.
HWND SetFocus(HWND hwnd) {
    auto& s = S();
    HWND old;
    HWND top = nullptr;
    {
        std::lock_guard lock(s.mutex);
        old = s.focus;
        if (hwnd) {
            Window* w = Find(hwnd);
            if (!w || (w->style & WS_DISABLED)) return nullptr;
            top = TopOf(w)->hwnd();
        }
        if (old == hwnd) return old;
    }
    // Focus in another top-level window activates that window first.
    if (top && GetActiveWindow() != top) {
        // WM_ACTIVATE handlers may move the focus themselves, so the focus is read again. If it is
        // already on hwnd, no focus messages follow.
        SetActiveWindow(top);
        std::lock_guard lock(s.mutex);
        if (s.focus == hwnd) return old;
        old = s.focus;
    }
    // The messages go outside the lock, as handlers may call back into these functions.
    if (old) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    {
        std::lock_guard lock(s.mutex);
        // If WM_KILLFOCUS destroyed the target, the stored focus is left as it was.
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

// An unknown window returns null without touching the capture. Only a previous holder other than
// hwnd hears WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd) {
    auto& s = S();
    HWND old;
    {
        std::lock_guard lock(s.mutex);
        if (hwnd && !Find(hwnd)) return nullptr;
        old = s.capture;
        s.capture = hwnd;
    }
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
        // A child stands for its top-level window, so the active window is top-level or null.
        Window* w = hwnd ? Find(hwnd) : nullptr;
        if (hwnd && !w) return nullptr;
        if (w) {
            w = TopOf(w);
            hwnd = w->hwnd();
        }
        old = s.active;
        if (old == hwnd) return old;
        s.active = hwnd;
        if (w) {
            auto it = std::find(s.tops.begin(), s.tops.end(), w);
            // Activation also raises the window, just under any topmost ones. With tops [T
            // topmost, A, B], activating B gives [T, A], skips T to pos 1 and inserts: [T, B, A].
            // A window already first stays put and exposes nothing.
            if (it != s.tops.end() && it != s.tops.begin()) {
                s.tops.erase(it);
                size_t pos = 0;
                if (!(w->exStyle & WS_EX_TOPMOST))
                    while (pos < s.tops.size() && (s.tops[pos]->exStyle & WS_EX_TOPMOST)) ++pos;
                s.tops.insert(s.tops.begin() + pos, w);
                if (VisibleTree(w)) ExposeScreenArea(ScreenRectOf(w));
            }
        }
    }
    if (old) CallProc(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    if (hwnd) {
        CallProc(hwnd, WM_ACTIVATE, MAKELONG(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
        user::remote::PublishChanged();
    } else {
        // Deactivating everything also drops the focus, with no WM_KILLFOCUS.
        std::lock_guard lock(s.mutex);
        s.focus = nullptr;
    }
    user::RefreshShell();  // the taskbar shows the active program's title
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
    // A window of another process goes to the remote side; a local one is just activated.
    if (IsRemote(hwnd)) return user::remote::Foreground(hwnd);
    if (!IsWindow(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow() {
    // The device-wide foreground window, when known, wins over this process's active window.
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

HWND user::detail::NextToActivate(HWND leaving) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // tops runs front to back, so the first match is the frontmost candidate.
    for (Window* t : s.tops)
        if (t->hwnd() != leaving && t->visible() && t->thread == GetCurrentThreadId() && !(t->style & WS_DISABLED) &&
            !(t->exStyle & WS_EX_NOACTIVATE))
            return t->hwnd();
    return nullptr;
}
