// Asking another process's window: a connection to that process's socket a
// request, and for a send the wait for its answer, handling meanwhile what
// our own windows are sent, so two processes sending to each other do not
// stall.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/admission.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/remote/folder.h"
#include "platform/user/remote/wire.h"

namespace fs = std::filesystem;

namespace user::remote {
namespace {

// A connection to the process owning hwnd; -1 with the last error set.
int Connect(HWND hwnd) {
    long pid = long(reinterpret_cast<uintptr_t>(hwnd) >> 32);
    fs::path dir = Folder();
    if (pid <= 0 || !Alive(dir, pid)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    SocketAddress addr(dir / (std::to_string(pid) + ".sock"));
    // Connecting never waits (a peer that stopped accepting fails at once),
    // and a send waits a bounded time.
    int fd = addr.ok() ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    if (fd < 0 || connect(fd, addr.get(), addr.size()) != 0) {
        if (fd >= 0) close(fd);
        SetLastError(ERROR_BROKEN_PIPE);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval tv{kTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

bool Request(HWND hwnd, uint32_t kind, UINT msg, WPARAM wParam, LPARAM lParam, const void* data, uint32_t length,
             LRESULT* result) {
    if (length > kMaxCopyDataBytes) return false;
    int fd = Connect(hwnd);
    if (fd < 0) return false;
    std::vector<uint8_t> frame(kHeader + length);
    le::WriteU32(&frame[0], kMagic);
    le::WriteU32(&frame[4], kind);
    le::WriteU64(&frame[8], uint64_t(reinterpret_cast<uintptr_t>(hwnd)));
    le::WriteU32(&frame[16], msg);
    le::WriteU64(&frame[20], uint64_t(wParam));
    le::WriteI64(&frame[28], int64_t(lParam));
    le::WriteU32(&frame[36], length);
    if (length) std::memcpy(&frame[kHeader], data, length);
    bool ok = WriteAll(fd, frame.data(), frame.size());
    if (!ok) SetLastError(ERROR_BROKEN_PIPE);
    if (ok && result) {
        // Wait for the answer, handling what our own windows are sent meanwhile
        // so two processes sending to each other do not stall.
        uint8_t reply[8];
        size_t got = 0;
        ULONGLONG waited = 0;
        ok = false;
        while (waited < ULONGLONG(kTimeoutMs) * 4) {
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, 20);
            waited += 20;
            if (r < 0) break;
            if (r == 0) {
                detail::RunSentMessages();
                continue;
            }
            ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
            if (n <= 0) break;
            got += size_t(n);
            if (got == sizeof reply) {
                *result = LRESULT(le::ReadI64(reply));
                ok = true;
                break;
            }
        }
        if (!ok) SetLastError(waited < ULONGLONG(kTimeoutMs) * 4 ? ERROR_BROKEN_PIPE : ERROR_TIMEOUT);
    }
    close(fd);
    return ok;
}

}  // namespace

BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!MaySendToOutside(msg, lParam)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Request(hwnd, kPost, msg, wParam, lParam, nullptr, 0, nullptr) ? TRUE : FALSE;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxCopyDataBytes) return 0;
        Request(hwnd, kSendData, msg, wParam, LPARAM(cds->dwData), cds->lpData, cds->cbData, &result);
        return result;
    }
    if (msg == WM_SETTINGCHANGE && lParam) {
        std::u16string text(reinterpret_cast<LPCWSTR>(lParam));
        text = text.substr(0, 1024);
        std::vector<uint8_t> bytes(text.size() * 2 + 2, 0);
        for (size_t i = 0; i < text.size(); ++i) le::WriteU16(&bytes[i * 2], text[i]);
        Request(hwnd, kSendData, msg, wParam, 0, bytes.data(), uint32_t(bytes.size()), &result);
        return result;
    }
    if (!MaySendToOutside(msg, lParam)) return 0;
    Request(hwnd, kSend, msg, wParam, lParam, nullptr, 0, &result);
    return result;
}

BOOL Foreground(HWND hwnd) {
    LRESULT result = 0;
    if (!Request(hwnd, kForeground, 0, 0, 0, nullptr, 0, &result)) return FALSE;
    return result ? TRUE : FALSE;
}

}  // namespace user::remote
