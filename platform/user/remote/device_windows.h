// The calls that take any window of the device: a window of this process
// answers from the tree and hears through its queue; another process's
// answers from what that process published and hears through its socket.
#pragma once
#include "platform/user/queue/messages.h"
#include "platform/user/remote/copydata.h"

BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
int GetClassNameW(HWND hwnd, LPWSTR buf, int cchMax);
int GetWindowTextW(HWND hwnd, LPWSTR buf, int cchMax);
int GetWindowTextLengthW(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
// Top-level windows are ordered across the device: the foreground process's
// first, then ours, then the others'; children within their parent.
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;
HWND GetWindow(HWND hwnd, UINT cmd);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
// Ours first, then the other processes' top-level windows.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// To every top-level window of this process.
#define HWND_BROADCAST (reinterpret_cast<HWND>(0xFFFF))
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace user {

// Counts the times another process brought one of our windows forward, so a
// desktop back end can raise its window too.
uint64_t ForegroundRequests();

}  // namespace user
