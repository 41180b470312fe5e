#include "platform/user/remote.h"

namespace user::remote {
void PublishChanged() {}
bool Describe(HWND, WindowInfo*) { return false; }
HWND Find(LPCWSTR, LPCWSTR) { return nullptr; }
BOOL Post(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
LRESULT Send(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL Foreground(HWND) { return FALSE; }
void Shutdown() {}
}  // namespace user::remote
