// The pen on a window's frame beyond its client area arrives as
// WM_NCLBUTTONDOWN / WM_NCMOUSEMOVE / WM_NCLBUTTONUP with the part (HT*) in
// wParam and the screen point in lParam: the default window procedure runs
// the window's scroll bars and presses the caption buttons. Context menus
// and help requests go from a child to its parent, and the menu keys to the
// menu bar.
#pragma once
#include "platform/user/tree/tree.h"

namespace user::detail {

// The default window procedure's handling of the frame, context menus, help
// requests and the menu keys; *handled false leaves the message to the rest
// of it.
LRESULT DefWindowProcFrame(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);

}  // namespace user::detail
