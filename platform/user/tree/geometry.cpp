// Where windows lie: the frame around a client area, client and screen
// pixels, and the system's measures.
#include "platform/base/error.h"
#include "platform/user/tree/state.h"

namespace user::detail {

// Frame width on each side in pixels: WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2 = 3. WS_CAPTION
// holds both WS_BORDER and WS_DLGFRAME, yet counts only 1.
int ClientBorder(DWORD style, DWORD exStyle) {
    int b = 0;
    if (style & (WS_BORDER | WS_DLGFRAME)) b += 1;
    if (exStyle & WS_EX_DLGMODALFRAME) b += 1;  // a modal frame is a double line
    if (exStyle & WS_EX_CLIENTEDGE) b += 2;
    if (exStyle & WS_EX_STATICEDGE) b += 1;
    return b;
}

// Only pop-ups and children show a caption bar; top-level windows leave their
// title to the taskbar, as on the handheld.
int CaptionHeight(DWORD style) {
    // WS_CAPTION is two bits, and both must be set: WS_BORDER alone gives no caption.
    if ((style & WS_CAPTION) == WS_CAPTION && (style & (WS_POPUP | WS_CHILD))) return GetSystemMetrics(SM_CYCAPTION);
    return 0;
}

// Client area relative to the window's top-left: a 100x80 child with WS_CAPTION and WS_VSCROLL
// gets border 1 and caption 26, so {1, 27, 99 - 13 = 86, 79}.
static RECT ClientInWindow(const Window* w) {
    int b = ClientBorder(w->style, w->exStyle);
    RECT r{b, b + CaptionHeight(w->style), w->rect.right - w->rect.left - b, w->rect.bottom - w->rect.top - b};
    if (w->style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w->style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window too small for its frame gets an empty client area, not an inverted one.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// rect is in the parent's client pixels, so every ancestor's client origin is added in turn until
// a top-level rect, already in screen pixels, ends the climb.
POINT ClientOrigin(const Window* w) {
    RECT c = ClientInWindow(w);
    POINT p{w->rect.left + c.left, w->rect.top + c.top};
    if (w->parent) {
        POINT o = ClientOrigin(w->parent);
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

RECT ClientRectOf(const Window* w) {
    RECT c = ClientInWindow(w);
    // Only the size is kept; client coordinates start at (0, 0).
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

RECT ScreenRectOf(const Window* w) {
    RECT r = w->rect;
    // Only the parent's client origin is added, since the window's own frame lies inside its rect.
    if (w->parent) {
        POINT o = ClientOrigin(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

bool VisibleTree(const Window* w) {
    // A window counts as shown only when it and every ancestor have WS_VISIBLE.
    for (; w; w = w->parent)
        if (!w->visible()) return false;
    return true;
}

Window* TopOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

BOOL StoreRect(HWND hwnd, LPRECT rect, RECT (*rectOf)(const Window*)) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    // A null rect is also reported as ERROR_INVALID_WINDOW_HANDLE.
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = rectOf(w);
    return TRUE;
}

}  // namespace user::detail

using namespace user::detail;

namespace {

// Moves *pt by the window's client origin times `sign`: +1 client to screen,
// -1 back.
BOOL ShiftByClientOrigin(HWND hwnd, LPPOINT pt, int sign) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(hwnd);
    if (!w || !pt) return FALSE;
    // With client origin (10, 40), the client point (5, 5) becomes the screen point (15, 45), and
    // -1 undoes it.
    POINT o = ClientOrigin(w);
    pt->x += sign * o.x;
    pt->y += sign * o.y;
    return TRUE;
}

}  // namespace

BOOL GetClientRect(HWND hwnd, LPRECT rect) { return StoreRect(hwnd, rect, ClientRectOf); }

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) { return ShiftByClientOrigin(hwnd, pt, 1); }

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) { return ShiftByClientOrigin(hwnd, pt, -1); }

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    POINT a{0, 0}, b{0, 0};
    // A null handle on either side stands for the screen, whose origin is (0, 0).
    if (from) {
        Window* w = Find(from);
        // An unknown handle returns 0 and leaves the points untouched; a zero offset also returns
        // 0.
        if (!w) return 0;
        a = ClientOrigin(w);
    }
    if (to) {
        Window* w = Find(to);
        if (!w) return 0;
        b = ClientOrigin(w);
    }
    // Moving from origin (10, 40) to origin (0, 27) shifts each point by (10, 13).
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    // Both offsets are packed as signed 16-bit halves: dx low, dy high.
    return MAKELONG(WORD(int16_t(dx)), WORD(int16_t(dy)));
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return screen::Width();
        case SM_CYSCREEN: return screen::Height();
        // clang-format off
        case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
        case SM_CYVTHUMB: case SM_CXHTHUMB: return 13;
        case SM_CYCAPTION: case SM_CYMENU: return 26;
        case SM_CXBORDER: case SM_CYBORDER: case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 1;
        case SM_CXEDGE: case SM_CYEDGE: return 2;
        case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
        case SM_CXSMICON: case SM_CYSMICON: return 16;
        // clang-format on
        case SM_CXFULLSCREEN: return screen::Width();
        // The full-screen height leaves out the taskbar.
        case SM_CYFULLSCREEN: return screen::Height() - user::kTaskbarHeight;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 8;
        case SM_DEBUG:
        // Any metric not listed, SM_DEBUG included, reads as 0.
        default: return 0;
    }
}
