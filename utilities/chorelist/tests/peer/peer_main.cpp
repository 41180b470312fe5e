// Another program of the device for the Chorelist and jobwatch tests: shows
// a window titled by its command line beside windows that must never be
// listed (owned, invisible, untitled, the desktop's), sets the named event
// "peer-ready <title>" once they are published and "peer-closed <title>"
// when its window is asked to close.
#include <string>

#include "platform/kernel/device_start.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/user/user.h"

namespace {

std::u16string g_title;

void Signal(const std::u16string& what) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, (what + u" " + g_title).c_str());
    SetEvent(event);
    CloseHandle(event);
}

LRESULT CALLBACK PeerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_CLOSE:
            Signal(u"peer-closed");
            DestroyWindow(h);
            return 0;
        case WM_TIMER:
            PostQuitMessage(3);  // never outlive a test that forgot us
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(h, msg, w, l);
    }
}

HWND Make(const char16_t* title, DWORD style, HWND owner) {
    return CreateWindowExW(0, u"ChorePeer", title, style, 0, 0, 240, 294, owner, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Installed under this name in the tests too, so it counts as a program of the bundle.
    process::InstallProgram(u"\\Windows\\peer.exe", "chorelist_test_peer");
    if (!device::ApplyCommandLine(argc, argv, nullptr)) return 2;
    g_title = process::CommandLineFromArguments(argc, argv);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"ChorePeer";
    RegisterClassW(&wc);
    HWND main = Make(g_title.c_str(), WS_VISIBLE, nullptr);
    Make((g_title + u" owned").c_str(), WS_VISIBLE, main);
    Make((g_title + u" hidden").c_str(), 0, nullptr);
    Make(u"", WS_VISIBLE, nullptr);
    Make(u"рАБОЧИЙ", WS_VISIBLE, nullptr);
    SetTimer(main, 1, 60000, nullptr);
    Signal(u"peer-ready");
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    return int(m.wParam);
}
