// Messages and the queues they wait in: every thread has its own queue, and a
// window's messages go to the thread that made it. Here a message is posted,
// sent (run on the window's thread, the sender waiting), taken, translated
// and dispatched; timers and the keys' state belong to the queues too. Only
// this process's windows are reached here: the calls that take any window of
// the device (PostMessageW, SendMessageW) stand in platform/user/remote, and
// taking a message (GetMessageW, PeekMessageW), where a tap activates its
// window, in platform/user/windows.
#pragma once
#include "platform/user/tree/tree.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// ---- Messages -------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
               WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
               WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E,
               WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
               WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018, WM_SETTINGCHANGE = 0x001A, WM_WININICHANGE = 0x001A,
               WM_DISPLAYCHANGE = 0x007E, WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020, WM_DRAWITEM = 0x002B,
               WM_MEASUREITEM = 0x002C, WM_DELETEITEM = 0x002D, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
               WM_WINDOWPOSCHANGED = 0x0047, WM_COPYDATA = 0x004A, WM_NOTIFY = 0x004E, WM_HELP = 0x0053,
               WM_SETICON = 0x0080, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082, WM_GETDLGCODE = 0x0087,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104,
               WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111,
               WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
               WM_INITMENUPOPUP = 0x0117, WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133,
               WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136,
               WM_CTLCOLORSCROLLBAR = 0x0137, WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEMOVE = 0x0200,
               WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_CAPTURECHANGED = 0x0215,
               WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304,
               WM_RENDERFORMAT = 0x0305, WM_RENDERALLFORMATS = 0x0306, WM_DESTROYCLIPBOARD = 0x0307, WM_HOTKEY = 0x0312,
               WM_USER = 0x0400, WM_APP = 0x8000;
constexpr UINT WM_KEYFIRST = WM_KEYDOWN, WM_KEYLAST = 0x0108;
constexpr UINT WM_MOUSEFIRST = WM_MOUSEMOVE, WM_MOUSELAST = 0x0209;

// WM_ACTIVATE
constexpr WORD WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// Pen and mouse key flags in wParam
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;
// WM_COMMAND's command from the standard buttons (and a message box's answer)
constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;
// ---- The queue ------------------------------------------------------------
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

BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
DWORD GetMessagePos();
LONG GetMessageTime();
BOOL WaitMessage();
BOOL InSendMessage();
constexpr DWORD QS_KEY = 0x01, QS_MOUSEMOVE = 0x02, QS_MOUSEBUTTON = 0x04, QS_POSTMESSAGE = 0x08, QS_TIMER = 0x10,
                QS_PAINT = 0x20, QS_SENDMESSAGE = 0x40, QS_INPUT = 0x07, QS_ALLINPUT = 0x7F;
DWORD GetQueueStatus(UINT flags);
// Waits for the kernel objects (as WaitForMultipleObjects) or for a message of
// a kind in `wakeMask` in the calling thread's queue, which then gives
// WAIT_OBJECT_0 + count; the caller handles it (PeekMessageW runs messages
// sent from other threads). The time-out runs on the layer clock, as the
// kernel's waits do. Lets a window thread wait for a worker that sends to it.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask);

// ---- Timers ---------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Keys -----------------------------------------------------------------
// The key state as the calling thread's messages have it: pressed and
// toggled as of the last key message it took.
SHORT GetKeyState(int vk);

constexpr int VK_LBUTTON = 0x01, VK_CANCEL = 0x03, VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
              VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B,
              VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
              VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_EXECUTE = 0x2B,
              VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_APPS = 0x5D,
              VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D,
              VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
              VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B,
              VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
              VK_RMENU = 0xA5, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
              VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD,
              VK_OEM_7 = 0xDE;
// The hardware application buttons arrive as these keys, with MOD_WIN held,
// and are usually taken as hot keys.
constexpr int VK_APP1 = 0xC1, VK_APP2 = 0xC2, VK_APP3 = 0xC3, VK_APP4 = 0xC4, VK_APP5 = 0xC5, VK_APP6 = 0xC6;

constexpr UINT MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004, MOD_WIN = 0x0008, MOD_KEYUP = 0x1000;

namespace user {

// Called by GetMessageW when the thread's queue is empty, before it blocks
// (mayWait true): a back end may inject input or post messages there, and may
// wait a little for them. PeekMessageW finding nothing calls it too, now and
// then, with mayWait false: a desktop back end then only gathers what is
// already there, so a program that polls still sees the pen and keys.
// Returns true when it did something, so the queue is looked at again.
// A source of outside input (`outside`: a desktop's pen and keys, which
// arrive unseen by the queue) is called again within kOutsideInputMs while
// the queue waits, not only when the next timer is due.
using IdleSource = bool (*)(void* context, bool mayWait);
void SetIdleSource(IdleSource source, void* context, bool outside = false);
constexpr int kOutsideInputMs = 5;

// True while a window procedure handles a message another process posted or
// sent (only for the message itself, not for what its handler sends on).
bool FromOtherProcess();

// Milliseconds on the layer clock until the calling thread's next timer is
// due (0 when one is due now); ~0 when it has none. Lets a driver move a
// manual clock from timer to timer.
ULONGLONG MsUntilNextTimer();

}  // namespace user
