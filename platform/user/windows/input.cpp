// The pen and the keys as the hardware gives them, routed to their windows:
// the pen to the window under it (or holding the capture, or where it went
// down), the keys to the focus, hot keys to the window that holds them in
// whichever process; taps on the taskbar and the input panel.
#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/base/error.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/control_defs.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/remote/remote.h"
#include "platform/user/shell/buttons.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/sip.h"
#include "platform/user/windows/frame_parts.h"
#include "platform/user/windows/input.h"

using namespace user::detail;

namespace {

// The keys as the hardware has them (bit 0x80 down).
std::array<std::atomic<uint8_t>, 256> g_asyncKeys{};

}  // namespace

void user::detail::ResetAsyncKeys() {
    for (auto& k : g_asyncKeys) k = 0;
}

SHORT GetAsyncKeyState(int vk) { return (g_asyncKeys[vk & 0xFF].load() & 0x80) ? SHORT(0x8000) : 0; }

UINT GetDoubleClickTime() { return 500; }

namespace {

UINT CurrentModifiers() {
    UINT m = 0;
    if (g_asyncKeys[VK_SHIFT] & 0x80) m |= MOD_SHIFT;
    if (g_asyncKeys[VK_CONTROL] & 0x80) m |= MOD_CONTROL;
    if (g_asyncKeys[VK_MENU] & 0x80) m |= MOD_ALT;
    if (g_asyncKeys[VK_LWIN] & 0x80) m |= MOD_WIN;
    return m;
}

WPARAM PenKeys() {
    WPARAM k = 0;
    if (g_asyncKeys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (g_asyncKeys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

// A window hears no pen and no keys while it, or a window it lies in, is
// disabled: a box that disables its owner quiets the owner's children too,
// as on the handheld. (Owned pop-ups, the box among them, are not inside.)
bool InputBlockedLocked(const Window* w) {
    for (; w; w = w->parent)
        if (w->style & WS_DISABLED) return true;
    return false;
}

void PostPen(UINT msg, int x, int y) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.penPos = POINT{x, y};
    POINT pt{x, y};
    Window* target = nullptr;
    if (s.capture) target = Find(s.capture);
    bool following = false;
    if (!target && msg != WM_LBUTTONDOWN && s.penTarget) {
        target = Find(s.penTarget);
        following = target != nullptr;
    }
    if (msg == WM_LBUTTONUP || msg == WM_LBUTTONDOWN) s.penTarget = nullptr;
    if (!target) {
        target = TopLevelAtLocked(pt);
        if (target) target = DeepestAtLocked(target, pt);
    }
    if (!target || InputBlockedLocked(target)) return;
    POINT origin = ClientOrigin(target);
    int cx = x - origin.x, cy = y - origin.y;
    Queue& q = QueueOf(target->thread);
    if (!s.capture) {
        // The frame (caption, buttons, scroll bars) hears the pen as WM_NC
        // messages; a pen that went down on the frame stays with it.
        int hit = NonClientHitLocked(target, pt);
        bool frame = following ? s.penTargetFrame : hit != HTCLIENT;
        if (msg == WM_LBUTTONDOWN) {
            s.penTarget = target->hwnd();
            s.penTargetFrame = frame;
        }
        if (frame) {
            UINT nc = msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : msg == WM_LBUTTONUP ? WM_NCLBUTTONUP : WM_NCMOUSEMOVE;
            PostLocked(q, MSG{target->hwnd(), nc, WPARAM(hit), MAKELONG(WORD(int16_t(x)), WORD(int16_t(y))),
                              DWORD(devclock::Ticks()), pt});
            return;
        }
    }
    WPARAM keys = PenKeys() | (msg == WM_LBUTTONUP ? 0 : (s.penDown ? MK_LBUTTON : 0));
    if (msg == WM_LBUTTONDOWN) {
        ULONGLONG now = devclock::Ticks();
        int half = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        bool near = std::abs(x - q.lastDownPoint.x) <= half && std::abs(y - q.lastDownPoint.y) <= half;
        bool dbl = (target->cls->wc.style & CS_DBLCLKS) && !q.lastWasDouble && q.lastDownWindow == target->hwnd() &&
                   now - q.lastDownTime <= GetDoubleClickTime() && near;
        q.lastDownWindow = target->hwnd();
        q.lastDownTime = now;
        q.lastDownPoint = pt;
        q.lastWasDouble = dbl;
        if (dbl) msg = WM_LBUTTONDBLCLK;
    }
    PostLocked(q, MSG{target->hwnd(), msg, keys, MAKELONG(WORD(int16_t(cx)), WORD(int16_t(cy))),
                      DWORD(devclock::Ticks()), pt});
}

}  // namespace

namespace {

// A pen going down or up on a notification-area icon tells the icon's
// window (in whichever process) through its callback message.
struct TrayTap {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT message = 0;
};

void TellTray(const TrayTap& tap, UINT penMessage) {
    if (tap.hwnd && tap.message) PostMessageW(tap.hwnd, tap.message, WPARAM(tap.id), LPARAM(penMessage));
}

}  // namespace

void user::InjectPenDown(int x, int y) {
    TrayTap tap;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.penDown = true;
        if (!s.capture) TrayIconAtLocked(POINT{x, y}, &tap.hwnd, &tap.id, &tap.message);
    }
    g_asyncKeys[VK_LBUTTON] = 0x80;
    PostPen(WM_LBUTTONDOWN, x, y);
    TellTray(tap, WM_LBUTTONDOWN);
}

void user::InjectPenMove(int x, int y) { PostPen(WM_MOUSEMOVE, x, y); }

void user::InjectPenUp(int x, int y) {
    WCHAR key = 0;
    bool panelButton = false;
    TrayTap tap;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.penDown = false;
        if (!s.capture) {
            key = PanelKeyAtLocked(POINT{x, y});
            panelButton = PanelButtonAtLocked(POINT{x, y});
            TrayIconAtLocked(POINT{x, y}, &tap.hwnd, &tap.id, &tap.message);
        }
    }
    g_asyncKeys[VK_LBUTTON] = 0;
    PostPen(WM_LBUTTONUP, x, y);
    TellTray(tap, WM_LBUTTONUP);
    // A tap on the input panel's keyboard types its character; one on the
    // taskbar's panel button shows or hides the panel.
    if (key) InjectChar(key);
    if (panelButton) {
        SIPINFO info{};
        info.cbSize = sizeof info;
        SipGetInfo(&info);
        SipShowIM((info.fdwFlags & SIPF_ON) ? SIPF_OFF : SIPF_ON);
    }
}

void user::InjectKey(int vk, bool down) {
    vk &= 0xFF;
    g_asyncKeys[vk] = down ? 0x80 : 0;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) g_asyncKeys[VK_SHIFT] = down ? 0x80 : 0;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) g_asyncKeys[VK_CONTROL] = down ? 0x80 : 0;
    if (vk == VK_LMENU || vk == VK_RMENU) g_asyncKeys[VK_MENU] = down ? 0x80 : 0;
    auto& s = S();
    std::unique_lock lock(s.mutex);
    UINT mods = CurrentModifiers();
    UINT hotMods = mods & ~(vk == VK_LWIN ? MOD_WIN : 0);
    bool local = false;
    for (const HotKey& k : s.hotkeys) local = local || (int(k.vk) == vk && (k.modifiers & ~MOD_KEYUP) == hotMods);
    // Hot keys only count when a modifier or an application button is involved,
    // so plain typing never touches the other processes' files.
    bool mayBeHotKey = hotMods != 0 || (vk >= VK_APP1 && vk <= VK_APP6);
    if (!local && mayBeHotKey) {
        lock.unlock();
        HWND other = nullptr;
        int id = 0;
        if (user::remote::FindHotKey(hotMods, UINT(vk), &other, &id)) {
            if (down) user::remote::Post(other, WM_HOTKEY, WPARAM(id), MAKELONG(WORD(hotMods), WORD(vk)));
            return;
        }
        lock.lock();
    }
    for (const HotKey& k : s.hotkeys) {
        if (int(k.vk) != vk || (k.modifiers & ~MOD_KEYUP) != (mods & ~(vk == VK_LWIN ? MOD_WIN : 0))) continue;
        if (bool(k.modifiers & MOD_KEYUP) == down) continue;
        Window* w = Find(k.hwnd);
        if (!w) continue;
        PostLocked(QueueOf(w->thread), MSG{k.hwnd, WM_HOTKEY, WPARAM(k.id), MAKELONG(WORD(k.modifiers), WORD(vk)),
                                           DWORD(devclock::Ticks()), s.penPos});
        return;
    }
    Window* target = s.focus ? Find(s.focus) : nullptr;
    if (!target && s.active) target = Find(s.active);
    if (!target || InputBlockedLocked(target)) return;
    LPARAM l = down ? 1 : LPARAM(0xC0000001u);
    // Alt itself, F10 and keys pressed with Alt (and not Ctrl) are system
    // keys: they reach menus and dialog mnemonics, not typing.
    bool alt = g_asyncKeys[VK_MENU] & 0x80;
    bool sys =
        vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F10 || (alt && !(g_asyncKeys[VK_CONTROL] & 0x80));
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PostLocked(QueueOf(target->thread), MSG{target->hwnd(), msg, WPARAM(vk), l, DWORD(devclock::Ticks()), s.penPos});
}

void user::InjectChar(WCHAR ch) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* target = s.focus ? Find(s.focus) : nullptr;
    if (!target && s.active) target = Find(s.active);
    if (!target || InputBlockedLocked(target)) return;
    PostLocked(QueueOf(target->thread),
               MSG{target->hwnd(), WM_CHAR, WPARAM(ch), 1, DWORD(devclock::Ticks()), s.penPos});
}

void user::InjectButton(int number, bool held) {
    if (number < 1 || number > 6) return;
    int vk = VK_APP1 + number - 1;
    bool taken = false;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        for (const HotKey& k : s.hotkeys) taken = taken || (int(k.vk) == vk && (k.modifiers & ~MOD_KEYUP) == MOD_WIN);
    }
    HWND other = nullptr;
    int id = 0;
    taken = taken || user::remote::FindHotKey(MOD_WIN, UINT(vk), &other, &id);
    if (!taken && number <= detail::kButtonCount) {
        detail::StartButtonAction(held ? number + detail::kButtonCount : number);
        return;
    }
    g_asyncKeys[VK_LWIN] = 0x80;
    InjectKey(vk, true);
    InjectKey(vk, false);
    g_asyncKeys[VK_LWIN] = 0;
}

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    HWND other = nullptr;
    int otherId = 0;
    if (user::remote::FindHotKey(modifiers, vk, &other, &otherId)) {
        SetLastError(1409);  // another program holds it
        return FALSE;
    }
    auto& s = S();
    std::unique_lock lock(s.mutex);
    if (hwnd && !Find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    for (const HotKey& k : s.hotkeys)
        if (k.vk == vk && (k.modifiers & ~MOD_KEYUP) == (modifiers & ~MOD_KEYUP) && !(k.hwnd == hwnd && k.id == id)) {
            SetLastError(1409);  // hot key already registered
            return FALSE;
        }
    for (HotKey& k : s.hotkeys)
        if (k.hwnd == hwnd && k.id == id) {
            k.modifiers = modifiers;
            k.vk = vk;
            return TRUE;
        }
    s.hotkeys.push_back(HotKey{hwnd, id, modifiers, vk});
    lock.unlock();
    user::remote::PublishHotKeys();
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    auto& s = S();
    std::unique_lock lock(s.mutex);
    auto it =
        std::find_if(s.hotkeys.begin(), s.hotkeys.end(), [&](const HotKey& k) { return k.hwnd == hwnd && k.id == id; });
    if (it == s.hotkeys.end()) return FALSE;
    s.hotkeys.erase(it);
    lock.unlock();
    user::remote::PublishHotKeys();
    return TRUE;
}

#ifdef RT_ACCELERATOR
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!table || !msg || !hwnd) return 0;
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    if (!key && msg->message != WM_CHAR) return 0;
    bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000,
         alt = GetKeyState(VK_MENU) & 0x8000;
    for (const ACCEL& a : AcceleratorEntries(table)) {
        if (a.fVirt & FVIRTKEY) {
            // A virtual key matches the key message with exactly its modifiers.
            if (!key || a.key != WORD(msg->wParam)) continue;
            if (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl || bool(a.fVirt & FALT) != alt)
                continue;
        } else {
            // A character matches the character message, whatever Shift and Ctrl made it.
            if (msg->message != WM_CHAR || a.key != WORD(msg->wParam)) continue;
            if (bool(a.fVirt & FALT) != alt) continue;
        }
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
#endif
