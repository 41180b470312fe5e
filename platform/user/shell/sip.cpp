/*
 * Shows and hides the input panel and reports its place. A change is stored first, then the
 * taskbar and panel are redrawn, and only then are windows told with WM_SETTINGCHANGE. The notice
 * goes to this process's top-level windows and its registered windows, and then to other
 * processes' top-level windows. SystemParametersInfoW routes its SIP actions to the same calls.
 */
#include "platform/user/shell/sip.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/user/remote/remote.h"
#include "platform/user/shell/panel.h"
#include "platform/user/shell/shell.h"

using namespace user::detail;

namespace {

std::mutex g_mutex;
std::vector<HWND> g_registered;

void Notify() {
    static const char16_t kSection[] = u"SipInfo";
    std::vector<HWND> targets;
    HWND tops[256];
    // n is kept to at most 256, the array's size, before the copy.
    int n = std::min(user::TopLevelWindows(tops, 256), 256);
    targets.assign(tops, tops + n);
    {
        std::lock_guard lock(g_mutex);
        // Registered windows that still exist and are not already top-level are added, so none
        // gets the notice twice.
        for (HWND h : g_registered)
            if (IsWindow(h) && std::find(targets.begin(), targets.end(), h) == targets.end()) targets.push_back(h);
    }
    for (HWND h : targets) SendMessageW(h, WM_SETTINGCHANGE, SPI_SETSIPINFO, reinterpret_cast<LPARAM>(kSection));
    for (HWND h : user::remote::AllOtherTopLevel())
        SendMessageW(h, WM_SETTINGCHANGE, SPI_SETSIPINFO, reinterpret_cast<LPARAM>(kSection));
}

}  // namespace

BOOL SipShowIM(DWORD flags) {
    bool on = (flags & SIPF_ON) != 0;
    // Asking for the state already set returns TRUE without writing or notifying.
    if (on == PanelOn()) return TRUE;
    if (!StorePanel(on)) return FALSE;
    // Redrawing first means windows that measure their room on the notice already see the panel up
    // or gone.
    user::RefreshShell();  // the panel shows or goes before the windows hear of it
    Notify();
    return TRUE;
}

BOOL SipGetInfo(SIPINFO* info) {
    if (!info) return FALSE;
    bool on = PanelOn();
    info->fdwFlags = SIPF_DOCKED | (on ? SIPF_ON : 0);
    const RECT panel = screen::InputPanel();
    info->rcSipRect = panel;
    // Up, the visible desktop ends at the panel's top; down, it reaches the panel's bottom.
    info->rcVisibleDesktop = RECT{0, 0, screen::Width(), on ? panel.top : panel.bottom};
    info->dwImDataSize = 0;
    return TRUE;
}

BOOL SipSetInfo(SIPINFO* info) {
    if (!info) return FALSE;
    // Only the SIPF_ON bit is passed on; other flags are ignored.
    return SipShowIM(info->fdwFlags & SIPF_ON);
}

BOOL SipRegisterNotification(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    std::lock_guard lock(g_mutex);
    g_registered.push_back(hwnd);
    return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID pvParam, UINT) {
    switch (action) {
        case SPI_GETWORKAREA: {
            if (!pvParam) return FALSE;
            *static_cast<RECT*>(pvParam) = screen::WorkArea();
            return TRUE;
        }
        case SPI_GETSIPINFO: return SipGetInfo(static_cast<SIPINFO*>(pvParam));
        case SPI_SETSIPINFO: return SipSetInfo(static_cast<SIPINFO*>(pvParam));
        default: return FALSE;
    }
}
