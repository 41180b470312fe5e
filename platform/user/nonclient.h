// A window's frame beyond its client area: the caption bar with its
// buttons, the window's own scroll bars, and the pen there. The pen on the
// frame arrives as WM_NCLBUTTONDOWN / WM_NCMOUSEMOVE / WM_NCLBUTTONUP with
// the part (HT*) in wParam and the screen point in lParam; DefWindowProcW
// runs the scroll bars and presses the caption buttons: close sends
// WM_CLOSE, help WM_HELP (a HELPINFO naming the control with the focus) and
// OK WM_COMMAND IDOK.
#pragma once
#include "platform/user/control_defs.h"
#include "platform/user/internal.h"
#include "platform/user/windows/frame_parts.h"

namespace user::detail {

// Draws the caption bar (title and buttons) in `caption` (window points).
void PaintCaption(HWND hwnd, HDC windowDC, const RECT& caption);

// The window's own scroll bars (scroll.cpp).
RECT ScrollBarRect(HWND hwnd, int bar);  // client points
void PaintScrollBars(HWND hwnd, HDC windowDC);
void TrackScrollBar(HWND hwnd, int bar, POINT client);
void ForgetScrollBars(HWND hwnd);

// DefWindowProcW's handling of the frame, context menus, help requests and
// the menu keys; *handled false leaves the message to the rest of it.
LRESULT DefWindowProcFrame(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);

}  // namespace user::detail
