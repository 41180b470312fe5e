// Resolving relative references, references as A1 text, and the rectangle
// arithmetic that selection, paste and formula code share. Resolution and
// shifting never fail: they wrap modulo 256 columns and 16384 rows.
#pragma once
#include <cstdint>

#include "engine/model/value.h"

// Base = a CellPos read as row | column << 16 (CellPosBase). Inline: every
// reference a recalculation follows or reads passes through here.
inline void MakeRefAbsolute(PackedCell& cell, uint32_t base) {
    const uint16_t baseRow = uint16_t(base);
    const uint16_t baseCol = uint16_t(base >> 16);
    if (cell.col & kRowRelative) cell.row = uint16_t((cell.row + baseRow) & 0x3FFF);
    if (cell.col & kColumnRelative) cell.col = uint16_t(cell.col + baseCol);
    cell.col &= 0xFF;
}
void MakeRangeAbsolute(CellRange& range, uint32_t base);
int RefRow(PackedCell cell, uint32_t base);
int RefColumn(PackedCell cell, uint32_t base);
// Moves a reference keeping its flags: the column modulo 256, the row word as
// a plain 16-bit sum.
void ShiftRef(PackedCell& cell, int columnShift, int rowShift);

// Corners of a range as packed cells.
inline PackedCell RangeFirstCell(const CellRange& r) { return PackedCell{uint16_t(r.row1), uint16_t(r.col1)}; }
inline PackedCell RangeLastCell(const CellRange& r) { return PackedCell{uint16_t(r.row2), uint16_t(r.col2)}; }

// Texts. Output buffers are caller-owned; kRefTextMax holds the longest text
// (two quoted sheet names and two absolute cells). Each returns the length.
constexpr int kRefTextMax = 128;
int ColumnToLetters(int column, WCHAR* out);
int RowToText(int row, WCHAR* out);
int CellToText(PackedCell cell, WCHAR* out, bool absolute);
int RangeToText(const CellRange& range, WCHAR* out, bool absolute);

// Geometry; all bounds inclusive.
void MakeRange(CellRange& range, int column, int row, int columns, int rows);
inline void AssignRange(CellRange& to, const CellRange& from) { to = from; }
void SetWholeSheetRange(CellRange& range);
bool RangesEqual(const CellRange& a, const CellRange& b);
bool IsSingleCell(const CellRange& r);
bool IsMultiCell(const CellRange& r);
bool RangeContains(const CellRange& r, int column, int row);
bool RangeContainsCell(const CellRange& r, PackedCell cell);
bool RangeContainsCellPtr(const CellRange& r, const PackedCell* cell);
bool RangesIntersect(const CellRange& a, const CellRange& b);
// Stores the intersection into a; returns whether it is not empty.
bool IntersectRange(CellRange& a, const CellRange& b);
bool SpansAllColumns(const CellRange& r);  // whole rows
bool IsWholeColumns(const CellRange& r);   // spans all rows
bool IsWholeSheet(const CellRange& r);
bool RangeHasWholeRow(const CellRange& r, int row);
bool RangeHasWholeColumn(const CellRange& r, int column);
bool RangeOnEdge(const CellRange& r, int column, int row);
inline int RangeWidth(const CellRange& r) { return r.col2 - r.col1 + 1; }
inline int RangeHeight(const CellRange& r) { return r.row2 - r.row1 + 1; }
// Whether a copied block is repeated over a selection (1) or not (0); when 1,
// out is the area to fill.
int TilePasteRange(const CellRange& block, const CellRange& selection, CellRange& out);
