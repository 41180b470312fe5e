// The desktop mouse wheel: the handheld has none, so a turn of it becomes
// what a tap on the scroll bar's arrow would send, to the window under the
// pointer that scrolls (its own WS_VSCROLL / WS_HSCROLL bar, or a scroll-bar
// control among its children).
#include <cstdlib>

#include "platform/base/text.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/windows/wheel.h"

namespace {

// Lines one notch of the wheel scrolls, as desktops do.
constexpr int kLinesPerNotch = 3;

bool IsScrollBar(HWND hwnd, bool horizontal) {
    WCHAR name[32] = {};
    if (!GetClassNameW(hwnd, name, 32) || !EqualNoCase(name, u"ScrollBar") || !IsWindowVisible(hwnd)) return false;
    return ((GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0) != horizontal;
}

// The longest visible scroll-bar control of the direction among the
// window's children (a short one beside it, like a tab scroller, is not the
// window's own).
HWND ScrollBarChild(HWND parent, bool horizontal) {
    HWND best = nullptr;
    int bestLength = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsScrollBar(child, horizontal)) continue;
        RECT r{};
        GetWindowRect(child, &r);
        const int length = horizontal ? r.right - r.left : r.bottom - r.top;
        if (length > bestLength) best = child, bestLength = length;
    }
    return best;
}

}  // namespace

void user::InjectWheel(int x, int y, int steps, bool horizontal) {
    if (steps == 0) return;
    const UINT message = horizontal ? WM_HSCROLL : WM_VSCROLL;
    const LONG_PTR ownBar = horizontal ? WS_HSCROLL : WS_VSCROLL;
    // Up through the parents, never past the top-level window: a dialog
    // that does not scroll leaves its owner alone.
    for (HWND w = WindowFromPoint(POINT{x, y}); w;
         w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
        HWND target = w, bar = nullptr;
        if (IsScrollBar(w, horizontal)) {
            target = GetParent(w);
            bar = w;
        } else if (!(GetWindowLongW(w, GWL_STYLE) & ownBar)) {
            bar = ScrollBarChild(w, horizontal);
            if (!bar) continue;
        }
        if (!target) return;
        const WPARAM code = steps > 0 ? SB_LINEDOWN : SB_LINEUP;
        for (int i = 0; i < kLinesPerNotch * std::abs(steps); ++i)
            PostMessageW(target, message, code, reinterpret_cast<LPARAM>(bar));
        PostMessageW(target, message, SB_ENDSCROLL, reinterpret_cast<LPARAM>(bar));
        return;
    }
}
