// Requests from other processes: the bytes arrive on a connected socket as
// the window listener receives them (header, then WM_COPYDATA or
// WM_SETTINGCHANGE data) and are served. A window field of 0 is replaced by
// this process's window, so requests reach a window procedure: WM_COPYDATA
// goes through the spreadsheet's reading of an open request, posted
// messages are taken from the queue and dispatched.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/base/endian.h"
#include "platform/user/remote.h"
#include "platform/user/user.h"
#include "sheetapp/program/mainwnd.h"

namespace {

LRESULT CALLBACK Receiver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::u16string path;
            if (data && data->dwData == kCopyDataOpen) CopyDataPath(*data, &path);
            return 1;
        }
        case WM_SETTINGCHANGE: {
            // The text must end inside what arrived.
            const auto* text = reinterpret_cast<const char16_t*>(lParam);
            size_t n = 0;
            while (text && text[n]) ++n;
            return LRESULT(n);
        }
        case WM_CLOSE: return 0;  // the window stays for the next input
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

HWND Window() {
    static HWND window = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Receiver;
        wc.lpszClassName = u"FuzzReceiver";
        RegisterClassW(&wc);
        return CreateWindowExW(0, u"FuzzReceiver", u"Receiver", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }();
    return window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetEngineState();
    HWND window = Window();
    if (!window) fuzz::Broken("no window");
    std::vector<uint8_t> request(data, data + size);
    if (size >= 16 && le::ReadU64(&request[8]) == 0)
        le::WriteU64(&request[8], uint64_t(reinterpret_cast<uintptr_t>(window)));

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fuzz::Broken("no socket pair");
    // What does not fit the socket's buffer at once never arrives, as from a
    // peer that stopped sending.
    size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = send(fds[0], request.data() + sent, request.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    shutdown(fds[0], SHUT_WR);
    user::remote::ServeConnection(fds[1]);
    close(fds[1]);
    close(fds[0]);

    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT) DispatchMessageW(&msg);
    return 0;
}
