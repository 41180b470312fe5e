// msctls_progress32 (see progress.h).
#include <algorithm>

#include "platform/controls/common_controls.h"
#include "platform/controls/control.h"
#include "platform/controls/progress.h"

namespace controls {
namespace {

// CLR_DEFAULT: the system's colour.
constexpr COLORREF kDefault = 0xFF000000u;

// One per progress window: it keeps range, position, step and colours, changes them through the
// PBM_ messages, and repaints from them.
class Progress : public ControlBase {
public:
    Progress(HWND hwnd, const CREATESTRUCTW&) : hwnd_(hwnd) {}

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            // Paint covers the whole client area itself, so no erase is done.
            case WM_ERASEBKGND: return 1;
            // Block layout depends on the size, so the whole bar is redrawn.
            case WM_SIZE: InvalidateRect(hwnd_, nullptr, FALSE); return 0;
            case PBM_SETRANGE: {
                // The old range comes back as low in the low word and high in the high word, each
                // cut to 16 bits.
                LRESULT old = MAKELONG(WORD(low_), WORD(high_));
                // Each half is read as signed 16 bits, so 0xFFFF becomes -1.
                SetRange(int(int16_t(LOWORD(l))), int(int16_t(HIWORD(l))));
                return old;
            }
            case PBM_SETRANGE32: {
                LRESULT old = MAKELONG(WORD(low_), WORD(high_));
                SetRange(int(w), int(l));
                return old;
            }
            case PBM_GETRANGE: {
                if (auto* r = reinterpret_cast<PBRANGE*>(l)) *r = PBRANGE{low_, high_};
                // A non-zero wParam asks for the low end and zero asks for the high end; a null
                // lParam leaves the struct unfilled.
                return w ? low_ : high_;
            }
            case PBM_SETPOS: return SetPos(int(w));
            // The sum is clamped into the range by SetPos.
            case PBM_DELTAPOS: return SetPos(pos_ + int(w));
            case PBM_GETPOS: return pos_;
            case PBM_SETSTEP: {
                LRESULT old = step_;
                step_ = int(w);
                return old;
            }
            case PBM_STEPIT: {
                // Stepping past the end starts again from the low end.
                int next = pos_ + step_;
                // With range 0 to 100, position 95 and step 10, next is 105 and wraps to 5; the
                // max(1, …) keeps an empty range from dividing by zero.
                if (next > high_) next = low_ + (next - high_) % std::max(1, high_ - low_);
                // A negative step wraps the other way: position 5 and step -10 give -5, which
                // becomes 95.
                if (next < low_) next = high_ - (low_ - next) % std::max(1, high_ - low_);
                return SetPos(next);
            }
            case PBM_SETBARCOLOR: {
                LRESULT old = LRESULT(bar_);
                // Passing kDefault again puts back the system colour at the next paint.
                bar_ = COLORREF(l);
                InvalidateRect(hwnd_, nullptr, FALSE);
                return old;
            }
            case PBM_SETBKCOLOR: {
                LRESULT old = LRESULT(back_);
                back_ = COLORREF(l);
                InvalidateRect(hwnd_, nullptr, FALSE);
                return old;
            }
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    void SetRange(int low, int high) {
        low_ = low;
        // A high below low is raised to low, so the range is never inverted, and the position is
        // pulled inside it.
        high_ = std::max(low, high);
        pos_ = std::clamp(pos_, low_, high_);
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    LRESULT SetPos(int pos) {
        LRESULT old = pos_;
        pos_ = std::clamp(pos, low_, high_);
        // The window is redrawn only when the clamped position differs; the previous position is
        // returned either way.
        if (pos_ != old) InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }

    void Paint(HDC dc) {
        RECT c;
        GetClientRect(hwnd_, &c);
        bool vertical = GetWindowLongW(hwnd_, GWL_STYLE) & PBS_VERTICAL;
        bool smooth = GetWindowLongW(hwnd_, GWL_STYLE) & PBS_SMOOTH;
        Fill(dc, c, back_ == kDefault ? GetSysColor(COLOR_BTNFACE) : back_);
        FrameRect(dc, &c, GetSysColorBrush(COLOR_BTNSHADOW));
        // Two pixels in from the edge, inside the frame.
        RECT inner{c.left + 2, c.top + 2, c.right - 2, c.bottom - 2};
        int span = vertical ? inner.bottom - inner.top : inner.right - inner.left;
        // An empty range or a bar with no room leaves only the frame and background, and this also
        // guards the division below.
        if (span <= 0 || high_ <= low_) return;
        // The product is taken in 64 bits so large ranges don't overflow: range 0 to 100, position
        // 40 and span 200 give 80 pixels.
        int filled = int((int64_t(pos_ - low_) * span) / (high_ - low_));
        COLORREF colour = bar_ == kDefault ? GetSysColor(COLOR_HIGHLIGHT) : bar_;
        if (smooth) {
            RECT f = inner;
            // A vertical bar fills upward from the bottom.
            if (vertical) f.top = inner.bottom - filled;
            else f.right = inner.left + filled;
            Fill(dc, f, colour);
            return;
        }
        // Blocks about two thirds as long as the bar is thick, one pixel apart.
        int thick = vertical ? inner.right - inner.left : inner.bottom - inner.top;
        // A bar 15 pixels thick gets blocks 10 long, started every 11.
        int block = std::max(2, thick * 2 / 3);
        for (int at = 0; at < filled; at += block + 1) {
            // A block begun before `filled` is drawn whole, so up to a block more than `filled`
            // can show, but never past the span.
            int len = std::min(block, span - at);
            RECT b = vertical ? RECT{inner.left, inner.bottom - at - len, inner.right, inner.bottom - at}
                              : RECT{inner.left + at, inner.top, inner.left + at + len, inner.bottom};
            Fill(dc, b, colour);
        }
    }

    static void Fill(HDC dc, const RECT& r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }

    HWND hwnd_;
    int low_ = 0, high_ = 100, pos_ = 0, step_ = 10;
    COLORREF bar_ = kDefault, back_ = kDefault;
};

}  // namespace

bool RegisterProgressClass() { return RegisterControlClass(PROGRESS_CLASSW, ControlProc<Progress>); }

}  // namespace controls
