/*
 * Clears a worksheet range in three ways, each starting from the range clamped to the grid and
 * returning at once when it is inverted. A cell can show its own style, its row's or its column's.
 * Whole rows and whole columns therefore have their row records and ColumnInfo reset. The clear
 * functions then walk the cells where a row or column style still reaches into the range and store
 * an explicit style 0 there. SheetClearAll calls SheetEraseRange, which calls
 * SheetResetWholeRowsColumns, so the reset always comes first.
 */
#include "engine/edit/clearing.h"

#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"

namespace {

// Only the outer edges are clamped, so a range wholly off the grid stays inverted for
// IsEmptyRange: rows -5..-2 become 0..-2.
CellRange Clamped(const CellRange& r) {
    CellRange c = r;
    if (c.row1 < 0) c.row1 = 0;
    if (c.col1 < 0) c.col1 = 0;
    if (c.row2 > kLastRow) c.row2 = kLastRow;
    if (c.col2 > kLastColumn) c.col2 = kLastColumn;
    return c;
}

bool IsEmptyRange(const CellRange& r) { return r.row1 > r.row2 || r.col1 > r.col2; }

bool HasRowStyle(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    return rec && rec->style > 0;
}

// The lowest and highest columns of the range that carry a column style;
// false when none does.
bool ColumnStyleSpan(const Worksheet& sheet, const CellRange& r, int& low, int& high) {
    low = high = -1;
    // Columns past the stored column table carry no style, so the scan stops at its size; the span
    // can include unstyled columns between low and high, which callers test cell by cell.
    for (int c = r.col1; c <= r.col2 && c < sheet.columns.columns.size; ++c) {
        if (sheet.columns.columns[c].style == 0) continue;
        if (low < 0) low = c;
        high = c;
    }
    return low >= 0;
}

// An empty cell with the default style, so that no row or column style shows
// through.
void PutDefaultStyledEmpty(Worksheet& sheet, int column, int row) {
    CellRecord cell;
    cell.style = 0;
    SheetStoreCell(sheet, column, row, cell);
}

// Gives a cell style 0 and keeps its value where it is.
void PutStyleZero(Worksheet& sheet, int column, int row) {
    CellRecord cell;
    // The cell is copied first so that its value, or formula, survives; only the style field
    // changes.
    SheetCopyCell(sheet, column, row, cell);
    cell.style = 0;
    SheetPutCell(sheet, column, row, cell, false);
}

template <class F>
void ForEachColumnIn(int first, int last, F f) {
    for (int c = first; c <= last; ++c) f(c);
}

}  // namespace

void SheetResetWholeRowsColumns(Worksheet& sheet, const CellRange& range) {
    const CellRange r = Clamped(range);
    if (IsEmptyRange(r)) return;
    if (IsWholeColumns(r)) ResetColumnsInfo(sheet.columns, uint16_t(r.col1), uint16_t(r.col2));
    if (SpansAllColumns(r)) {
        // Starting from row1 - 1 lets row1 itself be the first row visited; rows are reached only
        // through SheetNextRow.
        for (int row = SheetNextRow(sheet, r.row1 - 1); row <= r.row2; row = SheetNextRow(sheet, row)) {
            RowRecord* rec = SheetRowRecord(sheet, row);
            rec->style = 0;
            rec->flags = 0;
            rec->height = sheet.defaultRowHeight;
        }
    }
}

void SheetEraseRange(Worksheet& sheet, const CellRange& range) {
    const CellRange r = Clamped(range);
    if (IsEmptyRange(r)) return;
    SheetResetWholeRowsColumns(sheet, r);
    RangeIter it;
    RangeIterInit(it, &sheet, r, false);
    CellRecord cell;
    while (RangeIterNextUsed(it, cell)) SheetStoreCell(sheet, it.column, it.row, CellRecord{});
}

void SheetClearAll(Worksheet& sheet, const CellRange& range) {
    const CellRange r = Clamped(range);
    if (IsEmptyRange(r)) return;
    // After the erase, whole columns have already lost their column styles, so the span below only
    // finds styles of columns that still keep them.
    SheetEraseRange(sheet, r);
    int low, high;
    const bool columnStyles = ColumnStyleSpan(sheet, r, low, high);
    // A whole sheet leaves no row or column style outside it that could show through.
    if (IsWholeSheet(r)) return;

    auto clearColumnStyled = [&](int row) {
        if (!columnStyles) return;
        for (int c = low; c <= high; ++c)
            if (SheetCellStyle(sheet, c, row) != 0) PutDefaultStyledEmpty(sheet, c, row);
    };
    if (IsWholeColumns(r)) {
        // Whole columns keep the row styles, which cross every column, so in each stored row with
        // a row style every column of the range gets an explicit default.
        for (int row = SheetNextRow(sheet, -1); row < kRowCount; row = SheetNextRow(sheet, row))
            if (HasRowStyle(sheet, row))
                ForEachColumnIn(r.col1, r.col2, [&](int c) { PutDefaultStyledEmpty(sheet, c, row); });
    } else if (SpansAllColumns(r)) {
        // Whole rows lost their row styles, but column styles still reach into them.
        for (int row = r.row1; row <= r.row2; ++row) clearColumnStyled(row);
    } else {
        for (int row = r.row1; row <= r.row2; ++row) {
            // A row style covers every column of the range; otherwise only the column-styled
            // columns need covering.
            if (HasRowStyle(sheet, row))
                ForEachColumnIn(r.col1, r.col2, [&](int c) { PutDefaultStyledEmpty(sheet, c, row); });
            else clearColumnStyled(row);
        }
    }
}

void SheetClearFormats(Worksheet& sheet, const CellRange& range) {
    const CellRange r = Clamped(range);
    if (IsEmptyRange(r)) return;
    const bool wholeRows = SpansAllColumns(r);
    const bool wholeColumns = IsWholeColumns(r);
    if (wholeRows) {
        for (int row = SheetNextRow(sheet, r.row1 - 1); row <= r.row2; row = SheetNextRow(sheet, row)) {
            RowRecord* rec = SheetRowRecord(sheet, row);
            rec->style = 0;
            // Rows with a custom height keep it; the others go back to the sheet's default.
            if (!(rec->flags & kRowCustomHeight)) rec->height = sheet.defaultRowHeight;
        }
    }
    // Found before the column styles go: whole rows clear the cells below them.
    int low, high;
    const bool columnStyles = ColumnStyleSpan(sheet, r, low, high);
    if (wholeColumns) {
        for (int c = r.col1; c <= r.col2 && c < sheet.columns.columns.size; ++c)
            if (sheet.columns.columns[c].style != 0) SetColumnsStyle(sheet.columns, uint16_t(c), uint16_t(c), 0);
    }

    if (wholeRows) {
        RangeIter it;
        CellRecord cell;
        RangeIterInit(it, &sheet, r, false);
        while (RangeIterNextUsed(it, cell))
            if (cell.style != 0) PutStyleZero(sheet, it.column, it.row);
        // When the range is also whole columns (the whole sheet), the column styles are already
        // gone and nothing shows through.
        if (!wholeColumns && columnStyles)
            for (int row = r.row1; row <= r.row2; ++row)
                for (int c = low; c <= high; ++c)
                    if (SheetCellStyle(sheet, c, row) != 0) PutStyleZero(sheet, c, row);
        return;
    }
    if (wholeColumns) {
        for (int row = SheetNextRow(sheet, -1); row < kRowCount; row = SheetNextRow(sheet, row)) {
            // In a row with a row style any cell can show it, so the effective style decides;
            // otherwise only used cells with an own style need clearing.
            const bool rowStyle = HasRowStyle(sheet, row);
            for (int c = r.col1; c <= r.col2; ++c) {
                if (rowStyle ? SheetCellStyle(sheet, c, row) != 0
                             : SheetCellIsUsed(sheet, c, row) && SheetGetCell(sheet, c, row)->style != 0)
                    PutStyleZero(sheet, c, row);
            }
        }
        return;
    }
    // A plain block: any cell whose effective style is not 0, whether its own, its row's or its
    // column's, gets an explicit 0.
    for (int row = r.row1; row <= r.row2; ++row)
        for (int c = r.col1; c <= r.col2; ++c)
            if (SheetCellStyle(sheet, c, row) != 0) PutStyleZero(sheet, c, row);
}

void SheetClearContents(Worksheet& sheet, const CellRange& range) {
    const CellRange r = Clamped(range);
    if (IsEmptyRange(r)) return;
    RangeIter it;
    RangeIterInit(it, &sheet, r, false);
    CellRecord cell;
    while (RangeIterNext(it, cell)) {
        CellRecord emptied;
        // The emptied cell keeps the style the iterator reported for it.
        emptied.style = cell.style;
        SheetStoreCell(sheet, it.column, it.row, emptied);
    }
}
