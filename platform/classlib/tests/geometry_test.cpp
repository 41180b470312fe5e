/*
 * Checks the rectangle, point and size helpers. Rectangles are half-open, so their right and
 * bottom edges lie outside them, and edits move the edges in place. The types also convert to and
 * from the platform's RECT and packed LPARAM forms.
 */
#include "platform/classlib/geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(GeometryTest, RectMeasuresHalfOpen) {
    CRect rc(10, 20, 110, 70);
    EXPECT_EQ(rc.Width(), 100);
    EXPECT_EQ(rc.Height(), 50);
    // The centre is the midpoint of each pair of edges: (10+110)/2 = 60 and (20+70)/2 = 45.
    EXPECT_EQ(rc.CenterPoint(), CPoint(60, 45));
    EXPECT_TRUE(rc.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(rc.PtInRect(CPoint(110, 20)));  // right edge excluded
    EXPECT_FALSE(rc.PtInRect(CPoint(10, 70)));   // bottom edge excluded
    EXPECT_EQ(rc.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(rc.BottomRight(), CPoint(110, 70));
    EXPECT_EQ(rc.Size(), CSize(100, 50));
}

TEST(GeometryTest, RectEdits) {
    CRect rc(0, 0, 10, 10);
    rc.OffsetRect(5, 5);
    EXPECT_EQ(rc, CRect(5, 5, 15, 15));
    rc.InflateRect(2, 3);
    // Inflating by (2, 3) moves left and right out by 2 and top and bottom out by 3, so
    // (5,5,15,15) becomes (3,2,17,18).
    EXPECT_EQ(rc, CRect(3, 2, 17, 18));
    rc.DeflateRect(2, 3);
    EXPECT_EQ(rc, CRect(5, 5, 15, 15));
    rc += CPoint(1, 1);
    EXPECT_EQ(rc, CRect(6, 6, 16, 16));
    CRect reversed(10, 10, 0, 0);
    EXPECT_TRUE(reversed.IsRectEmpty());
    reversed.NormalizeRect();
    EXPECT_EQ(reversed, CRect(0, 0, 10, 10));
    EXPECT_TRUE(CRect().IsRectNull());
}

TEST(GeometryTest, IntersectAndUnion) {
    CRect a(0, 0, 10, 10), b(5, 5, 20, 20), c(30, 30, 40, 40);
    EXPECT_EQ(a & b, CRect(5, 5, 10, 10));
    EXPECT_EQ(a | b, CRect(0, 0, 20, 20));
    CRect none;
    // Disjoint rectangles make IntersectRect fail and leave the result all zero.
    EXPECT_FALSE(none.IntersectRect(&a, &c));
    EXPECT_TRUE(none.IsRectNull());
}

TEST(GeometryTest, PassesAsThePlatformTypes) {
    CRect rc(1, 2, 3, 4);
    LPRECT p = rc;
    EXPECT_EQ(p->bottom, 4);
    RECT plain = rc;
    EXPECT_EQ(CRect(&plain), rc);
    // A pen position packed as mouse messages carry it, negative x included.
    CPoint pt(LPARAM(MAKELONG(WORD(-3), 7)));
    // WORD(-3) sits in the low half as 0xFFFD, and the point sign-extends it back to -3.
    EXPECT_EQ(pt, CPoint(-3, 7));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    EXPECT_EQ(CPoint(5, 5) + CSize(1, 2), CPoint(6, 7));
}

}  // namespace
