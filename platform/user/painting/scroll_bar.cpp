// One scroll bar: layout, hit-testing, drawing and pen tracking.
#include "platform/user/painting/scroll_bar.h"

#include <algorithm>

#include "platform/user/painting/pictures.h"
#include "platform/user/queue/queues.h"
#include "platform/user/windows/modal.h"

namespace user::scroll {

namespace {

// Timer id for the repeat reports. It is set on the tracked window itself.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;
// The shortest thumb in pixels. A track shorter than this shows no thumb at all.
constexpr int kMinThumb = 8;

// Both directions use the vertical bar's width, as the bar's thickness and as each arrow's length.
int Thickness() { return GetSystemMetrics(SM_CXVSCROLL); }

// Along the bar: start and end of a rectangle in the bar's direction.
int Lo(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }
int Hi(const RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }

RECT Span(const RECT& bar, bool vertical, int lo, int hi) {
    return vertical ? RECT{bar.left, lo, bar.right, hi} : RECT{lo, bar.top, hi, bar.bottom};
}

}  // namespace

int State::MaxPos() const {
    // With a page, this is the last position at which a whole page still fits. For min 0, max 100,
    // page 10, MaxPos is 100-10+1 = 91. With no page it is max.
    int top = page ? max - int(page) + 1 : max;
    return std::max(min, top);
}

void State::Apply(const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        min = info.nMin;
        // max is never left below min.
        max = std::max(info.nMin, info.nMax);
    }
    // The page is limited to the size of the range. For range 0..99, the page is at most 100.
    if (info.fMask & SIF_PAGE) page = std::min<UINT>(info.nPage, UINT(max - min + 1));
    if (info.fMask & SIF_POS) pos = info.nPos;
    // Both positions are clamped on every Apply, even without SIF_POS, because a new range or page
    // can move MaxPos.
    pos = std::clamp(pos, min, MaxPos());
    trackPos = std::clamp(trackPos, min, MaxPos());
}

// Writes only the fields the mask asks for. Other fields of info are left as they were.
void State::Fill(SCROLLINFO& info) const {
    if (info.fMask & SIF_RANGE) {
        info.nMin = min;
        info.nMax = max;
    }
    if (info.fMask & SIF_PAGE) info.nPage = page;
    if (info.fMask & SIF_POS) info.nPos = pos;
    if (info.fMask & SIF_TRACKPOS) info.nTrackPos = trackPos;
}

Geometry Layout(const RECT& bar, bool vertical, const State& state) {
    Geometry g{};
    int lo = Lo(bar, vertical), hi = Hi(bar, vertical);
    int length = hi - lo;
    // Each arrow is one thickness long, but at most half the bar. For a 20-pixel bar with
    // thickness 16, the arrows are 10 each and the track is empty.
    int arrow = std::min(Thickness(), length / 2);
    g.lineUp = Span(bar, vertical, lo, lo + arrow);
    g.lineDown = Span(bar, vertical, hi - arrow, hi);
    g.track = Span(bar, vertical, lo + arrow, hi - arrow);
    int track = length - 2 * arrow;
    // A bar that cannot scroll, or has a track under kMinThumb, keeps a zero thumb rectangle.
    if (!state.Scrollable() || track < kMinThumb) return g;
    int range = state.max - state.min + 1;
    // The thumb is proportional to the page. Track 200, page 10, range 0..100 gives 200*10/101 =
    // 19. With no page the thumb is one thickness long.
    int thumb = state.page ? int(int64_t(track) * state.page / range) : Thickness();
    thumb = std::clamp(thumb, kMinThumb, track);
    int travel = track - thumb;
    // The thumb's offset scales pos within min..MaxPos onto the free travel. Travel 181, pos 45,
    // MaxPos 91 gives 181*45/91 = 89.
    int at = int(int64_t(travel) * (state.pos - state.min) / std::max(1, state.MaxPos() - state.min));
    g.thumb = Span(bar, vertical, lo + arrow + at, lo + arrow + at + thumb);
    return g;
}

Part HitTest(const RECT& bar, bool vertical, const State& state, POINT pt) {
    if (!PtInRect(&bar, pt)) return Part::None;
    Geometry g = Layout(bar, vertical, state);
    // Arrows are tested before scrollability, so a bar that cannot scroll still reports arrow
    // hits.
    if (PtInRect(&g.lineUp, pt)) return Part::LineUp;
    if (PtInRect(&g.lineDown, pt)) return Part::LineDown;
    if (!state.Scrollable()) return Part::None;
    if (PtInRect(&g.thumb, pt)) return Part::Thumb;
    int p = vertical ? pt.y : pt.x;
    // Trough points before the thumb page up and all others page down. A page part therefore stops
    // hitting once the thumb reaches the pen.
    return p < Lo(g.thumb, vertical) ? Part::PageUp : Part::PageDown;
}

int PosFromThumb(const RECT& bar, bool vertical, const State& state, int offset) {
    Geometry g = Layout(bar, vertical, state);
    int track = Hi(g.track, vertical) - Lo(g.track, vertical);
    int thumb = Hi(g.thumb, vertical) - Lo(g.thumb, vertical);
    int travel = track - thumb;
    // With no room for the thumb to move, every offset maps to min.
    if (travel <= 0) return state.min;
    offset = std::clamp(offset, 0, travel);
    int span = state.MaxPos() - state.min;
    // The inverse of Layout, rounded to nearest by adding travel/2. Offset 89, travel 181, span 91
    // gives (8099+90)/181 = 45, the pos the thumb came from.
    return state.min + int((int64_t(offset) * span + travel / 2) / travel);
}

namespace {

void PaintArrow(HDC dc, const RECT& r, bool vertical, bool up, bool pressed, bool enabled) {
    FillRect(dc, &r, GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // A small solid triangle pointing along the bar.
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // The triangle's half-size is a quarter of the arrow's shorter side, at least 1.
    int size = std::max<int>(1, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
    POINT tri[3];
    if (vertical) {
        int dir = up ? -1 : 1;
        // For a 16x16 arrow at the origin, cx = cy = 8 and size = 4. Up gives tip (8,4) and base y
        // 12. Down gives tip (8,11) and base y 3.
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

void Paint(HDC dc, const RECT& bar, bool vertical, const State& state, Part pressed, bool enabled) {
    if (IsRectEmpty(&bar)) return;
    Geometry g = Layout(bar, vertical, state);
    // A disabled window draws grey arrows, no thumb and no pressed trough.
    bool scrollable = enabled && state.Scrollable();
    // Order matters: trough first, then the pressed page, the sides and arrows, and the thumb
    // last, on top.
    FillRect(dc, &g.track, GetSysColorBrush(COLOR_3DLIGHT));
    if (scrollable && (pressed == Part::PageUp || pressed == Part::PageDown)) {
        // The pressed page covers the trough from its start to the thumb, or from the thumb's end
        // to the trough's end.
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
    bool upEnabled = scrollable && !(state.disabledArrows & ESB_DISABLE_LTUP);
    bool downEnabled = scrollable && !(state.disabledArrows & ESB_DISABLE_RTDN);
    PaintArrow(dc, g.lineUp, vertical, true, pressed == Part::LineUp, upEnabled);
    PaintArrow(dc, g.lineDown, vertical, false, pressed == Part::LineDown, downEnabled);
    if (scrollable && !IsRectEmpty(&g.thumb)) {
        FillRect(dc, &g.thumb, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &g.thumb, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
}

void Track(HWND window, const RECT& barRect, bool vertical, const std::function<State()>& stateOf, POINT start,
           const std::function<void(WORD code, int pos)>& send, const std::function<void(Part pressed)>& repaint) {
    State state = stateOf();
    Part part = HitTest(barRect, vertical, state, start);
    // A press outside the parts, or on an arrow disabled by EnableScrollBar, sends nothing and
    // takes no capture.
    if (part == Part::None) return;
    if ((part == Part::LineUp && (state.disabledArrows & ESB_DISABLE_LTUP)) ||
        (part == Part::LineDown && (state.disabledArrows & ESB_DISABLE_RTDN)))
        return;
    WORD code = part == Part::LineUp     ? SB_LINEUP
                : part == Part::LineDown ? SB_LINEDOWN
                : part == Part::PageUp   ? SB_PAGEUP
                                         : SB_PAGEDOWN;
    int grab = 0;  // where on the thumb the pen holds it
    int trackPos = state.pos;
    if (part == Part::Thumb) {
        Geometry g = Layout(barRect, vertical, state);
        // Keeps the distance from the thumb's leading edge to the pen, so the thumb does not jump
        // under it.
        grab = (vertical ? start.y : start.x) - Lo(g.thumb, vertical);
    }
    POINT pen = start;
    // Whether a repeating part is still under the pen (a page part only
    // until the thumb reaches the pen).
    auto stillThere = [&] { return HitTest(barRect, vertical, stateOf(), pen) == part; };

    repaint(part);
    if (part != Part::Thumb) {
        // The first report goes out at once on the press. The timer's first repeat follows after
        // kFirstRepeatMs.
        send(code, 0);
        SetTimer(window, kRepeatTimer, kFirstRepeatMs, nullptr);
    }
    bool pressedShown = true;
    user::detail::CaptureLoop(window, [&](MSG& m) {
        bool mine = m.hwnd == window;
        if (mine && m.message == WM_TIMER && m.wParam == kRepeatTimer) {
            // After the first firing, the timer is reset to the shorter interval.
            SetTimer(window, kRepeatTimer, kRepeatMs, nullptr);
            // Repeats are reported only while the pen is still over the pressed part.
            if (stillThere()) send(code, 0);
            return user::detail::Step::Took;
        }
        // Messages for other windows, and other kinds of message, go on to their windows.
        if (!mine || (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)) return user::detail::Step::Dispatch;
        pen = POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        if (part == Part::Thumb) {
            State now = stateOf();
            // The thumb's wanted offset is measured from the track start of the current state,
            // less the grab.
            int offset = (vertical ? pen.y : pen.x) - Lo(Layout(barRect, vertical, now).track, vertical) - grab;
            int pos = PosFromThumb(barRect, vertical, now, offset);
            // SB_THUMBTRACK is sent only when the position actually changes.
            if (pos != trackPos) {
                trackPos = pos;
                send(SB_THUMBTRACK, pos);
            }
        } else if (bool there = stillThere(); there != pressedShown) {
            pressedShown = there;
            repaint(there ? part : Part::None);
        }
        // The button-up point is handled like a move before the loop stops.
        return m.message == WM_LBUTTONUP ? user::detail::Step::Stop : user::detail::Step::Took;
    });
    KillTimer(window, kRepeatTimer);
    // After the capture ends, the thumb reports its last tracked position, then SB_ENDSCROLL
    // follows for every part.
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
        // Left and up give the same code, as do right and down, so one bar answers both kinds of
        // arrow key.
        case VK_LEFT:
        case VK_UP: *code = SB_LINEUP; return true;
        case VK_RIGHT:
        case VK_DOWN: *code = SB_LINEDOWN; return true;
        default: return false;
    }
}

}  // namespace user::scroll
