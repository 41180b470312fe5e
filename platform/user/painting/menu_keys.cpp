// Which window shows each top-level window's menu bar, and the keys that
// open it.
#include "platform/user/painting/menu_keys.h"

#include <map>
#include <mutex>

#include "platform/user/queue/control_defs.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/shell/shell.h"

namespace {

// Guards g_bars, which both SetBarWindow and BarWindow read and change.
std::mutex g_barMutex;
// Maps each top-level window to the window that shows its menu bar. A top-level window with no
// entry has no bar, and its menu keys do nothing.
std::map<HWND, HWND> g_bars;

}  // namespace

void user::menu::SetBarWindow(HWND topLevel, HWND bar) {
    std::lock_guard lock(g_barMutex);
    if (bar) g_bars[topLevel] = bar;
    else g_bars.erase(topLevel);
}

HWND user::menu::BarWindow(HWND topLevel) {
    std::lock_guard lock(g_barMutex);
    auto it = g_bars.find(topLevel);
    if (it == g_bars.end()) return nullptr;
    // A bar window that has since been destroyed is dropped from the map on lookup, so a stale
    // handle is never returned.
    if (!IsWindow(it->second)) {
        g_bars.erase(it);
        return nullptr;
    }
    return it->second;
}

namespace user::detail {

LRESULT DefWindowProcMenu(HWND hwnd, UINT msg, WPARAM wParam, LPARAM, bool* handled) {
    // Alt pressed and let go with no key between opens the menu bar.
    static thread_local bool altAlone = false;
    *handled = false;
    switch (msg) {
        case WM_SYSKEYDOWN:
            // Any system key other than Alt clears the flag. Alt then a letter, or Alt then F10,
            // therefore never also opens the bar when Alt is let go.
            altAlone = wParam == VK_MENU;
            // F10 is marked handled even when the top-level window has no bar.
            if (wParam == VK_F10) {
                if (HWND bar = user::menu::BarWindow(user::TopLevelOf(hwnd)))
                    SendMessageW(bar, user::menu::kMsgBarMnemonic, 0, 0);
                *handled = true;
            }
            return 0;
        case WM_SYSKEYUP:
        case WM_KEYUP:
            // Alt can arrive up as a plain key up as well as a system one. Only an Alt press with
            // nothing between opens the bar, with wParam 0.
            if (wParam == VK_MENU && altAlone) {
                altAlone = false;
                if (HWND bar = user::menu::BarWindow(user::TopLevelOf(hwnd)))
                    SendMessageW(bar, user::menu::kMsgBarMnemonic, 0, 0);
                *handled = true;
            }
            return 0;
        // A system character always counts as handled. It goes to the bar with the letter in
        // wParam, or beeps when there is no bar.
        case WM_SYSCHAR:
            altAlone = false;
            *handled = true;
            if (HWND bar = user::menu::BarWindow(user::TopLevelOf(hwnd)))
                SendMessageW(bar, user::menu::kMsgBarMnemonic, wParam, 0);
            else MessageBeep(0);
            return 0;
        default: return 0;
    }
}

}  // namespace user::detail
