/*
 * Tests grid painting by recording drawing calls during a repaint and reading screen pixels
 * through the fixture's harness. PaintTest's helpers make styles from the default one, commit cell
 * entries, keep only the texts drawn with DrawTextW, and turn column and row indices into pixel
 * edges, so each test can compare drawn rectangles with cell edges. The tests cover text overflow,
 * alignment, fill, hidden zeros, zoom-scaled fonts, autofit, borders, gridlines and how the
 * selection shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/edit/autofit.h"
#include "lumo_fixture.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/view.h"

namespace {

using gdi::testing::DrawKind;
using gdi::testing::DrawRecord;

// The test font gives every character this same width, so an expected text width is its character
// count times kAdvance.
constexpr int kAdvance = gdi::testing::kTestFontAdvance;

class PaintTest : public LumoTest {
protected:
    // A style made from the default one.
    int Style(const std::function<void(CellStyle&)>& change) {
        // Copies style 0, lets the caller change the copy, and returns the index InternStyle gives
        // for it.
        CellStyle s = StyleAt(app->doc->styles, 0);
        change(s);
        return InternStyle(app->doc->styles, s);
    }
    void Put(int column, int row, const std::u16string& text, int style = -1) {
        // A negative style keeps the cell's current style; a given one is set before the commit so
        // the entry is committed with it.
        if (style >= 0) SheetSetCellStyle(Sheet(), column, row, style);
        // Reads the cell's style back, so CommitCellEntry gets the style now in effect.
        const CellStyle s = StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row));
        // A commit that does not return 1 fails the test and leaves Put at once.
        ASSERT_EQ(CommitCellEntry(*app, column, row, text, s), 1);
    }
    // The texts drawn by a full repaint.
    std::vector<DrawRecord> PaintTexts() {
        gdi::testing::ScopedRecorder recorder;
        Repaint();
        std::vector<DrawRecord> texts;
        for (DrawRecord& r : recorder.Take())
            if (r.kind == DrawKind::Text && r.call == "DrawTextW" && !r.text.empty()) texts.push_back(r);
        return texts;
    }
    const DrawRecord* Find(const std::vector<DrawRecord>& records, const std::u16string& text) {
        // Gives the first record whose text matches exactly, or nullptr; the pointer is only valid
        // while `records` lives.
        auto it = std::find_if(records.begin(), records.end(), [&](const DrawRecord& r) { return r.text == text; });
        return it == records.end() ? nullptr : &*it;
    }
    int Left(int column) { return ColumnLeftX(*app, column, false); }
    int Top(int row) { return RowTopY(*app, row, false); }
    // Whether any pixel of the cell's middle band, from x1 to x2, is dark.
    bool DarkBetween(int x1, int x2, int row) {
        // Scans x from x1 up to x2 (excluded) and y from 4 to 13 pixels below the row's top; dark
        // means a red channel under 100, so black text counts and a white background does not.
        for (int x = x1; x < x2; ++x)
            for (int y = Top(row) + 4; y < Top(row) + 14; ++y)
                if (GetRValue(harness.Pixel(x, y)) < 100) return true;
        return false;
    }
};

TEST_F(PaintTest, LongTextOverflowsIntoEmptyCellsUpToTheNextValue) {
    const std::u16string text = u"Quarterly revenue by region and product";
    Put(0, 0, text);
    auto texts = PaintTexts();
    const DrawRecord* drawn = Find(texts, text);
    ASSERT_NE(drawn, nullptr);
    // The text starts 2 pixels inside A's left edge, the cell margin.
    EXPECT_EQ(drawn->rect.left, Left(0) + 2);
    // The text reaches more than 10 pixels past C's left edge, so it runs across the empty B1.
    EXPECT_GT(drawn->rect.right, Left(2) + 10);
    EXPECT_TRUE(DarkBetween(Left(2) + 1, Left(2) + 20, 0));

    // A value in C1 stops the overflow, but A1's text still reaches into B1.
    Put(2, 0, u"5");
    PaintTexts();
    EXPECT_TRUE(DarkBetween(Left(1) + 1, Left(1) + 20, 0));
    EXPECT_FALSE(DarkBetween(Left(2), Left(2) + 30, 0));  // cut at C1's left edge
}

TEST_F(PaintTest, ATextScrolledAwayStillOverflowsIntoThePane) {
    const std::u16string text = u"A very long title that spans many columns of the sheet";
    Put(0, 0, text);
    // With C as the first column shown, A1 lies left of the pane, yet its text must still be
    // drawn, starting left of the grid rectangle.
    SetTopLeft(*app, 2, 0);  // A and B scrolled away
    const auto texts = PaintTexts();
    const DrawRecord* drawn = Find(texts, text);
    ASSERT_NE(drawn, nullptr);
    EXPECT_LT(drawn->rect.left, app->layout.gridRect.left);
    EXPECT_TRUE(DarkBetween(app->layout.gridRect.left + 1, app->layout.gridRect.left + 30, 0));
}

TEST_F(PaintTest, NumbersStayInsideTheirCell) {
    Put(0, 0, u"123456789012345678");
    Put(0, 1, u"42");
    auto texts = PaintTexts();
    for (const DrawRecord& r : texts) {
        // Checks only records whose top lies in rows 1 and 2.
        if (r.rect.top < Top(0) || r.rect.top >= Top(2)) continue;
        EXPECT_LE(r.rect.right, Left(1)) << std::string(r.text.begin(), r.text.end());
    }
    const DrawRecord* small = Find(texts, u"42");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->rect.right, Left(1) - 2);  // right-aligned
}

TEST_F(PaintTest, AlignmentsOfTextsTooWideForTheirCell) {
    // The variable names call alignment 3 right and alignment 2 centre.
    const int right = Style([](CellStyle& s) { SetStyleHAlign(s, 3); });
    const int centre = Style([](CellStyle& s) { SetStyleHAlign(s, 2); });
    const std::u16string wide = u"much wider than one cell";
    Put(0, 0, wide, right);
    Put(0, 2, wide, centre);
    Put(0, 4, u"ok", centre);
    auto texts = PaintTexts();
    const DrawRecord* r = nullptr;
    for (const DrawRecord& t : texts)
        if (t.text == wide && t.rect.top < Top(1)) r = &t;
    ASSERT_NE(r, nullptr);
    // A right-aligned text wider than its cell still starts at the cell's left margin.
    EXPECT_EQ(r->rect.left, Left(0) + 2);  // from the cell's left edge
    const DrawRecord* c = nullptr;
    for (const DrawRecord& t : texts)
        if (t.text == wide && t.rect.top >= Top(2)) c = &t;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rect.left, Left(0) + 2);  // drawn left-aligned, overflowing
    EXPECT_GT(c->rect.right, Left(1));
    const DrawRecord* ok = Find(texts, u"ok");
    ASSERT_NE(ok, nullptr);
    // A centred text is offset by half the space its characters leave in the interior between both
    // 2-pixel margins: with an interior of 60 and an advance of 8, that is (60 - 16) / 2 = 22.
    EXPECT_EQ(ok->rect.left, Left(0) + 2 + (Left(1) - 2 - (Left(0) + 2) - 2 * kAdvance) / 2);
}

TEST_F(PaintTest, FillAlignmentRepeatsTheTextAcrossTheCell) {
    Put(1, 1, u"-", Style([](CellStyle& s) { SetStyleHAlign(s, 4); }));
    auto texts = PaintTexts();
    auto it = std::find_if(texts.begin(), texts.end(), [](const DrawRecord& r) { return r.text[0] == u'-'; });
    ASSERT_NE(it, texts.end());
    // The width between the cell's two 2-pixel margins.
    const int available = (Left(2) - 2) - (Left(1) + 2);
    EXPECT_EQ(it->text.find_first_not_of(u'-'), std::u16string::npos);
    // The fill uses the fewest copies that cover the width: with 60 pixels and an advance of 8
    // that is 8 copies, as 64 is at least 60 and 56 is less.
    EXPECT_GE(int(it->text.size()) * kAdvance, available);
    EXPECT_LT(int(it->text.size() - 1) * kAdvance, available);
}

TEST_F(PaintTest, HiddenZerosKeepTheirFill) {
    const int yellow = Style([](CellStyle& s) {
        SetStylePattern(s, 1);
        SetStylePatternColor(s, 13);
    });
    Put(0, 0, u"0", yellow);
    // With zeros hidden, the "0" must not be drawn while the cell's fill is still painted.
    Sheet().showZeros = 0;
    gdi::testing::ScopedRecorder recorder;
    Repaint();
    bool zeroDrawn = false;
    for (const DrawRecord& r : recorder.Take())
        if (r.kind == DrawKind::Text && r.text == u"0" && r.rect.top >= app->layout.gridRect.top) zeroDrawn = true;
    EXPECT_FALSE(zeroDrawn);
    EXPECT_EQ(harness.Pixel(Left(0) + 20, Top(0) + 8), RGB(255, 255, 0));
}

TEST_F(PaintTest, CellFontsFollowTheZoom) {
    Put(0, 0, u"x");
    struct Case {
        int zoom, height;
    } cases[] = {{100, 14}, {80, 12}, {85, 11}, {50, 8}};  // 14 pixels at 100 (200 twips)
    // Each case sets the sheet's zoom and expects the font height the cell text is drawn with.
    for (const Case& c : cases) {
        Sheet().zoom = c.zoom;
        const auto texts = PaintTexts();
        const DrawRecord* drawn = Find(texts, u"x");
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->font.lfHeight, c.height) << c.zoom;
    }
}

// Autofit hands the host a font already scaled to the zoom: measured once
// more at the zoom, a column fitted at 200 percent came out twice as wide.
TEST_F(PaintTest, AutofitGivesTheSameWidthAtEveryZoomFrom85) {
    gdi::testing::UseTestFont(false);  // the test font has one advance at every size
    Put(0, 0, u"A text autofit measures");
    Sheet().zoom = 100;
    const int atFull = SheetAutofitColumn(Sheet(), 0);
    // The width at 100 percent is the baseline; the other zooms must come within 3 pixels of it.
    EXPECT_GT(atFull, 100);
    for (int zoom : {85, 150, 200}) {
        Sheet().zoom = zoom;
        EXPECT_NEAR(SheetAutofitColumn(Sheet(), 0), atFull, 3) << zoom;
    }
}

TEST_F(PaintTest, EveryBorderIsOneBlackPixel) {
    const int style = Style([](CellStyle& s) {
        SetStyleBottomBorder(s, 5);        // thick
        SetStyleBottomBorderColor(s, 10);  // red
        SetStyleLeftBorder(s, 4);          // dotted
        SetStyleLeftBorderColor(s, 12);    // blue
    });
    SheetSetCellStyle(Sheet(), 1, 1, style);
    gdi::testing::ScopedRecorder recorder;
    Repaint();
    int black = 0;
    for (const DrawRecord& r : recorder.Take()) {
        // Counts black PatBlt calls only; each must be one pixel wide or high, whatever the
        // border's kind or colour.
        if (r.call != "PatBlt" || r.colour != RGB(0, 0, 0)) continue;
        ++black;
        EXPECT_TRUE(r.rect.right - r.rect.left == 1 || r.rect.bottom - r.rect.top == 1);
    }
    EXPECT_EQ(black, 2);  // B2's left and bottom edges
}

TEST_F(PaintTest, AFilledCellHasNoGridlines) {
    const int filled = Style([](CellStyle& s) {
        SetStylePattern(s, 1);
        SetStylePatternColor(s, 13);
    });
    SheetSetCellStyle(Sheet(), 1, 1, filled);
    gdi::testing::ScopedRecorder recorder;
    Repaint();
    // Gridlines are PatBlt calls in the button-face system colour.
    const COLORREF grid = GetSysColor(COLOR_BTNFACE);
    // B2's right gridline lies at the column after it minus one pixel, its bottom one at the next
    // row's top minus one.
    const int b2Right = Left(2) - 1, b2Bottom = Top(2) - 1;
    bool b2Lines = false, a2Line = false;
    for (const DrawRecord& r : recorder.Take()) {
        if (r.call != "PatBlt" || r.colour != grid) continue;
        if (r.rect.left == b2Right && r.rect.top == Top(1)) b2Lines = true;
        if (r.rect.top == b2Bottom && r.rect.left == Left(1)) b2Lines = true;
        // A2's right gridline, the pixel column just left of B.
        if (r.rect.left == Left(1) - 1 && r.rect.top == Top(1)) a2Line = true;
    }
    EXPECT_FALSE(b2Lines);
    EXPECT_TRUE(a2Line);  // the neighbour keeps its own
}

TEST_F(PaintTest, MovingTheActiveCellInsideTheSelectionRepaintsNoCell) {
    Put(0, 0, u"1");
    Put(1, 1, u"2");
    SelectRange(*app, PackedCell{0, 0}, PackedCell{1, 1}, Sheet().selection, kSelectExtend, false);
    // Pumps first, so the recorder sees only what the selection change draws.
    harness.PumpUntilIdle();
    gdi::testing::ScopedRecorder recorder;
    // The active cell moves inside the selected range, and only the selection is asked to redraw,
    // so inversions must appear and no text.
    Sheet().selection.active = PackedCell{1, 1};
    InvalidateView(*app, kRedrawSelection);
    int inversions = 0;
    for (const DrawRecord& r : recorder.Take()) {
        EXPECT_NE(r.kind, DrawKind::Text) << "a cell was repainted";
        if (r.kind == DrawKind::Invert) ++inversions;
    }
    EXPECT_GT(inversions, 0);
}

TEST_F(PaintTest, TheSelectionShowsInvertedWithTheActiveCellInItsOwnColours) {
    SelectRange(*app, PackedCell{0, 0}, PackedCell{2, 1}, Sheet().selection, kSelectExtend, false);
    harness.PumpUntilIdle();
    // The active cell keeps its own white, while the other selected cells show inverted from white
    // to black.
    const int inA1 = Left(0) + 10, inB3 = Left(1) + 10;
    EXPECT_EQ(harness.Pixel(inA1, Top(0) + 8), RGB(255, 255, 255));          // active cell
    EXPECT_EQ(harness.Pixel(inB3, Top(2) + 8), RGB(0, 0, 0));                // inverted white
    EXPECT_EQ(harness.Pixel(Left(2) + 10, Top(0) + 8), RGB(255, 255, 255));  // outside
}

}  // namespace
