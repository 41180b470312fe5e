// One scroll bar, whoever carries it (a window's frame or the SCROLLBAR
// control): its values, where its parts lie, drawing it and following the
// pen on it. Reports go through the caller's `send`: arrows SB_LINEUP /
// SB_LINEDOWN, the trough SB_PAGEUP / SB_PAGEDOWN (repeating while the pen
// stays down: first after 400 ms, then every 100 ms), the thumb
// SB_THUMBTRACK while dragged and SB_THUMBPOSITION where it is let go, and
// SB_ENDSCROLL when the pen lifts.
#pragma once
#include <functional>

#include "platform/user/queue/control_defs.h"

namespace user::scroll {

// One bar's values.
struct State {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT disabledArrows = ESB_ENABLE_BOTH;

    // The highest position the thumb can take (max - page + 1, not below min).
    int MaxPos() const;
    bool Scrollable() const { return MaxPos() > min; }
    // Applies a SCROLLINFO (its mask); the position is kept in range.
    void Apply(const SCROLLINFO& info);
    void Fill(SCROLLINFO& info) const;
};

enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Where the parts of a bar lie in `bar` (any coordinates).
struct Geometry {
    RECT lineUp;
    RECT lineDown;
    RECT track;  // between the arrows
    RECT thumb;  // empty when the bar cannot scroll
};
Geometry Layout(const RECT& bar, bool vertical, const State& state);
Part HitTest(const RECT& bar, bool vertical, const State& state, POINT pt);
// The position the thumb takes when its leading edge is at `offset` pixels
// into the track.
int PosFromThumb(const RECT& bar, bool vertical, const State& state, int offset);
// Draws a bar; `pressed` shows that part held down.
void Paint(HDC dc, const RECT& bar, bool vertical, const State& state, Part pressed, bool enabled);

// Follows the pen from a press at `start` until it is lifted, holding the
// capture for `window`, whose client points the pen messages give. `barRect`
// is in those client points; `state` gives the bar's values (read again at
// every step: the owner moves the position as it scrolls); `send` reports
// each code with its position (thumb codes) and `repaint` shows the pressed
// part. Returns when the pen is up or the capture is taken away.
void Track(HWND window, const RECT& barRect, bool vertical, const std::function<State()>& state, POINT start,
           const std::function<void(WORD code, int pos)>& send, const std::function<void(Part pressed)>& repaint);

// The window-bar code for the key on a focused scroll bar; false for others.
bool CodeForKey(int vk, WORD* code);

}  // namespace user::scroll
