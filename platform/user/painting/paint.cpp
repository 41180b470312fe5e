// BeginPaint and EndPaint, with the frame the window manager draws first.
#include "platform/user/painting/paint.h"

#include "platform/kernel/sync.h"
#include "platform/user/painting/caption.h"
#include "platform/user/painting/dc.h"
#include "platform/user/painting/window_bars.h"
#include "platform/user/queue/queues.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/screen/screen.h"

using namespace user::detail;

namespace {

// Borders, caption bars and the window's scroll bars are drawn by the window
// manager, before the client.
void DrawNonClient(HWND hwnd) {
    // Style and extended style are copied while the tree lock is held. The lock is released before
    // any drawing call.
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
    // A window with no border, caption or scroll bar returns before a window DC is taken.
    if (!border && !caption && !(style & (WS_VSCROLL | WS_HSCROLL))) return;
    HDC dc = GetWindowDC(hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    // Window DC coordinates start at the window's top-left, so the rectangle is moved to 0,0.
    OffsetRect(&r, -r.left, -r.top);
    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
    // Draws one ring per border pixel: the outermost is black and inner ones use the shadow
    // colour. r shrinks by one each time. With border 2, the caption starts at top 2, inside both
    // rings.
    for (int i = 0; i < border; ++i) {
        RECT e[4] = {{r.left, r.top, r.right, r.top + 1},
                     {r.left, r.bottom - 1, r.right, r.bottom},
                     {r.left, r.top, r.left + 1, r.bottom},
                     {r.right - 1, r.top, r.right, r.bottom}};
        for (auto& x : e) FillRect(dc, &x, i == 0 ? frame : GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&r, -1, -1);
    }
    DeleteObject(frame);
    if (caption) PaintCaption(hwnd, dc, RECT{r.left, r.top, r.right, r.top + caption});
    PaintScrollBars(hwnd, dc);
    ReleaseDC(hwnd, dc);
}

}  // namespace

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    *ps = PAINTSTRUCT{};
    bool erase;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        Window* w = Find(hwnd);
        if (!w) return nullptr;
        w->paintBegun = true;
        // The update area is read and cleared under one lock. An invalidation that comes after
        // this starts a fresh area rather than being lost in this paint.
        ps->rcPaint = w->update.Bounds();
        std::vector<RECT> area = w->update.Rects();
        erase = w->erase;
        w->update.Clear();
        w->erase = false;
        // Gets the DC for the update rectangles taken just above. The lock is still held here.
        ps->hdc = WindowDCLocked(w, true, &area);
    }
    // The frame is drawn after the lock is released and before the background is erased.
    DrawNonClient(hwnd);
    ps->fErase = TRUE;
    // fErase starts TRUE. When an erase was pending and WM_ERASEBKGND returns nonzero, it becomes
    // FALSE, meaning the background is done.
    if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    // Deletes the DC BeginPaint made. The hwnd argument is not used.
    DeleteDC(ps->hdc);
    screen::MarkChanged();
    return TRUE;
}
