/*
 * Makes a device context over the screen surface whose bounds are the union of the clip
 * rectangles, moved by origin. With more than one rectangle it also sets a region of their union,
 * so drawing stays inside them rather than their bounding box.
 */
#include "platform/user/screen/screen_dc.h"

#include "platform/gdi/surface.h"
#include "platform/user/screen/screen.h"

namespace screen {

HDC ClippedDC(POINT origin, const std::vector<RECT>& clip) {
    RECT bounds{};
    for (const RECT& r : clip) UnionRect(&bounds, &bounds, &r);
    OffsetRect(&bounds, -origin.x, -origin.y);
    HDC dc = gdi::CreateSurfaceDC(Surface(), origin, bounds);
    if (dc && clip.size() > 1) {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : clip) {
            HRGN part = CreateRectRgn(r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y);
            CombineRgn(rgn, rgn, part, RGN_OR);
            DeleteObject(part);
        }
        gdi::SetSurfaceDCPlacement(dc, origin, bounds, rgn);
        DeleteObject(rgn);
    }
    return dc;
}

}  // namespace screen
