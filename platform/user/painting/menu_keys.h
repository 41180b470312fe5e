// The menu bar's keys. A top-level window's menu bar is shown by a window of
// its own (a command bar); Alt alone, F10, or Alt and a letter pressed in any
// window of the top-level window open it there.
#pragma once
#include "platform/user/queue/messages.h"

namespace user::menu {

// A top-level window's menu bar is shown by `bar`: Alt and a letter (sent to
// `bar` as kMsgBarMnemonic with the letter in wParam, 0 for Alt alone) open
// its pop-ups. A null bar forgets the window's.
void SetBarWindow(HWND topLevel, HWND bar);
HWND BarWindow(HWND topLevel);
constexpr UINT kMsgBarMnemonic = WM_USER + 0x3A0;
// Sent to the bar window by DrawMenuBar.
constexpr UINT kMsgBarRedraw = WM_USER + 0x3A1;

}  // namespace user::menu

namespace user::detail {

// Alt and a letter open the menu bar of the window's top-level window;
// *handled false leaves the message to the rest of the default procedure.
LRESULT DefWindowProcMenu(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);

}  // namespace user::detail
