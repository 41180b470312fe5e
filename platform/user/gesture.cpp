/*
 * Recognises a press-and-hold on `info->hwndClient` by running its own message loop from the
 * pen-down at `info->ptDown`. Mouse messages for that window are peeked without removal. Moves
 * within `kHoldSlop` are swallowed; any other mouse message ends the wait and stays queued for the
 * caller. A timer firing every `hold / kDots` ms draws a growing ring of dots, and other messages
 * are dispatched as usual. Once the hold time passes, it can notify the parent with
 * `NM_RECOGNIZEGESTURE` and returns `GN_CONTEXTMENU`; otherwise it returns 0.
 */
#include "platform/user/gesture.h"

#include <cmath>

#include "platform/kernel/clock.h"
#include "platform/user/queue/queues.h"

namespace {

// Timer id for the ring's ticks; the loop consumes `WM_TIMER` messages with this id for the client
// window and never dispatches them.
constexpr UINT_PTR kHoldTimer = 0xFFF1;
constexpr int kDots = 8;
constexpr int kRingRadius = 12;

// The ring of dots, drawn `shown` dots of kDots so far; its area, in the
// client's points, to repaint afterwards.
RECT DrawRing(HWND hwnd, POINT centre, int shown) {
    // The dots are 4 pixels wide (±2 around their point), so a margin of 3 beyond the radius
    // covers every dot drawn.
    RECT area{centre.x - kRingRadius - 3, centre.y - kRingRadius - 3, centre.x + kRingRadius + 3,
              centre.y + kRingRadius + 3};
    HDC dc = GetDC(hwnd);
    HBRUSH red = CreateSolidBrush(RGB(220, 0, 0));
    for (int i = 0; i < shown; ++i) {
        // The angle starts at -π/2, so dot 0 sits at the top and the dots go clockwise with y
        // pointing down; for example i=2 gives angle 0, a dot at centre.x+12.
        double a = 2 * 3.14159265358979 * i / kDots - 3.14159265358979 / 2;
        int x = centre.x + int(std::lround(kRingRadius * std::cos(a)));
        int y = centre.y + int(std::lround(kRingRadius * std::sin(a)));
        RECT dot{x - 2, y - 2, x + 2, y + 2};
        FillRect(dc, &dot, red);
    }
    DeleteObject(red);
    ReleaseDC(hwnd, dc);
    return area;
}

}  // namespace

DWORD SHRecognizeGesture(SHRGINFO* info) {
    if (!info || !IsWindow(info->hwndClient)) return 0;
    HWND hwnd = info->hwndClient;
    DWORD hold = (info->dwFlags & SHRG_LONGDELAY) ? user::kLongHoldMs : user::kHoldMs;
    bool animate = !(info->dwFlags & SHRG_NOANIMATION);
    ULONGLONG start = devclock::Ticks();
    POINT down = info->ptDown;
    bool held = false;
    bool drawn = false;
    RECT ring{};
    // The pen's messages are looked at where they wait; an ordinary tap
    // leaves them there for the caller.
    SetTimer(hwnd, kHoldTimer, hold / kDots, nullptr);
    for (;;) {
        MSG m;
        if (PeekMessageW(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) && m.hwnd == hwnd) {
            POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            bool wandered = std::abs(p.x - down.x) > user::kHoldSlop || std::abs(p.y - down.y) > user::kHoldSlop;
            if (m.message != WM_MOUSEMOVE || wandered) break;
            PeekMessageW(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);  // a small move is part of the hold
            continue;
        }
        ULONGLONG now = devclock::Ticks();
        // Checked before `GetMessageW` blocks; the running timer makes sure `GetMessageW` wakes,
        // so this check comes round again.
        if (now - start >= hold) {
            held = true;
            break;
        }
        // `WM_QUIT` is posted again so the caller's own loop also ends, and the gesture counts as
        // not recognised.
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kHoldTimer) {
            // Dots drawn are proportional to elapsed time and capped at `kDots`; halfway through
            // the hold gives 4 of 8. Every dot is redrawn on each tick.
            int shown = int(std::min<ULONGLONG>(kDots, (devclock::Ticks() - start) * kDots / hold));
            if (animate && shown > 0) {
                ring = DrawRing(hwnd, down, shown);
                drawn = true;
            }
            continue;
        }
        if (m.hwnd == hwnd && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            // Taken by GetMessage: put it back at the front for the checks above.
            user::detail::PutBackMessage(m);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    KillTimer(hwnd, kHoldTimer);
    // Repaints the last ring area so the window draws over the dots.
    if (drawn) InvalidateRect(hwnd, &ring, TRUE);
    if (!held) return 0;
    if (info->dwFlags & SHRG_NOTIFYPARENT) {
        POINT screenPt = down;
        ClientToScreen(hwnd, &screenPt);
        HWND parent = GetParent(hwnd);
        // `idFrom` is the client's control id, and the point is sent in screen coordinates.
        NMRGINFO note{{hwnd, UINT_PTR(GetDlgCtrlID(hwnd)), NM_RECOGNIZEGESTURE}, screenPt, 0};
        if (parent) SendMessageW(parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
    }
    return GN_CONTEXTMENU;
}
