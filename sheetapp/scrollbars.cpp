/*
 * Wraps three scroll bar control messages, and each wrapper does nothing, or returns 0, when given
 * a null bar.
 */
#include "sheetapp/scrollbars.h"

namespace {

// The scroll bar control's messages.
constexpr UINT kSetPosition = 0x00E0, kGetRange = 0x00E3, kSetRangeRedraw = 0x00E6;

}  // namespace

int ScrollBarMaximum(HWND bar) {
    if (!bar) return 0;
    int minimum = 0, maximum = 0;
    // Both ends of the range are read, and only the maximum is returned.
    SendMessageW(bar, kGetRange, reinterpret_cast<WPARAM>(&minimum), reinterpret_cast<LPARAM>(&maximum));
    return maximum;
}

void SetScrollBarRange(HWND bar, int maximum) {
    if (bar) SendMessageW(bar, kSetRangeRedraw, 0, maximum);
}

void SetScrollBarPosition(HWND bar, int position) {
    if (bar) SendMessageW(bar, kSetPosition, WPARAM(position), TRUE);
}
