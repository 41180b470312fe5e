/*
 * Resolves relative references against a formula's base cell, writes cells and ranges as A1 text,
 * and tests and combines rectangles whose bounds are inclusive. Relative flags sit in the column
 * word's top bits. Resolution masks the row to 14 bits and the column to 8, so results wrap
 * instead of failing. Text writers fill a caller's buffer, end it with a zero and return the
 * length without it.
 */
#include "engine/model/reference.h"

#include "platform/base/text.h"

void MakeRangeAbsolute(CellRange& range, uint32_t base) {
    // Both corners resolve against the same base; the rebuilt range carries no relative flags,
    // since MakeRefAbsolute masks the column to 8 bits.
    PackedCell first = RangeFirstCell(range);
    PackedCell last = RangeLastCell(range);
    MakeRefAbsolute(first, base);
    MakeRefAbsolute(last, base);
    range = CellRange{int16_t(first.row), int16_t(first.col), int16_t(last.row), int16_t(last.col)};
}

int RefRow(PackedCell cell, uint32_t base) {
    // Example: relative row 5 with base row 16380 gives (5 + 16380) & 0x3FFF = 1.
    if (cell.col & kRowRelative) return (cell.row + uint16_t(base)) & 0x3FFF;
    return cell.row & 0x3FFF;
}

int RefColumn(PackedCell cell, uint32_t base) {
    // The mask also drops the flag bits: relative column 250 with base column 10 gives 260 & 0xFF
    // = 4.
    int add = (cell.col & kColumnRelative) ? uint16_t(base >> 16) : 0;
    return (cell.col + add) & 0xFF;
}

void ShiftRef(PackedCell& cell, int columnShift, int rowShift) {
    // 0xC000 keeps the flag bits while the column part wraps modulo 256.
    cell.col = uint16_t((cell.col & 0xC000) | ((cell.col + columnShift) & 0xFF));
    cell.row = uint16_t(cell.row + rowShift);
}

int ColumnToLetters(int column, WCHAR* out) {
    column &= 0xFF;
    int n = 0;
    // Two letters at most: column 27 gives 'A' then 'B' (AB), and column 255 gives IV.
    if (column >= 26) out[n++] = WCHAR(u'A' + column / 26 - 1);
    out[n++] = WCHAR(u'A' + column % 26);
    out[n] = 0;
    return n;
}

// Rows count from zero in the model and from one in text.
int RowToText(int row, WCHAR* out) { return wsprintfW(out, u"%d", row + 1); }

int CellToText(PackedCell cell, WCHAR* out, bool absolute) {
    int n = 0;
    // One flag makes both column and row absolute; the cell's own relative flags are not read.
    if (absolute) out[n++] = u'$';
    n += ColumnToLetters(cell.col & 0xFF, out + n);
    if (absolute) out[n++] = u'$';
    n += RowToText(cell.row & 0x3FFF, out + n);
    return n;
}

int RangeToText(const CellRange& range, WCHAR* out, bool absolute) {
    int n = CellToText(RangeFirstCell(range), out, absolute);
    // A single cell is written without the colon and second corner.
    if (!IsSingleCell(range)) {
        out[n++] = u':';
        n += CellToText(RangeLastCell(range), out + n, absolute);
    }
    return n;
}

void MakeRange(CellRange& range, int column, int row, int columns, int rows) {
    // Counts become inclusive ends: column 2 with three columns gives col2 = 4.
    range = CellRange{int16_t(row), int16_t(column), int16_t(row + rows - 1), int16_t(column + columns - 1)};
}

void SetWholeSheetRange(CellRange& range) { range = CellRange{0, 0, kLastRow, kLastColumn}; }

bool RangesEqual(const CellRange& a, const CellRange& b) {
    return a.row1 == b.row1 && a.col1 == b.col1 && a.row2 == b.row2 && a.col2 == b.col2;
}

bool IsSingleCell(const CellRange& r) { return r.row1 == r.row2 && r.col1 == r.col2; }
bool IsMultiCell(const CellRange& r) { return !IsSingleCell(r); }

bool RangeContains(const CellRange& r, int column, int row) {
    return r.col1 <= column && column <= r.col2 && r.row1 <= row && row <= r.row2;
}

bool RangeContainsCellPtr(const CellRange& r, const PackedCell* cell) { return RangeContains(r, cell->col, cell->row); }

bool RangeContainsCell(const CellRange& r, PackedCell cell) { return RangeContainsCellPtr(r, &cell); }

bool RangesIntersect(const CellRange& a, const CellRange& b) {
    int c1 = a.col1 > b.col1 ? a.col1 : b.col1;
    int c2 = a.col2 < b.col2 ? a.col2 : b.col2;
    int r1 = a.row1 > b.row1 ? a.row1 : b.row1;
    int r2 = a.row2 < b.row2 ? a.row2 : b.row2;
    return c1 <= c2 && r1 <= r2;
}

bool IntersectRange(CellRange& a, const CellRange& b) {
    bool any = RangesIntersect(a, b);
    // Each bound is clamped even when nothing is shared, which leaves a with a start past its end.
    a.col1 = a.col1 > b.col1 ? a.col1 : b.col1;
    a.col2 = a.col2 < b.col2 ? a.col2 : b.col2;
    a.row1 = a.row1 > b.row1 ? a.row1 : b.row1;
    a.row2 = a.row2 < b.row2 ? a.row2 : b.row2;
    return any;
}

bool SpansAllColumns(const CellRange& r) { return r.col2 - r.col1 == kLastColumn; }
bool IsWholeColumns(const CellRange& r) { return r.row2 - r.row1 == kLastRow; }
bool IsWholeSheet(const CellRange& r) { return SpansAllColumns(r) && IsWholeColumns(r); }

bool RangeHasWholeRow(const CellRange& r, int row) { return SpansAllColumns(r) && r.row1 <= row && row <= r.row2; }

bool RangeHasWholeColumn(const CellRange& r, int column) {
    return IsWholeColumns(r) && r.col1 <= column && column <= r.col2;
}

bool RangeOnEdge(const CellRange& r, int column, int row) {
    return column == r.col1 || column == r.col2 || row == r.row1 || row == r.row2;
}

int TilePasteRange(const CellRange& block, const CellRange& selection, CellRange& out) {
    // Example: a block 2 columns wide and 3 rows high over a selection 1 column wide and 6 rows
    // high gives 1, since 6 is a multiple of 3, and out widens to two columns; a 4 by 4 selection
    // gives 0.
    if (IsSingleCell(selection) || RangesEqual(block, selection)) return 0;
    int bw = RangeWidth(block), bh = RangeHeight(block);
    int sw = RangeWidth(selection), sh = RangeHeight(selection);
    // Keeps the modulo below from dividing by zero.
    if (bw <= 0 || bh <= 0) return 0;
    bool w = sw % bw == 0;
    bool h = sh % bh == 0;
    int result = (((sw == 1 || w) && h) || ((sh == 1 || h) && w)) ? 1 : 0;
    // out is written even when the result is 0.
    out = selection;
    if (sw == 1) out.col2 = int16_t(out.col1 + bw - 1);
    if (sh == 1) out.row2 = int16_t(out.row1 + bh - 1);
    return result;
}
