// SysTabControl32: a row of tabs (or buttons) along the top or, with
// TCS_BOTTOM, the bottom edge. A tap on another tab asks the parent
// (TCN_SELCHANGING; a non-zero answer keeps the current tab), selects it and
// says so (TCN_SELCHANGE); the arrow keys do the same. Tabs that do not fit
// scroll behind two arrows at the row's end.
#pragma once
#include "platform/controls/notify.h"
#include "platform/user/user.h"

// Image lists are passed around only as pointers, so an incomplete type is enough here.
struct ImageList;
using HIMAGELIST = ImageList*;

constexpr char16_t WC_TABCONTROLW[] = u"SysTabControl32";

// TCS_BOTTOM and TCS_RIGHT share a bit; TCS_TABS, TCS_SINGLELINE and TCS_RIGHTJUSTIFY are zero and
// name defaults, so they cannot be tested with a bitwise and; tab.cpp reads only TCS_BOTTOM,
// TCS_BUTTONS, TCS_FIXEDWIDTH, TCS_FOCUSONBUTTONDOWN, TCS_FOCUSNEVER and TCS_OWNERDRAWFIXED.
constexpr DWORD TCS_SCROLLOPPOSITE = 0x0001, TCS_BOTTOM = 0x0002, TCS_RIGHT = 0x0002, TCS_MULTISELECT = 0x0004,
                TCS_FLATBUTTONS = 0x0008, TCS_FORCEICONLEFT = 0x0010, TCS_FORCELABELLEFT = 0x0020,
                TCS_HOTTRACK = 0x0040, TCS_VERTICAL = 0x0080, TCS_TABS = 0x0000, TCS_BUTTONS = 0x0100,
                TCS_SINGLELINE = 0x0000, TCS_MULTILINE = 0x0200, TCS_RIGHTJUSTIFY = 0x0000, TCS_FIXEDWIDTH = 0x0400,
                TCS_RAGGEDRIGHT = 0x0800, TCS_FOCUSONBUTTONDOWN = 0x1000, TCS_OWNERDRAWFIXED = 0x2000,
                TCS_TOOLTIPS = 0x4000, TCS_FOCUSNEVER = 0x8000;

constexpr UINT TCM_FIRST = 0x1300;
// Every tab message is an offset from TCM_FIRST.
constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2, TCM_SETIMAGELIST = TCM_FIRST + 3, TCM_GETITEMCOUNT = TCM_FIRST + 4,
               TCM_DELETEITEM = TCM_FIRST + 8, TCM_DELETEALLITEMS = TCM_FIRST + 9, TCM_GETITEMRECT = TCM_FIRST + 10,
               TCM_GETCURSEL = TCM_FIRST + 11, TCM_SETCURSEL = TCM_FIRST + 12, TCM_HITTEST = TCM_FIRST + 13,
               TCM_SETITEMEXTRA = TCM_FIRST + 14, TCM_ADJUSTRECT = TCM_FIRST + 40, TCM_SETITEMSIZE = TCM_FIRST + 41,
               TCM_REMOVEIMAGE = TCM_FIRST + 42, TCM_SETPADDING = TCM_FIRST + 43, TCM_GETROWCOUNT = TCM_FIRST + 44,
               TCM_GETCURFOCUS = TCM_FIRST + 47, TCM_SETCURFOCUS = TCM_FIRST + 48, TCM_SETMINTABWIDTH = TCM_FIRST + 49,
               TCM_DESELECTALL = TCM_FIRST + 50, TCM_GETITEMW = TCM_FIRST + 60, TCM_SETITEMW = TCM_FIRST + 61,
               TCM_INSERTITEMW = TCM_FIRST + 62;
// The plain names stand for the wide-character messages.
constexpr UINT TCM_GETITEM = TCM_GETITEMW, TCM_SETITEM = TCM_SETITEMW, TCM_INSERTITEM = TCM_INSERTITEMW;

constexpr UINT TCIF_TEXT = 0x0001, TCIF_IMAGE = 0x0002, TCIF_RTLREADING = 0x0004, TCIF_PARAM = 0x0008,
               TCIF_STATE = 0x0010;
constexpr DWORD TCIS_BUTTONPRESSED = 0x0001, TCIS_HIGHLIGHTED = 0x0002;

// mask says which fields are read or written; cchTextMax counts the buffer, including its
// terminator, and is used only when reading a tab's text.
struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using TCITEM = TCITEMW;
using LPTCITEMW = TCITEMW*;
using LPTCITEM = TCITEMW*;

// TCHT_ONITEM is both item bits together, the value the hit test reports for any tab.
constexpr UINT TCHT_NOWHERE = 0x0001, TCHT_ONITEMICON = 0x0002, TCHT_ONITEMLABEL = 0x0004,
               TCHT_ONITEM = TCHT_ONITEMICON | TCHT_ONITEMLABEL;
struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};
using LPTCHITTESTINFO = TCHITTESTINFO*;

// The base wraps -550 into an unsigned value, and the codes count downward from it.
constexpr UINT TCN_FIRST = UINT(-550);
constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0, TCN_SELCHANGE = TCN_FIRST - 1, TCN_SELCHANGING = TCN_FIRST - 2;

// Owner-drawn tabs (TCS_OWNERDRAWFIXED) arrive as WM_DRAWITEM of this type.
constexpr UINT ODT_TAB = 101;

// Each wrapper sends one message and casts the answer back to the type the caller expects.
inline int TabCtrl_GetItemCount(HWND h) { return int(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0)); }
inline int TabCtrl_InsertItem(HWND h, int i, const TCITEMW* item) {
    return int(SendMessageW(h, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(item)));
}
inline int TabCtrl_GetCurSel(HWND h) { return int(SendMessageW(h, TCM_GETCURSEL, 0, 0)); }
inline int TabCtrl_SetCurSel(HWND h, int i) { return int(SendMessageW(h, TCM_SETCURSEL, WPARAM(i), 0)); }
inline BOOL TabCtrl_GetItemRect(HWND h, int i, RECT* r) {
    return BOOL(SendMessageW(h, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(r)));
}
// A non-zero larger grows a page rectangle to the window's; zero shrinks the window's to the
// page's.
inline void TabCtrl_AdjustRect(HWND h, BOOL larger, RECT* r) {
    SendMessageW(h, TCM_ADJUSTRECT, WPARAM(larger), reinterpret_cast<LPARAM>(r));
}
