// Update areas, painting a window now, and scrolling a window's pixels.
#include "platform/user/painting/update.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/kernel/sync.h"
#include "platform/user/queue/queues.h"
#include "platform/user/painting/dc.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/windows/place.h"

using namespace user::detail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!hwnd) {
        // A null window invalidates the whole of every top-level window and always succeeds.
        for (Window* t : s.tops) InvalidateLocked(t, nullptr, erase);
        return TRUE;
    }
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    InvalidateLocked(w, rect, erase != 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // A null rectangle validates everything.
    if (rect) w->update.Remove(*rect);
    else w->update.Clear();
    // A pending erase is dropped once nothing is left to paint, so a later paint does not erase
    // for an old request.
    if (w->update.Empty()) w->erase = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool needErase = false;
    RECT u{};
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return FALSE;
        u = w->update.Bounds();
        // Erases only when the caller asks, an erase is pending and the area is not empty.
        needErase = erase && w->erase && !IsRectEmpty(&u);
    }
    // The rectangle is written even when empty, and the return reports whether it is empty.
    if (rect) *rect = u;
    if (needErase) {
        // The erase runs with the lock released, since sending runs the window procedure. The
        // window is then found again before its flag is cleared.
        HDC dc = GetDC(hwnd);
        if (!SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {}
        ReleaseDC(hwnd, dc);
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (Window* w = Find(hwnd)) w->erase = false;
    }
    return !IsRectEmpty(&u);
}

BOOL UpdateWindow(HWND hwnd) {
    // Paints the window and its children now, without going through the queue.
    std::vector<HWND> order;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return FALSE;
        struct Walk {
            // Collects visible windows parents first. A hidden window's whole subtree is skipped.
            static void Run(Window* w, std::vector<HWND>& out) {
                if (!w->visible()) return;
                out.push_back(w->hwnd());
                for (Window* c : w->children) Run(c, out);
            }
        };
        Walk::Run(w, order);
    }
    for (HWND h : order) {
        bool dirty;
        {
            auto& s = S();
            std::lock_guard lock(s.mutex);
            // Each window is checked again under the lock, since painting an earlier one may have
            // validated or destroyed it.
            Window* w = Find(h);
            dirty = w && !w->update.Empty();
        }
        if (dirty) {
            // WM_PAINT is dispatched directly, not posted, so painting finishes before
            // UpdateWindow returns.
            MSG m{h, WM_PAINT, 0, 0, GetTickCount(), {}};
            DispatchMessageW(&m);
        }
    }
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRgn, LPRECT update,
                   UINT flags) {
    auto& s = S();
    RECT uncovered{};  // the bounds of the strips
    std::vector<RECT> strips;
    std::vector<HWND> moveChildren;
    {
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return ERROR;
        RECT client = ClientRectOf(w);
        RECT area = scroll ? *scroll : client;
        IntersectRect(&area, &area, &client);
        if (clip) IntersectRect(&area, &area, clip);
        // An empty scroll area empties both outputs and reports NULLREGION without moving
        // anything.
        if (IsRectEmpty(&area)) {
            if (update) SetRectEmpty(update);
            if (updateRgn) SetRectRgn(updateRgn, 0, 0, 0, 0);
            return NULLREGION;
        }
        // Move the pixels that stay inside the area and on the visible screen.
        std::vector<RECT> vis = VisibleRects(w, true);
        POINT o = ClientOrigin(w);
        auto visible = [&](int x, int y) {
            POINT p{x, y};
            for (const RECT& r : vis)
                if (PtInRect(&r, p)) return true;
            return false;
        };
        RECT sa = area;
        OffsetRect(&sa, o.x, o.y);
        screen::BeginDirect();
        // A snapshot of the whole screen is the source, so pixels already moved are never read
        // again, whatever the sign of dx and dy.
        std::vector<uint32_t> copy(screen::Pixels(),
                                   screen::Pixels() + size_t(screen::Width()) * size_t(screen::Height()));
        uint32_t* px = screen::Pixels();
        for (int y = sa.top; y < sa.bottom; ++y)
            for (int x = sa.left; x < sa.right; ++x) {
                int sx = x - dx, sy = y - dy;
                POINT src{sx, sy};
                // A pixel moves only when its source is in the area and both points are on visible
                // parts of the window. Other pixels keep what they had.
                if (!PtInRect(&sa, src) || !visible(x, y) || !visible(sx, sy)) continue;
                px[y * screen::Width() + x] = copy[sy * screen::Width() + sx];
            }
        screen::EndDirect();
        screen::MarkChanged();
        // The strips the move uncovered: rows for dy, columns for dx (an L when both).
        if (dy) {
            RECT rows = area;
            if (dy > 0) rows.bottom = std::min(area.bottom, area.top + dy);
            else rows.top = std::max(area.top, area.bottom + dy);
            strips.push_back(rows);
        }
        if (dx) {
            RECT cols = area;
            if (dx > 0) cols.right = std::min(area.right, area.left + dx);
            else cols.left = std::max(area.left, area.right + dx);
            strips.push_back(cols);
        }
        for (const RECT& r : strips) UnionRect(&uncovered, &uncovered, &r);
        if (flags & SW_INVALIDATE)
            for (const RECT& r : strips) InvalidateLocked(w, &r, (flags & SW_ERASE) != 0);
        // Children are listed under the lock but moved after it is released.
        if (flags & SW_SCROLLCHILDREN)
            for (Window* c : w->children) moveChildren.push_back(c->hwnd());
    }
    for (HWND c : moveChildren) {
        RECT r;
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        ScreenToClient(hwnd, &p);
        // Each child moves by dx, dy in the parent's client points, without redrawing.
        SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (update) *update = uncovered;
    if (updateRgn) {
        SetRectRgn(updateRgn, 0, 0, 0, 0);
        for (const RECT& r : strips) {
            HRGN part = CreateRectRgnIndirect(&r);
            CombineRgn(updateRgn, updateRgn, part, RGN_OR);
            DeleteObject(part);
        }
    }
    if (IsRectEmpty(&uncovered)) return NULLREGION;
    auto whole = [&](const RECT& r) {
        return r.left == uncovered.left && r.top == uncovered.top && r.right == uncovered.right &&
               r.bottom == uncovered.bottom;
    };
    // Two strips, neither equal to their bounds, form an L. With dx = dy = 10 in 100x100, rows
    // 0..10 and columns 0..10 give COMPLEXREGION.
    return strips.size() > 1 && !whole(strips[0]) && !whole(strips[1]) ? COMPLEXREGION : SIMPLEREGION;
}
