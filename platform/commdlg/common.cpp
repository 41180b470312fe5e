// What the common dialogs share: their texts, their messages and pop-up
// menus, and their place on the screen.
#include <vector>

#include "platform/commdlg/dialogs.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/sip.h"

HINSTANCE commdlgResourceModule();

namespace commdlg {

HINSTANCE Resources() { return commdlgResourceModule(); }

std::u16string LoadText(UINT id) {
    WCHAR buf[256] = {};
    int n = LoadStringW(Resources(), id, buf, 256);
    return std::u16string(buf, size_t(n > 0 ? n : 0));
}

int Tell(HWND owner, UINT id, const std::u16string& arg, UINT type) {
    std::u16string text = LoadText(id);
    size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, arg);
    WCHAR caption[64] = {};
    GetWindowTextW(owner, caption, 64);
    return MessageBoxW(owner, text.c_str(), caption, type);
}

int PickFromMenu(HWND button, const std::vector<std::u16string>& items, int checked) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return -1;
    for (size_t i = 0; i < items.size(); ++i)
        AppendMenuW(menu, MF_STRING | (int(i) == checked ? MF_CHECKED : 0), UINT_PTR(i + 1), items[i].c_str());
    RECT r;
    GetWindowRect(button, &r);
    TPMPARAMS params{sizeof(TPMPARAMS), r};
    int chosen = int(TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_VERTICAL, r.left,
                                      r.bottom, GetParent(button), &params));
    DestroyMenu(menu);
    return chosen - 1;
}

void FocusWhenShown(HWND dialog, HWND control) {
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void FillWorkArea(HWND dialog) {
    // The work area less the input panel while it is up, so what is typed
    // into the dialog stays in view above the panel.
    SIPINFO info{};
    info.cbSize = sizeof info;
    RECT work;
    if (SipGetInfo(&info)) work = info.rcVisibleDesktop;
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(dialog, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace commdlg
