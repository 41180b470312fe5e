// Windows, classes, message queues, painting, input, timers: the window
// manager the programs talk to. Every thread has its own message queue; the
// windows a thread creates belong to it and their procedures run on it.
#pragma once
#include "platform/user/queue/messages.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/shell/shell.h"
#include "platform/user/tree/tree.h"

// ---- Classes and windows --------------------------------------------------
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

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menuOrId,
                           instance, param);
}
BOOL DestroyWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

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

HWND SetParent(HWND child, HWND newParent);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);

// ---- Messages and queues --------------------------------------------------
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1, PM_NOYIELD = 2;
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);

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
SHORT GetAsyncKeyState(int vk);
UINT GetDoubleClickTime();

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);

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

// Called on the creating thread for every new window, after it exists and
// before WM_NCCREATE and WM_CREATE: the class library attaches its objects
// here. One hook per thread; null removes it.
using CreateHook = void (*)(HWND hwnd, const CREATESTRUCTW* cs, void* context);
void SetCreateHook(CreateHook hook, void* context);

// Clears every window, timer, focus and queue of this process, and every
// class not registered with CS_GLOBALCLASS (the controls' classes stay):
// tests start from nothing.
void ResetForTests();

}  // namespace user
