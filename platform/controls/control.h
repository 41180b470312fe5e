// What every control of this library shares: the object behind each control
// window, class registration, notifying the parent, asking it for colours,
// and the fonts controls draw with.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/user/control_defs.h"
#include "platform/user/user.h"

namespace controls {

// The window extra slot that holds a control's object.
constexpr int kObjectSlot = 0;

// What every control object carries: how deep its window procedure runs, so
// a control destroyed from inside one of its own handlers (a command that
// closes its window) is freed only once that handler has returned.
struct ControlBase {
    virtual ~ControlBase() = default;
    int depth = 0;
    bool destroyed = false;
};

// The window procedure of a control class implemented by T (a ControlBase):
// T is made at WM_NCCREATE from the window and its CREATESTRUCTW, answers
// every message with Handle(), and is deleted after WM_NCDESTROY. Subclassing programs
// replace GWL_WNDPROC and call this through CallWindowProcW.
template <class T>
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<T*>(GetWindowLongW(hwnd, kObjectSlot));
    if (msg == WM_NCCREATE && !self) {
        self = new T(hwnd, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
        SetWindowLongW(hwnd, kObjectSlot, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ++self->depth;
    LRESULT result = self->Handle(msg, wParam, lParam);
    --self->depth;
    if (msg == WM_NCDESTROY) {
        SetWindowLongW(hwnd, kObjectSlot, 0);
        self->destroyed = true;
    }
    if (self->destroyed && self->depth == 0) delete self;
    return result;
}

// Answers WM_PAINT: runs paint(dc), or paint(dc, dirty) with the rectangle
// to redraw, between BeginPaint and EndPaint.
template <class F>
LRESULT PaintWindow(HWND hwnd, F&& paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if constexpr (std::is_invocable_v<F, HDC, const RECT&>) paint(dc, ps.rcPaint);
    else paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
}

// Marks the whole window to be painted anew and hands back `result`: the
// answer of a message that changes how a control looks.
inline LRESULT Repaint(HWND hwnd, LRESULT result) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return result;
}

// WM_SETFONT for a control whose font changes only its look: the font goes
// into `slot`, and the control is painted anew when lParam asks.
inline LRESULT KeepFont(HWND hwnd, HFONT& slot, WPARAM w, LPARAM l) {
    slot = reinterpret_cast<HFONT>(w);
    if (l) InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

// The point a pen message (WM_LBUTTONDOWN, WM_MOUSEMOVE...) carries in lParam.
inline POINT PenPoint(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

// Registers a control class for every process thread (CS_GLOBALCLASS, so it
// outlives a test reset); true when it is (or already was) registered.
bool RegisterControlClass(const char16_t* name, WNDPROC proc, UINT style = 0);

// The font a control draws with until it is given one (WM_SETFONT).
HFONT DefaultFont();
// A font's line height in pixels.
int FontHeight(HFONT font);
// The size of `text` in `font` (the default font when null) on the window's DC.
SIZE TextExtent(HWND hwnd, HFONT font, std::u16string_view text);

// WM_COMMAND from a control to its parent.
void NotifyParent(HWND control, WORD code);
// The brush (and text and background colours on dc) the parent gives for a
// WM_CTLCOLOR* message; the system's default when the parent gives none.
HBRUSH ParentColours(HWND control, HDC dc, UINT ctlColorMessage);
// The window's text as a string (WM_GETTEXT).
std::u16string WindowText(HWND hwnd);
// The 3-D look of the handheld: a one-pixel black frame.
void FrameBlack(HDC dc, const RECT& r);
// The tick of a 13-pixel check box whose corner is box's top left, in
// `colour`, `thickness` pixels thick.
void DrawTick(HDC dc, const RECT& box, COLORREF colour, int thickness);

}  // namespace controls
