// The default window procedure.
#include "platform/user/painting/defproc.h"

#include <algorithm>

#include "platform/kernel/sync.h"
#include "platform/user/painting/frame.h"
#include "platform/user/painting/paint.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/windows/create.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/place.h"

using namespace user::detail;

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = S();
    bool handled = false;
    // The frame, context menus, help requests and menu keys are settled first. The switch sees
    // only what that step leaves.
    LRESULT framed = DefWindowProcFrame(hwnd, msg, wParam, lParam, &handled);
    if (handled) return framed;
    switch (msg) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Beginning and ending a paint without drawing validates the window, draws its frame
            // and erases its background.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush;
            {
                std::lock_guard lock(s.mutex);
                Window* w = Find(hwnd);
                if (!w) return 0;
                // The class brush is read under the lock, and the fill happens after it is
                // released.
                brush = w->cls->wc.hbrBackground;
            }
            // Returning 0 without a brush leaves the erase to the caller, through fErase.
            if (!brush) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                HWND focus = GetFocus();
                // The window takes the focus on activation unless the focus is already on it or
                // inside it.
                if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
            }
            return 0;
        case WM_SETTEXT: {
            std::lock_guard lock(s.mutex);
            Window* w = Find(hwnd);
            if (!w) return FALSE;
            auto text = reinterpret_cast<LPCWSTR>(lParam);
            // A null text pointer stores an empty title.
            w->text = text ? text : u"";
            return TRUE;
        }
        case WM_GETTEXT: {
            std::lock_guard lock(s.mutex);
            Window* w = Find(hwnd);
            auto buf = reinterpret_cast<LPWSTR>(lParam);
            if (!w || !buf || wParam == 0) return 0;
            // For example, with text "Hello" and a buffer of 3, the buffer gets "He", a
            // terminator, and the result 2.
            size_t n = std::min<size_t>(w->text.size(), wParam - 1);
            std::copy_n(w->text.data(), n, buf);
            buf[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lock(s.mutex);
            Window* w = Find(hwnd);
            return w ? LRESULT(w->text.size()) : 0;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            if (!(pos->flags & SWP_NOMOVE)) {
                // The client area's place: in the parent's client pixels, on the screen for top-level windows.
                POINT origin{0, 0};
                // A window without WS_CHILD maps its point to the screen.
                HWND parent = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
                MapWindowPoints(hwnd, parent, &origin, 1);
                // WM_MOVE and WM_SIZE go straight to the procedure through CallProc. Their
                // coordinates are cut to 16 bits each.
                CallProc(hwnd, WM_MOVE, 0, MAKELONG(WORD(origin.x), WORD(origin.y)));
            }
            if (!(pos->flags & SWP_NOSIZE)) {
                RECT c;
                GetClientRect(hwnd, &c);
                CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(WORD(c.right), WORD(c.bottom)));
            }
            return 0;
        }
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM: return -1;  // an owner that does not answer leaves the keys to its list box
        case WM_SETREDRAW: {
            std::lock_guard lock(s.mutex);
            // A zero wParam suppresses redrawing, and any other value restores it.
            if (Window* w = Find(hwnd)) w->noRedraw = !wParam;
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSCROLLBAR: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        default: return 0;
    }
}
