// Device contexts over a window, clipped to what of it shows.
#include "platform/user/painting/dc.h"

#include "platform/kernel/sync.h"
#include "platform/user/screen/screen_dc.h"

using namespace user::detail;

// The caller must hold s.mutex. Limit rectangles are shifted by origin and kept only where they
// overlap a visible rect, so an empty limit list leaves nothing drawable.
HDC user::detail::WindowDCLocked(Window* w, bool clientOnly, const std::vector<RECT>* limitClient) {
    std::vector<RECT> clip = VisibleRects(w, clientOnly);
    POINT origin = clientOnly ? ClientOrigin(w) : POINT{ScreenRectOf(w).left, ScreenRectOf(w).top};
    if (limitClient) {
        std::vector<RECT> cut;
        for (RECT limit : *limitClient) {
            OffsetRect(&limit, origin.x, origin.y);
            for (const RECT& r : clip) {
                RECT i;
                if (IntersectRect(&i, &r, &limit)) cut.push_back(i);
            }
        }
        clip.swap(cut);
    }
    return screen::ClippedDC(origin, clip);
}

HDC GetDC(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // A null hwnd gives a DC over the whole screen's bounds, with its origin at (0,0).
    if (!hwnd) return screen::ClippedDC(POINT{0, 0}, {screen::Bounds()});
    Window* w = Find(hwnd);
    return w ? WindowDCLocked(w, true, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!hwnd) return screen::ClippedDC(POINT{0, 0}, {screen::Bounds()});
    Window* w = Find(hwnd);
    return w ? WindowDCLocked(w, false, nullptr) : nullptr;
}

// 0 is returned only for a null DC. Every release marks the screen changed so the drawing appears.
int ReleaseDC(HWND, HDC dc) {
    if (!dc) return 0;
    DeleteDC(dc);
    screen::MarkChanged();
    return 1;
}
