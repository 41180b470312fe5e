// Windows come and go: creating one (told to it with WM_NCCREATE and
// WM_CREATE, published when it is top-level) and destroying it with its
// children. Showing and placing them is place.h's.
#pragma once
#include "platform/user/tree/tree.h"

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

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}
BOOL DestroyWindow(HWND hwnd);

namespace user {

// Called on the creating thread for every new window, after it exists and
// before WM_NCCREATE and WM_CREATE: the class library attaches its objects
// here. One hook per thread; null removes it.
using CreateHook = void (*)(HWND hwnd, const CREATESTRUCTW* cs, void* context);
void SetCreateHook(CreateHook hook, void* context);

}  // namespace user
