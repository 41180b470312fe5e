// The main window's procedure: it routes every message and command to the
// part that carries it out, then shows the pending application error once
// and, after commands, keys and taps, brings the menu and toolbar states up
// to date.
#pragma once
#include <string>

#include "platform/user/user.h"

struct App;

// WM_COPYDATA codes other programs send.
constexpr ULONG_PTR kCopyDataOpen = 23456;
constexpr ULONG_PTR kCopyDataForeground = 23457;
// A private message that clears the undo history.
constexpr UINT kClearUndoMessage = 0x3FF;
// Posted by an open request from another program that failed: its error
// (wParam, the application error's code) is shown once the request has been
// answered, never while the other program waits for the answer.
constexpr UINT kReportRequestErrorMessage = 0x3FE;
// Posted by an open request that found unsaved changes: "Save changes?" is
// asked, and the file opened, once the request has been answered.
constexpr UINT kOpenAfterRequestMessage = 0x3FD;

LRESULT MainWndProc(App& app, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Lays the window out for its client size and moves the child windows.
void RelayoutMainWindow(App& app);
// The input panel takes the bottom of the screen while it is up: the main
// window keeps to the desktop left above it, so the panel stays in reach.
void FitToVisibleDesktop(App& app);
// Rebuilds the view after the workbook was replaced.
void ResetViewAfterLoad(App& app);
void SetWindowTitle(App& app);
// The path a WM_COPYDATA open request carries: at most cbData / 2 units,
// which must hold a NUL; false (the request is ignored) otherwise.
bool CopyDataPath(const COPYDATASTRUCT& data, std::u16string* path);
