// The desktop's drawing and what the pen finds on it, with the lock held.
#pragma once
#include "platform/user/tree/state.h"

namespace user::detail {

// The windows under a screen area paint it again, and the desktop shows
// where none covers it.
void ExposeScreenArea(const RECT& screenArea);
// Paints the desktop (white, the taskbar) where no window covers the given
// screen area, and the input panel when shown, over every window but the
// topmost ones (menus, drop-downs, tips), as the handheld's panel lies over
// a program that has not made room for it.
void PaintDesktopLocked(const RECT& screenArea);
// The character of the input panel's key at a screen point, when the panel
// shows there; 0 elsewhere.
WCHAR PanelKeyAtLocked(POINT pt);
// True when the taskbar's input panel button shows at a screen point.
bool PanelButtonAtLocked(POINT pt);
// The notification-area icon shown at a screen point: its window, id and
// callback message; false when none shows there.
bool TrayIconAtLocked(POINT pt, HWND* hwnd, UINT* id, UINT* message);
// Forgets what the taskbar showed (tests start from nothing).
void ForgetShellLocked();

}  // namespace user::detail
