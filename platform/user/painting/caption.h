// The caption bar: its title and buttons drawn, and a button pressed with
// the pen: close sends WM_CLOSE, help WM_HELP (a HELPINFO naming the control
// with the focus) and OK WM_COMMAND IDOK.
#pragma once
#include "platform/user/tree/tree.h"

namespace user::detail {

// Draws the caption bar (title and buttons) in `caption` (window points).
void PaintCaption(HWND hwnd, HDC windowDC, const RECT& caption);
// Follows the pen from a press on the caption button `hit` (HTCLOSE,
// HTHELP, HTOKBUTTON) at a screen point, showing it pressed while the pen
// stays on it; lifted there, the button does its work.
void PressCaptionButton(HWND hwnd, int hit, POINT screen);

}  // namespace user::detail
