/*
 * Implements the RECT helpers with exclusive right and bottom edges: a rectangle is empty when
 * right <= left or bottom <= top, and a point is inside only when left <= x < right and top <= y <
 * bottom. Every function that writes returns FALSE on a null output pointer and writes nothing.
 * IntersectRect, UnionRect and SubtractRect store an all-zero rectangle and return FALSE whenever
 * their result is empty. All three test emptiness through IsRectEmpty, and SubtractRect finds the
 * overlap through IntersectRect.
 */
#include "platform/gdi/geometry.h"

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom) {
    if (!rc) return FALSE;
    *rc = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rc) {
    if (!rc) return FALSE;
    *rc = RECT{0, 0, 0, 0};
    return TRUE;
}

BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL OffsetRect(LPRECT rc, int dx, int dy) {
    if (!rc) return FALSE;
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
    return TRUE;
}

// Each side moves outward, so width changes by twice dx: {0,0,10,10} inflated by 2, 1 becomes
// {-2,-1,12,11}. Negative values shrink it and can leave it empty.
BOOL InflateRect(LPRECT rc, int dx, int dy) {
    if (!rc) return FALSE;
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
    return TRUE;
}

// A null pointer counts as empty, so UnionRect treats a null argument like an empty one.
BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst) return FALSE;
    // Null input yields an empty result rather than leaving dst as it was.
    if (!a || !b) {
        SetRectEmpty(dst);
        return FALSE;
    }
    // Larger left and top, smaller right and bottom: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}.
    // {0,0,5,5} and {5,0,9,5} meet only at an exclusive edge, so left equals right and the result
    // is empty.
    RECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
           a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst) return FALSE;
    // Empty inputs add nothing: {0,0,0,0} with {4,4,8,8} gives {4,4,8,8}, not {0,0,8,8}.
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
                a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
    return TRUE;
}

// The result is a rectangle only when b covers a whole side of a; otherwise a
// is returned unchanged.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a) return FALSE;
    RECT r = *a;
    RECT x;
    if (b && IntersectRect(&x, a, b)) {
        // The overlap spans a's full height, so only a slice at the left or right edge can be cut:
        // a {0,0,10,10} minus b {0,0,4,10} leaves {4,0,10,10}. A full-height middle slice matches
        // neither edge and leaves a whole.
        if (x.top == r.top && x.bottom == r.bottom) {
            if (x.left == r.left) r.left = x.right;
            else if (x.right == r.right) r.right = x.left;
        } else if (x.left == r.left && x.right == r.right) {
            if (x.top == r.top) r.top = x.bottom;
            else if (x.bottom == r.bottom) r.bottom = x.top;
        }
    }
    // When b covers all of a, the first branch moves left onto right, so the result is empty and
    // FALSE is returned.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

// For {0,0,10,10}, (9,9) is inside but (10,5) is not; a null rc contains nothing.
BOOL PtInRect(const RECT* rc, POINT pt) {
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

// FALSE whenever either pointer is null, even when both are.
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
