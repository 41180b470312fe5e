// Points, sizes and rectangles as value classes over the platform's POINT,
// SIZE and RECT, so they pass wherever those are taken. Rectangles are
// half-open, as everywhere in the platform: right and bottom lie one past the
// last pixel.
#pragma once
#include "platform/gdi/geometry.h"

class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    constexpr CSize(SIZE s) : SIZE(s) {}

    constexpr bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    // Two of a kind compare without a conversion, so the reversed form of the
    // one above is no rival.
    constexpr bool operator==(const CSize& o) const { return *this == static_cast<const SIZE&>(o); }
    constexpr CSize operator+(SIZE o) const { return CSize(cx + o.cx, cy + o.cy); }
    constexpr CSize operator-(SIZE o) const { return CSize(cx - o.cx, cy - o.cy); }
    constexpr CSize operator-() const { return CSize(-cx, -cy); }
    // clang-format off
    constexpr CSize& operator+=(SIZE o) { cx += o.cx; cy += o.cy; return *this; }
    constexpr CSize& operator-=(SIZE o) { cx -= o.cx; cy -= o.cy; return *this; }
    // clang-format on
};

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x_, int y_) : POINT{x_, y_} {}
    constexpr CPoint(POINT p) : POINT(p) {}
    // A point packed in an LPARAM as mouse messages carry it: signed 16-bit x low, y high.
    explicit constexpr CPoint(LPARAM packed)
        : POINT{SHORT(LOWORD(uintptr_t(packed))), SHORT(HIWORD(uintptr_t(packed)))} {}

    constexpr void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    constexpr void Offset(POINT p) { Offset(p.x, p.y); }
    constexpr void Offset(SIZE s) { Offset(s.cx, s.cy); }

    constexpr bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    constexpr bool operator==(const CPoint& o) const { return *this == static_cast<const POINT&>(o); }
    constexpr CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    constexpr CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    constexpr CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    constexpr CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    constexpr CPoint operator-() const { return CPoint(-x, -y); }
    // clang-format off
    constexpr CPoint& operator+=(SIZE s) { Offset(s); return *this; }
    constexpr CPoint& operator-=(SIZE s) { Offset(-s.cx, -s.cy); return *this; }
    constexpr CPoint& operator+=(POINT p) { Offset(p); return *this; }
    constexpr CPoint& operator-=(POINT p) { Offset(-p.x, -p.y); return *this; }
    // clang-format on
};

class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& rc) : RECT(rc) {}
    constexpr CRect(const RECT* rc) : RECT(*rc) {}
    constexpr CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    constexpr CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return CSize(Width(), Height()); }
    constexpr CPoint TopLeft() const { return CPoint(left, top); }
    constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
    constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Empty: no area (width or height not positive). Null: all four zero.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    // clang-format off
    constexpr void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    // clang-format on
    constexpr void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    constexpr void CopyRect(const RECT* rc) { *static_cast<RECT*>(this) = *rc; }
    constexpr bool EqualRect(const RECT* rc) const { return *this == *rc; }

    // clang-format off
    constexpr void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    // clang-format on
    constexpr void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    constexpr void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // clang-format off
    constexpr void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    // clang-format on
    constexpr void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // clang-format off
    constexpr void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // clang-format on
    constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    constexpr void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    constexpr void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    // Swaps left/right and top/bottom where they are the wrong way round.
    constexpr void NormalizeRect() {
        // clang-format off
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
        // clang-format on
    }

    // Both set this rectangle empty and return false when the result is empty.
    bool IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b) != FALSE; }
    bool UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b) != FALSE; }

    constexpr bool operator==(const RECT& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator==(const CRect& o) const { return *this == static_cast<const RECT&>(o); }
    // clang-format off
    constexpr CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    constexpr CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    constexpr CRect& operator+=(POINT p) { OffsetRect(p); return *this; }
    constexpr CRect& operator-=(POINT p) { OffsetRect(-p.x, -p.y); return *this; }
    CRect operator&(const RECT& o) const { CRect r; r.IntersectRect(this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; r.UnionRect(this, &o); return r; }
    // clang-format on

    // Where a RECT* is taken (GetClientRect(&rc) works as well through the base).
    constexpr operator LPRECT() { return this; }
    constexpr operator LPCRECT() const { return this; }
};
