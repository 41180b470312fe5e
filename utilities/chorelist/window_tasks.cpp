// Chorelist's list: the device's top-level windows by title.
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "utilities/chorelist/switcher.h"

namespace chorelist {

void RefillWindows(HWND dialog, HWND list, std::vector<DWORD>* processes) {
    for (HWND w = GetWindow(dialog, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == dialog || !IsWindowVisible(w) || GetWindow(w, GW_OWNER)) continue;
        WCHAR title[kMaxTitle + 1] = {};
        if (GetWindowTextW(w, title, int(kMaxTitle)) <= 0) continue;
        if (EqualNoCase(title, kDesktopTitle)) continue;
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);  // another process's window has no thread here, only its process
        if (processes && pid) processes->push_back(pid);
    }
}

void CloseWindowTitled(HWND, const std::u16string& title) {
    HWND window = FindWindowW(nullptr, title.c_str());
    if (!window) return;  // gone meanwhile
    SetForegroundWindow(window);
    SendMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace chorelist
