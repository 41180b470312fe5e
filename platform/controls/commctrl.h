// The common controls the programs use from this library: image lists, the
// toolbar, the handheld's command bar (a toolbar that also shows a menu bar
// and the close, OK and help buttons) and command bands (rows of bands, each
// holding a command bar, that the pen rearranges), and the up-down control.
#pragma once
#include "platform/controls/imagelist.h"
#include "platform/controls/notify.h"
#include "platform/kernel/resource.h"
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

// ---- Start-up -------------------------------------------------------------------
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x0001, ICC_TREEVIEW_CLASSES = 0x0002, ICC_BAR_CLASSES = 0x0004,
                ICC_TAB_CLASSES = 0x0008, ICC_UPDOWN_CLASS = 0x0010, ICC_PROGRESS_CLASS = 0x0020,
                ICC_DATE_CLASSES = 0x0100, ICC_COOL_CLASSES = 0x0400;
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
// The classes are registered when the program starts; these only confirm it.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

// ---- Notifications: the generic codes are in notify.h ------------------------------

// ---- Image lists: imagelist.h ---------------------------------------------------------

// ---- Toolbars -------------------------------------------------------------------------------
constexpr char16_t TOOLBARCLASSNAMEW[] = u"ToolbarWindow32";
constexpr BYTE TBSTATE_CHECKED = 0x01, TBSTATE_PRESSED = 0x02, TBSTATE_ENABLED = 0x04, TBSTATE_HIDDEN = 0x08,
               TBSTATE_INDETERMINATE = 0x10, TBSTATE_WRAP = 0x20;
constexpr BYTE TBSTYLE_BUTTON = 0x00, TBSTYLE_SEP = 0x01, TBSTYLE_CHECK = 0x02, TBSTYLE_GROUP = 0x04,
               TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK, TBSTYLE_DROPDOWN = 0x08, TBSTYLE_AUTOSIZE = 0x10;
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100, TBSTYLE_WRAPABLE = 0x0200, TBSTYLE_FLAT = 0x0800, CCS_TOP = 0x0001,
                CCS_NOMOVEY = 0x0002, CCS_BOTTOM = 0x0003, CCS_NORESIZE = 0x0004, CCS_NOPARENTALIGN = 0x0008,
                CCS_NODIVIDER = 0x0040;

// Tooltips: a toolbar with TBSTYLE_TOOLTIPS asks its parent for the text
// of a button that was given none (idFrom is the button's command).
constexpr UINT TTN_FIRST = UINT(-520);
constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10, TTN_NEEDTEXTW = TTN_GETDISPINFOW;
constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTW, TTN_GETDISPINFO = TTN_GETDISPINFOW;
struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;  // a text, or with hinst a string resource id
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using TOOLTIPTEXTW = NMTTDISPINFOW;
using LPNMTTDISPINFOW = NMTTDISPINFOW*;

struct TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    DWORD_PTR dwData;
    INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;

struct TBADDBITMAP {
    HINSTANCE hInst;  // null: nID is a bitmap handle
    UINT_PTR nID;
};

constexpr UINT TB_ENABLEBUTTON = WM_USER + 1, TB_CHECKBUTTON = WM_USER + 2, TB_PRESSBUTTON = WM_USER + 3,
               TB_HIDEBUTTON = WM_USER + 4, TB_INDETERMINATE = WM_USER + 5, TB_ISBUTTONENABLED = WM_USER + 9,
               TB_ISBUTTONCHECKED = WM_USER + 10, TB_ISBUTTONPRESSED = WM_USER + 11, TB_ISBUTTONHIDDEN = WM_USER + 12,
               TB_SETSTATE = WM_USER + 17, TB_GETSTATE = WM_USER + 18, TB_ADDBITMAP = WM_USER + 19,
               TB_ADDBUTTONS = WM_USER + 20, TB_INSERTBUTTON = WM_USER + 21, TB_DELETEBUTTON = WM_USER + 22,
               TB_GETBUTTON = WM_USER + 23, TB_BUTTONCOUNT = WM_USER + 24, TB_COMMANDTOINDEX = WM_USER + 25,
               TB_GETITEMRECT = WM_USER + 29, TB_BUTTONSTRUCTSIZE = WM_USER + 30, TB_SETBUTTONSIZE = WM_USER + 31,
               TB_SETBITMAPSIZE = WM_USER + 32, TB_AUTOSIZE = WM_USER + 33, TB_SETTOOLTIPS = WM_USER + 36,
               TB_SETPARENT = WM_USER + 37, TB_SETIMAGELIST = WM_USER + 48, TB_GETIMAGELIST = WM_USER + 49;

// ---- The command bar ----------------------------------------------------------------------------
constexpr DWORD CMDBAR_HELP = 0x0001, CMDBAR_OK = 0x0002;
// A command bar along the top of `parent`, as wide as its client area.
HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id);
// Puts menu `idMenu` (a resource) at button position `button`; the bar
// destroys the menu with itself.
BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD idMenu, WORD button);
// The same for a menu named by resource name, or (instance null) for a menu
// handle passed as `menu`.
BOOL CommandBar_InsertMenubarEx(HWND bar, HINSTANCE instance, LPCWSTR menu, WORD button);
HMENU CommandBar_GetMenu(HWND bar, WORD button);
BOOL CommandBar_DrawMenuBar(HWND bar, WORD button);
// Adds a strip of `count` images, each width x height, from a bitmap
// resource; returns the first image's index, -1 on failure.
int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int idBitmap, int count, int width, int height);
BOOL CommandBar_AddButtons(HWND bar, UINT count, LPCTBBUTTON buttons);
BOOL CommandBar_InsertButton(HWND bar, int position, LPCTBBUTTON button);
// Tooltips for the buttons in order, separators and the menu bar not counted.
BOOL CommandBar_AddToolTips(HWND bar, UINT count, const LPCWSTR* tips);
// The close button always; help (WM_HELP) and OK (WM_COMMAND IDOK) by flags.
BOOL CommandBar_AddAdornments(HWND bar, DWORD flags, DWORD reserved);
int CommandBar_Height(HWND bar);
BOOL CommandBar_Show(HWND bar, BOOL show);
BOOL CommandBar_IsVisible(HWND bar);
void CommandBar_Destroy(HWND bar);

// ---- Command bands ------------------------------------------------------------------------------
constexpr DWORD RBS_TOOLTIPS = 0x0100, RBS_VARHEIGHT = 0x0200, RBS_BANDBORDERS = 0x0400, RBS_FIXEDORDER = 0x0800,
                RBS_AUTOSIZE = 0x2000, RBS_VERTICALGRIPPER = 0x4000, RBS_DBLCLKTOGGLE = 0x8000;
constexpr UINT RBBS_BREAK = 0x0001, RBBS_FIXEDSIZE = 0x0002, RBBS_CHILDEDGE = 0x0004, RBBS_HIDDEN = 0x0008,
               RBBS_NOVERT = 0x0010, RBBS_FIXEDBMP = 0x0020, RBBS_VARIABLEHEIGHT = 0x0040, RBBS_GRIPPERALWAYS = 0x0080,
               RBBS_NOGRIPPER = 0x0100;
constexpr UINT RBBIM_STYLE = 0x0001, RBBIM_COLORS = 0x0002, RBBIM_TEXT = 0x0004, RBBIM_IMAGE = 0x0008,
               RBBIM_CHILD = 0x0010, RBBIM_CHILDSIZE = 0x0020, RBBIM_SIZE = 0x0040, RBBIM_BACKGROUND = 0x0080,
               RBBIM_ID = 0x0100, RBBIM_IDEALSIZE = 0x0200, RBBIM_LPARAM = 0x0400, RBBIM_HEADERSIZE = 0x0800;
constexpr UINT RB_DELETEBAND = WM_USER + 2, RB_INSERTBANDW = WM_USER + 10, RB_SETBANDINFOW = WM_USER + 11,
               RB_GETBANDCOUNT = WM_USER + 12, RB_GETROWCOUNT = WM_USER + 13, RB_GETROWHEIGHT = WM_USER + 14,
               RB_IDTOINDEX = WM_USER + 16, RB_GETBARHEIGHT = WM_USER + 27, RB_GETBANDINFOW = WM_USER + 28,
               RB_MINIMIZEBAND = WM_USER + 30, RB_MAXIMIZEBAND = WM_USER + 31, RB_SHOWBAND = WM_USER + 35;
constexpr UINT RB_INSERTBAND = RB_INSERTBANDW, RB_SETBANDINFO = RB_SETBANDINFOW, RB_GETBANDINFO = RB_GETBANDINFOW;
constexpr UINT RBN_FIRST = UINT(-831);
// The bands' height changed (a band moved to another row): WM_NOTIFY with an NMHDR.
constexpr UINT RBN_HEIGHTCHANGE = RBN_FIRST - 0;

struct REBARBANDINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fStyle;
    COLORREF clrFore;
    COLORREF clrBack;
    LPWSTR lpText;
    UINT cch;
    int iImage;
    HWND hwndChild;
    UINT cxMinChild;
    UINT cyMinChild;
    UINT cx;
    HBITMAP hbmBack;
    UINT wID;
    UINT cyChild;
    UINT cyMaxChild;
    UINT cyIntegral;
    UINT cxIdeal;
    LPARAM lParam;
    UINT cxHeader;
};
using REBARBANDINFO = REBARBANDINFOW;
using LPREBARBANDINFOW = REBARBANDINFOW*;
using LPREBARBANDINFO = REBARBANDINFOW*;

// What a band was last left like, to give it back at the next start: a
// 20-byte record of five 32-bit fields.
struct COMMANDBANDSRESTOREINFO {
    UINT cbSize;  // 20
    UINT wID;
    UINT fStyle;
    UINT cxRestored;
    BOOL fMaximized;
};
using LPCOMMANDBANDSRESTOREINFO = COMMANDBANDSRESTOREINFO*;
static_assert(sizeof(COMMANDBANDSRESTOREINFO) == 20);

// Command bands along the top of `parent`; `images` gives the bands' images
// (may be null; the bands do not destroy it).
HWND CommandBands_Create(HINSTANCE instance, HWND parent, UINT id, DWORD styles, HIMAGELIST images);
// Adds bands; a band without a child gets a new command bar.
BOOL CommandBands_AddBands(HWND bands, HINSTANCE instance, UINT count, LPREBARBANDINFOW info);
// The command bar of the band at index `band`.
HWND CommandBands_GetCommandBar(HWND bands, UINT band);
// A band at the end of the first row with the close button and, by flags,
// help and OK.
BOOL CommandBands_AddAdornments(HWND bands, HINSTANCE instance, DWORD flags, LPREBARBANDINFOW info);
UINT CommandBands_Height(HWND bands);
BOOL CommandBands_Show(HWND bands, BOOL show);
BOOL CommandBands_IsVisible(HWND bands);
BOOL CommandBands_GetRestoreInformation(HWND bands, UINT band, LPCOMMANDBANDSRESTOREINFO info);

// ---- Up-down -----------------------------------------------------------------------------------
constexpr char16_t UPDOWN_CLASSW[] = u"msctls_updown32";
constexpr DWORD UDS_WRAP = 0x0001, UDS_SETBUDDYINT = 0x0002, UDS_ALIGNRIGHT = 0x0004, UDS_ALIGNLEFT = 0x0008,
                UDS_AUTOBUDDY = 0x0010, UDS_ARROWKEYS = 0x0020, UDS_HORZ = 0x0040, UDS_NOTHOUSANDS = 0x0080;
constexpr UINT UDM_SETRANGE = WM_USER + 101, UDM_GETRANGE = WM_USER + 102, UDM_SETPOS = WM_USER + 103,
               UDM_GETPOS = WM_USER + 104, UDM_SETBUDDY = WM_USER + 105, UDM_GETBUDDY = WM_USER + 106,
               UDM_SETACCEL = WM_USER + 107, UDM_GETACCEL = WM_USER + 108, UDM_SETBASE = WM_USER + 109,
               UDM_GETBASE = WM_USER + 110, UDM_SETRANGE32 = WM_USER + 111, UDM_GETRANGE32 = WM_USER + 112,
               UDM_SETPOS32 = WM_USER + 113, UDM_GETPOS32 = WM_USER + 114;
constexpr UINT UDN_FIRST = UINT(-721);
// Sent (WM_NOTIFY, an NMUPDOWN) before the position moves; a non-zero
// answer keeps it where it is.
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
constexpr int UD_MAXVAL = 0x7FFF, UD_MINVAL = -UD_MAXVAL;
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
struct UDACCEL {
    UINT nSec;
    UINT nInc;
};
HWND CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE instance, HWND buddy,
                         int upper, int lower, int pos);
