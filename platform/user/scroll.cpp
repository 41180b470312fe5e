// Scroll bars: the shared drawing, hit-testing and pen tracking, and the
// bars windows carry in their frames.
#include "platform/user/scroll.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/user/internal.h"
#include "platform/user/windows/modal.h"
#include "platform/user/nonclient.h"

namespace user::scroll {

namespace {

// Id of the timer set on the tracked window while an arrow or page part repeats; Track kills it
// when its loop ends.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;
// The first repeat comes after 400 ms; each tick then rearms the timer at 100 ms.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;
// The thumb is never shorter than this, and a track shorter than this shows no thumb at all.
constexpr int kMinThumb = 8;

int Thickness() { return GetSystemMetrics(SM_CXVSCROLL); }

// Along the bar: start and end of a rectangle in the bar's direction.
int Lo(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }
int Hi(const RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }

RECT Span(const RECT& bar, bool vertical, int lo, int hi) {
    return vertical ? RECT{bar.left, lo, bar.right, hi} : RECT{lo, bar.top, hi, bar.bottom};
}

}  // namespace

// The highest position that still shows a full page: with min 0, max 99 and page 10 it is 99 - 10
// + 1 = 90. It never goes below min, and without a page it is max.
int State::MaxPos() const {
    int top = page ? max - int(page) + 1 : max;
    return std::max(min, top);
}

// The range is applied first so the page and positions are limited by the new range. nMax below
// nMin is raised to nMin, and pos and trackPos are clamped even when the mask leaves them out, so
// a range change alone can move them.
void State::Apply(const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        min = info.nMin;
        max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) page = std::min<UINT>(info.nPage, UINT(max - min + 1));
    if (info.fMask & SIF_POS) pos = info.nPos;
    pos = std::clamp(pos, min, MaxPos());
    trackPos = std::clamp(trackPos, min, MaxPos());
}

void State::Fill(SCROLLINFO& info) const {
    if (info.fMask & SIF_RANGE) {
        info.nMin = min;
        info.nMax = max;
    }
    if (info.fMask & SIF_PAGE) info.nPage = page;
    if (info.fMask & SIF_POS) info.nPos = pos;
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = trackPos;
}

// Each arrow takes the bar's thickness, or half the bar when it is short. The thumb's length is
// track * page / range, or the thickness when there is no page. Its offset is travel * (pos - min)
// / (MaxPos - min). Example: track 100, range 100, page 10 gives thumb 10 and travel 90; pos 45
// with MaxPos 90 puts it at 45.
Geometry Layout(const RECT& bar, bool vertical, const State& state) {
    Geometry g{};
    int lo = Lo(bar, vertical), hi = Hi(bar, vertical);
    int length = hi - lo;
    int arrow = std::min(Thickness(), length / 2);
    g.lineUp = Span(bar, vertical, lo, lo + arrow);
    g.lineDown = Span(bar, vertical, hi - arrow, hi);
    g.track = Span(bar, vertical, lo + arrow, hi - arrow);
    int track = length - 2 * arrow;
    // A bar that cannot scroll, or is too short, keeps the zeroed, empty thumb.
    if (!state.Scrollable() || track < kMinThumb) return g;
    int range = state.max - state.min + 1;
    int thumb = state.page ? int(int64_t(track) * state.page / range) : Thickness();
    thumb = std::clamp(thumb, kMinThumb, track);
    int travel = track - thumb;
    // max(1, ...) keeps the divisor nonzero when MaxPos equals min.
    int at = int(int64_t(travel) * (state.pos - state.min) / std::max(1, state.MaxPos() - state.min));
    g.thumb = Span(bar, vertical, lo + arrow + at, lo + arrow + at + thumb);
    return g;
}

// The arrows are tested first, so they answer even on a bar that cannot scroll; the rest of the
// track is PageUp or PageDown by which side of the thumb the point lies.
Part HitTest(const RECT& bar, bool vertical, const State& state, POINT pt) {
    if (!PtInRect(&bar, pt)) return Part::None;
    Geometry g = Layout(bar, vertical, state);
    if (PtInRect(&g.lineUp, pt)) return Part::LineUp;
    if (PtInRect(&g.lineDown, pt)) return Part::LineDown;
    if (!state.Scrollable()) return Part::None;
    if (PtInRect(&g.thumb, pt)) return Part::Thumb;
    int p = vertical ? pt.y : pt.x;
    return p < Lo(g.thumb, vertical) ? Part::PageUp : Part::PageDown;
}

// The inverse of Layout's thumb placement, rounded to nearest. Example: offset 45 of travel 90
// with a span of 90 gives (45 * 90 + 45) / 90 = 45. With no travel it answers min.
int PosFromThumb(const RECT& bar, bool vertical, const State& state, int offset) {
    Geometry g = Layout(bar, vertical, state);
    int track = Hi(g.track, vertical) - Lo(g.track, vertical);
    int thumb = Hi(g.thumb, vertical) - Lo(g.thumb, vertical);
    int travel = track - thumb;
    if (travel <= 0) return state.min;
    offset = std::clamp(offset, 0, travel);
    int span = state.MaxPos() - state.min;
    return state.min + int((int64_t(offset) * span + travel / 2) / travel);
}

namespace {

void PaintArrow(HDC dc, const RECT& r, bool vertical, bool up, bool pressed, bool enabled) {
    FillRect(dc, &r, GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // A small solid triangle pointing along the bar.
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // The triangle's half-size is a quarter of the button's shorter side, at least 1.
    int size = std::max<int>(1, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
    POINT tri[3];
    if (vertical) {
        int dir = up ? -1 : 1;
        // For a down or right arrow, the tip and base are drawn one pixel up or left of the
        // mirrored up-arrow points.
        tri[0] = POINT{cx, cy + dir * size - (up ? 0 : 1)};
        tri[1] = POINT{cx - size, cy - dir * size + (up ? 0 : -1)};
        tri[2] = POINT{cx + size, cy - dir * size + (up ? 0 : -1)};
    } else {
        int dir = up ? -1 : 1;
        tri[0] = POINT{cx + dir * size - (up ? 0 : 1), cy};
        tri[1] = POINT{cx - dir * size + (up ? 0 : -1), cy - size};
        tri[2] = POINT{cx - dir * size + (up ? 0 : -1), cy + size};
    }
    user::FillTriangle(dc, tri, enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT));
}

}  // namespace

// Drawn back to front: the trough, the darkened page part while pressed, the frame lines on the
// long sides, the arrows, and the thumb last on top.
void Paint(HDC dc, const RECT& bar, bool vertical, const State& state, Part pressed, bool enabled) {
    if (IsRectEmpty(&bar)) return;
    Geometry g = Layout(bar, vertical, state);
    bool scrollable = enabled && state.Scrollable();
    FillRect(dc, &g.track, GetSysColorBrush(COLOR_3DLIGHT));
    if (scrollable && (pressed == Part::PageUp || pressed == Part::PageDown)) {
        // PageUp darkens from the track's start to the thumb's start, and PageDown from the
        // thumb's end to the track's end.
        RECT page = pressed == Part::PageUp ? Span(bar, vertical, Lo(g.track, vertical), Lo(g.thumb, vertical))
                                            : Span(bar, vertical, Hi(g.thumb, vertical), Hi(g.track, vertical));
        FillRect(dc, &page, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    // The trough's long sides carry the frame.
    RECT side1 = vertical ? RECT{bar.left, g.track.top, bar.left + 1, g.track.bottom}
                          : RECT{g.track.left, bar.top, g.track.right, bar.top + 1};
    RECT side2 = vertical ? RECT{bar.right - 1, g.track.top, bar.right, g.track.bottom}
                          : RECT{g.track.left, bar.bottom - 1, g.track.right, bar.bottom};
    FillRect(dc, &side1, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &side2, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // An arrow is greyed when the window is disabled, the bar cannot scroll, or its ESB flag is
    // set.
    bool upEnabled = scrollable && !(state.disabledArrows & ESB_DISABLE_LTUP);
    bool downEnabled = scrollable && !(state.disabledArrows & ESB_DISABLE_RTDN);
    PaintArrow(dc, g.lineUp, vertical, true, pressed == Part::LineUp, upEnabled);
    PaintArrow(dc, g.lineDown, vertical, false, pressed == Part::LineDown, downEnabled);
    if (scrollable && !IsRectEmpty(&g.thumb)) {
        FillRect(dc, &g.thumb, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &g.thumb, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

// Runs a capture loop on `window` until the pen lifts. An arrow or page part sends its code at
// once and then on each timer tick while still under the pen. The thumb sends SB_THUMBTRACK on
// each change of position, then SB_THUMBPOSITION at the end, and every track ends with
// SB_ENDSCROLL. stateOf is asked afresh each time because the window's handlers change the state
// during the loop.
void Track(HWND window, const RECT& barRect, bool vertical, const std::function<State()>& stateOf, POINT start,
           const std::function<void(WORD code, int pos)>& send, const std::function<void(Part pressed)>& repaint) {
    State state = stateOf();
    Part part = HitTest(barRect, vertical, state, start);
    if (part == Part::None) return;
    // Pressing a disabled arrow sends nothing and starts no tracking.
    if ((part == Part::LineUp && (state.disabledArrows & ESB_DISABLE_LTUP)) ||
        (part == Part::LineDown && (state.disabledArrows & ESB_DISABLE_RTDN)))
        return;
    // For the thumb, `code` falls to SB_PAGEDOWN but is never sent.
    WORD code = part == Part::LineUp ? SB_LINEUP : part == Part::LineDown ? SB_LINEDOWN
                : part == Part::PageUp ? SB_PAGEUP : SB_PAGEDOWN;
    int grab = 0;  // where on the thumb the pen holds it
    int trackPos = state.pos;
    if (part == Part::Thumb) {
        Geometry g = Layout(barRect, vertical, state);
        // `grab` keeps the pen at the same spot on the thumb, so the thumb does not jump to put
        // its start under the pen.
        grab = (vertical ? start.y : start.x) - Lo(g.thumb, vertical);
    }
    POINT pen = start;
    // Whether a repeating part is still under the pen (a page part only
    // until the thumb reaches the pen).
    auto stillThere = [&] { return HitTest(barRect, vertical, stateOf(), pen) == part; };

    repaint(part);
    if (part != Part::Thumb) {
        send(code, 0);
        SetTimer(window, kRepeatTimer, kFirstRepeatMs, nullptr);
    }
    bool pressedShown = true;
    user::detail::CaptureLoop(window, [&](MSG& m) {
        bool mine = m.hwnd == window;
        if (mine && m.message == WM_TIMER && m.wParam == kRepeatTimer) {
            // Rearming at each tick switches from the first delay to the shorter repeat period.
            SetTimer(window, kRepeatTimer, kRepeatMs, nullptr);
            // When the pen has moved off the part, ticks keep coming but send nothing until it
            // returns.
            if (stillThere()) send(code, 0);
            return user::detail::Step::Took;
        }
        // Other windows' messages, and this window's other messages, are dispatched as usual
        // during the loop.
        if (!mine || (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)) return user::detail::Step::Dispatch;
        pen = POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        if (part == Part::Thumb) {
            State now = stateOf();
            // The wanted thumb start is the pen's offset into the track, less the grab, measured
            // on a fresh layout.
            int offset = (vertical ? pen.y : pen.x) - Lo(Layout(barRect, vertical, now).track, vertical) - grab;
            int pos = PosFromThumb(barRect, vertical, now, offset);
            // Only changes are sent, so a pen that moves without changing the position sends
            // nothing.
            if (pos != trackPos) {
                trackPos = pos;
                send(SB_THUMBTRACK, pos);
            }
        } else if (bool there = stillThere(); there != pressedShown) {
            pressedShown = there;
            repaint(there ? part : Part::None);
        }
        // The button-up message goes through the updates above first, so the final position is
        // taken from where the pen lifted.
        return m.message == WM_LBUTTONUP ? user::detail::Step::Stop : user::detail::Step::Took;
    });
    KillTimer(window, kRepeatTimer);
    // The final thumb position is reported before SB_ENDSCROLL.
    if (part == Part::Thumb) send(SB_THUMBPOSITION, trackPos);
    send(SB_ENDSCROLL, 0);
    repaint(Part::None);
}

bool CodeForKey(int vk, WORD* code) {
    switch (vk) {
        case VK_HOME: *code = SB_TOP; return true;
        case VK_END: *code = SB_BOTTOM; return true;
        case VK_PRIOR: *code = SB_PAGEUP; return true;
        case VK_NEXT: *code = SB_PAGEDOWN; return true;
        case VK_LEFT:
        // Left and up both scroll back by a line; right and down scroll forward.
        case VK_UP: *code = SB_LINEUP; return true;
        case VK_RIGHT:
        case VK_DOWN: *code = SB_LINEDOWN; return true;
        default: return false;
    }
}

}  // namespace user::scroll

// ---- A window's own bars ----------------------------------------------------------

namespace {

using user::scroll::Part;
using user::scroll::State;

// One window's bar state. An entry is made by the first UpdateBars for the window and removed by
// ForgetScrollBars.
struct WindowBars {
    State horz;
    State vert;
    Part pressedHorz = Part::None;
    Part pressedVert = Part::None;
};

std::mutex g_mutex;
std::map<HWND, WindowBars> g_bars;

// Returns a copy so callers read it without holding g_mutex; a window with no entry reads as
// default states.
WindowBars BarsOf(HWND hwnd) {
    std::lock_guard lock(g_mutex);
    auto it = g_bars.find(hwnd);
    return it == g_bars.end() ? WindowBars{} : it->second;
}

template <class F>
void UpdateBars(HWND hwnd, F change) {
    std::lock_guard lock(g_mutex);
    change(g_bars[hwnd]);
}

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }

bool HasBar(HWND hwnd, int bar) { return StyleOf(hwnd) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL); }

void RepaintBars(HWND hwnd) {
    // Paints the frame's bars at once through the window DC, and skips hidden windows.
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
    // Both bars lie outside the client rectangle. Each spans only the client's height or width,
    // which leaves the corner square to PaintScrollBars.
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
    // The offset between the client origin and the window's corner on the screen moves the
    // client-point bar rectangles into the window DC's points.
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
    // With both bars, the square where they meet is filled with the face colour.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        RECT v = ScrollBarRect(hwnd, SB_VERT), h = ScrollBarRect(hwnd, SB_HORZ);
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
            // trackPos is stored before the message goes out, so a handler asking for SIF_TRACKPOS
            // sees the position being dragged to. MAKEWPARAM keeps only the low 16 bits of pos.
            if (code == SB_THUMBTRACK)
                UpdateBars(hwnd, [&](WindowBars& b) { (vertical ? b.vert : b.horz).trackPos = pos; });
            SendMessageW(hwnd, msg, MAKEWPARAM(code, WORD(pos)), 0);
        },
        [&](Part pressed) {
            UpdateBars(hwnd, [&](WindowBars& b) { (vertical ? b.pressedVert : b.pressedHorz) = pressed; });
            RepaintBars(hwnd);
        });
}

void ForgetScrollBars(HWND hwnd) {
    std::lock_guard lock(g_mutex);
    // A later update for this window starts again from default states.
    g_bars.erase(hwnd);
}

}  // namespace user::detail

// ---- The scroll bar calls -------------------------------------------------------------

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    if (!info || !IsWindow(hwnd)) return 0;
    // SB_CTL hands the call to the scroll bar control itself; for the frame's bars the result is
    // the position after clamping.
    if (bar == SB_CTL) return int(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    if (bar != SB_VERT && bar != SB_HORZ) return 0;
    int pos = 0;
    UpdateBars(hwnd, [&](WindowBars& b) {
        State& s = bar == SB_VERT ? b.vert : b.horz;
        s.Apply(*info);
        pos = s.pos;
    });
    // The state changes even when the style does not show the bar; only the repaint depends on it.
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
    // The old position is read first because it is the result, and the new one is clamped by
    // SetScrollInfo.
    SCROLLINFO old{sizeof old, SIF_POS};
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
    // Any bar value other than SB_VERT or SB_HORZ changes both bars.
    DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL | WS_HSCROLL;
    DWORD style = StyleOf(hwnd);
    DWORD next = show ? style | bits : style & ~bits;
    // When the style already matches, nothing is sent or invalidated.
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
        // The window rectangle is mapped into the parent's client points so the parent repaints
        // the area around the changed frame.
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
        // The given flags replace the bar's earlier ones rather than being added to them.
        if (bar == SB_VERT || bar == SB_BOTH) b.vert.disabledArrows = arrows;
        if (bar == SB_HORZ || bar == SB_BOTH) b.horz.disabledArrows = arrows;
    });
    RepaintBars(hwnd);
    return TRUE;
}

// The pen and brush share the colour, so the outline matches the fill. The old objects are
// selected back before the new ones are deleted, so the DC is left as it was.
void user::FillTriangle(HDC dc, const POINT (&corners)[3], COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, corners, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}
