/*
 * Paints the autofilter buttons across the filter's header row and finds which button a client
 * point falls on. Drawing and hit testing share one geometry: a button hugs the right edge of its
 * column and is as wide as the column and as tall as the row, each up to 14 pixels. A change to
 * one must be matched in the other.
 */
#include "sheetapp/grid/filterbuttons.h"

#include <algorithm>

#include "engine/edit/autofilter.h"
#include "engine/model/sheet.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/view_screen.h"
#include "sheetapp/window/layout.h"

namespace {

constexpr int kButtonMax = 14;
constexpr COLORREF kArrowActive = 0xFF0000;  // blue

// The zoomed size of a filter button over a cell of the given size.
int ButtonSize(int cellSize) { return std::min(cellSize, kButtonMax); }

}  // namespace

void DrawFilterButtons(View& view, HDC dc, int first, int last, const RECT& row) {
    const Worksheet& sheet = *ActiveSheetOf(BookOf(view));
    const AutoFilter& filter = sheet.filter;
    const int height = ButtonSize(row.bottom - row.top);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = GetCurrentObject(dc, OBJ_BRUSH);
    int right = row.left;
    for (int c = first; c <= last; ++c) {
        const int columnWidth = ZoomX(view, SheetVisibleColumnPixels(sheet, c));
        right += columnWidth;
        // The right edge is advanced before any column is skipped, so columns outside the filter
        // range still keep later buttons aligned. A hidden column (zero width) gets no button.
        if (c < filter.range.col1 || c > filter.range.col2 || columnWidth == 0) continue;
        const int width = ButtonSize(columnWidth);
        const RECT button{right - width, row.top, right, row.top + height};
        SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
        Rectangle(dc, button.left, button.top, button.right, button.bottom);
        // Criteria are indexed from the filter's first column. A column with no entry is treated
        // as showing all rows and gets a black arrow.
        const FilterCriteria* criteria =
            filter.criteria.InRange(c - filter.range.col1) ? &filter.criteria[c - filter.range.col1] : nullptr;
        const COLORREF colour = criteria && criteria->kind != kFilterAll ? kArrowActive : RGB(0, 0, 0);
        // The arrow is a downward triangle 3 to 9 pixels in from the button's left edge. x clamps
        // each point inside the button: with a 6-pixel column, x(9) becomes button.right - 1.
        const auto x = [&](int dx) { return std::min<int>(button.left + dx, button.right - 1); };
        const POINT arrow[3] = {{x(3), button.top + 4}, {x(9), button.top + 4}, {x(6), button.top + 7}};
        HBRUSH fill = CreateSolidBrush(colour);
        HPEN edge = CreatePen(PS_SOLID, 1, colour);
        SelectObject(dc, fill);
        HGDIOBJ framePen = SelectObject(dc, edge);
        Polygon(dc, arrow, 3);
        // The created pen and brush are deselected before they are deleted, on every pass, so no
        // GDI object outlives its column.
        SelectObject(dc, framePen);
        SelectObject(dc, oldBrush);
        DeleteObject(edge);
        DeleteObject(fill);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

int FilterButtonHitTest(const View& view, POINT point) {
    const Worksheet* sheet = ActiveSheetOf(BookOf(view));
    // Returns -1 when there is no active sheet, the filter is off, or the point lies outside the
    // grid.
    if (!sheet || !sheet->filter.on || !PtInRect(&ScreenOf(view).layout.gridRect, point)) return -1;
    const CellRange& range = sheet->filter.range;
    const PackedCell cell = CellFromPoint(view, point);
    if (cell.row != range.row1 || cell.col < range.col1 || cell.col > range.col2) return -1;
    const int columnWidth = ZoomX(view, SheetVisibleColumnPixels(*sheet, cell.col));
    const int right = ColumnLeftX(view, cell.col, false) + columnWidth;
    const int top = RowTopY(view, cell.row, false);
    const int height = ButtonSize(ZoomY(view, SheetVisibleRowPixels(*sheet, cell.row)));
    // Only the top-right square of the header cell counts. A 64-pixel column whose right edge is
    // at 200 accepts x from 186 to 200.
    if (point.x < right - ButtonSize(columnWidth) || point.x > right || point.y > top + height) return -1;
    return cell.col;
}
