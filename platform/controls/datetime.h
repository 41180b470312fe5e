// The date-time picker and the month calendar.
//
// SysDateTimePick32 shows a date (or a time) as fields laid out by a format
// picture: the locale's short or long date or its time, or a picture of its
// own (DTM_SETFORMATW: d dd ddd dddd M MM MMM MMMM y yy yyyy h hh H HH m mm
// s ss t tt, text in single quotes as it stands). A tap picks a field, Up and
// Down change it, digits type it; the drop-down button (or F4) opens a month
// calendar under it. DTS_UPDOWN shows arrows instead of the drop-down;
// DTS_SHOWNONE adds a check box whose clearing means "no date".
//
// SysMonthCal32 shows one month: its title between the two month arrows, the
// week days, six weeks of days (those of the months around it greyed) and
// today's date at the bottom. A tap on a day selects it (MCN_SELCHANGE, then
// MCN_SELECT); with MCS_DAYSTATE the parent makes days bold through
// MCN_GETDAYSTATE.
//
// In the picker's drop-down the calendar reports to the picker: picking a day
// sets the picker's date (DTN_DATETIMECHANGE to the picker's parent), closes
// the calendar and sends DTN_CLOSEUP. A tap outside the calendar, or Escape,
// closes it without a change.
#pragma once
#include "platform/kernel/timeconv.h"
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

constexpr char16_t DATETIMEPICK_CLASSW[] = u"SysDateTimePick32";
constexpr char16_t MONTHCAL_CLASSW[] = u"SysMonthCal32";

// ---- The date-time picker --------------------------------------------------------
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000, DTS_UPDOWN = 0x0001, DTS_SHOWNONE = 0x0002, DTS_LONGDATEFORMAT = 0x0004,
                DTS_TIMEFORMAT = 0x0009, DTS_SHORTDATECENTURYFORMAT = 0x000C, DTS_APPCANPARSE = 0x0010,
                DTS_RIGHTALIGN = 0x0020;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1, DTM_SETSYSTEMTIME = DTM_FIRST + 2, DTM_GETRANGE = DTM_FIRST + 3,
               DTM_SETRANGE = DTM_FIRST + 4, DTM_SETMCCOLOR = DTM_FIRST + 6, DTM_GETMCCOLOR = DTM_FIRST + 7,
               DTM_GETMONTHCAL = DTM_FIRST + 8, DTM_SETMCFONT = DTM_FIRST + 9, DTM_GETMCFONT = DTM_FIRST + 10,
               DTM_SETFORMATW = DTM_FIRST + 50;
constexpr UINT DTM_SETFORMAT = DTM_SETFORMATW;

// DTM_GETSYSTEMTIME's answer and DTM_SETSYSTEMTIME's wParam.
constexpr LRESULT GDT_ERROR = -1, GDT_VALID = 0, GDT_NONE = 1;
// Which ends of a range are given (DTM_SETRANGE, MCM_SETRANGE).
constexpr DWORD GDTR_MIN = 0x0001, GDTR_MAX = 0x0002;

constexpr UINT DTN_FIRST = UINT(-760);
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST + 1, DTN_DROPDOWN = DTN_FIRST + 6, DTN_CLOSEUP = DTN_FIRST + 7;

struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags;  // GDT_VALID or GDT_NONE
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

// ---- The month calendar ----------------------------------------------------------------
constexpr DWORD MCS_DAYSTATE = 0x0001, MCS_MULTISELECT = 0x0002, MCS_WEEKNUMBERS = 0x0004, MCS_NOTODAYCIRCLE = 0x0008,
                MCS_NOTODAY = 0x0010;

constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1, MCM_SETCURSEL = MCM_FIRST + 2, MCM_GETMAXSELCOUNT = MCM_FIRST + 3,
               MCM_SETMAXSELCOUNT = MCM_FIRST + 4, MCM_GETSELRANGE = MCM_FIRST + 5, MCM_SETSELRANGE = MCM_FIRST + 6,
               MCM_GETMONTHRANGE = MCM_FIRST + 7, MCM_SETDAYSTATE = MCM_FIRST + 8, MCM_GETMINREQRECT = MCM_FIRST + 9,
               MCM_SETCOLOR = MCM_FIRST + 10, MCM_GETCOLOR = MCM_FIRST + 11, MCM_SETTODAY = MCM_FIRST + 12,
               MCM_GETTODAY = MCM_FIRST + 13, MCM_HITTEST = MCM_FIRST + 14, MCM_SETFIRSTDAYOFWEEK = MCM_FIRST + 15,
               MCM_GETFIRSTDAYOFWEEK = MCM_FIRST + 16, MCM_GETRANGE = MCM_FIRST + 17, MCM_SETRANGE = MCM_FIRST + 18,
               MCM_GETMONTHDELTA = MCM_FIRST + 19, MCM_SETMONTHDELTA = MCM_FIRST + 20;

// The colours of MCM_SETCOLOR / DTM_SETMCCOLOR.
constexpr int MCSC_BACKGROUND = 0, MCSC_TEXT = 1, MCSC_TITLEBK = 2, MCSC_TITLETEXT = 3, MCSC_MONTHBK = 4,
              MCSC_TRAILINGTEXT = 5;
// MCM_GETMONTHRANGE: the months wholly shown, or every month with a day shown.
constexpr DWORD GMR_VISIBLE = 0, GMR_DAYSTATE = 1;

constexpr UINT MCN_FIRST = UINT(-750);
constexpr UINT MCN_SELCHANGE = MCN_FIRST + 1, MCN_GETDAYSTATE = MCN_FIRST + 3, MCN_SELECT = MCN_FIRST + 4;

// One month's bold days: bit (day - 1).
using MONTHDAYSTATE = DWORD;
using LPMONTHDAYSTATE = MONTHDAYSTATE*;

struct NMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
};
using LPNMSELCHANGE = NMSELCHANGE*;
using NMSELECT = NMSELCHANGE;
using LPNMSELECT = NMSELCHANGE*;

// MCN_GETDAYSTATE: the parent fills the calendar's cDayState masks, one per
// month from stStart's month on.
struct NMDAYSTATE {
    NMHDR nmhdr;
    SYSTEMTIME stStart;
    int cDayState;
    LPMONTHDAYSTATE prgDayState;
};
using LPNMDAYSTATE = NMDAYSTATE*;

struct MCHITTESTINFO {
    UINT cbSize;
    POINT pt;
    UINT uHit;  // MCHT_*
    SYSTEMTIME st;
};
using PMCHITTESTINFO = MCHITTESTINFO*;
constexpr UINT MCHT_NOWHERE = 0x00000000, MCHT_TITLE = 0x00010000, MCHT_CALENDAR = 0x00020000,
               MCHT_TODAYLINK = 0x00030000, MCHT_NEXT = 0x01000000, MCHT_PREV = 0x02000000;
constexpr UINT MCHT_TITLEBK = MCHT_TITLE, MCHT_TITLEMONTH = MCHT_TITLE | 0x0001, MCHT_TITLEYEAR = MCHT_TITLE | 0x0002,
               MCHT_TITLEBTNNEXT = MCHT_TITLE | MCHT_NEXT | 0x0003, MCHT_TITLEBTNPREV = MCHT_TITLE | MCHT_PREV | 0x0003,
               MCHT_CALENDARBK = MCHT_CALENDAR, MCHT_CALENDARDATE = MCHT_CALENDAR | 0x0001,
               MCHT_CALENDARDATENEXT = MCHT_CALENDARDATE | MCHT_NEXT,
               MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV, MCHT_CALENDARDAY = MCHT_CALENDAR | 0x0002,
               MCHT_CALENDARWEEKNUM = MCHT_CALENDAR | 0x0003;

// ---- Helpers with the usual names -----------------------------------------------------------
inline LRESULT DateTime_GetSystemtime(HWND h, SYSTEMTIME* st) {
    return SendMessageW(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(st));
}
inline BOOL DateTime_SetSystemtime(HWND h, LRESULT flag, const SYSTEMTIME* st) {
    return BOOL(SendMessageW(h, DTM_SETSYSTEMTIME, WPARAM(flag), reinterpret_cast<LPARAM>(st)));
}
inline BOOL DateTime_SetFormat(HWND h, LPCWSTR format) {
    return BOOL(SendMessageW(h, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format)));
}
inline HWND DateTime_GetMonthCal(HWND h) { return reinterpret_cast<HWND>(SendMessageW(h, DTM_GETMONTHCAL, 0, 0)); }
inline BOOL MonthCal_GetCurSel(HWND h, SYSTEMTIME* st) {
    return BOOL(SendMessageW(h, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(st)));
}
inline BOOL MonthCal_SetCurSel(HWND h, const SYSTEMTIME* st) {
    return BOOL(SendMessageW(h, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(st)));
}
inline BOOL MonthCal_GetMinReqRect(HWND h, RECT* r) {
    return BOOL(SendMessageW(h, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(r)));
}
