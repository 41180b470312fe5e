// msctls_trackbar32, the slider (see trackbar.h).
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/controls/common_controls.h"
#include "platform/controls/control.h"
#include "platform/controls/trackbar.h"

namespace controls {
namespace {

// The minimum sits at pixel kThumbWidth / 2 + 3 = 8 along the channel, so half the thumb plus a
// margin always fits before it.
constexpr int kThumbWidth = 11;   // along the channel
constexpr int kThumbLength = 19;  // across it, unless TBM_SETTHUMBLENGTH
constexpr int kTickSpace = 5;     // beside the thumb, for the ticks
constexpr UINT_PTR kRepeatTimer = 1;
// The pen's first page happens at once, the second after 400 ms, and each later one 100 ms after
// the one before while the pen stays on the channel.
constexpr UINT kFirstRepeatMs = 400, kRepeatMs = 100;

class Trackbar : public ControlBase {
public:
    Trackbar(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

    // Program requests only change state and repaint; the parent gets WM_HSCROLL or WM_VSCROLL
    // only from pen and key input, through Tell.
    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            case WM_ERASEBKGND: return 1;
            case WM_SIZE:
            case WM_ENABLE: return Repaint(hwnd_, 0);
            case WM_GETDLGCODE: return DLGC_WANTARROWS;
            case WM_SETFOCUS: focused_ = true; return Repaint(hwnd_, 0);
            case WM_KILLFOCUS: focused_ = false; return Repaint(hwnd_, 0);
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l)); return 0;
            case WM_MOUSEMOVE: return PenMove(PenPoint(l));
            case WM_LBUTTONUP: return PenUp();
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            case WM_TIMER: return TimerFired(w);
            case WM_KEYDOWN: Key(int(w)); return 0;
            case WM_KEYUP: return KeyUp();
            case TBM_GETPOS: return pos_;
            // A program-set position is clamped into the range but never notifies the parent.
            case TBM_SETPOS: pos_ = Clamp(int(l)); return RedrawIf(w);
            case TBM_GETRANGEMIN: return min_;
            case TBM_GETRANGEMAX: return max_;
            // Each half of lParam is read as a signed 16-bit value, so a word with its top bit set
            // gives a negative bound.
            case TBM_SETRANGE: SetRange(int(int16_t(LOWORD(l))), int(int16_t(HIWORD(l))), w); return 0;
            case TBM_SETRANGEMIN: SetRange(int(l), max_, w); return 0;
            case TBM_SETRANGEMAX: SetRange(min_, int(l), w); return 0;
            // At least 1, so the auto-tick loop in Ticks always advances.
            case TBM_SETTICFREQ: ticFreq_ = std::max(1, int(w)); return Repaint(hwnd_, 0);
            case TBM_SETTIC: return AddTic(int(l));
            // WPARAM is unsigned, so any index past the added tics, including a negative one cast
            // in, gives -1; the end ticks and auto ticks are not indexed here.
            case TBM_GETTIC: return w < tics_.size() ? tics_[w] : -1;
            case TBM_GETTICPOS: return w < tics_.size() ? PixelOf(tics_[w]) : -1;
            // Counts everything Ticks would draw: both ends, auto ticks and added tics.
            case TBM_GETNUMTICS: return LRESULT(Ticks().size());
            // The pointer is into the vector's storage and stays valid only until the next
            // TBM_SETTIC or TBM_CLEARTICS.
            case TBM_GETPTICS: return tics_.empty() ? 0 : reinterpret_cast<LRESULT>(tics_.data());
            case TBM_CLEARTICS: tics_.clear(); return RedrawIf(w);
            case TBM_SETSEL: return SetSelection(int16_t(LOWORD(l)), int16_t(HIWORD(l)), w);
            case TBM_SETSELSTART: selStart_ = Clamp(int(l)); return RedrawIf(w);
            case TBM_SETSELEND: selEnd_ = Clamp(int(l)); return RedrawIf(w);
            case TBM_GETSELSTART: return selStart_;
            case TBM_GETSELEND: return selEnd_;
            case TBM_CLEARSEL: selStart_ = selEnd_ = -1; return RedrawIf(w);
            case TBM_SETPAGESIZE: return SetPageSize(int(l));
            case TBM_GETPAGESIZE: return PageSize();
            // Returns the previous line size; the new one is at least 1.
            case TBM_SETLINESIZE: return std::exchange(lineSize_, std::max(1, int(l)));
            case TBM_GETLINESIZE: return lineSize_;
            case TBM_GETTHUMBRECT: return RectOut(ThumbRect(), reinterpret_cast<RECT*>(l));
            case TBM_GETCHANNELRECT: return RectOut(ChannelRect(), reinterpret_cast<RECT*>(l));
            // Shorter lengths are raised to 4; ThumbLen may still cap it by the window's height
            // across.
            case TBM_SETTHUMBLENGTH: thumbLength_ = std::max(4, int(w)); return Repaint(hwnd_, 0);
            case TBM_GETTHUMBLENGTH: return thumbLength_;
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- The messages ------------------------------------------------------------------

    // A setting changed: painted anew when the program asks (wParam TRUE).
    LRESULT RedrawIf(WPARAM redraw) {
        // FALSE leaves the background unerased; Paint fills the whole client itself.
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }

    // The thumb follows a dragging pen; a pen held on the channel pages towards where it is now.
    LRESULT PenMove(POINT pt) {
        if (dragging_) DragTo(pt);
        else if (paging_) pen_ = pt;
        return 0;
    }

    LRESULT PenUp() {
        if (dragging_ || paging_) EndPen();
        return 0;
    }

    LRESULT CaptureChanged(HWND taker) {
        // Another window took the capture, so paging or dragging stops without any notification to
        // the parent; losing it to itself changes nothing.
        if (taker != hwnd_ && (dragging_ || paging_)) {
            dragging_ = paging_ = false;
            KillTimer(hwnd_, kRepeatTimer);
        }
        return 0;
    }

    // Paging repeats while the pen stays down.
    LRESULT TimerFired(WPARAM timer) {
        if (timer == kRepeatTimer && paging_) {
            // Re-arming the same timer id replaces the 400 ms first delay with the 100 ms repeat.
            SetTimer(hwnd_, kRepeatTimer, kRepeatMs, nullptr);
            PageTowardsPen();
        }
        return 0;
    }

    // A key that moved the thumb ends its move when let go.
    LRESULT KeyUp() {
        if (keyMoved_) {
            keyMoved_ = false;
            Tell(TB_ENDTRACK);
        }
        return 0;
    }

    // A tic mark inside the range (the ends have theirs).
    LRESULT AddTic(int at) {
        // The ends already get ticks from Ticks, so only inner values are kept; a repeated value
        // is stored again.
        if (at <= min_ || at >= max_) return FALSE;
        tics_.push_back(at);
        std::sort(tics_.begin(), tics_.end());
        return Repaint(hwnd_, TRUE);
    }

    LRESULT SetSelection(int start, int end, WPARAM redraw) {
        selStart_ = Clamp(start);
        selEnd_ = Clamp(end);
        return RedrawIf(redraw);
    }

    LRESULT SetPageSize(int size) {
        // Returns the effective old size, so a default of a fifth of the range is reported as its
        // computed value.
        LRESULT old = PageSize();
        pageSize_ = size;
        return old;
    }

    static LRESULT RectOut(const RECT& r, RECT* out) {
        if (out) *out = r;
        return 0;
    }

    // ---- Geometry ----------------------------------------------------------------------

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    bool Vertical() const { return Style() & TBS_VERT; }
    // With neither TBS_TOP nor TBS_BOTH ticks go only after the thumb; TBS_TOP puts them only
    // before, and TBS_BOTH on both sides.
    bool TicksBefore() const { return !(Style() & TBS_NOTICKS) && (Style() & (TBS_TOP | TBS_BOTH)); }
    bool TicksAfter() const { return !(Style() & TBS_NOTICKS) && (!(Style() & TBS_TOP) || (Style() & TBS_BOTH)); }
    // The upper bound is never below min_, so std::clamp's precondition holds even if max_ were
    // smaller.
    int Clamp(int v) const { return std::clamp(v, min_, std::max(min_, max_)); }
    // Without a set size the page is a fifth of the range, at least 1: 0..100 gives 20 and 0..3
    // gives 1.
    int PageSize() const { return pageSize_ > 0 ? pageSize_ : std::max(1, (max_ - min_) / 5); }

    void SetRange(int lo, int hi, bool redraw) {
        min_ = lo;
        // A high bound below the low one collapses the range to the single value lo.
        max_ = std::max(lo, hi);
        pos_ = Clamp(pos_);
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
    }

    // ---- Geometry: "along" is the channel's direction, "across" the other ------------------
    int Along() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return Vertical() ? c.bottom : c.right;
    }
    int Across() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return Vertical() ? c.right : c.bottom;
    }
    int First() const { return kThumbWidth / 2 + 3; }                      // the pixel of the minimum
    // For a client 200 pixels along, Last is 200 - 8 - 1 = 191; a tiny window keeps Last at First.
    int Last() const { return std::max(First(), Along() - First() - 1); }  // of the maximum
    int PixelOf(int v) const {
        if (max_ <= min_) return First();
        // The 64-bit product avoids overflow on wide ranges; for 0..100 over pixels 8..191, value
        // 50 lands at 8 + 50 * 183 / 100 = 99.
        return First() + int(int64_t(v - min_) * (Last() - First()) / (max_ - min_));
    }
    int ValueAt(int pixel) const {
        if (Last() <= First()) return min_;
        int64_t span = Last() - First();
        // Adding half the span rounds to the nearest value: pixel 99 gives (91 * 100 + 91) / 183 =
        // 50, the inverse of PixelOf.
        return Clamp(min_ + int((int64_t(pixel - First()) * (max_ - min_) + span / 2) / span));
    }
    // The thumb's place across: after the tick space on the side(s) that have ticks.
    int ThumbStart() const {
        // The thumb is cut to leave room for ticks on both sides but never below 4 pixels: 30
        // across gives min(19, 20) = 19.
        int len = std::min(thumbLength_, std::max(4, Across() - 2 * kTickSpace));
        if (TicksBefore() && TicksAfter()) return (Across() - len) / 2;
        if (TicksBefore()) return std::max(0, Across() - len - 2);
        // Ticks only after keep the thumb 2 pixels from the near edge, or less when the window is
        // barely wider than the thumb.
        if (TicksAfter()) return std::min(2, std::max(0, Across() - len));
        return (Across() - len) / 2;
    }
    // Must match the length computed in ThumbStart, or the thumb and channel drawings disagree.
    int ThumbLen() const { return std::min(thumbLength_, std::max(4, Across() - 2 * kTickSpace)); }
    // Arguments are given along and across; a vertical bar swaps them into x and y.
    RECT Oriented(int along1, int across1, int along2, int across2) const {
        return Vertical() ? RECT{across1, along1, across2, along2} : RECT{along1, across1, along2, across2};
    }
    RECT ThumbRect() const {
        int at = PixelOf(pos_);
        // The thumb spans from 5 pixels before its value's pixel to 6 after it, 11 in all.
        return Oriented(at - kThumbWidth / 2, ThumbStart(), at - kThumbWidth / 2 + kThumbWidth,
                        ThumbStart() + ThumbLen());
    }
    RECT ChannelRect() const {
        int mid = ThumbStart() + ThumbLen() / 2;
        // A 4-pixel strip through the thumb's middle, reaching 2 pixels before the minimum and 3
        // past the maximum.
        return Oriented(First() - 2, mid - 2, Last() + 3, mid + 2);
    }
    // Range 0..10 with frequency 3 and auto ticks gives 0, 3, 6, 9, 10; added tics follow unsorted
    // relative to these and may repeat one.
    std::vector<int> Ticks() const {
        std::vector<int> out;
        if (Style() & TBS_NOTICKS) return out;
        out.push_back(min_);
        if (Style() & TBS_AUTOTICKS)
            for (int v = min_ + ticFreq_; v < max_; v += ticFreq_) out.push_back(v);
        for (int v : tics_) out.push_back(v);
        if (max_ > min_) out.push_back(max_);
        return out;
    }

    // ---- Painting ----------------------------------------------------------------------------
    void Paint(HDC dc) {
        RECT c;
        GetClientRect(hwnd_, &c);
        HWND parent = GetParent(hwnd_);
        // The parent may supply a background brush through WM_CTLCOLORSTATIC; a null answer falls
        // back to the button face color.
        HBRUSH back =
            parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(hwnd_)))
                   : nullptr;
        FillRect(dc, &c, back ? back : GetSysColorBrush(COLOR_BTNFACE));

        RECT channel = ChannelRect();
        FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
        DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
        // Drawn only with TBS_ENABLESELRANGE and a start at or above the minimum with an end above
        // it.
        if ((Style() & TBS_ENABLESELRANGE) && selStart_ >= min_ && selEnd_ > selStart_) {
            int mid = ThumbStart() + ThumbLen() / 2;
            RECT sel = Oriented(PixelOf(selStart_), mid - 1, PixelOf(selEnd_) + 1, mid + 1);
            FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        }

        HBRUSH tickBrush = GetSysColorBrush(COLOR_BTNTEXT);
        for (int v : Ticks()) {
            int at = PixelOf(v);
            bool end = v == min_ || v == max_;
            // Ticks at either end of the range are drawn one pixel longer.
            int len = end ? 4 : 3;
            if (TicksBefore()) {
                RECT t = Oriented(at, ThumbStart() - 2 - len, at + 1, ThumbStart() - 2);
                FillRect(dc, &t, tickBrush);
            }
            if (TicksAfter()) {
                int from = ThumbStart() + ThumbLen() + 2;
                RECT t = Oriented(at, from, at + 1, from + len);
                FillRect(dc, &t, tickBrush);
            }
        }

        if (!(Style() & TBS_NOTHUMB)) {
            RECT thumb = ThumbRect();
            // The thumb is lit while being dragged.
            FillRect(dc, &thumb, GetSysColorBrush(dragging_ ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
            DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
            // A disabled control shows a shadow-colored fill 3 pixels inside the thumb's edge.
            if (!IsWindowEnabled(hwnd_)) {
                RECT inner{thumb.left + 3, thumb.top + 3, thumb.right - 3, thumb.bottom - 3};
                FillRect(dc, &inner, GetSysColorBrush(COLOR_BTNSHADOW));
            }
        }
        if (focused_) DrawFocusRect(dc, &c);
    }

    // ---- Input -----------------------------------------------------------------------------------
    void Tell(WORD code) {
        HWND parent = GetParent(hwnd_);
        if (!parent) return;
        // Only track and position codes carry the position, truncated to the 16-bit high word of
        // wParam.
        WORD pos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? WORD(pos_) : 0;
        SendMessageW(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(hwnd_));
    }

    // Moves to `pos` and, when it moved, tells the parent `code`.
    void MoveTo(int pos, WORD code) {
        pos = Clamp(pos);
        // Clamped moves that change nothing send no notification.
        if (pos == pos_) return;
        pos_ = pos;
        InvalidateRect(hwnd_, nullptr, FALSE);
        Tell(code);
    }

    int AlongOf(POINT p) const { return Vertical() ? p.y : p.x; }

    void PenDown(POINT pt) {
        HWND self = hwnd_;
        // The handle is copied first because the focus change sends messages whose handlers may
        // destroy this window; nothing is touched if it is gone.
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        if (!IsWindow(self)) return;
        RECT thumb = ThumbRect();
        SetCapture(hwnd_);
        pen_ = pt;
        // With TBS_NOTHUMB a click where the thumb would be pages instead.
        if (PtInRect(&thumb, pt) && !(Style() & TBS_NOTHUMB)) {
            dragging_ = true;
            // The offset keeps the thumb from jumping: a pen at pixel 102 on a thumb centered at
            // 99 holds it 3 pixels off, and DragTo subtracts that.
            grab_ = AlongOf(pt) - PixelOf(pos_);
            InvalidateRect(hwnd_, nullptr, FALSE);
            return;
        }
        paging_ = true;
        PageTowardsPen();
        // The first page is taken at once; the timer starts only if the window survived that
        // notification and paging was not cancelled by a capture change.
        if (IsWindow(self) && paging_) SetTimer(hwnd_, kRepeatTimer, kFirstRepeatMs, nullptr);
    }

    void DragTo(POINT pt) { MoveTo(ValueAt(AlongOf(pt) - grab_), TB_THUMBTRACK); }

    void PageTowardsPen() {
        int target = ValueAt(AlongOf(pen_));
        // Each step moves at most one page and stops at the pen's value: from 0 with page 20
        // towards 50 it goes 20, 40, 50, then no further.
        if (target < pos_) MoveTo(std::max(target, pos_ - PageSize()), TB_PAGEUP);
        else if (target > pos_) MoveTo(std::min(target, pos_ + PageSize()), TB_PAGEDOWN);
    }

    void EndPen() {
        // Read before clearing, since the clear must precede ReleaseCapture.
        bool dragged = dragging_;
        dragging_ = paging_ = false;
        KillTimer(hwnd_, kRepeatTimer);
        // The flags are already false, so the WM_CAPTURECHANGED this causes is ignored by
        // CaptureChanged.
        ReleaseCapture();
        InvalidateRect(hwnd_, nullptr, FALSE);
        HWND self = hwnd_;
        if (dragged) Tell(TB_THUMBPOSITION);
        // TB_ENDTRACK follows paging and dragging alike, unless the TB_THUMBPOSITION handler
        // destroyed the window.
        if (IsWindow(self)) Tell(TB_ENDTRACK);
    }

    void Key(int vk) {
        int before = pos_;
        switch (vk) {
            case VK_LEFT:
            case VK_UP: MoveTo(pos_ - lineSize_, TB_LINEUP); break;
            case VK_RIGHT:
            case VK_DOWN: MoveTo(pos_ + lineSize_, TB_LINEDOWN); break;
            case VK_PRIOR: MoveTo(pos_ - PageSize(), TB_PAGEUP); break;
            case VK_NEXT: MoveTo(pos_ + PageSize(), TB_PAGEDOWN); break;
            case VK_HOME: MoveTo(min_, TB_TOP); break;
            case VK_END: MoveTo(max_, TB_BOTTOM); break;
            default: return;
        }
        // Stays set through repeated key-downs until KeyUp sends one TB_ENDTRACK; a key that moved
        // nothing leaves it unset.
        keyMoved_ = keyMoved_ || pos_ != before;
    }

    HWND hwnd_;
    int min_ = 0, max_ = 100, pos_ = 0;
    int ticFreq_ = 1;
    std::vector<int> tics_;
    int selStart_ = -1, selEnd_ = -1;
    int pageSize_ = 0;  // 0: a fifth of the range
    int lineSize_ = 1;
    int thumbLength_ = kThumbLength;
    bool focused_ = false;
    bool dragging_ = false;
    bool paging_ = false;
    bool keyMoved_ = false;
    int grab_ = 0;  // where on the thumb the pen holds it
    // The last pen point, read by each paging step to choose direction and stop.
    POINT pen_{};
};

}  // namespace

bool RegisterTrackbarClass() { return RegisterControlClass(TRACKBAR_CLASSW, ControlProc<Trackbar>); }

}  // namespace controls
