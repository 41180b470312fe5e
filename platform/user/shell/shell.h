// The device's shell, the desktop under the programs' windows: white, with
// the taskbar along the bottom (the active program's title, the notification
// area's icons, the input panel's button and a clock) and the input panel's
// keyboard above it while it is up; the clipboard, the hardware buttons,
// sounds and the wait cursor (sip.h, tray.h, clipboard.h, sound.h). The
// screen shows a window where one lies and the desktop elsewhere: when
// windows move or go, what they uncover is painted again here.
#pragma once
#include "platform/user/remote/device_windows.h"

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

BOOL MessageBeep(UINT type);

// ---- System ---------------------------------------------------------------
// WM_SETTINGCHANGE wParam when the input panel changes
constexpr UINT SPI_SETSIPINFO = 224, SPI_GETSIPINFO = 225, SPI_GETWORKAREA = 48;
// WM_SETTINGCHANGE wParam when the screen turned or took another size
// (WM_DISPLAYCHANGE comes first)
constexpr UINT SETTINGCHANGE_RESET = 0x3002;
constexpr UINT SPIF_UPDATEINIFILE = 1, SPIF_SENDCHANGE = 2;
BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);

namespace user {

// Redraws the taskbar (and the input panel) where the desktop shows, when
// the active title, the clock's minute or the panel changed since they were
// last drawn. Cheap when nothing changed: drivers call it when idle.
void RefreshShell();

}  // namespace user
