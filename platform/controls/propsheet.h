// Property sheets: pages built from dialog templates, one shown at a time,
// chosen by tabs along the sheet's bottom edge. The sheet fills the work
// area; its caption carries OK and the close button (cancel) and, when a page
// has PSP_HASHELP, the help button.
//
// Pages are made when first shown, each as a child dialog whose
// WM_INITDIALOG lParam points to the sheet's copy of its PROPSHEETPAGEW. They
// hear WM_NOTIFY (a PSHNOTIFY from the sheet) and answer through
// DWL_MSGRESULT: PSN_SETACTIVE when shown (0, or -1 to be skipped),
// PSN_KILLACTIVE before another page or OK (TRUE keeps the page), PSN_APPLY
// on OK for every page made so far (PSNRET_INVALID / _NOCHANGEPAGE keep the
// sheet open), PSN_QUERYCANCEL (TRUE keeps the sheet) and PSN_RESET on
// cancel, PSN_HELP for the help button.
//
// PropertySheetW returns 1 after OK, 0 after cancel, -1 when the sheet
// cannot be made (with PSH_MODELESS: the sheet's window).
#pragma once
#include "platform/controls/notify.h"
#include "platform/kernel/resource.h"
#include "platform/user/dialog.h"

struct PropSheetPage;
using HPROPSHEETPAGE = PropSheetPage*;

constexpr DWORD PSP_DEFAULT = 0x0000, PSP_DLGINDIRECT = 0x0001, PSP_USEHICON = 0x0002, PSP_USEICONID = 0x0004,
                PSP_USETITLE = 0x0008, PSP_RTLREADING = 0x0010, PSP_HASHELP = 0x0020, PSP_USEREFPARENT = 0x0040,
                PSP_USECALLBACK = 0x0080, PSP_PREMATURE = 0x0400;
constexpr UINT PSPCB_RELEASE = 1, PSPCB_CREATE = 2;

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND hwnd, UINT msg, PROPSHEETPAGEW* page);

struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        const DialogTemplate* pResource;  // PSP_DLGINDIRECT
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;  // PSP_USETITLE: a text or a string resource id
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
};
using PROPSHEETPAGE = PROPSHEETPAGEW;
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

constexpr DWORD PSH_DEFAULT = 0x0000, PSH_PROPTITLE = 0x0001, PSH_USEHICON = 0x0002, PSH_USEICONID = 0x0004,
                PSH_PROPSHEETPAGE = 0x0008, PSH_WIZARD = 0x0020, PSH_USEPSTARTPAGE = 0x0040, PSH_NOAPPLYNOW = 0x0080,
                PSH_USECALLBACK = 0x0100, PSH_HASHELP = 0x0200, PSH_MODELESS = 0x0400, PSH_MAXIMIZE = 0x2000;
constexpr UINT PSCB_INITIALIZED = 1, PSCB_PRECREATE = 2;

using PFNPROPSHEETCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM param);

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;  // a text or a string resource id
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;  // PSH_USEPSTARTPAGE: the start page's title
    };
    union {
        LPCPROPSHEETPAGEW ppsp;  // PSH_PROPSHEETPAGE: each element dwSize bytes long
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
};
using PROPSHEETHEADER = PROPSHEETHEADERW;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

// ---- Notifications to the pages ------------------------------------------------------------
constexpr UINT PSN_FIRST = UINT(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0, PSN_KILLACTIVE = PSN_FIRST - 1, PSN_APPLY = PSN_FIRST - 2,
               PSN_RESET = PSN_FIRST - 3, PSN_HELP = PSN_FIRST - 5, PSN_WIZBACK = PSN_FIRST - 6,
               PSN_WIZNEXT = PSN_FIRST - 7, PSN_WIZFINISH = PSN_FIRST - 8, PSN_QUERYCANCEL = PSN_FIRST - 9;
constexpr LRESULT PSNRET_NOERROR = 0, PSNRET_INVALID = 1, PSNRET_INVALID_NOCHANGEPAGE = 2;

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;  // PSN_APPLY: TRUE for OK
};
using LPPSHNOTIFY = PSHNOTIFY*;

// ---- Messages to the sheet ----------------------------------------------------------------------
constexpr UINT PSM_SETCURSEL = WM_USER + 101, PSM_REMOVEPAGE = WM_USER + 102, PSM_ADDPAGE = WM_USER + 103,
               PSM_CHANGED = WM_USER + 104, PSM_RESTARTWINDOWS = WM_USER + 105, PSM_REBOOTSYSTEM = WM_USER + 106,
               PSM_CANCELTOCLOSE = WM_USER + 107, PSM_QUERYSIBLINGS = WM_USER + 108, PSM_UNCHANGED = WM_USER + 109,
               PSM_APPLY = WM_USER + 110, PSM_SETWIZBUTTONS = WM_USER + 112, PSM_PRESSBUTTON = WM_USER + 113,
               PSM_SETCURSELID = WM_USER + 114, PSM_GETTABCONTROL = WM_USER + 116, PSM_ISDIALOGMESSAGE = WM_USER + 117,
               PSM_GETCURRENTPAGEHWND = WM_USER + 118, PSM_SETTITLEW = WM_USER + 120,
               PSM_SETFINISHTEXTW = WM_USER + 121;
constexpr UINT PSM_SETTITLE = PSM_SETTITLEW;
constexpr int PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4, PSBTN_CANCEL = 5,
              PSBTN_HELP = 6;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);

inline BOOL PropSheet_SetCurSel(HWND sheet, HPROPSHEETPAGE page, int index) {
    return BOOL(SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), reinterpret_cast<LPARAM>(page)));
}
inline void PropSheet_Changed(HWND sheet, HWND page) {
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}
inline HWND PropSheet_GetTabControl(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
}
inline HWND PropSheet_GetCurrentPageHwnd(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
inline BOOL PropSheet_PressButton(HWND sheet, int button) {
    return BOOL(SendMessageW(sheet, PSM_PRESSBUTTON, WPARAM(button), 0));
}
