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
#include "platform/user/control_defs.h"
#include "platform/user/painting/scroll_bar.h"
#include "platform/user/painting/window_bars.h"
