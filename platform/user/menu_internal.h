// The menu machinery's share of DefWindowProcW: the Alt key and mnemonics
// open the menu bar of the window's top-level window.
#pragma once
#include "platform/user/user.h"

namespace user::detail {

LRESULT DefWindowProcMenu(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled);

}  // namespace user::detail
