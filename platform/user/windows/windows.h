// Windows come and go, show, move and take the focus; the pen and the keys
// reach them. Each change to the tree is told to the window, painted where
// the screen changed, and, for a top-level window, published to the device
// and shown on the taskbar. Taking a message from the queue stands here too:
// a tap activates the window it lands on as the program takes it.
#pragma once
#include "platform/user/remote/device_windows.h"

// ---- Windows come and go --------------------------------------------------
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

// ---- Showing, placing, ordering -------------------------------------------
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

// ---- Focus, capture, activation -------------------------------------------
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// ---- The pen and the keys -------------------------------------------------
// The keys as the hardware has them, whatever messages were taken.
SHORT GetAsyncKeyState(int vk);
UINT GetDoubleClickTime();
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);
// Keyboard accelerators over the resource tables (platform/kernel/resource.h
// gives ACCEL, HACCEL and the table calls).
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);

// ---- Taking messages ------------------------------------------------------
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1, PM_NOYIELD = 2;
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);

// ---- Hooks for the display back ends, the class library and the tests -----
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
// buttons 1 to 5 (platform/user/shell/buttons.cpp).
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
