#include "platform/user/remote/admission.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/user/queue/control_defs.h"
#include "platform/user/tree/state.h"

namespace user::remote {

namespace {

// The system's messages another process may send: those whose arguments
// are numbers or handles. Messages whose arguments mean something only inside
// the sender (pointers, procedures) never come from another process;
// WM_COPYDATA and WM_SETTINGCHANGE come with their data instead.
bool SystemMessageFromOutside(UINT msg, LPARAM lParam) {
    switch (msg) {
        // clang-format off
        case WM_NULL: case WM_CLOSE: case WM_COMMAND: case WM_SYSCOMMAND: case WM_KEYDOWN: case WM_KEYUP:
        case WM_CHAR: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_HOTKEY: case WM_ACTIVATE: case WM_SIZE: case WM_MOVE: case WM_SYSCOLORCHANGE:
        case WM_CANCELMODE: case WM_ENABLE: case WM_HSCROLL: case WM_VSCROLL: case WM_QUIT:
        case WM_RENDERFORMAT: case WM_RENDERALLFORMATS: case WM_DESTROYCLIPBOARD:
            return true;
        case WM_SETTINGCHANGE:
            return lParam == 0;
        default:
            return false;
            // clang-format on
    }
}

// A message of the system's own range whose arguments are pointers: what
// they point at stays in the sender, so it is never sent to another process.
// The rest of that range is the system's number-only messages above and the
// few private ones a program keeps below WM_USER (Lumo's 0x3FF).
bool PointerSystemMessage(UINT msg) {
    switch (msg) {
        // clang-format off
        case WM_CREATE: case WM_NCCREATE: case WM_SETTEXT: case WM_GETTEXT: case WM_NOTIFY: case WM_DRAWITEM:
        case WM_MEASUREITEM: case WM_DELETEITEM: case WM_COMPAREITEM: case WM_WINDOWPOSCHANGED: case WM_HELP:
            return true;
        default:
            return false;
            // clang-format on
    }
}

// The private messages each of our windows takes from other processes. A
// window handle is never used again in a process, so the entries of windows
// that are gone are only dropped, the next time one is added.
struct OutsideMessages {
    std::mutex mutex;
    std::map<HWND, std::vector<UINT>> byWindow;
};

OutsideMessages& Taken() {
    static OutsideMessages* t = new OutsideMessages;
    return *t;
}

}  // namespace

bool MaySendToOutside(UINT msg, LPARAM lParam) {
    return msg >= WM_USER || SystemMessageFromOutside(msg, lParam) || !PointerSystemMessage(msg);
}

// A private message gets in only when the window takes it, for a control's
// own messages (a toolbar's, a list view's) take and fill pointers into this
// process.
bool AdmittedFromOutside(HWND hwnd, UINT msg, LPARAM lParam) {
    return SystemMessageFromOutside(msg, lParam) || AcceptsFromOutside(hwnd, msg);
}

void AcceptFromOutside(HWND hwnd, UINT msg) {
    if (PointerSystemMessage(msg)) return;  // its pointer would be the sender's
    std::vector<HWND> gone;
    {
        OutsideMessages& t = Taken();
        std::lock_guard lock(t.mutex);
        for (const auto& [window, messages] : t.byWindow)
            if (window != hwnd) gone.push_back(window);
    }
    // The entries are our windows; asked outside the lock, as asking takes the
    // windows' own.
    std::erase_if(gone, [](HWND window) { return detail::IsOurWindow(window); });
    OutsideMessages& t = Taken();
    std::lock_guard lock(t.mutex);
    for (HWND window : gone) t.byWindow.erase(window);
    std::vector<UINT>& messages = t.byWindow[hwnd];
    if (std::find(messages.begin(), messages.end(), msg) == messages.end()) messages.push_back(msg);
}

void AcceptNothingFromOutside(HWND hwnd) {
    OutsideMessages& t = Taken();
    std::lock_guard lock(t.mutex);
    t.byWindow.erase(hwnd);
}

bool AcceptsFromOutside(HWND hwnd, UINT msg) {
    OutsideMessages& t = Taken();
    std::lock_guard lock(t.mutex);
    auto it = t.byWindow.find(hwnd);
    return it != t.byWindow.end() && std::find(it->second.begin(), it->second.end(), msg) != it->second.end();
}

}  // namespace user::remote
