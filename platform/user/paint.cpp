// Invalid regions, WM_PAINT, device contexts over the screen, scrolling and
// the default window procedure.
#include <cairo.h>

#include <algorithm>

#include "platform/base/error.h"
#include "platform/kernel/sync.h"
#include "platform/user/screen/screen_dc.h"
#include "platform/user/internal.h"
#include "platform/user/nonclient.h"
#include "platform/user/remote/remote.h"
#include "platform/user/shell/testhooks.h"
#include "platform/user/shell/tray.h"

using namespace user::detail;

// A null hwnd invalidates every top-level window in s.tops with a null rectangle, so the caller's
// rect is ignored in that case. Otherwise the window must exist (FindOrFail), and its rect and
// erase flag go to InvalidateLocked. The whole call runs under s.mutex.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!hwnd) {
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
    if (rect)
        w->update.Remove(*rect);
    else
        w->update.Clear();
    // Once nothing is left to paint, a pending erase is dropped as well, so a later BeginPaint has
    // no reason to send WM_ERASEBKGND for an area that is already valid.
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
        // Erasing needs three things: the caller asked for it, the window has an erase pending,
        // and some area is still invalid.
        needErase = erase && w->erase && !IsRectEmpty(&u);
    }
    if (rect) *rect = u;
    // This runs after the lock is released, because WM_ERASEBKGND runs the window's procedure,
    // which can call functions here that take s.mutex.
    if (needErase) {
        HDC dc = GetDC(hwnd);
        if (!SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
        }
        ReleaseDC(hwnd, dc);
        auto& s = S();
        std::lock_guard lock(s.mutex);
        // The window is looked up again because the erase message may have destroyed it. The
        // pending erase is cleared whatever WM_ERASEBKGND returned, so BeginPaint will not erase a
        // second time.
        if (Window* w = Find(hwnd)) w->erase = false;
    }
    // rect receives the bounds either way; the result is TRUE only when they are not empty.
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
            static void Run(Window* w, std::vector<HWND>& out) {
                if (!w->visible()) return;
                out.push_back(w->hwnd());
                for (Window* c : w->children) Run(c, out);
            }
        };
        // The walk is pre-order, so each parent comes before its children. An invisible window is
        // skipped along with its whole subtree.
        Walk::Run(w, order);
    }
    // Each window is checked again under the lock, because painting an earlier one can invalidate
    // or destroy the later ones. The lock is released before dispatching so the WM_PAINT handler
    // can call BeginPaint.
    for (HWND h : order) {
        bool dirty;
        {
            auto& s = S();
            std::lock_guard lock(s.mutex);
            Window* w = Find(h);
            dirty = w && !w->update.Empty();
        }
        if (dirty) {
            MSG m{h, WM_PAINT, 0, 0, GetTickCount(), {}};
            DispatchMessageW(&m);
        }
    }
    return TRUE;
}

// limitClient: when given, drawing stays inside these client rectangles too.
static HDC MakeDC(Window* w, bool clientOnly, const std::vector<RECT>* limitClient) {
    std::vector<RECT> clip = VisibleRects(w, clientOnly);
    POINT origin = clientOnly ? ClientOrigin(w) : POINT{ScreenRectOf(w).left, ScreenRectOf(w).top};
    // The limit rectangles are in client points. They are shifted by origin into the same space as
    // the visible rects and cut against each one. For example, with origin (100,50) the limit
    // {0,0,10,10} becomes {100,50,110,60}, and only its overlaps with the visible rects survive.
    // An empty limit list leaves no clip, so nothing can be drawn.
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

// Borders, caption bars and the window's scroll bars are drawn by the window
// manager, before the client.
static void DrawNonClient(HWND hwnd) {
    // The styles are copied under the lock and the drawing happens after it is released, since
    // drawing takes the lock again through GetWindowDC.
    DWORD style, exStyle;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return;
        style = w->style;
        exStyle = w->exStyle;
    }
    int border = ClientBorder(style, exStyle);
    int caption = CaptionHeight(style);
    if (!border && !caption && !(style & (WS_VSCROLL | WS_HSCROLL))) return;
    HDC dc = GetWindowDC(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    // The rectangle is moved so its top-left is (0,0), which matches the window DC's origin.
    OffsetRect(&r, -r.left, -r.top);
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    // Each pass draws one ring of border pixels and then shrinks r by one. With a border of 2, the
    // outer ring is black and the inner one is the button shadow colour. The caption then starts
    // at top 2.
    for (int i = 0; i < border; ++i) {
        RECT e[4] = {{r.left, r.top, r.right, r.top + 1}, {r.left, r.bottom - 1, r.right, r.bottom},
                     {r.left, r.top, r.left + 1, r.bottom}, {r.right - 1, r.top, r.right, r.bottom}};
        for (auto& x : e) FillRect(dc, &x, i == 0 ? frame : GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
    }
    DeleteObject(frame);
    if (caption) PaintCaption(hwnd, dc, RECT{r.left, r.top, r.right, r.top + caption});
    PaintScrollBars(hwnd, dc);
    ReleaseDC(hwnd, dc);
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    bool erase;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return nullptr;
        // The update region is read and cleared in the same locked step. Invalidations that arrive
        // while the caller paints land in a fresh region and are kept for a later paint.
        w->paintBegun = true;
        ps->rcPaint = w->update.Bounds();
        std::vector<RECT> area = w->update.Rects();
        erase = w->erase;
        w->update.Clear();
        w->erase = false;
        // The DC is clipped to the visible parts of the update rectangles. Drawing outside the
        // invalid area therefore never reaches the screen.
        ps->hdc = MakeDC(w, true, &area);
    }
    // The frame is drawn on every BeginPaint, after the lock is released and before the background
    // is erased.
    DrawNonClient(hwnd);
    // fErase stays TRUE (the caller must still erase) when no erase was pending, or when
    // WM_ERASEBKGND returns zero. It becomes FALSE only when the erase message reports it filled
    // the background.
    ps->fErase = TRUE;
    if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    // The window handle is not used; the DC is deleted, and marking the screen changed makes the
    // painting show.
    DeleteDC(ps->hdc);
    screen::MarkChanged();
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // A null hwnd gives a DC over the whole screen, with its origin at (0,0).
    if (!hwnd) return screen::ClippedDC(POINT{0, 0}, {RECT{0, 0, screen::kWidth, screen::kHeight}});
    Window* w = Find(hwnd);
    return w ? MakeDC(w, true, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    // Unlike GetDC, the origin here is the window's top-left, so the frame can be drawn in window
    // points.
    if (!hwnd) return screen::ClippedDC(POINT{0, 0}, {RECT{0, 0, screen::kWidth, screen::kHeight}});
    Window* w = Find(hwnd);
    return w ? MakeDC(w, false, nullptr) : nullptr;
}

int ReleaseDC(HWND, HDC dc) {
    // 0 is returned only for a null DC. Releasing marks the screen changed so that what was drawn
    // becomes visible.
    if (!dc) return 0;
    DeleteDC(dc);
    screen::MarkChanged();
    return 1;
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
        // area is in client points: the scroll rect, or else the whole client area, cut to the
        // client area and then to clip.
        RECT area = scroll ? *scroll : client;
        IntersectRect(&area, &area, &client);
        if (clip) IntersectRect(&area, &area, clip);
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
        // sa is the same area in screen points, which is where the pixel copy works.
        RECT sa = area;
        OffsetRect(&sa, o.x, o.y);
        screen::BeginDirect();
        // The whole screen is copied first, so every source pixel is read as it was before the
        // move, never one already moved in this pass.
        std::vector<uint32_t> copy(screen::Pixels(), screen::Pixels() + screen::kWidth * screen::kHeight);
        uint32_t* px = screen::Pixels();
        for (int y = sa.top; y < sa.bottom; ++y)
            for (int x = sa.left; x < sa.right; ++x) {
                int sx = x - dx, sy = y - dy;
                POINT src{sx, sy};
                // The pixel at (x,y) takes the pixel from (x-dx,y-dy). For example, with dy=10,
                // row 110 gets row 100. A pixel is left unchanged when its source lies outside the
                // area, or when either point is covered or off screen.
                if (!PtInRect(&sa, src) || !visible(x, y) || !visible(sx, sy)) continue;
                px[y * screen::kWidth + x] = copy[sy * screen::kWidth + sx];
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
        // uncovered starts empty, so it ends as the bounding box of the strips.
        for (const RECT& r : strips) UnionRect(&uncovered, &uncovered, &r);
        if (flags & SW_INVALIDATE)
            for (const RECT& r : strips) InvalidateLocked(w, &r, (flags & SW_ERASE) != 0);
        // Children are collected under the lock but moved after it is released, because
        // SetWindowPos takes the lock itself.
        if (flags & SW_SCROLLCHILDREN)
            for (Window* c : w->children) moveChildren.push_back(c->hwnd());
    }
    for (HWND c : moveChildren) {
        RECT r;
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        ScreenToClient(hwnd, &p);
        // Each child keeps its size and z-order and is shifted by (dx,dy) within hwnd's client
        // area. SWP_NOREDRAW keeps the move from asking for a repaint.
        SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    // update gets the bounding box even when the strips form an L, while updateRgn gets their
    // exact union.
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
    // One strip gives SIMPLEREGION. For example, in a 100x100 area with dx=10 and dy=10, the
    // strips {0,0,100,10} and {0,0,10,100} form an L, which gives COMPLEXREGION. With dy=100, the
    // rows strip fills the whole bounding box, which gives SIMPLEREGION.
    return strips.size() > 1 && !whole(strips[0]) && !whole(strips[1]) ? COMPLEXREGION : SIMPLEREGION;
}

// ---- The default window procedure ----------------------------------------------------------

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = S();
    bool handled = false;
    // The frame's handling goes first, and only the messages it leaves reach the switch below.
    LRESULT framed = DefWindowProcFrame(hwnd, msg, wParam, lParam, &handled);
    if (handled) return framed;
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Painting with no drawing still clears the update region, draws the frame and erases
            // the background, so the window stops being invalid.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush;
            {
                std::lock_guard lock(s.mutex);
                Window* w = Find(hwnd);
                if (!w) return 0;
                brush = w->cls->wc.hbrBackground;
            }
            // With no class brush, 0 is returned, and BeginPaint then reports fErase TRUE to the
            // caller.
            if (!brush) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                HWND focus = GetFocus();
                // Activation moves the focus to the window unless the focus is already on it or on
                // one of its descendants.
                if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
            }
            return 0;
        case WM_SETTEXT: {
            std::lock_guard lock(s.mutex);
            Window* w = Find(hwnd);
            if (!w) return FALSE;
            auto text = reinterpret_cast<LPCWSTR>(lParam);
            w->text = text ? text : u"";
            return TRUE;
        }
        case WM_GETTEXT: {
            std::lock_guard lock(s.mutex);
            Window* w = Find(hwnd);
            auto buf = reinterpret_cast<LPWSTR>(lParam);
            if (!w || !buf || wParam == 0) return 0;
            // At most wParam-1 characters are copied, plus the terminator. For example, with text
            // "Hello" and wParam 3, the buffer gets "He" and 2 is returned.
            size_t n = std::min<size_t>(w->text.size(), wParam - 1);
            std::copy_n(w->text.data(), n, buf);
            buf[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lock(s.mutex);
            Window* w = Find(hwnd);
            return w ? LRESULT(w->text.size()) : 0;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            if (!(pos->flags & SWP_NOMOVE)) {
                // The client area's place: in the parent's client pixels, on the screen for top-level windows.
                POINT origin{0, 0};
                HWND parent = (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
                MapWindowPoints(hwnd, parent, &origin, 1);
                // The coordinates are cut to 16 bits by WORD, so negative values survive only as
                // their low halves.
                CallProc(hwnd, WM_MOVE, 0, MAKELONG(WORD(origin.x), WORD(origin.y)));
            }
            if (!(pos->flags & SWP_NOSIZE)) {
                RECT c;
                GetClientRect(hwnd, &c);
                // The size is always reported as SIZE_RESTORED, with the client width and height
                // from GetClientRect.
                CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(WORD(c.right), WORD(c.bottom)));
            }
            return 0;
        }
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            return -1;  // an owner that does not answer leaves the keys to its list box
        case WM_SETREDRAW: {
            std::lock_guard lock(s.mutex);
            // wParam 0 turns redrawing off, and any non-zero value turns it back on.
            if (Window* w = Find(hwnd)) w->noRedraw = !wParam;
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSCROLLBAR:
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        default:
            return 0;
    }
}
