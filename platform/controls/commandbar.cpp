// The command bar calls: a toolbar window made along the top of its parent,
// which also takes a menu bar and the adornment buttons.
#include "platform/controls/commandbar.h"

#include "platform/base/text.h"
#include "platform/controls/control.h"
#include "platform/user/menu.h"

using namespace controls;

namespace {

// Every call below does nothing, or fails, for a window that is not of the toolbar class.
HWND BarOrNull(HWND bar) {
    WCHAR cls[32];
    if (!IsWindow(bar) || !GetClassNameW(bar, cls, 32) || lstrcmpiW(cls, TOOLBARCLASSNAMEW) != 0) return nullptr;
    return bar;
}

}  // namespace

HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id) {
    // The bar spans the parent's client width, or the screen width without a parent, and is one
    // bar tall.
    RECT c{0, 0, GetSystemMetrics(SM_CXSCREEN), 0};
    if (parent) GetClientRect(parent, &c);
    return CreateWindowExW(0, TOOLBARCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | CCS_TOP | CCS_NODIVIDER, 0, 0,
                           c.right - c.left, CommandBarHeight(), parent, reinterpret_cast<HMENU>(intptr_t(id)),
                           instance, const_cast<int*>(&kCommandBarMark));
}

// The numeric id becomes a resource name through MAKEINTRESOURCEW.
BOOL CommandBar_InsertMenubar(HWND bar, HINSTANCE instance, WORD idMenu, WORD button) {
    return CommandBar_InsertMenubarEx(bar, instance, MAKEINTRESOURCEW(idMenu), button);
}

BOOL CommandBar_InsertMenubarEx(HWND bar, HINSTANCE instance, LPCWSTR menu, WORD button) {
    if (!BarOrNull(bar)) return FALSE;
    // With an instance, menu names a resource to load from it. Without one, the pointer itself is
    // taken as an existing menu handle.
    HMENU m = instance ? LoadMenuW(instance, menu) : reinterpret_cast<HMENU>(const_cast<LPWSTR>(menu));
    // A load that failed, or a handle that is not a menu, ends the call here.
    if (!IsMenu(m)) return FALSE;
    return BOOL(SendMessageW(bar, kMsgInsertMenu, button, reinterpret_cast<LPARAM>(m)));
}

// The second argument is not used.
HMENU CommandBar_GetMenu(HWND bar, WORD) {
    return BarOrNull(bar) ? reinterpret_cast<HMENU>(SendMessageW(bar, kMsgGetMenu, 0, 0)) : nullptr;
}

BOOL CommandBar_DrawMenuBar(HWND bar, WORD) {
    if (!BarOrNull(bar)) return FALSE;
    SendMessageW(bar, user::menu::kMsgBarRedraw, 0, 0);
    return TRUE;
}

int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int idBitmap, int count, int width, int height) {
    if (!BarOrNull(bar)) return -1;
    // The bitmap size is set before the bitmap is added. The result is the index that TB_ADDBITMAP
    // returns, or -1 for a window that is not a bar.
    SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(WORD(width), WORD(height)));
    TBADDBITMAP add{instance, UINT_PTR(idBitmap)};
    return int(SendMessageW(bar, TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&add)));
}

BOOL CommandBar_AddButtons(HWND bar, UINT count, LPCTBBUTTON buttons) {
    return BarOrNull(bar) ? BOOL(SendMessageW(bar, TB_ADDBUTTONS, count, reinterpret_cast<LPARAM>(buttons))) : FALSE;
}

BOOL CommandBar_InsertButton(HWND bar, int position, LPCTBBUTTON button) {
    return BarOrNull(bar) ? BOOL(SendMessageW(bar, TB_INSERTBUTTON, WPARAM(position), reinterpret_cast<LPARAM>(button)))
                          : FALSE;
}

BOOL CommandBar_AddToolTips(HWND bar, UINT count, const LPCWSTR* tips) {
    return BarOrNull(bar) ? BOOL(SendMessageW(bar, kMsgAddTooltips, count, reinterpret_cast<LPARAM>(tips))) : FALSE;
}

BOOL CommandBar_AddAdornments(HWND bar, DWORD flags, DWORD) {
    // Only the help and OK bits are passed on. The third argument is not used.
    return BarOrNull(bar) ? BOOL(SendMessageW(bar, kMsgAddAdornments, flags & (CMDBAR_HELP | CMDBAR_OK), 0)) : FALSE;
}

int CommandBar_Height(HWND bar) {
    RECT r;
    // The height is read from the window rectangle, and is 0 for a window that is not a bar.
    if (!BarOrNull(bar) || !GetWindowRect(bar, &r)) return 0;
    return r.bottom - r.top;
}

BOOL CommandBar_Show(HWND bar, BOOL show) {
    if (!BarOrNull(bar)) return FALSE;
    ShowWindow(bar, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    return TRUE;
}

BOOL CommandBar_IsVisible(HWND bar) { return BarOrNull(bar) && IsWindowVisible(bar); }

void CommandBar_Destroy(HWND bar) {
    if (BarOrNull(bar)) DestroyWindow(bar);
}
