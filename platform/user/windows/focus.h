// The focus, the capture and the active window of this process, and the
// foreground window of the device.
#pragma once
#include "platform/user/tree/tree.h"

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

namespace user::detail {

// A tap on a window of another top-level window activates that one, unless
// it never takes the activation (a drop-down).
void ActivateOnClick(HWND hwnd);

// The window that leads when the active window `leaving` hides or goes: the
// first visible, enabled top-level window of this thread that takes the
// activation (a drop-down or a reminder box never does, and a box asked with
// the active window as its owner would silence such a window); null when
// there is none.
HWND NextToActivate(HWND leaving);

}  // namespace user::detail
