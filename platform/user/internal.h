// What the window manager's parts above the queue share, beside the tree's
// state (platform/user/tree/state.h) and the queues' (queue/queues.h).
#pragma once
#include "platform/user/queue/queues.h"
#include "platform/user/screen/screen.h"
#include "platform/user/tree/state.h"
#include "platform/user/user.h"

namespace user::detail {

// With the lock held.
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

// Without the lock.
void ActivateOnClick(HWND hwnd);
// Shows the window and makes it the foreground window: what another process
// asks of it with "come forward".
LRESULT ComeForward(HWND hwnd);
// Forgets the keys the hardware holds down (tests).
void ResetAsyncKeys();
// The room top-level dialogs and message boxes keep to (sip.cpp): the work
// area, ending where the input panel begins while it is up.
RECT RoomAboveInputPanel();
// The device shell's buttons (buttons.cpp): the program of action 1..10
// (button n pressed: n; held: n + 5) is started; false when none is set or
// it could not start.
constexpr int kButtonCount = 5;
bool StartButtonAction(int action);

}  // namespace user::detail
