// The default window procedure's share of the frame, context menus, help
// requests and the menu keys.
#include "platform/user/painting/frame.h"

#include "platform/user/painting/caption.h"
#include "platform/user/painting/menu_keys.h"
#include "platform/user/painting/window_bars.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/remote/device_windows.h"

namespace user::detail {

// Every case counts as handled except WM_NCDESTROY and whatever DefWindowProcMenu leaves.
LRESULT DefWindowProcFrame(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    switch (msg) {
        case WM_NCLBUTTONDOWN: {
            POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int hit = int(wParam);
            // Scroll bars are tracked in client points, so the screen point is converted first.
            if (hit == HTVSCROLL || hit == HTHSCROLL) {
                POINT client = screen;
                ScreenToClient(hwnd, &client);
                TrackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, client);
            } else if (hit == HTCLOSE || hit == HTHELP || hit == HTOKBUTTON) {
                PressCaptionButton(hwnd, hit, screen);
            }
            return 0;
        }
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONUP: return 0;
        case WM_CONTEXTMENU:
        case WM_HELP: {
            // A child passes these on to its parent.
            HWND parent = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
            return parent ? SendMessageW(parent, msg, msg == WM_CONTEXTMENU ? wParam : 0, lParam) : 0;
        }
        case WM_NCDESTROY:
            // The scroll bar state is dropped. The message is then marked unhandled so the rest of
            // DefWindowProcW sees it as well.
            ForgetScrollBars(hwnd);
            *handled = false;
            return 0;
        // The menu keys decide for themselves whether the message was handled.
        default: return DefWindowProcMenu(hwnd, msg, wParam, lParam, handled);
    }
}

}  // namespace user::detail
