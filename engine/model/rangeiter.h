// Walking the stored cells of a range. Most code that looks at many cells
// walks only what is stored, through RangeIter: row by row or column by
// column, over one sheet or the sheets of a 3-D reference, forwards or (for
// used cells) backwards. Walking costs the stored rows and cells met, not the
// size of the range. The iterator holds no references: it must not outlive
// changes to the rows it walks.
#pragma once
#include <cstdint>

#include "engine/model/sheet.h"
#include "engine/model/value.h"

struct RangeIter {
    int32_t nextSheet = 0;
    int32_t firstSheet = 0;
    int32_t lastSheet = 0;
    Worksheet* sheet = nullptr;  // null when the index names no sheet
    // The workbook whose sheets the walk crosses (the sheet's): sheet
    // indexes are looked up there.
    const WorkbookDoc* book = nullptr;
    CellRange range;
    RowRecord* rowRecord = nullptr;
    int16_t column = 0;
    int16_t row = 0;
    uint32_t columnWise = 0;
};

void RangeIterInit(RangeIter& it, Worksheet* sheet, const CellRange& range, bool columnWise);
void RangeIterReinit(RangeIter& it, Worksheet* sheet, const CellRange& range, bool columnWise);
// Walks over the sheets of `book` (null: none) a reference names.
void RangeIterInitSheetCell(RangeIter& it, const WorkbookDoc* book, const SheetRange& ref);
void RangeIterInitSheetArea(RangeIter& it, const WorkbookDoc* book, const SheetRange& ref);
// The next cell holding a value, on this sheet or the following ones.
bool RangeIterNext(RangeIter& it, CellRecord& out);
// The same, giving the value (a formula's cached result in its place).
bool RangeIterNextValue(RangeIter& it, CellValue& out);
// The next cell holding a value or a style, on the current sheet only.
bool RangeIterNextUsed(RangeIter& it, CellRecord& out);
// The previous used cell of the current sheet (row-wise walks only).
bool RangeIterPrevUsed(RangeIter& it, CellRecord& out);
void RangeIterSeek(RangeIter& it, int column, int row);
void RangeIterSeekBack(RangeIter& it, int column, int row);

// Data navigation (Ctrl+arrow keys) and the current region.
int SheetDataEdgeDown(const Worksheet& sheet, int column, int row);
int SheetDataEdgeUp(const Worksheet& sheet, int column, int row);
int SheetDataEdgeRight(const Worksheet& sheet, int column, int row);
int SheetDataEdgeLeft(const Worksheet& sheet, int column, int row);
bool SheetRowHasData(const Worksheet& sheet, int row);
bool SheetCurrentRegion(const Worksheet& sheet, int column, int row, CellRange& out);
bool SheetCellLocked(const Worksheet& sheet, int column, int row);
bool SheetCellFormulaHidden(const Worksheet& sheet, int column, int row);
// Copies the source range of the active sheet over the target range (whole
// multiples of the source), skipping the source's own cells.
void CopyRangeTiled(const CellRange& source, const CellRange& target);
