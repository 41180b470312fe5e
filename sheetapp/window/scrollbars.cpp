#include "sheetapp/window/scrollbars.h"

#include "platform/user/control_defs.h"

int ScrollBarMaximum(HWND bar) {
    if (!bar) return 0;
    int minimum = 0, maximum = 0;
    SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
    return maximum;
}

void SetScrollBarRange(HWND bar, int maximum) {
    if (bar) SendMessageW(bar, SBM_SETRANGEREDRAW, 0, maximum);
}

void SetScrollBarPosition(HWND bar, int position) {
    if (bar) SendMessageW(bar, SBM_SETPOS, WPARAM(position), TRUE);
}
