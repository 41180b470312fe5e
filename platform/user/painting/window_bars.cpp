// The bars windows carry in their frames, and the scroll bar calls.
#include "platform/user/painting/window_bars.h"

#include <map>
#include <mutex>

#include "platform/user/painting/dc.h"
#include "platform/user/painting/update.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/windows/place.h"

// ---- A window's own bars ----------------------------------------------------------

namespace {

using user::scroll::Part;
using user::scroll::State;

// The frame-bar state of one window, with the part each bar shows pressed.
struct WindowBars {
    State horz;
    State vert;
    Part pressedHorz = Part::None;
    Part pressedVert = Part::None;
};

std::mutex g_mutex;
// An entry appears on the first UpdateBars for a window. ForgetScrollBars removes it.
std::map<HWND, WindowBars> g_bars;

WindowBars BarsOf(HWND hwnd) {
    std::lock_guard lock(g_mutex);
    auto it = g_bars.find(hwnd);
    // Returns a copy, so callers use it without the lock. A window with no entry gets defaults:
    // range 0..100, pos 0.
    return it == g_bars.end() ? WindowBars{} : it->second;
}

template <class F>
void UpdateBars(HWND hwnd, F change) {
    std::lock_guard lock(g_mutex);
    // operator[] creates a default entry before the change is applied.
    change(g_bars[hwnd]);
}

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

bool HasBar(HWND hwnd, int bar) { return StyleOf(hwnd) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL); }

void RepaintBars(HWND hwnd) {
    // Hidden windows skip drawing; their bar state is still kept.
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetWindowDC(hwnd);
    user::detail::PaintScrollBars(hwnd, dc);
    ReleaseDC(hwnd, dc);
}

}  // namespace

namespace user::detail {

// The bars in client points: right of and below the client area.
RECT ScrollBarRect(HWND hwnd, int bar) {
    RECT c;
    GetClientRect(hwnd, &c);
    int t = GetSystemMetrics(SM_CXVSCROLL);
    // For a 200x100 client with t = 16, the vertical bar is (200,0,216,100) and the horizontal one
    // is (0,100,200,116). The corner square belongs to neither.
    if (bar == SB_VERT) return RECT{c.right, 0, c.right + t, c.bottom};
    return RECT{0, c.bottom, c.right, c.bottom + t};
}

void PaintScrollBars(HWND hwnd, HDC windowDC) {
    DWORD style = StyleOf(hwnd);
    if (!(style & (WS_VSCROLL | WS_HSCROLL))) return;
    WindowBars bars = BarsOf(hwnd);
    // Client points to window points.
    RECT window;
    GetWindowRect(hwnd, &window);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // The offset from the window's top-left to the client origin moves client-point bars into
    // window-DC points.
    int dx = origin.x - window.left, dy = origin.y - window.top;
    bool enabled = IsWindowEnabled(hwnd);
    if (style & WS_VSCROLL) {
        RECT r = ScrollBarRect(hwnd, SB_VERT);
        OffsetRect(&r, dx, dy);
        user::scroll::Paint(windowDC, r, true, bars.vert, bars.pressedVert, enabled);
    }
    if (style & WS_HSCROLL) {
        RECT r = ScrollBarRect(hwnd, SB_HORZ);
        OffsetRect(&r, dx, dy);
        user::scroll::Paint(windowDC, r, false, bars.horz, bars.pressedHorz, enabled);
    }
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        RECT v = ScrollBarRect(hwnd, SB_VERT), h = ScrollBarRect(hwnd, SB_HORZ);
        // With both bars, the corner square between them is filled with the face colour.
        RECT corner{v.left, h.top, v.right, h.bottom};
        OffsetRect(&corner, dx, dy);
        FillRect(windowDC, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

void TrackScrollBar(HWND hwnd, int bar, POINT client) {
    bool vertical = bar == SB_VERT;
    UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    user::scroll::Track(
        hwnd, ScrollBarRect(hwnd, bar), vertical,
        [&] {
            WindowBars b = BarsOf(hwnd);
            return vertical ? b.vert : b.horz;
        },
        client,
        [&](WORD code, int pos) {
            // The tracked position is stored before the message is sent. A window reading
            // SIF_TRACKPOS during its WM_VSCROLL or WM_HSCROLL then sees the dragged value.
            if (code == SB_THUMBTRACK)
                UpdateBars(hwnd, [&](WindowBars& b) { (vertical ? b.vert : b.horz).trackPos = pos; });
            // The position travels as the high word of wParam, so only 16 bits of it arrive.
            SendMessageW(hwnd, msg, MAKEWPARAM(code, WORD(pos)), 0);
        },
        [&](Part pressed) {
            // The pressed part is recorded first, so RepaintBars draws it.
            UpdateBars(hwnd, [&](WindowBars& b) { (vertical ? b.pressedVert : b.pressedHorz) = pressed; });
            RepaintBars(hwnd);
        });
}

void ForgetScrollBars(HWND hwnd) {
    std::lock_guard lock(g_mutex);
    g_bars.erase(hwnd);
}

}  // namespace user::detail

// ---- The scroll bar calls -------------------------------------------------------------

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!info || !IsWindow(hwnd)) return 0;
    // For SB_CTL, the window is a scroll bar control and the call goes to it as a message.
    if (bar == SB_CTL) return int(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    if (bar != SB_VERT && bar != SB_HORZ) return 0;
    int pos = 0;
    UpdateBars(hwnd, [&](WindowBars& b) {
        State& s = bar == SB_VERT ? b.vert : b.horz;
        s.Apply(*info);
        // The position returned is the one after clamping to the new range and page.
        pos = s.pos;
    });
    // Repaints only when asked and when the style actually shows that bar.
    if (redraw && HasBar(hwnd, bar)) RepaintBars(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (!info || !IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) return BOOL(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    if (bar != SB_VERT && bar != SB_HORZ) return FALSE;
    WindowBars b = BarsOf(hwnd);
    (bar == SB_VERT ? b.vert : b.horz).Fill(*info);
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO old{sizeof old, SIF_POS};
    // An invalid window or bar makes SetScrollPos return 0 and change nothing. Otherwise it
    // returns the previous position.
    if (!GetScrollInfo(hwnd, bar, &old)) return 0;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si{sizeof si, SIF_POS};
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    // The result depends only on whether the window exists.
    return IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    SCROLLINFO si{sizeof si, SIF_RANGE};
    if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    // Any bar value other than SB_VERT or SB_HORZ changes both bits.
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL | WS_HSCROLL;
    DWORD style = StyleOf(hwnd);
    DWORD next = show ? style | bits : style & ~bits;
    // A style that already matches sends no WM_SIZE and invalidates nothing.
    if (next == style) return TRUE;
    SetWindowLongW(hwnd, GWL_STYLE, LONG_PTR(LONG(next)));
    // The client area changed: the window hears of its new size and paints again.
    RECT c;
    GetClientRect(hwnd, &c);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(c.right), WORD(c.bottom)));
    RECT w;
    GetWindowRect(hwnd, &w);
    HWND parent = (next & WS_CHILD) ? GetParent(hwnd) : nullptr;
    if (parent) {
        // The window's screen rectangle is moved into the parent's client points, so the parent
        // repaints behind the whole window.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
        InvalidateRect(parent, &w, TRUE);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
    if (!IsWindow(hwnd)) return FALSE;
    if (bar == SB_CTL) return BOOL(SendMessageW(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    UpdateBars(hwnd, [&](WindowBars& b) {
        // SB_BOTH sets the same arrows on both bars. The bars are then repainted, if the window is
        // visible.
        if (bar == SB_VERT || bar == SB_BOTH) b.vert.disabledArrows = arrows;
        if (bar == SB_HORZ || bar == SB_BOTH) b.horz.disabledArrows = arrows;
    });
    RepaintBars(hwnd);
    return TRUE;
}
