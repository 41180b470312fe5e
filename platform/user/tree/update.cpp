// Update areas: the pixels of each window that want painting, and the parts
// of the screen a window may draw on.
#include <cairo.h>

#include "platform/user/tree/state.h"

namespace user::detail {

// ---- The update area ------------------------------------------------------------------------

// Past this many rectangles the area is taken as its bounding box: painting a
// little more is always correct, and the area stays cheap to work with.
constexpr int kMaxUpdateRects = 64;

UpdateArea::~UpdateArea() {
    if (region_) cairo_region_destroy(region_);
}

// A region that was never created and one that has been emptied both count as empty, so callers
// never need to check region_ for null.
bool UpdateArea::Empty() const { return !region_ || cairo_region_is_empty(region_); }

// For an empty area this returns an all-zero RECT rather than asking cairo. Otherwise it converts
// cairo's x, y, width and height into left, top, right, bottom.
RECT UpdateArea::Bounds() const {
    if (Empty()) return RECT{};
    cairo_rectangle_int_t e;
    cairo_region_get_extents(region_, &e);
    return RECT{e.x, e.y, e.x + e.width, e.y + e.height};
}

// The rectangles come back in the order cairo stores them and do not overlap. An empty area gives
// an empty vector.
std::vector<RECT> UpdateArea::Rects() const {
    std::vector<RECT> out;
    if (Empty()) return out;
    int n = cairo_region_num_rectangles(region_);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region_, i, &r);
        out.push_back(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
    }
    return out;
}

void UpdateArea::Add(const RECT& r) {
    // Empty or inverted rectangles are ignored, so the region is only created when there is
    // something to add.
    if (r.left >= r.right || r.top >= r.bottom) return;
    cairo_rectangle_int_t c{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
    if (!region_) region_ = cairo_region_create();
    cairo_region_union_rectangle(region_, &c);
    // When the area is collapsed, the bounding box replaces every rectangle. For example, 65
    // scattered dirty spots become the one rectangle that encloses all of them.
    if (cairo_region_num_rectangles(region_) > kMaxUpdateRects) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(region_, &e);
        cairo_region_destroy(region_);
        region_ = cairo_region_create_rectangle(&e);
    }
}

void UpdateArea::Remove(const RECT& r) {
    // Removing from an empty area is a no-op. This also keeps region_ from being used while it is
    // still null.
    if (Empty() || r.left >= r.right || r.top >= r.bottom) return;
    cairo_rectangle_int_t c{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
    cairo_region_subtract_rectangle(region_, &c);
}

void UpdateArea::Clear() {
    if (region_) cairo_region_destroy(region_);
    region_ = nullptr;
}

namespace {

// a minus b, as up to four rectangles.
void Subtract(const RECT& a, const RECT& b, std::vector<RECT>& out) {
    // Worked example: a = {0,0,10,10} and b = {2,2,5,5} give the full-width bands {0,0,10,2} and
    // {0,5,10,10}, then the side pieces {0,2,2,5} and {5,2,10,5}. The side pieces cover only the
    // rows of the intersection, so no two pieces overlap.
    RECT i;
    if (!IntersectRect(&i, &a, &b)) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

// Gives the client area in screen coordinates: the client rect starts at 0,0, so shifting it by
// the client origin places it on screen.
RECT ClientScreenRect(const Window* w) {
    POINT o = ClientOrigin(w);
    RECT c = ClientRectOf(w);
    OffsetRect(&c, o.x, o.y);
    return c;
}

}  // namespace

// Each rectangle can become up to four pieces, so the list can grow quickly with every cut.
void SubtractAll(std::vector<RECT>& rects, const RECT& cut) {
    std::vector<RECT> next;
    for (const RECT& r : rects) Subtract(r, cut, next);
    rects.swap(next);
}

// Gives the screen rectangles of w that no other window covers. With clientOnly the result starts
// from the client area instead of the whole window.
std::vector<RECT> VisibleRects(const Window* w, bool clientOnly) {
    std::vector<RECT> rects;
    // A window is only drawable when it and every ancestor are visible.
    if (!VisibleTree(w)) return rects;
    RECT start = clientOnly ? ClientScreenRect(w) : ScreenRectOf(w);
    // Each ancestor clips to its client area, so a child never shows over its parent's frame or
    // scroll bars. An empty intersection at any level means nothing is visible.
    for (const Window* a = w->parent; a; a = a->parent) {
        RECT c = ClientScreenRect(a);
        if (!IntersectRect(&start, &start, &c)) return rects;
    }
    RECT screenRect = screen::Bounds();
    if (!IntersectRect(&start, &start, &screenRect)) return rects;
    rects.push_back(start);
    // Whatever lies above this window or above any of its ancestors.
    for (const Window* a = w; a; a = a->parent) {
        // Sibling lists are ordered front first, so the windows before a are the ones above it.
        // Transparent siblings do not hide anything.
        const std::vector<Window*>& list = a->parent ? a->parent->children : S().tops;
        for (const Window* sib : list) {
            if (sib == a) break;
            if (sib->visible() && !sib->transparent()) SubtractAll(rects, ScreenRectOf(sib));
        }
    }
    // Children are cut out only when the window clips them; otherwise the window's painting covers
    // them too.
    if (w->style & WS_CLIPCHILDREN)
        for (const Window* c : w->children)
            if (c->visible()) SubtractAll(rects, ScreenRectOf(c));
    // The input panel of this window's top-level window is cut out last, whatever its place in the
    // tree.
    if (const RECT* panel = PanelOverLocked(TopOf(const_cast<Window*>(w)))) SubtractAll(rects, *panel);
    return rects;
}

// clientRect is in w's client coordinates. A null clientRect invalidates the whole client area.
void InvalidateLocked(Window* w, const RECT* clientRect, bool erase) {
    RECT client = ClientRectOf(w);
    RECT r = client;
    // Any part of the rectangle outside the client area is dropped before it is added.
    if (clientRect && !IntersectRect(&r, clientRect, &client)) return;
    if (IsRectEmpty(&r)) return;
    w->update.Add(r);
    // The erase request is kept once set. A later invalidation without erase does not clear a
    // pending erase.
    w->erase = w->erase || erase;
    // Children are painted over by their parent unless it clips them.
    if (!(w->style & WS_CLIPCHILDREN)) {
        for (Window* c : w->children) {
            if (!c->visible()) continue;
            // Converts r from w's client coordinates to the child's. For example, with w's client
            // origin at (10,20) and the child's at (15,30), r moves by (-5,-10).
            POINT co = ClientOrigin(c), wo = ClientOrigin(w);
            RECT inChild = r;
            OffsetRect(&inChild, wo.x - co.x, wo.y - co.y);
            InvalidateLocked(c, &inChild, erase);
        }
    }
    // Wakes every waiter on the shared condition variable so that the new update area is noticed.
    S().wake.notify_all();
}

}  // namespace user::detail
