// What the date-time picker and its drop-down month calendar say to each
// other beyond the public messages.
#pragma once
#include "platform/user/user.h"

namespace controls {

// The creation parameter of a calendar that a picker drops down: it reports
// to `picker` instead of its parent, and a tap outside it (it holds the
// capture) or Escape dismisses it.
struct CalendarDropDown {
    DWORD magic;  // kDropDownMagic: no other creation parameter is taken for one
    HWND picker;
};
constexpr DWORD kDropDownMagic = 0x4D43444Eu;

// Creates a calendar dropped down from `picker`, hidden, at a screen rectangle.
HWND CreateDropDownCalendar(HWND picker, const RECT& screenRect);

// Sent by a dropped-down calendar to its picker: close without a choice.
constexpr UINT kMsgCalendarDismiss = WM_USER + 0x1B00;

// The days' own text for "today" in the user's language.
const char16_t* TodayLabel();

}  // namespace controls
