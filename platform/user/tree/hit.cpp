// Which window a point falls on.
#include "platform/user/tree/state.h"

namespace user::detail {

Window* DeepestAtLocked(Window* w, POINT screenPt) {
    // Children are clipped to the client area: over the window's own scroll
    // bar or frame, the window itself is hit, whatever child lies beneath.
    const POINT origin = ClientOrigin(w);
    RECT client = ClientRectOf(w);
    OffsetRect(&client, origin.x, origin.y);
    if (!PtInRect(&client, screenPt)) return w;
    for (Window* c : w->children) {
        if (!c->visible() || c->transparent()) continue;
        RECT r = ScreenRectOf(c);
        if (PtInRect(&r, screenPt)) return DeepestAtLocked(c, screenPt);
    }
    return w;
}

Window* TopLevelAtLocked(POINT pt) {
    for (Window* t : S().tops) {
        // The input panel hides what lies below it from the pen.
        if (const RECT* panel = PanelOverLocked(t); panel && PtInRect(panel, pt)) return nullptr;
        if (!t->visible()) continue;
        RECT r = ScreenRectOf(t);
        if (PtInRect(&r, pt)) return t;
    }
    return nullptr;
}

const RECT* PanelOverLocked(const Window* top) {
    // Read under the tree's lock, as every caller holds it.
    static RECT panel;
    panel = screen::InputPanel();
    return S().panelShown && !(top->exStyle & WS_EX_TOPMOST) ? &panel : nullptr;
}

}  // namespace user::detail

using namespace user::detail;

HWND WindowFromPoint(POINT pt) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* t = TopLevelAtLocked(pt);
    return t ? DeepestAtLocked(t, pt)->hwnd() : nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    Window* w = Find(parent);
    if (!w) return nullptr;
    RECT client = ClientRectOf(w);
    if (!PtInRect(&client, pt)) return nullptr;
    for (Window* c : w->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !c->visible()) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        if (PtInRect(&c->rect, pt)) return c->hwnd();
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }
