// View layout and grid geometry: where the parts of the main window lie, and
// the mapping between pixels and the cells of the active sheet, with its
// zoom and frozen panes. Nothing is cached: every call reads the sheet.
//
// Display order: with frozen columns, the first to the last frozen column,
// then the left column onwards; otherwise the left column onwards. Rows
// likewise with the top row. Columns between the last frozen one and the
// left column are not shown.
#pragma once
#include "engine/model/value.h"
#include "platform/user/user.h"
#include "sheetapp/window/uielement.h"

struct View;

// The formula bar's height (the scroll bars' thickness, kScrollBarSize, is
// the bottom strip's, uielement.h).
constexpr int kFormulaBarHeight = 17;
// Header sizes at zoom 100 (the row header widens for long row numbers).
constexpr int kRowHeaderWidth = 26;
constexpr int kColumnHeaderHeight = 14;
// Limits of the split box's left edge while it is dragged.
constexpr int kSplitBoxMinLeft = 32;
constexpr int kSplitBoxRightMargin = 47;

// n × the active sheet's zoom / 100, truncated (n itself without a sheet).
int ZoomX(const View& view, int n);
int ZoomY(const View& view, int n);

// Fills the layout rectangles from the client rectangle. keep = true
// recomputes only the bottom strip, the split box (clamped), the scroll bars
// and the grid.
void ComputeLayout(View& view, const RECT& client, bool keep);
// The row header is as wide as the largest row number it shows needs (never
// narrower than its zoomed width); after a scroll that changes this the
// layout is computed again. True when it was.
bool FitRowHeader(View& view);

int ColumnFromX(const View& view, int x);
int RowFromY(const View& view, int y);
PackedCell CellFromPoint(const View& view, POINT point);
int ColumnLeftX(const View& view, int column, bool unbounded);
int RowTopY(const View& view, int row, bool unbounded);
POINT CellTopLeft(const View& view, int column, int row);
// Zoomed width of columns first .. last - 1 (0 when first >= last).
int ColumnsWidth(const View& view, int first, int last);
int RowsHeight(const View& view, int first, int last);
bool IsCellVisible(const View& view, int column, int row);
int LastVisibleColumn(const View& view);
int LastVisibleRow(const View& view);
// The smallest left column (top row) from which the column (row) lies
// wholly inside the grid beside the frozen pane; margin keeps the start of
// the next one in view too where it fits. A column wider than the grid gives itself.
int LowestLeftColumnShowing(const View& view, int column, bool margin);
int LowestTopRowShowing(const View& view, int row, bool margin);
int VisibleColumnCount(const View& view, int from);
int VisibleRowCount(const View& view, int from);
CellRange VisibleRange(const View& view);
CellRange VisibleRangeWithFrozen(const View& view);
CellRange FrozenCornerRange(const View& view);
CellRange FrozenColumnsRange(const View& view);
CellRange FrozenRowsRange(const View& view);
// 1 with the range's rectangle on screen when part of it is displayed
// (corners beyond the grid lie 5 pixels outside it); 0 otherwise.
int RangeRect(const View& view, const CellRange& range, RECT& out);
CellRange RangeFromRect(const View& view, const RECT& rect);
