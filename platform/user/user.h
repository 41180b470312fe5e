// Windows, classes, message queues, painting, input, timers: the window
// manager the programs talk to. Every thread has its own message queue; the
// windows a thread creates belong to it and their procedures run on it.
#pragma once
#include <cstdint>

#include "platform/base/types.h"
#include "platform/kernel/resource.h"
#include "platform/gdi/gdi.h"
#include "platform/user/screen/screen.h"

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return WPARAM(DWORD(lo) | (DWORD(hi) << 16)); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return LPARAM(LONG(DWORD(lo) | (DWORD(hi) << 16))); }
constexpr int GET_X_LPARAM(LPARAM l) { return int(int16_t(LOWORD(uintptr_t(l)))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return int(int16_t(HIWORD(uintptr_t(l)))); }

struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// ---- Messages -------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
               WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018,
               WM_SETTINGCHANGE = 0x001A, WM_WININICHANGE = 0x001A, WM_CANCELMODE = 0x001F,
               WM_SETCURSOR = 0x0020, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_DELETEITEM = 0x002D,
               WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGED = 0x0047,
               WM_COPYDATA = 0x004A, WM_NOTIFY = 0x004E, WM_HELP = 0x0053, WM_SETICON = 0x0080,
               WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082, WM_GETDLGCODE = 0x0087, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
               WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
               WM_SYSCHAR = 0x0106, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112,
               WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_INITMENUPOPUP = 0x0117,
               WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
               WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137,
               WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_CAPTURECHANGED = 0x0215,
               WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304,
               WM_RENDERFORMAT = 0x0305, WM_RENDERALLFORMATS = 0x0306, WM_DESTROYCLIPBOARD = 0x0307,
               WM_HOTKEY = 0x0312, WM_USER = 0x0400, WM_APP = 0x8000;
constexpr UINT WM_KEYFIRST = WM_KEYDOWN, WM_KEYLAST = 0x0108;
constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE, WM_MOUSELAST = 0x0209;

// WM_ACTIVATE
constexpr WORD WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// Pen and mouse key flags in wParam
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;
// WM_SETTINGCHANGE wParam when the input panel changes
constexpr UINT SPI_SETSIPINFO = 224, SPI_GETSIPINFO = 225, SPI_GETWORKAREA = 48;

// ---- Styles ---------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000,
                WS_CLIPCHILDREN = 0x02000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_TOPMOST = 0x00000008,
                WS_EX_TRANSPARENT = 0x00000020, WS_EX_TOOLWINDOW = 0x00000080,
                WS_EX_WINDOWEDGE = 0x00000100, WS_EX_CLIENTEDGE = 0x00000200,
                WS_EX_CONTEXTHELP = 0x00000400, WS_EX_STATICEDGE = 0x00020000,
                WS_EX_CAPTIONOKBTN = 0x80000000, WS_EX_NODRAG = 0x40000000;
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_PARENTDC = 0x0080,
               CS_GLOBALCLASS = 0x4000, CS_NOCLOSE = 0x0200;
constexpr int CW_USEDEFAULT = int(0x80000000);

// ---- Classes and windows --------------------------------------------------
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using LPWNDCLASSW = WNDCLASSW*;

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;

ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW out);
int GetClassNameW(HWND hwnd, LPWSTR buf, int cchMax);

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                           instance, param);
}
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8,
              SW_SHOWNOACTIVATE = 4, SW_RESTORE = 9, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3;
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
               SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040,
               SWP_HIDEWINDOW = 0x0080, SWP_NOOWNERZORDER = 0x0200;
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_BROADCAST (reinterpret_cast<HWND>(0xFFFF))
// Sends WM_WINDOWPOSCHANGED with the window's new place (a WINDOWPOS: x, y
// in the parent's client pixels, flags as given plus SWP_NOMOVE / SWP_NOSIZE
// when the place or size did not change); DefWindowProcW turns it into
// WM_MOVE and WM_SIZE.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);

BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4,
               GW_CHILD = 5;
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetDesktopWindow();
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
int GetWindowTextW(HWND hwnd, LPWSTR buf, int cchMax);
int GetWindowTextLengthW(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// Window longs. They hold pointer-sized values, so procedure pointers and
// object pointers kept in user data survive on a 64-bit host.
constexpr int GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12, GWL_STYLE = -16,
              GWL_EXSTYLE = -20, GWL_USERDATA = -21;
constexpr int DWL_MSGRESULT = 0, DWL_DLGPROC = 4, DWL_USER = 8;
LONG_PTR GetWindowLongW(HWND hwnd, int index);
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value);
inline LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetWindowLongW(hwnd, index); }
inline LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR v) { return SetWindowLongW(hwnd, index, v); }

HWND WindowFromPoint(POINT pt);
constexpr UINT CWP_ALL = 0, CWP_SKIPINVISIBLE = 1, CWP_SKIPDISABLED = 2, CWP_SKIPTRANSPARENT = 4;
HWND ChildWindowFromPoint(HWND parent, POINT pt);
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags);

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// ---- Messages and queues --------------------------------------------------
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    // Set by the window manager when another process posted the message.
    bool fromOtherProcess = false;
};
using LPMSG = MSG*;

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1, PM_NOYIELD = 2;
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
DWORD GetMessagePos();
LONG GetMessageTime();
BOOL WaitMessage();
BOOL InSendMessage();
constexpr DWORD QS_KEY = 0x01, QS_MOUSEMOVE = 0x02, QS_MOUSEBUTTON = 0x04, QS_POSTMESSAGE = 0x08,
                QS_TIMER = 0x10, QS_PAINT = 0x20, QS_SENDMESSAGE = 0x40, QS_INPUT = 0x07,
                QS_ALLINPUT = 0x7F;
DWORD GetQueueStatus(UINT flags);
// Waits for the kernel objects (as WaitForMultipleObjects) or for a message of
// a kind in `wakeMask` in the calling thread's queue, which then gives
// WAIT_OBJECT_0 + count; the caller handles it (PeekMessageW runs messages
// sent from other threads). The time-out runs on the layer clock, as the
// kernel's waits do. Lets a window thread wait for a worker that sends to it.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask);

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;
// The most WM_COPYDATA carries between processes.
constexpr DWORD kMaxCopyDataBytes = 1u << 20;

// Keyboard accelerators over the resource tables (platform/kernel/resource.h,
// which gives ACCEL, HACCEL and the table calls once the resource loader is in).
#ifdef RT_ACCELERATOR
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);
#endif

// ---- Painting -------------------------------------------------------------
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
constexpr UINT SW_SCROLLCHILDREN = 0x0001, SW_INVALIDATE = 0x0002, SW_ERASE = 0x0004;
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRgn,
                   LPRECT update, UINT flags);

// ---- Input ----------------------------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
UINT GetDoubleClickTime();
BOOL MessageBeep(UINT type);

constexpr int VK_LBUTTON = 0x01, VK_CANCEL = 0x03, VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C,
              VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
              VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
              VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
              VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C,
              VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_APPS = 0x5D,
              VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
              VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71,
              VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77,
              VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_LSHIFT = 0xA0,
              VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
              VK_RMENU = 0xA5, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
              VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0,
              VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;
// The hardware application buttons arrive as these keys, with MOD_WIN held,
// and are usually taken as hot keys.
constexpr int VK_APP1 = 0xC1, VK_APP2 = 0xC2, VK_APP3 = 0xC3, VK_APP4 = 0xC4, VK_APP5 = 0xC5,
              VK_APP6 = 0xC6;

constexpr UINT MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004, MOD_WIN = 0x0008,
               MOD_KEYUP = 0x1000;
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);

// ---- Cursors --------------------------------------------------------------
// The pen has no pointer; the one cursor that shows is the wait cursor, a
// busy mark in the middle of the screen while it is set.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
// The system's cursors (module null): IDC_ARROW and IDC_WAIT; null otherwise.
HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name);
// Returns the cursor that was set before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ---- Message boxes --------------------------------------------------------
constexpr UINT MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_YESNOCANCEL = 0x0003, MB_YESNO = 0x0004,
               MB_ICONHAND = 0x0010, MB_ICONQUESTION = 0x0020, MB_ICONEXCLAMATION = 0x0030,
               MB_ICONASTERISK = 0x0040, MB_ICONERROR = MB_ICONHAND, MB_ICONSTOP = MB_ICONHAND,
               MB_ICONWARNING = MB_ICONEXCLAMATION, MB_ICONINFORMATION = MB_ICONASTERISK,
               MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100, MB_DEFBUTTON3 = 0x0200,
               MB_APPLMODAL = 0x0000, MB_SETFOREGROUND = 0x00010000, MB_TOPMOST = 0x00040000,
               MB_TYPEMASK = 0x000F, MB_ICONMASK = 0x00F0, MB_DEFMASK = 0x0F00;
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
// With the test hooks installed the hook records the box and gives its
// answer. Otherwise a modal box on the screen: the owner's top-level window
// is disabled while the box runs its own message loop; a tap on a button,
// Enter (the default button) or Escape (Cancel, else No, else OK) ends it.
// WM_QUIT ends it too (with the Escape answer) and is posted again.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Timers ---------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- System ---------------------------------------------------------------
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
              SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8,
              SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13,
              SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17,
              SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_DEBUG = 22, SM_CXDOUBLECLK = 36,
              SM_CYDOUBLECLK = 37, SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50;
int GetSystemMetrics(int index);
constexpr UINT SPIF_UPDATEINIFILE = 1, SPIF_SENDCHANGE = 2;
BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);

// ---- Internal hooks for the display back ends and the test harness -------
namespace user {

// Pen and key input as the hardware gives it, in screen pixels. It goes to
// the queue of the thread owning the target window.
void InjectPenDown(int x, int y);
void InjectPenMove(int x, int y);
void InjectPenUp(int x, int y);
void InjectKey(int vk, bool down);
// A character the input panel gives without a key (any UTF-16 unit).
void InjectChar(WCHAR ch);
// A hardware application button (1..6), pressed and released; `held`: held
// a second or more. A window holding the button as a hot key gets it (in
// whichever process); otherwise the device shell starts the program set for
// buttons 1 to 5 (see buttons.cpp).
void InjectButton(int number, bool held = false);
// The desktop's mouse wheel turned `steps` notches (positive: down or right)
// with the pointer at (x, y): the window there that scrolls gets the scroll
// bar's line messages, three a notch.
void InjectWheel(int x, int y, int steps, bool horizontal);

// Called by GetMessageW when the thread's queue is empty, before it blocks
// (mayWait true): a back end may inject input or post messages there, and may
// wait a little for them. PeekMessageW finding nothing calls it too, now and
// then, with mayWait false: a desktop back end then only gathers what is
// already there, so a program that polls still sees the pen and keys.
// Returns true when it did something, so the queue is looked at again.
using IdleSource = bool (*)(void* context, bool mayWait);
void SetIdleSource(IdleSource source, void* context);

// Handles every sent and posted message, paint and due timer of the calling
// thread without blocking; returns the number handled. WM_QUIT stays queued
// and is reported through *quit (with its code in *exitCode).
int PumpPending(bool* quit = nullptr, int* exitCode = nullptr);

// A class library's part in the calling thread's loops: every message the
// loops of this layer take (PumpPending, modal dialogs and message boxes) is
// offered to `filter` before it is translated and dispatched (true: taken,
// not dispatched), and `idle` runs when PumpPending has emptied the queue
// after handling something. Null removes them.
using MessageFilter = bool (*)(MSG* msg);
using IdleWork = void (*)();
void SetLoopHooks(MessageFilter filter, IdleWork idle);
// Offers a message to the thread's filter; false when there is none.
bool FilterMessage(MSG* msg);

// True while a window procedure handles a message another process posted or
// sent (only for the message itself, not for what its handler sends on).
bool FromOtherProcess();

// Milliseconds on the layer clock until the calling thread's next timer is
// due (0 when one is due now); ~0 when it has none. Lets a driver move a
// manual clock from timer to timer.
ULONGLONG MsUntilNextTimer();

// Counts the times another process brought one of our windows forward, so a
// desktop back end can raise its window too.
uint64_t ForegroundRequests();

// Top-level windows of this process, front to back.
int TopLevelWindows(HWND* out, int max);

// Called on the creating thread for every new window, after it exists and
// before WM_NCCREATE and WM_CREATE: the class library attaches its objects
// here. One hook per thread; null removes it.
using CreateHook = void (*)(HWND hwnd, const CREATESTRUCTW* cs, void* context);
void SetCreateHook(CreateHook hook, void* context);

// Clears every window, timer, focus and queue of this process, and every
// class not registered with CS_GLOBALCLASS (the controls' classes stay):
// tests start from nothing.
void ResetForTests();

// Redraws the taskbar (and the input panel) where the desktop shows, when
// the active title, the clock's minute or the panel changed since they were
// last drawn. Cheap when nothing changed: drivers call it when idle.
void RefreshShell();

}  // namespace user
