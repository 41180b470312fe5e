// Cursors. A pen screen shows no pointer, so the only cursor drawn is the
// wait cursor: a busy mark (an hourglass in a framed square) in the middle of
// the screen, put straight onto the framebuffer while it is set and taken
// away by repainting what lies under it.
#include <algorithm>

#include "platform/user/screen/screen.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/shell.h"

namespace {

struct StockCursor {
    int id;
};
StockCursor g_arrow{32512};
StockCursor g_wait{32514};

HCURSOR Handle(StockCursor& c) { return reinterpret_cast<HCURSOR>(&c); }

HCURSOR g_current = Handle(g_arrow);

constexpr int kMarkSize = 28;
// Where the mark was drawn last, in the middle of the screen as it was then.
RECT g_mark{};

RECT CentredMark() {
    return RECT{(screen::Width() - kMarkSize) / 2, (screen::Height() - kMarkSize) / 2,
                (screen::Width() + kMarkSize) / 2, (screen::Height() + kMarkSize) / 2};
}

void DrawBusyMark() {
    g_mark = CentredMark();
    const RECT& kMark = g_mark;
    screen::BeginDirect();
    uint32_t* px = screen::Pixels();
    for (int y = 0; y < kMarkSize; ++y)
        for (int x = 0; x < kMarkSize; ++x) {
            bool border = x == 0 || y == 0 || x == kMarkSize - 1 || y == kMarkSize - 1;
            // The glass: two triangles meeting at the middle, between a top and a bottom bar.
            int cy = y < kMarkSize / 2 ? y - 4 : kMarkSize - 1 - y - 4;
            bool bar = (y == 4 || y == kMarkSize - 5) && x >= 6 && x < kMarkSize - 6;
            bool glass = y > 4 && y < kMarkSize - 5 && x >= 7 + cy && x < kMarkSize - 7 - cy;
            px[(kMark.top + y) * screen::Width() + kMark.left + x] = border || bar || glass ? 0x000000 : 0xFFFFFF;
        }
    screen::EndDirect();
    screen::MarkChanged();
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE module, LPCWSTR name) {
    if (module || !IS_INTRESOURCE(name)) return nullptr;
    if (name == IDC_ARROW) return Handle(g_arrow);
    if (name == IDC_WAIT) return Handle(g_wait);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = user::detail::S();
    std::lock_guard lock(s.mutex);
    HCURSOR before = g_current;
    g_current = cursor;
    bool wasBusy = before == Handle(g_wait), busy = cursor == Handle(g_wait);
    if (busy && !wasBusy) DrawBusyMark();
    if (wasBusy && !busy) user::detail::ExposeScreenArea(g_mark);
    return before;
}

HCURSOR GetCursor() {
    auto& s = user::detail::S();
    std::lock_guard lock(s.mutex);
    return g_current;
}
