/*
 * Walks the cells of a rectangle, clamped to the grid, on one sheet or across a span of sheets,
 * and finds the data edges and regions that keyboard navigation needs. A RangeIter holds the
 * cursor (the last cell returned, or the spot just before the first), the cached row record and
 * the sheet span. An Init or Seek call places it; each Next or Prev call then moves it to one
 * wanted cell. Row-wise walks visit only stored rows, and only RangeIterNext goes on to later
 * sheets. A tiled copy repeats a source block over a target on the active sheet.
 */
#include "engine/model/rangeiter.h"

#include <algorithm>
#include <utility>

#include "engine/model/apperror.h"
#include "engine/model/recalcchain.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"

namespace {

bool HoldsValue(const CellRecord& c) { return !c.value.IsEmpty(); }

// Puts the walk before the first cell of the range on `sheet`. A reference
// read from a file may reach past the grid (an absolute row word beyond the
// last row, as a whole-column image's 0xFFFF does): the walk keeps to the grid.
void Position(RangeIter& it, Worksheet* sheet, const CellRange& range, bool columnWise) {
    it.sheet = sheet;
    it.range = CellRange{int16_t(std::max<int>(range.row1, 0)), int16_t(std::max<int>(range.col1, 0)),
                         int16_t(std::min<int>(range.row2, kLastRow)), int16_t(std::min<int>(range.col2, kLastColumn))};
    const CellRange& r = it.range;
    it.columnWise = columnWise ? 1 : 0;
    it.rowRecord = nullptr;
    // Column-wise the cursor sits one row above the first column's top. Row-wise it sits one
    // column left of the first stored row at or below row1. With no sheet, or no stored row in
    // range, row becomes row2 + 1, which every later step reads as exhausted.
    if (columnWise) {
        it.column = r.col1;
        it.row = int16_t(r.row1 - 1);
        return;
    }
    it.column = int16_t(r.col1 - 1);
    int row = sheet ? SheetNextRow(*sheet, r.row1 - 1) : kRowCount;
    if (row > r.row2) row = r.row2 + 1;  // nothing stored in the range
    it.row = int16_t(row);
    if (sheet && row <= r.row2) it.rowRecord = SheetRowRecord(*sheet, row);
}

// One forward step on the current sheet; `wanted` says which cells count.
template <class Pred>
bool StepForward(RangeIter& it, CellRecord& out, Pred wanted) {
    const CellRange& r = it.range;
    if (!it.sheet) return false;
    const Worksheet& sheet = *it.sheet;
    // Row-wise: search the cached row right of the cursor, from no earlier than its firstColumn.
    // Running off its cells gives kColumnCount, beyond col2, so the loop moves to the next stored
    // row and restarts at col1 - 1; a missing row record forces the same move.
    if (!it.columnWise) {
        if (it.row > r.row2) return false;
        int column = it.column;
        int row = it.row;
        for (;;) {
            if (column > r.col2 || !it.rowRecord) {
                row = SheetNextRow(sheet, row);
                if (row > r.row2) {
                    it.row = int16_t(r.row2 + 1);
                    return false;
                }
                it.rowRecord = SheetRowRecord(sheet, row);
                column = r.col1 - 1;
            }
            const RowRecord* rec = it.rowRecord;
            int c = column + 1 < rec->firstColumn ? rec->firstColumn : column + 1;
            while (c < rec->cells.size && !wanted(rec->cells[c])) ++c;
            column = c < rec->cells.size ? c : kColumnCount;
            if (column >= r.col1 && column <= r.col2) break;
        }
        it.column = int16_t(column);
        it.row = int16_t(row);
        out = it.rowRecord->cells[column];
        return true;
    }
    // Column-wise: go down the stored rows of the current column, then start the next column at
    // row1 - 1; each column rescans the stored rows, and rowRecord is set only for the cell
    // returned.
    if (it.column > r.col2) return false;
    int column = it.column;
    int row = it.row;
    for (;;) {
        row = SheetNextRow(sheet, row);
        if (row > r.row2) {
            if (++column > r.col2) {
                it.column = int16_t(column);
                return false;
            }
            row = r.row1 - 1;
            continue;
        }
        const CellRecord* cell = SheetGetCell(sheet, column, row);
        if (cell && wanted(*cell)) break;
    }
    it.column = int16_t(column);
    it.row = int16_t(row);
    it.rowRecord = SheetRowRecord(sheet, row);
    out = *SheetGetCell(sheet, column, row);
    return true;
}

Worksheet* SheetOf(const RangeIter& it, int index) { return it.book ? WorkbookSheet(*it.book, index) : nullptr; }

void InitFromSheetRange(RangeIter& it, const WorkbookDoc* book, const SheetRange& ref, const CellRange& range) {
    int first = ref.firstSheet, last = ref.lastSheet;
    // A reversed span is swapped, so 5..2 walks sheets 2, 3, 4, 5; these walks are always
    // row-wise.
    if (last < first) std::swap(first, last);
    it.book = book;
    it.firstSheet = first;
    it.lastSheet = last;
    it.nextSheet = first + 1;
    Position(it, SheetOf(it, first), range, false);
}

}  // namespace

void RangeIterInit(RangeIter& it, Worksheet* sheet, const CellRange& range, bool columnWise) {
    int index = sheet ? sheet->index : 0;
    it.book = sheet ? sheet->book : nullptr;
    // The span is this one sheet, so RangeIterNext never leaves it; a null sheet gives a walk that
    // returns nothing.
    it.firstSheet = it.lastSheet = index;
    it.nextSheet = index + 1;
    Position(it, sheet, range, columnWise);
}

void RangeIterReinit(RangeIter& it, Worksheet* sheet, const CellRange& range, bool columnWise) {
    Position(it, sheet, range, columnWise);
}

void RangeIterInitSheetCell(RangeIter& it, const WorkbookDoc* book, const SheetRange& ref) {
    // Only the top-left cell, once per sheet of the span: A1:C3 over sheets 1 to 3 returns A1 of
    // each sheet where it holds a value.
    CellRange one{ref.range.row1, ref.range.col1, ref.range.row1, ref.range.col1};
    InitFromSheetRange(it, book, ref, one);
}

void RangeIterInitSheetArea(RangeIter& it, const WorkbookDoc* book, const SheetRange& ref) {
    InitFromSheetRange(it, book, ref, ref.range);
}

bool RangeIterNext(RangeIter& it, CellRecord& out) {
    for (;;) {
        if (StepForward(it, out, HoldsValue)) return true;
        // When a sheet runs out, the next sheet of the span is positioned with the same, already
        // clamped range and the loop retries, so empty sheets are passed over.
        if (it.nextSheet > it.lastSheet) return false;
        // A sheet index the workbook does not have is walked as an empty sheet.
        RangeIterReinit(it, SheetOf(it, it.nextSheet), it.range, false);
        ++it.nextSheet;
    }
}

bool RangeIterNextValue(RangeIter& it, CellValue& out) {
    CellRecord cell;
    if (!RangeIterNext(it, cell)) return false;
    // A formula cell gives its stored result; one without a formula record gives its raw value.
    if (cell.value.Type() == kValueFormula && cell.value.Formula()) out = cell.value.Formula()->result;
    else out = cell.value;
    return true;
}

// Uses CellInUse instead of HoldsValue and stays on the current sheet.
bool RangeIterNextUsed(RangeIter& it, CellRecord& out) { return StepForward(it, out, CellInUse); }

bool RangeIterPrevUsed(RangeIter& it, CellRecord& out) {
    const CellRange& r = it.range;
    // Backward row-wise mirror of StepForward, whatever columnWise says. A column found right of
    // col2 is searched past again; one left of col1 becomes -1, so the next pass moves to the
    // previous stored row and enters it at col2 + 1.
    if (!it.sheet || it.row < r.row1) return false;
    const Worksheet& sheet = *it.sheet;
    int column = it.column;
    int row = it.row;
    for (;;) {
        if (column < r.col1 || !it.rowRecord) {
            row = SheetPrevRow(sheet, row);
            if (row < r.row1) {
                it.row = int16_t(r.row1 - 1);
                return false;
            }
            it.rowRecord = SheetRowRecord(sheet, row);
            column = r.col2 + 1;
        }
        column = RowPrevUsedColumn(it.rowRecord, column);
        if (column >= r.col1 && column <= r.col2) break;
        if (column > r.col2) continue;  // keep stepping left within the row
        column = -1;
    }
    it.column = int16_t(column);
    it.row = int16_t(row);
    out = it.rowRecord->cells[column];
    return true;
}

void RangeIterSeek(RangeIter& it, int column, int row) {
    // Restarts on the first sheet so that the next forward step returns the first wanted cell at
    // or after (column, row) in walk order.
    it.nextSheet = it.firstSheet + 1;
    it.sheet = SheetOf(it, it.firstSheet);
    it.rowRecord = nullptr;
    if (it.columnWise) {
        if (column < it.range.col1) {
            column = it.range.col1;
            row = it.range.row1;
        }
        it.column = int16_t(column);
        it.row = int16_t(row - 1);
        return;
    }
    // Rows 0..10, seek to column 3, row 5: if row 5 is stored the cursor sits at column 2 of it;
    // if only rows 2 and 7 are, it sits on row 7 at column -1, so row 7 is walked from its start.
    it.column = int16_t(column - 1);
    int from = row < it.range.row1 ? it.range.row1 : row;
    int stored = it.sheet ? SheetNextRow(*it.sheet, from - 1) : kRowCount;
    if (stored > it.range.row2) stored = it.range.row2 + 1;
    it.row = int16_t(stored);
    if (it.sheet && stored <= it.range.row2) it.rowRecord = SheetRowRecord(*it.sheet, stored);
    if (stored > row) it.column = -1;  // walk that row from its start
}

void RangeIterSeekBack(RangeIter& it, int column, int row) {
    // Mirror for RangeIterPrevUsed: the cursor is one column right of (column, row), after a row
    // below the range is clamped to row2. A stored row found above `row` is entered from col2 + 1;
    // with none in range the cursor is row1 - 1, exhausted.
    it.nextSheet = it.firstSheet + 1;
    it.sheet = SheetOf(it, it.firstSheet);
    it.rowRecord = nullptr;
    it.column = int16_t(column + 1);
    int from = row > it.range.row2 ? it.range.row2 : row;
    int stored = it.sheet ? SheetPrevRow(*it.sheet, from + 1) : -1;
    if (stored < it.range.row1) stored = it.range.row1 - 1;
    it.row = int16_t(stored);
    if (it.sheet && stored >= it.range.row1) it.rowRecord = SheetRowRecord(*it.sheet, stored);
    if (stored < row) it.column = int16_t(it.range.col2 + 1);  // walk that row from its end
}

// ---- Data navigation -----------------------------------------------------------

int SheetDataEdgeDown(const Worksheet& sheet, int column, int row) {
    // Inside a block of values, goes to its last row; otherwise to the next stored row whose cell
    // in `column` has a value, or kLastRow when none. With values in rows 3, 4, 5 and 9: from 3
    // gives 5, from 5 gives 9, from 9 gives kLastRow.
    if (row >= kLastRow) return row;
    if (SheetCellHasValue(sheet, column, row) && SheetCellHasValue(sheet, column, row + 1)) {
        int r = row + 1;
        while (r < kLastRow && SheetCellHasValue(sheet, column, r + 1)) ++r;
        return r;
    }
    int r = row;
    do {
        r = SheetNextRow(sheet, r);
    } while (r < kLastRow && !SheetCellHasValue(sheet, column, r));
    return r < kLastRow ? r : kLastRow;
}

int SheetDataEdgeUp(const Worksheet& sheet, int column, int row) {
    if (row < 1) return row;
    if (SheetCellHasValue(sheet, column, row) && SheetCellHasValue(sheet, column, row - 1)) {
        int r = row - 1;
        while (r > 0 && SheetCellHasValue(sheet, column, r - 1)) --r;
        return r;
    }
    // The backward search starts no lower than the sheet's row count and stops before row 0, so 0
    // is returned whether or not row 0 holds a value.
    int r = row < sheet.rows.size ? row : sheet.rows.size;
    do {
        r = SheetPrevRow(sheet, r);
    } while (r >= 1 && !SheetCellHasValue(sheet, column, r));
    return r > 0 ? r : 0;
}

int SheetDataEdgeRight(const Worksheet& sheet, int column, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    if (!rec || column >= kLastColumn) return kLastColumn;
    if (SheetCellHasValue(sheet, column, row) && SheetCellHasValue(sheet, column + 1, row)) {
        int c = column + 1;
        while (c < kLastColumn && SheetCellHasValue(sheet, c + 1, row)) ++c;
        return c;
    }
    int c = RowNextValueColumn(rec, column);
    return c <= kLastColumn ? c : kLastColumn;
}

int SheetDataEdgeLeft(const Worksheet& sheet, int column, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    if (!rec || column <= 0) return 0;
    if (SheetCellHasValue(sheet, column, row) && SheetCellHasValue(sheet, column - 1, row)) {
        int c = column - 1;
        while (c > 0 && SheetCellHasValue(sheet, c - 1, row)) --c;
        return c;
    }
    int c = RowPrevValueColumn(rec, column);
    return c >= 0 ? c : 0;
}

bool SheetRowHasData(const Worksheet& sheet, int row) {
    return HasRowRecord(sheet, row) && SheetRowLastValueColumn(sheet, row) >= 0;
}

bool SheetCurrentRegion(const Worksheet& sheet, int column, int row, CellRange& out) {
    // The region is the run of adjacent rows with values around `row`, widened to the first and
    // last value columns of any of them. Columns need not touch: values in column 1 of row 2 and
    // column 5 of row 4, with any value in row 3, give rows 2..4 and columns 1..5, always
    // including `column`.
    if (!SheetRowHasData(sheet, row)) return false;
    int r1 = row, r2 = row;
    while (r1 > 0 && SheetRowHasData(sheet, r1 - 1)) --r1;
    while (r2 < kLastRow && SheetRowHasData(sheet, r2 + 1)) ++r2;
    int c1 = column, c2 = column;
    for (int r = r1; r <= r2; ++r) {
        const RowRecord* rec = SheetRowRecord(sheet, r);
        int first = RowNextValueColumn(rec, rec->firstColumn - 1);
        int last = SheetRowLastValueColumn(sheet, r);
        if (first < c1) c1 = first;
        if (last > c2) c2 = last;
    }
    out = CellRange{int16_t(r1), int16_t(c1), int16_t(r2), int16_t(c2)};
    return true;
}

bool SheetCellLocked(const Worksheet& sheet, int column, int row) {
    return StyleLocked(DocumentStyle(SheetCellStyle(sheet, column, row)));
}

bool SheetCellFormulaHidden(const Worksheet& sheet, int column, int row) {
    return StyleHidden(DocumentStyle(SheetCellStyle(sheet, column, row)));
}

// Target cell (c, r) copies the source cell at the offset modulo the source size: source A1:B1
// over A1:E1 writes C1 from A1, D1 from B1 and E1 from A1. Cells inside the source are skipped, so
// it stays as it was.
void CopyRangeTiled(const CellRange& source, const CellRange& target) {
    Worksheet* sheet = ActiveSheet();
    if (!sheet) return;
    int sw = RangeWidth(source), sh = RangeHeight(source);
    if (sw < 1 || sh < 1) return;
    for (int r = target.row1; r <= target.row2; ++r) {
        for (int c = target.col1; c <= target.col2; ++c) {
            if (RangeContains(source, c, r)) continue;
            CellRecord copy;
            SheetCopyCellWithStyle(*sheet, source.col1 + (c - target.col1) % sw, source.row1 + (r - target.row1) % sh,
                                   copy);
            CellRecord* cell = SheetEnsureCell(*sheet, c, r);
            // Running out of memory stops the fill, leaving the cells already written.
            if (!cell) {
                SetAppError(kErrOutOfMemory);
                return;
            }
            ReleaseValue(cell->value, true);
            CopyFormulaCell(copy, *cell, sheet->index, c, r, true);
        }
    }
}
