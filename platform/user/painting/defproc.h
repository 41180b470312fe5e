// The default window procedure: what a window does with the messages its
// own procedure leaves (the frame's pen, painting, erasing, its text, its
// place, the colours of controls).
#pragma once
#include "platform/user/tree/tree.h"

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
