// SCROLLBAR: the standalone scroll bar, horizontal or vertical (SBS_VERT).
// It draws, hit-tests and follows the pen as a window's own bars do
// (platform/user/scroll.h) and reports to its parent with WM_HSCROLL or
// WM_VSCROLL, the SB_ code in the low word, the thumb's position in the high
// word for SB_THUMBTRACK and SB_THUMBPOSITION, and itself in lParam. The
// parent moves the position (SBM_SETPOS, SetScrollInfo with SB_CTL); the bar
// never moves it on its own, except to follow the thumb while it is dragged.
#include "platform/controls/standard.h"

#include <algorithm>

#include "platform/controls/control.h"
#include "platform/user/scroll.h"

namespace controls {
namespace {

using user::scroll::Part;
using user::scroll::State;

// The bar keeps its range, page and position in state_ and leaves drawing, hit-testing and
// dragging to user::scroll. A SBS_SIZEBOX bar only paints its face and ignores keys and the pen.
class ScrollBar : public ControlBase {
public:
    ScrollBar(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            case WM_ERASEBKGND: return 1;
            // DLGC_WANTARROWS keeps the arrow keys from the dialog manager, so they reach
            // WM_KEYDOWN and become scroll codes.
            case WM_GETDLGCODE: return DLGC_WANTARROWS;
            case WM_ENABLE:
            case WM_SETFOCUS:
            case WM_KILLFOCUS:
                // WM_ENABLE leaves focused_ as it was and only repaints. The focus messages also
                // repaint, to show or hide the focus mark on the thumb.
                focused_ = msg == WM_SETFOCUS ? true : msg == WM_KILLFOCUS ? false : focused_;
                InvalidateRect(hwnd_, nullptr, FALSE);
                return 0;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK: PenDown(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}); return 0;
            case WM_KEYDOWN: {
                WORD code;
                if (Style() & SBS_SIZEBOX) return 0;
                // Keys with no scroll code are dropped. Each mapped key sends its code and then
                // SB_ENDSCROLL at once, as a finished press would.
                if (!user::scroll::CodeForKey(int(w), &code)) return 0;
                Send(code, 0);
                Send(SB_ENDSCROLL, 0);
                return 0;
            }
            case SBM_SETPOS: {
                // The result is the position before the change, and l is the redraw flag. A parent
                // can therefore move the bar without a repaint and redraw it later.
                int old = state_.pos;
                SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, int(w), 0};
                Apply(si, l != 0);
                return old;
            }
            case SBM_GETPOS: return state_.pos;
            case SBM_SETRANGE:
            case SBM_SETRANGEREDRAW: {
                int old = state_.pos;
                SCROLLINFO si{sizeof si, SIF_RANGE, int(w), int(l), 0, 0, 0};
                Apply(si, msg == SBM_SETRANGEREDRAW);
                return old;
            }
            case SBM_GETRANGE:
                if (w) *reinterpret_cast<int*>(w) = state_.min;
                if (l) *reinterpret_cast<int*>(l) = state_.max;
                return 0;
            case SBM_ENABLE_ARROWS:
                state_.disabledArrows = UINT(w) & ESB_DISABLE_BOTH;
                InvalidateRect(hwnd_, nullptr, FALSE);
                return TRUE;
            case SBM_SETSCROLLINFO: {
                auto* si = reinterpret_cast<const SCROLLINFO*>(l);
                // With no SCROLLINFO the state is left as it is. Unlike SBM_SETPOS, the result is
                // the position after Apply.
                if (!si) return state_.pos;
                Apply(*si, w != 0);
                return state_.pos;
            }
            case SBM_GETSCROLLINFO: {
                auto* si = reinterpret_cast<SCROLLINFO*>(l);
                if (!si) return FALSE;
                state_.Fill(*si);
                return TRUE;
            }
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    bool Vertical() const { return Style() & SBS_VERT; }

    RECT Bar() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return c;
    }

    void Apply(const SCROLLINFO& si, bool redraw) {
        state_.Apply(si);
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
    }

    void Send(WORD code, int pos) {
        HWND parent = GetParent(hwnd_);
        if (!parent) return;
        // Only the low 16 bits of pos fit in the high word of wParam, so a position of 70000
        // reaches the parent as 4464. lParam carries the bar's own handle so a parent can tell its
        // bars apart.
        SendMessageW(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)),
                     reinterpret_cast<LPARAM>(hwnd_));
    }

    void PenDown(POINT pt) {
        if (Style() & SBS_SIZEBOX) return;
        HWND self = hwnd_;
        // Only a WS_TABSTOP bar takes focus on a press. The focus change can run code that
        // destroys this bar, so the handle is copied into self first and checked afterwards, when
        // this may no longer be valid.
        if ((Style() & WS_TABSTOP) && GetFocus() != hwnd_) {
            SetFocus(hwnd_);
            if (!IsWindow(self)) return;
        }
        user::scroll::Track(
            hwnd_, Bar(), Vertical(), [this] { return state_; }, pt,
            [this](WORD code, int pos) {
                // Only trackPos follows the dragged thumb. pos changes only when the parent sets
                // it.
                if (code == SB_THUMBTRACK) state_.trackPos = pos;
                Send(code, pos);
            },
            [this, self](Part pressed) {
                // The parent's answer to Send may have destroyed the bar, so the pressed part is
                // stored only while the window still exists.
                if (!IsWindow(self)) return;
                pressed_ = pressed;
                InvalidateRect(hwnd_, nullptr, FALSE);
                UpdateWindow(hwnd_);
            });
    }

    void Paint(HDC dc) {
        RECT bar = Bar();
        if (Style() & SBS_SIZEBOX) {
            FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
            return;
        }
        user::scroll::Paint(dc, bar, Vertical(), state_, pressed_, IsWindowEnabled(hwnd_));
        if (focused_) {
            // The focus mark is the thumb inset by 2 pixels on each side. When Layout gives an
            // empty thumb, no mark is drawn.
            RECT thumb = user::scroll::Layout(bar, Vertical(), state_).thumb;
            if (!IsRectEmpty(&thumb)) {
                InflateRect(&thumb, -2, -2);
                DrawFocusRect(dc, &thumb);
            }
        }
    }

    HWND hwnd_;
    State state_;
    Part pressed_ = Part::None;
    bool focused_ = false;
};

}  // namespace

// CS_DBLCLKS makes a quick second press arrive as WM_LBUTTONDBLCLK, which Handle treats as another
// press.
bool RegisterScrollBarClass() { return RegisterControlClass(u"SCROLLBAR", ControlProc<ScrollBar>, CS_DBLCLKS); }

}  // namespace controls
