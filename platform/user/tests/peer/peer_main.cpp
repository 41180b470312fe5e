// A second process for the cross-process window tests: publishes a window of
// class "PeerServer" and reports on stdout what reaches it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/kernel/device.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/remote.h"
#include "platform/user/tray.h"
#include "platform/user/user.h"

namespace {

HLOCAL Text(const std::u16string& text) {
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * 2);
    std::copy_n(text.c_str(), text.size() + 1, static_cast<char16_t*>(LocalLock(h)));
    LocalUnlock(h);
    return h;
}

LRESULT CALLBACK PeerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_ACTIVATE:
            if (LOWORD(w) != WA_INACTIVE) std::printf("activate\n");
            return 0;
        case WM_USER + 5:
            std::printf("post %lld %lld\n", static_cast<long long>(w), static_cast<long long>(l));
            return 0;
        case WM_USER + 6:
            std::printf("send %lld %lld\n", static_cast<long long>(w), static_cast<long long>(l));
            return LRESULT(w + WPARAM(l));
        case WM_USER - 1:  // a private message below WM_USER, as a program may keep one
            return LRESULT(w * WPARAM(l));
        case WM_COPYDATA: {
            auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
            bool intact = true;
            auto* bytes = static_cast<const unsigned char*>(cds->lpData);
            for (DWORD i = 0; i < cds->cbData; ++i) intact = intact && bytes[i] == i;
            std::printf("copydata %llu %u %s\n", static_cast<unsigned long long>(cds->dwData), cds->cbData,
                        intact ? "intact" : "damaged");
            return intact ? 1 : 0;
        }
        case WM_USER + 7:  // put text on the clipboard, or only promise it
            if (!OpenClipboard(h)) return 0;
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, w ? Text(u"from peer") : nullptr);
            CloseClipboard();
            return 1;
        case WM_RENDERFORMAT:
            std::printf("render %u\n", unsigned(w));
            SetClipboardData(UINT(w), Text(u"rendered by peer"));
            return 0;
        case WM_SETTINGCHANGE: std::printf("settingchange %u %s\n", unsigned(w), l ? "text" : "none"); return 0;
        case WM_HOTKEY: std::printf("hotkey %u %u\n", unsigned(w), unsigned(HIWORD(l))); return 0;
        case WM_USER + 8: {  // put an icon (id wParam) into the notification area
            user::tray::Icon icon;
            icon.hwnd = h;
            icon.id = UINT(w);
            icon.callbackMessage = WM_USER + 9;
            icon.tip = u"peer";
            icon.pixels.assign(user::tray::kIconSize * user::tray::kIconSize, 0xFF00C000);
            return user::tray::Add(icon) ? 1 : 0;
        }
        case WM_USER + 9: std::printf("tray %u %lld\n", unsigned(w), static_cast<long long>(l)); return 0;
        case WM_USER + 10:  // accepted from nobody outside
            std::printf("unaccepted %lld\n", static_cast<long long>(w));
            return 1;
        case WM_TIMER:
            PostQuitMessage(3);  // never outlive a test that forgot us
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(h, msg, w, l);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    device::SetRoot(argv[1]);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"PeerServer";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"PeerServer", u"Peer", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr, nullptr, nullptr);
    // The private messages the tests send from their process; the tray's
    // taps are accepted by putting the icon there.
    for (UINT message : {WM_USER - 1, WM_USER + 5, WM_USER + 6, WM_USER + 7, WM_USER + 8})
        user::remote::AcceptFromOutside(h, message);
    SetTimer(h, 1, 20000, nullptr);
    RegisterHotKey(h, 0xC3, MOD_WIN, VK_APP3);
    std::printf("ready\n");  // published: the test may look for it now
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    return int(m.wParam);
}
