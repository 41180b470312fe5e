// Device contexts over a window: its client area or the whole window,
// clipped to what of it shows on the screen. Null gives the whole screen.
#pragma once
#include <vector>

#include "platform/user/tree/state.h"

HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

namespace user::detail {

// A DC over w's client area (or the whole window), clipped to what shows of
// it and, when limitClient is given, to those client rectangles too; with
// the lock held.
HDC WindowDCLocked(Window* w, bool clientOnly, const std::vector<RECT>* limitClient);

}  // namespace user::detail
