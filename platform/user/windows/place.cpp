// Windows show, hide, move, change their order and their parent, and are
// enabled or disabled; each change is painted, told to the window and, for
// top-level windows, published to the device.
#include <algorithm>

#include "platform/base/error.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/remote.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/shell.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/place.h"

using namespace user::detail;

BOOL ShowWindow(HWND hwnd, int cmd) {
    auto& s = S();
    // SW_HIDE and SW_MINIMIZE both hide; every other command shows.
    bool wasVisible, show = cmd != SW_HIDE && cmd != SW_MINIMIZE, topLevel;
    RECT area;
    {
        std::lock_guard lock(s.mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        wasVisible = w->visible();
        topLevel = w->parent == nullptr;
        if (wasVisible == show) {
            // When the visibility does not change, only a top-level window shown by an activating
            // command goes on, so it is activated again; the return value is the previous
            // visibility.
            if (!show || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || !topLevel) return wasVisible;
        } else {
            if (show) w->style |= WS_VISIBLE;
            else w->style &= ~WS_VISIBLE;
            // The same screen area is exposed whether the window appears or vanishes, so what lies
            // under or over it repaints.
            area = ScreenRectOf(w);
            ExposeScreenArea(area);
        }
    }
    // WM_SHOWWINDOW and the activation come after the lock is released, so the window procedure
    // runs without the tree's lock held.
    if (wasVisible != show) CallProc(hwnd, WM_SHOWWINDOW, show, 0);
    if (topLevel) {
        if (show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) SetActiveWindow(hwnd);
        else if (!show && GetActiveWindow() == hwnd) SetActiveWindow(NextToActivate(hwnd));
        user::remote::PublishChanged();
    }
    return wasVisible;
}

// Moves w within its parent's child list, or within the top-level list, where index 0 is the top.
// HWND_TOPMOST and HWND_NOTOPMOST set or clear the flag and then act as HWND_TOP.
static void ZOrder(Window* w, HWND after) {
    auto& s = S();
    std::vector<Window*>& list = w->parent ? w->parent->children : s.tops;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (after == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        after = HWND_TOP;
    } else if (after == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        after = HWND_TOP;
    }
    size_t pos = 0;
    if (after == HWND_TOP) {
        // Above everything but topmost windows (unless topmost itself).
        if (!w->parent && !(w->exStyle & WS_EX_TOPMOST))
            while (pos < list.size() && (list[pos]->exStyle & WS_EX_TOPMOST)) ++pos;
    } else if (after == HWND_BOTTOM) {
        // For a topmost top-level window, the bottom is just below the last topmost one: with two
        // topmost windows at 0 and 1, pos ends at 2.
        pos = list.size();
        if (!w->parent && (w->exStyle & WS_EX_TOPMOST))
            for (pos = 0; pos < list.size() && (list[pos]->exStyle & WS_EX_TOPMOST);) ++pos;
    } else {
        Window* a = Find(after);
        auto it = std::find(list.begin(), list.end(), a);
        // The window goes just below `after`; an `after` that is not in the same list puts it at
        // index 0, even above topmost windows.
        pos = it == list.end() ? 0 : size_t(it - list.begin()) + 1;
    }
    list.insert(list.begin() + std::min(pos, list.size()), w);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto& s = S();
    bool moved = false, sized = false, topLevel = false;
    RECT oldArea{}, newArea{}, place{};
    bool visible;
    {
        std::lock_guard lock(s.mutex);
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        topLevel = !w->parent;
        // VisibleTree is taken before and after the change, so the old area and the new area are
        // each exposed when the window was shown there.
        bool wasVisible = VisibleTree(w);
        oldArea = ScreenRectOf(w);
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            moved = x != r.left || y != r.top;
            OffsetRect(&r, x - r.left, y - r.top);
        }
        if (!(flags & SWP_NOSIZE)) {
            // Negative sizes become zero, and the size comparison uses the clamped values.
            cx = std::max(cx, 0);
            cy = std::max(cy, 0);
            sized = cx != r.right - r.left || cy != r.bottom - r.top;
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
        w->rect = r;
        place = r;
        if (!(flags & SWP_NOZORDER)) ZOrder(w, insertAfter);
        if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        visible = VisibleTree(w);
        newArea = ScreenRectOf(w);
        if (!(flags & SWP_NOREDRAW) && (wasVisible || visible)) {
            if (wasVisible) ExposeScreenArea(oldArea);
            if (visible) ExposeScreenArea(newArea);
        }
    }
    // clang-format off
    WINDOWPOS pos{hwnd, insertAfter, int(place.left), int(place.top), int(place.right - place.left),
                  int(place.bottom - place.top), flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE)};
    // clang-format on
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // Activation needs a visible top-level window that takes part in the z-order change; sending a
    // window to the bottom never activates it.
    if (topLevel && !(flags & SWP_NOACTIVATE) && !(flags & SWP_NOZORDER) && visible && insertAfter != HWND_BOTTOM)
        SetActiveWindow(hwnd);
    if (topLevel) user::remote::PublishChanged();
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

HWND SetParent(HWND child, HWND newParent) {
    auto& s = S();
    HWND old;
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(child);
        Window* p = newParent ? Find(newParent) : nullptr;
        if (!w || (newParent && !p)) return nullptr;
        // Walks up from the new parent: finding the child there means it would become its own
        // ancestor.
        for (Window* a = p; a; a = a->parent)
            if (a == w) return nullptr;  // no cycles
        // The area is exposed at the old place before unlinking and at the new place after, each
        // only while the window is shown.
        if (VisibleTree(w)) ExposeScreenArea(ScreenRectOf(w));
        old = w->parent ? w->parent->hwnd() : nullptr;
        std::vector<Window*>& from = w->parent ? w->parent->children : s.tops;
        from.erase(std::remove(from.begin(), from.end(), w), from.end());
        w->parent = p;
        if (p) {
            w->style |= WS_CHILD;
            // A reparented window starts at the top of its new sibling list.
            p->children.insert(p->children.begin(), w);
        } else {
            w->style &= ~WS_CHILD;
            s.tops.insert(s.tops.begin(), w);
        }
        if (VisibleTree(w)) ExposeScreenArea(ScreenRectOf(w));
    }
    user::remote::PublishChanged();
    return old;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto& s = S();
    bool wasDisabled;
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Nothing changes when the state already matches; the result is whether the window was
        // disabled before.
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        // A disabled window cannot keep the focus; it is cleared directly, with no focus message
        // sent here.
        if (!enable && s.focus == hwnd) s.focus = nullptr;
    }
    CallProc(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // A null text is sent as an empty string. Only a top-level window's new title is published to
    // the device and the shell.
    BOOL ok = BOOL(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
    bool top;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        top = w && !w->parent;
    }
    if (top) {
        user::remote::PublishChanged();
        user::RefreshShell();
    }
    return ok;
}

LRESULT user::detail::ComeForward(HWND hwnd) {
    // A hidden window is shown first, so it can then be made the foreground window.
    if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return LRESULT(SetForegroundWindow(hwnd));
}
