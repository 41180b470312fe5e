// Notification-area icons: a program's record of its icon, which the taskbar
// shows (platform/user/tray.h keeps and draws it). Part of the shell calls
// (shell.h includes it).
#pragma once
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;
struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;  // NIF_: which of the fields below count
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[64];
};
using NOTIFYICONDATA = NOTIFYICONDATAW;
// Puts an icon into the taskbar's notification area (NIM_ADD), changes the
// fields uFlags names (NIM_MODIFY) or takes it away (NIM_DELETE); an icon is
// known by its window and uID. The picture is copied (small, 16 x 16), so
// the caller may destroy its icon. A tap on the icon posts the callback
// message to the window: wParam uID, lParam WM_LBUTTONDOWN and then
// WM_LBUTTONUP. FALSE for a window that is not the caller's, an icon that is
// already there (add) or not there (modify, delete).
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATAW* data);
inline BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) { return Shell_NotifyIcon(message, data); }
