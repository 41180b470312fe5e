/*
 * Checks the rectangle helpers by their arithmetic on fixed numbers, then draws into a white 64 by
 * 32 memory bitmap and reads back pixels and recorded GDI calls. The Drawing fixture's SetUp and
 * TearDown bracket each drawing test, so every one starts from an all-white surface.
 */
#include <gtest/gtest.h>

#include "sheetapp/grid/drawutil.h"
#include "platform/gdi/testing.h"

namespace {

TEST(Rects, Arithmetic) {
    RECT a, b, r;
    RectSet(a, 0, 0, 10, 10);
    RectSet(b, 5, 5, 20, 20);
    RectIntersect(r, a, b);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 10);
    RectUnion(r, a, b);
    EXPECT_EQ(RectWidth(r), 20);
    EXPECT_EQ(RectHeight(r), 20);
    EXPECT_TRUE(RectsOverlap(a, b));
    RectSet(b, 10, 0, 20, 10);  // touching edges do not overlap
    EXPECT_FALSE(RectsOverlap(a, b));
    // Right and bottom edges are exclusive: with a running from 0 to 10, an x of 10 lies outside
    // it.
    EXPECT_TRUE(RectContains(a, 0, 0));
    EXPECT_FALSE(RectContains(a, 10, 5));
    // Each side moves in by 2 horizontally and 3 vertically, so 0..10 becomes 2..8 across and 3..7
    // down.
    RectDeflate(a, 2, 3);
    EXPECT_EQ(a.left, 2);
    EXPECT_EQ(a.top, 3);
    EXPECT_EQ(a.right, 8);
    EXPECT_EQ(a.bottom, 7);
}

TEST(Rects, FrameHit) {
    RECT r;
    RectSet(r, 10, 10, 100, 50);
    EXPECT_TRUE(RectFrameHit(r, 101, 30, 3));  // 2 pixels outside the right edge
    EXPECT_FALSE(RectFrameHit(r, 95, 30, 3));  // 4 pixels inside it
    // With a width of 3 around right edge 100, both 97 and 101 hit, while 95 and 104 miss.
    EXPECT_TRUE(RectFrameHit(r, 97, 30, 3));
    EXPECT_FALSE(RectFrameHit(r, 104, 30, 3));
    EXPECT_FALSE(RectFrameHit(r, 50, 30, 3));
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(64, 32, 1, 32, nullptr);  // colour, unlike a bitmap compatible with a fresh memory DC
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 64, 32};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override {
        // The old object is selected back before DeleteObject, because GDI does not delete a
        // bitmap that is still selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(Drawing, HeaderBox) {
    gdi::testing::ScopedTestFont font;
    gdi::testing::ScopedRecorder recorder;
    RECT r{0, 0, 40, 20};
    DrawHeaderBox(dc, r, u"B");
    auto records = recorder.Take();
    ASSERT_FALSE(records.empty());
    bool textSeen = false;
    for (const auto& rec : records)
        if (rec.kind == gdi::testing::DrawKind::Text) {
            textSeen = true;
            EXPECT_EQ(rec.text, u"B");
            EXPECT_EQ(rec.format, UINT(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
        }
    EXPECT_TRUE(textSeen);
    // The box's last column (39) and last row (19) are drawn black, and its inside is grey.
    EXPECT_EQ(GetPixel(dc, 39, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 19), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 40, 5), RGB(255, 255, 255));  // nothing beyond the box
}

TEST_F(Drawing, InvertAndMissingBitmap) {
    RECT r{2, 2, 6, 6};
    RectInvert(dc, r);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));
    // The point (6,6) lies past the exclusive right and bottom edges of r, so it stays white.
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(255, 255, 255));
    size_t live = gdi::testing::LiveObjectCount();
    BlitBitmap(dc, nullptr, 0, 0, 1, 4242);  // no such resource: nothing drawn, nothing leaked
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(gdi::testing::LiveObjectCount(), live);
}

}  // namespace
