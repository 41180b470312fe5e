// Showing, placing and ordering windows, their parents, enabling and titles;
// and what another process may ask of our windows ("come forward").
#pragma once
#include "platform/user/tree/tree.h"

constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_SHOWNOACTIVATE = 4,
              SW_RESTORE = 9, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3;
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
               SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080,
               SWP_NOOWNERZORDER = 0x0200;
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
// Sends WM_WINDOWPOSCHANGED with the window's new place (a WINDOWPOS: x, y
// in the parent's client pixels, flags as given plus SWP_NOMOVE / SWP_NOSIZE
// when the place or size did not change); DefWindowProcW turns it into
// WM_MOVE and WM_SIZE.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

namespace user::detail {

// Shows the window and makes it the foreground window: "come forward".
LRESULT ComeForward(HWND hwnd);

}  // namespace user::detail
