// A worksheet: a sparse grid of cells stored row by row (rows by index, one
// contiguous cell array per row from its first stored column), the column
// table, row heights and flags, the selection and view state, the autofilter
// and the print settings. Every cell operation takes the column before the
// row. Reads never create anything; lookups outside the stored area answer
// empty, -1 or 0.
#pragma once
#include <cstdint>

#include "engine/model/array.h"
#include "engine/model/recalcchain.h"
#include "engine/model/style.h"
#include "engine/model/value.h"

// A column: width in 1/256 of a character (below 1 = the sheet's default),
// style index (0 = none), flags (bit 0 hidden).
struct ColumnInfo {
    int32_t width = -1;
    int16_t style = 0;
    uint16_t flags = 0;
};
constexpr uint16_t kColumnHidden = 1;
void InitArrayElements(ColumnInfo* first, int32_t count);

constexpr uint16_t kDefaultColumnWidth = 2300;
constexpr uint16_t kMinDefaultColumnWidth = 438;

struct ColumnTable {
    uint16_t defaultWidth = kDefaultColumnWidth;
    TypedArray<ColumnInfo> columns;
};

// A row: cells indexed directly by column; column c is a cell only when
// firstColumn <= c < cells.size.
struct RowRecord {
    TypedArray<CellRecord> cells;
    uint16_t height = 255;  // twips; bit 15 is ignored when read
    uint16_t flags = 0;
    int16_t style = 0;  // 0 = none
    int16_t firstColumn = 0;
};
constexpr uint16_t kRowHidden = 0x20;
constexpr uint16_t kRowCustomHeight = 0x40;

struct SheetSelection {
    CellRange range;
    PackedCell active;  // the cell with the cursor
    PackedCell anchor;  // the range is the rectangle between anchor and moving
    PackedCell moving;
    int16_t cursor = 0;  // walk cursor
};

// One column's filter condition; the texts are owned (private heap).
struct FilterCriteria {
    uint32_t kind = 0;  // 0 all, 1 top/bottom, 2 blanks, 3 non-blanks, 4 conditions
    uint32_t count = 10;
    uint32_t top = 1;
    uint32_t comparison1 = 1;
    uint32_t both = 1;  // 1: both conditions must hold, 0: either
    uint32_t comparison2 = 0;
    WCHAR* text1 = nullptr;
    WCHAR* text2 = nullptr;
};

struct AutoFilter {
    uint32_t on = 0;
    CellRange range;                      // its first row holds the titles and is never hidden
    TypedArray<FilterCriteria> criteria;  // index = column - range.col1
};

struct SheetPrintSettings {
    uint32_t printAreaSet = 0;
    CellRange printArea;
    uint32_t fitToPages = 0;
    uint32_t pagesTall = 1;
    uint32_t pagesWide = 1;
    uint32_t scalingPercent = 100;
    uint32_t verticalScale = 100;
    uint32_t horizontalScale = 100;
    uint32_t printTitles = 0;
};

// Redraw flags of the view.
constexpr uint16_t kRedrawSelection = 4;
constexpr uint16_t kRedrawAll = 8;
constexpr uint16_t kRedrawScrolled = 16;

constexpr int kSheetNameMax = 39;

struct Session;
struct WorkbookDoc;

enum SheetVisibility : uint8_t { kSheetVisible = 0, kSheetHidden = 1, kSheetVeryHidden = 2 };

struct Worksheet {
    // The workbook the sheet belongs to, and that workbook's session: its
    // cells' texts and programs are the session's pools' items, its formulas
    // links of the session's chain. Set when the workbook makes the sheet,
    // and again when the workbook moves to another session.
    WorkbookDoc* book = nullptr;
    Session* session = nullptr;
    int32_t index = 0;
    // Never the same for two sheets made in one run: what refers to a sheet
    // across changes of the workbook (the clipboard's source) finds it by
    // this, and finds nothing once it was deleted or its workbook replaced.
    uint32_t serial = 0;
    WCHAR name[kSheetNameMax + 1] = {};
    TypedArray<RowRecord*> rows;
    ColumnTable columns;
    uint32_t protectedFlag = 0;
    uint32_t taskSheet = 0;
    uint16_t redraw = 0;
    uint8_t columnsFrozen = 0;
    uint8_t rowsFrozen = 0;
    int16_t firstFrozenRow = 0;
    int16_t firstFrozenColumn = 0;
    int16_t lastFrozenRow = 0;
    int16_t lastFrozenColumn = 0;
    int32_t leftColumn = 0;
    int32_t leftColumnPainted = 0;
    int32_t topRow = 0;
    int32_t topRowPainted = 0;
    uint16_t defaultRowFlags = 0;
    uint16_t defaultRowHeight = 255;
    int32_t zoom = 100;
    int32_t savedZoom = 100;
    uint8_t showGridlines = 1;
    uint8_t showHeaders = 1;
    uint8_t showZeros = 1;
    SheetSelection selection;
    CellRange paintedRange;
    PackedCell paintedActive;
    uint32_t tabSelected = 0;
    // Whether the sheet has a tab (a workbook from a file may hide sheets;
    // very hidden ones only a program of the file's author shows again).
    uint8_t visibility = 0;  // SheetVisibility
    uint16_t countryCodes[2] = {0, 42};
    AutoFilter filter;
    SheetPrintSettings print;
};

// Construction (a workbook makes its sheets: NewWorksheet, workbook.h).
void SheetCtor(Worksheet& sheet, WorkbookDoc& book, Session& session);
void SheetDtor(Worksheet& sheet);
void DeleteWorksheet(Worksheet* sheet);
void RowRecordInit(RowRecord& row, uint16_t height);
// Releases what the row's cells own (their references into the session's
// pools, their formulas unlinked from its chain) and frees the cells.
void ReleaseRowCells(Session& session, RowRecord& row);
// The row's record, made when missing; null (kErrOutOfMemory) without memory or for
// a row outside 0..16383.
RowRecord* SheetGetRow(Worksheet& sheet, int row);
// The row's record, null when missing. It and the cell reads below are asked
// for by every reference a formula follows: inline.
inline RowRecord* SheetRowRecord(const Worksheet& sheet, int row) {
    return sheet.rows.InRange(row) ? sheet.rows[row] : nullptr;
}

// Reading cells.
inline CellRecord* SheetGetCell(const Worksheet& sheet, int column, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    if (!rec || column < rec->firstColumn || column >= rec->cells.size) return nullptr;
    return &rec->cells.data[column];
}
bool HasRowRecord(const Worksheet& sheet, int row);
bool CellInUse(const CellRecord& cell);
bool SheetCellHasValue(const Worksheet& sheet, int column, int row);
bool SheetCellIsUsed(const Worksheet& sheet, int column, int row);
int SheetRowCellCount(const Worksheet& sheet, int row);
void SheetCopyCell(const Worksheet& sheet, int column, int row, CellRecord& out);  // borrows
void SheetCopyCellWithStyle(const Worksheet& sheet, int column, int row, CellRecord& out);
void SheetCellResult(const Worksheet& sheet, int column, int row, CellValue& out);  // borrows
// The cell's value, a formula's result in its place; null for a cell the row lacks.
inline const CellValue* SheetCellResultPtr(const Worksheet& sheet, int column, int row) {
    const CellRecord* cell = SheetGetCell(sheet, column, row);
    if (!cell) return nullptr;
    if (cell->value.Type() == kValueFormula && cell->value.Formula()) return &cell->value.Formula()->result;
    return &cell->value;
}
int SheetCellResultType(const Worksheet& sheet, int column, int row);
void SheetCellResultAndStyle(const Worksheet& sheet, int column, int row, CellValue& out, int& style);
int SheetCellStyle(const Worksheet& sheet, int column, int row);
constexpr int kCellTextMax = 256;
// The cell, made as {empty, -1} when missing; null (kErrOutOfMemory) without memory.
CellRecord* SheetEnsureCell(Worksheet& sheet, int column, int row);

// Writing cells. The sheet takes over the value (its text reference or formula
// record). Returns whether the value was stored; a value that cannot be
// stored is released (with tracking on).
bool SheetStoreCell(Worksheet& sheet, int column, int row, const CellRecord& cell);
// The same for a value, the cell keeping its style.
bool SheetStoreValue(Worksheet& sheet, int column, int row, const CellValue& value);
bool SheetPutCell(Worksheet& sheet, int column, int row, const CellRecord& cell, bool tracking);
void SheetSetCellStyle(Worksheet& sheet, int column, int row, int style);

// Rows.
int SheetRowHeight(const Worksheet& sheet, int row);
int SheetVisibleRowHeight(const Worksheet& sheet, int row);
int SheetRowPixels(const Worksheet& sheet, int row);
int SheetVisibleRowPixels(const Worksheet& sheet, int row);
int SheetRowPrintPixels(const Worksheet& sheet, int row, int dotsPerInchY);
bool SheetRowHasCustomHeight(const Worksheet& sheet, int row);
void SheetSetRowHeight(Worksheet& sheet, int row, int twips, bool custom);
void SheetSetRowHidden(Worksheet& sheet, int row, bool on);
bool SheetIsRowHidden(const Worksheet& sheet, int row);

// Columns.
void InitColumnInfo(ColumnInfo& info);
void InitColumnTable(ColumnTable& table);
void SetColumnInfoHidden(ColumnInfo& info, bool on);
void GetColumnInfo(const ColumnTable& table, int column, ColumnInfo& out);
int ColumnWidth(const ColumnTable& table, int column);
int VisibleColumnWidth(const ColumnTable& table, int column);
bool IsColumnHidden(const ColumnTable& table, int column);
int ColumnStyleIndex(const ColumnTable& table, int column);
void SetDefaultColumnWidth(ColumnTable& table, int width);
void SetColumnsInfo(ColumnTable& table, uint16_t first, uint16_t last, const ColumnInfo& info);
void ResetColumnsInfo(ColumnTable& table, uint16_t first, uint16_t last);
void SetColumnsWidth(ColumnTable& table, uint16_t first, uint16_t last, int width);
void SetColumnsHidden(ColumnTable& table, uint16_t first, uint16_t last, bool on);
void SetColumnsStyle(ColumnTable& table, uint16_t first, uint16_t last, int style);
bool NextColumnInfoRun(const ColumnTable& table, int& start, int& last, ColumnInfo& info);
bool ColumnInfoArraySetAtGrow(TypedArray<ColumnInfo>& a, int32_t index, const ColumnInfo& info);
bool ColumnInfoArraySetSize(TypedArray<ColumnInfo>& a, int32_t size, int32_t growBy = -1);
bool CellArraySetAtGrow(TypedArray<CellRecord>& a, int32_t index, const CellRecord& cell);
bool CellArraySetSize(TypedArray<CellRecord>& a, int32_t size, int32_t growBy = -1);
int SheetColumnPixels(const Worksheet& sheet, int column);
int SheetVisibleColumnPixels(const Worksheet& sheet, int column);
int SheetColumnPrintPixels(const Worksheet& sheet, int column);

// Extent.
int SheetLastRowIndex(const Worksheet& sheet);
int SheetNextRow(const Worksheet& sheet, int row);  // 16384 when none
int SheetPrevRow(const Worksheet& sheet, int row);  // -1 when none
int SheetLastValueRow(const Worksheet& sheet, int column);
int SheetLastValueColumn(const Worksheet& sheet);
int SheetRowFirstColumn(const Worksheet& sheet, int row);
int SheetRowLastValueColumn(const Worksheet& sheet, int row);
int SheetRowLastUsedColumn(const Worksheet& sheet, int row);
int RowNextValueColumn(const RowRecord* row, int column);  // 256 when none
int RowPrevValueColumn(const RowRecord* row, int column);  // -1 when none
int RowNextUsedColumn(const RowRecord* row, int column);
int RowPrevUsedColumn(const RowRecord* row, int column);
bool SheetIsEmpty(const Worksheet& sheet);

// Selection.
void SelectionInit(SheetSelection& sel);
void CopySelectionRange(SheetSelection& to, const SheetSelection& from);
void NormalizeSelection(SheetSelection& sel);
int SelectionFirstColumn(SheetSelection& sel);
int SelectionNextColumn(SheetSelection& sel);
int SelectionFirstRow(SheetSelection& sel);
int SelectionNextRow(SheetSelection& sel);
bool SelectionIsWholeSheet(const SheetSelection& sel);
bool SelectionSpansAllColumns(const SheetSelection& sel);

// Formats. A sheet's style indexes name entries of its workbook's style
// table, and a style's font index an entry of the font table: the calls are
// handed both (workbook.h gives the forms over the open workbook's tables).
// Merges the change into the style of every cell, row and column of the range.
void SheetApplyFormat(Worksheet& sheet, StyleTable& styles, FontTable& fonts, const CellRange& range,
                      const CellStyle& style, const StyleMask& styleMask, const FontRec& font,
                      const FontMask& fontMask);
// The active cell's style and font, with the masks of what every cell of the
// selection shares.
void SheetGetSelectionFormat(const Worksheet& sheet, const StyleTable& styles, const FontTable& fonts, CellStyle& style,
                             StyleMask& styleMask, FontRec& font, FontMask& fontMask);

// The autofilter record.
void InitFilterCriteria(FilterCriteria& c);
void InitAutoFilter(AutoFilter& filter);
void InitSheetPrintSettings(SheetPrintSettings& print);
// Keeps the range and makes one default record per column; kErrOutOfMemory leaves
// the filter off.
void AutoFilterOn(AutoFilter& filter, const CellRange& range);
// Copies a record into the slot of `column` (a sheet column inside the
// range); the filter takes over its texts (the slot's old texts are freed).
void AutoFilterSetCriteria(AutoFilter& filter, int column, const FilterCriteria& criteria);
// Switches the filter off, shows every data row of its range again and frees
// the criteria.
void AutoFilterOff(Worksheet& sheet);
void AutoFilterFreeCriteria(AutoFilter& filter);
