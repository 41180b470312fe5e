/*
 * Fills and sends WM_NOTIFY headers for controls, and draws the filled triangles controls use as
 * arrows, sized from the rectangle's shorter side and centred in it.
 */
#include "platform/controls/notify.h"

#include <algorithm>

namespace controls {

LRESULT SendNotify(HWND from, HWND to, UINT code, NMHDR* header) {
    header->hwndFrom = from;
    header->idFrom = UINT_PTR(GetDlgCtrlID(from));
    header->code = code;
    // The header is filled even without a receiver, so the caller's copy still names sender, id
    // and code.
    if (!to) return 0;
    return SendMessageW(to, WM_NOTIFY, WPARAM(header->idFrom), reinterpret_cast<LPARAM>(header));
}

void DrawArrow(HDC dc, const RECT& r, Arrow way, COLORREF colour) {
    int w = r.right - r.left, h = r.bottom - r.top;
    // A third of the shorter side, at least 2: a 30 by 12 rectangle gives 4.
    int size = std::max(2, std::min(w, h) / 3);  // half the base
    int cx = r.left + w / 2, cy = r.top + h / 2;
    POINT p[3];
    switch (way) {
        case Arrow::Left:
            // The tip sits size/2 from centre and the base (size+1)/2 the other way, so an odd
            // size gives the extra pixel to the base side.
            p[0] = {cx - size / 2, cy};
            p[1] = {cx + (size + 1) / 2, cy - size};
            p[2] = {cx + (size + 1) / 2, cy + size};
            break;
        case Arrow::Right:
            p[0] = {cx + size / 2, cy};
            p[1] = {cx - (size + 1) / 2, cy - size};
            p[2] = {cx - (size + 1) / 2, cy + size};
            break;
        case Arrow::Up:
            p[0] = {cx, cy - size / 2};
            p[1] = {cx - size, cy + (size + 1) / 2};
            p[2] = {cx + size, cy + (size + 1) / 2};
            break;
        case Arrow::Down:
            p[0] = {cx, cy + size / 2};
            p[1] = {cx - size, cy - (size + 1) / 2};
            p[2] = {cx + size, cy - (size + 1) / 2};
            break;
    }
    user::FillTriangle(dc, p, colour);
}

}  // namespace controls
