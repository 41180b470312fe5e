// The parts of a window's frame and where they lie: the caption bar with its
// buttons (close, OK, help), the window's own scroll bars and the border.
#pragma once
#include <vector>

#include "platform/user/queue/control_defs.h"
#include "platform/user/tree/state.h"

namespace user::detail {

struct CaptionButton {
    int hit;    // HTCLOSE, HTOKBUTTON or HTHELP
    RECT rect;  // window points
};

// The caption's buttons from the right: close (WS_SYSMENU), OK
// (WS_EX_CAPTIONOKBTN) and help (WS_EX_CONTEXTHELP).
std::vector<CaptionButton> CaptionButtons(DWORD style, DWORD exStyle, const RECT& caption);
// The caption bar in window points, for a window of that size.
RECT CaptionRect(DWORD style, DWORD exStyle, const RECT& windowRect);
// The part of w under a screen point (HT*); with the lock held.
int NonClientHitLocked(const Window* w, POINT screen);

}  // namespace user::detail
