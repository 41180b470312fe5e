// Scroll bars: a window's own (WS_HSCROLL / WS_VSCROLL, drawn in its frame
// beside the client area) and the SCROLLBAR control (SB_CTL, which answers
// the SBM_ messages). Both draw, hit-test and follow the pen through the
// functions of user::scroll, and report with WM_HSCROLL / WM_VSCROLL and the
// SB_ codes: arrows SB_LINEUP / SB_LINEDOWN, the trough SB_PAGEUP /
// SB_PAGEDOWN (repeating while the pen stays down: first after 400 ms, then
// every 100 ms), the thumb SB_THUMBTRACK while dragged and SB_THUMBPOSITION
// where it is let go, and SB_ENDSCROLL when the pen lifts. Keys (Home, End,
// the arrows, Page Up and Down) on a focused SCROLLBAR control give SB_TOP,
// SB_BOTTOM and the line and page codes.
//
// A window's bar stays shown while the style has it: with nothing to scroll
// (range not above the page) it shows disabled.
#pragma once
#include "platform/user/painting/scroll_bar.h"

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
// Shows or hides a window's own bar (changing its client area) or a
// SCROLLBAR control.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows);

namespace user::detail {

// A window's own bars (WS_VSCROLL, WS_HSCROLL) in its frame.
RECT ScrollBarRect(HWND hwnd, int bar);  // client points
void PaintScrollBars(HWND hwnd, HDC windowDC);
void TrackScrollBar(HWND hwnd, int bar, POINT client);
void ForgetScrollBars(HWND hwnd);

}  // namespace user::detail
