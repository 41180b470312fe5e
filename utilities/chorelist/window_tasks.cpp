// Chorelist's list: the device's top-level windows by title.
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "utilities/chorelist/switcher.h"

namespace chorelist {

void RefillWindows(HWND dialog, HWND list, std::vector<DWORD>* processes) {
    // One look at the device's windows: a walk window by window from each to
    // the next ends early when the one it stands on goes meanwhile (a program
    // ending as the list fills), and leaves out every window after it.
    struct Fill {
        HWND dialog;
        HWND list;
        std::vector<DWORD>* processes;
    } fill{dialog, list, processes};
    EnumWindows(
        [](HWND w, LPARAM param) -> BOOL {
            const auto& f = *reinterpret_cast<const Fill*>(param);
            if (w == f.dialog || !IsWindowVisible(w) || GetWindow(w, GW_OWNER)) return TRUE;
            WCHAR title[kMaxTitle + 1] = {};
            if (GetWindowTextW(w, title, int(kMaxTitle)) <= 0) return TRUE;
            if (EqualNoCase(title, kDesktopTitle)) return TRUE;
            SendMessageW(f.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);  // another process's window has no thread here, only its process
            if (f.processes && pid) f.processes->push_back(pid);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&fill));
}

void CloseWindowTitled(HWND, const std::u16string& title) {
    HWND window = FindWindowW(nullptr, title.c_str());
    if (!window) return;  // gone meanwhile
    SetForegroundWindow(window);
    SendMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace chorelist
