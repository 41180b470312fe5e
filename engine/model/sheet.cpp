/*
 * Stores a worksheet as an array of row records indexed by row, each row holding a cell array
 * indexed by column from zero, plus a column table, a selection, an autofilter and print settings.
 * Every cell write goes through StoreAt, which makes rows and slots on demand. While the session's
 * tracking setting is nonzero, StoreAt also releases the overwritten value and queues formulas on
 * the session's recalculation chain; SheetPutCell can switch that off for one write. A cell shows
 * its own style, else its row's, else its column's, and SheetApplyFormat writes column, row or
 * cell styles depending on how much of the grid the range covers. Row and column walks return
 * kRowCount, kColumnCount or -1 when nothing is left.
 */
#include "engine/model/sheet.h"

#include "engine/model/enginecontext.h"
#include "engine/model/recalcchain.h"
#include "engine/model/reference.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Bounds check for StoreAt: both indices must lie in 0..kLastColumn and 0..kLastRow inclusive.
bool ValidCell(int column, int row) { return column >= 0 && column <= kLastColumn && row >= 0 && row <= kLastRow; }

// A default record, handed out by SheetCopyCell for cells that have no slot.
const CellRecord kNoCell{};

}  // namespace

// Resets count entries in place, starting at first; the caller must own that many.
void InitArrayElements(ColumnInfo* first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) first[i] = ColumnInfo{};
}

// ---- Construction ----------------------------------------------------------

void SheetCtor(Worksheet& sheet, WorkbookDoc& book, Session& session) {
    // The whole sheet is wiped first, so every field not set below starts at its default.
    sheet = Worksheet{};
    sheet.book = &book;
    sheet.session = &session;
    InitColumnTable(sheet.columns);
    SelectionInit(sheet.selection);
    sheet.paintedRange = sheet.selection.range;
    sheet.paintedActive = sheet.selection.active;
    InitAutoFilter(sheet.filter);
    InitSheetPrintSettings(sheet.print);
    // These ratios live in the session's settings, not the sheet, so each new sheet sets them for
    // every sheet of its session; the column pixel functions divide widths by them.
    sheet.session->settings.screenPixelRatio = 36.5;
    sheet.session->settings.printerPixelRatio = 10.0;
}

void SheetDtor(Worksheet& sheet) {
    // The filter is turned off while the row records still exist, because AutoFilterOff writes to
    // row records that the loop below deletes.
    if (sheet.filter.on) AutoFilterOff(sheet);
    for (int32_t r = 0; r < sheet.rows.size; ++r) {
        if (RowRecord* row = sheet.rows[r]) {
            // Each row's cells give up their texts and formulas, with formulas unlinked, before
            // the row itself is freed.
            ReleaseRowCells(*sheet.session, *row);
            EngineDelete(row);
            sheet.rows[r] = nullptr;
        }
    }
    AutoFilterFreeCriteria(sheet.filter);
    ArrayFree(sheet.columns.columns);
    ArrayFree(sheet.rows);
}

void DeleteWorksheet(Worksheet* sheet) {
    // Null is accepted and ignored.
    if (!sheet) return;
    SheetDtor(*sheet);
    EngineDelete(sheet);
}

void RowRecordInit(RowRecord& row, uint16_t height) {
    row = RowRecord{};
    row.height = height;
}

namespace {
// Drops what a value owns before its cell goes or is written over: only texts
// and formulas own something, and most cells hold neither.
void DropOwned(Session& session, CellValue& value, bool unlinkFormula) {
    if (value.Type() == kValueText || value.Type() == kValueFormula) ReleaseValue(session, value, unlinkFormula);
}
}  // namespace

void ReleaseRowCells(Session& session, RowRecord& row) {
    // Walks from the last slot down to 0, empty slots included, which DropOwned passes over; the
    // cell array is freed afterwards.
    for (int32_t c = row.cells.size - 1; c >= 0; --c) DropOwned(session, row.cells[c].value, true);
    ArrayFree(row.cells);
}

// Returns the row's record, making one with the sheet's default height when absent; null for a row
// outside 0..kLastRow or when memory runs out, in which case kErrOutOfMemory is set.
RowRecord* SheetGetRow(Worksheet& sheet, int row) {
    if (row < 0 || row > kLastRow) return nullptr;
    if (RowRecord* existing = SheetRowRecord(sheet, row)) return existing;
    RowRecord* rec = EngineNew<RowRecord>();
    if (!rec) {
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    RowRecordInit(*rec, sheet.defaultRowHeight);
    // If the row array cannot grow to hold the new record, the record is freed again and the call
    // fails.
    if (!PtrArraySetAtGrow(sheet.rows, row, rec)) {
        EngineDelete(rec);
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    return rec;
}

// ---- Reading cells ---------------------------------------------------------

bool HasRowRecord(const Worksheet& sheet, int row) { return SheetRowRecord(sheet, row) != nullptr; }

// A style of -1 means the cell has none of its own, so a cell is in use when it holds a value or
// any own style, style 0 included.
bool CellInUse(const CellRecord& cell) { return !cell.value.IsEmpty() || cell.style >= 0; }

bool SheetCellHasValue(const Worksheet& sheet, int column, int row) {
    const CellRecord* cell = SheetGetCell(sheet, column, row);
    return cell && !cell->value.IsEmpty();
}

bool SheetCellIsUsed(const Worksheet& sheet, int column, int row) {
    const CellRecord* cell = SheetGetCell(sheet, column, row);
    return cell && CellInUse(*cell);
}

// Counts slots, not filled cells: the array runs from column 0 to the highest stored column, so a
// row whose only cell is in column 7 gives 8.
int SheetRowCellCount(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    return rec ? rec->cells.size : 0;
}

void SheetCopyCell(const Worksheet& sheet, int column, int row, CellRecord& out) {
    const CellRecord* cell = SheetGetCell(sheet, column, row);
    out = cell ? *cell : kNoCell;
}

void SheetCopyCellWithStyle(const Worksheet& sheet, int column, int row, CellRecord& out) {
    SheetCopyCell(sheet, column, row, out);
    // The copy's own style is replaced by the effective one, so a cell without a style of its own
    // comes out with its row's or column's style.
    out.style = int16_t(SheetCellStyle(sheet, column, row));
}

void SheetCellResult(const Worksheet& sheet, int column, int row, CellValue& out) {
    const CellValue* v = SheetCellResultPtr(sheet, column, row);
    // A missing result reads as an empty value.
    out = v ? *v : CellValue::Empty();
}

int SheetCellResultType(const Worksheet& sheet, int column, int row) {
    const CellValue* v = SheetCellResultPtr(sheet, column, row);
    return v ? v->Type() : kValueEmpty;
}

void SheetCellResultAndStyle(const Worksheet& sheet, int column, int row, CellValue& out, int& style) {
    SheetCellResult(sheet, column, row, out);
    style = SheetCellStyle(sheet, column, row);
}

// The cell's own style wins when it is 0 or more, then the row's when above 0, then the column's;
// a column with no record yields a default ColumnInfo's style. Example: cell -1, row 0, column 5
// gives 5, while cell 0 gives 0 even under a styled row.
int SheetCellStyle(const Worksheet& sheet, int column, int row) {
    if (const CellRecord* cell = SheetGetCell(sheet, column, row); cell && cell->style >= 0) return cell->style;
    if (const RowRecord* rec = SheetRowRecord(sheet, row); rec && rec->style > 0) return rec->style;
    return ColumnStyleIndex(sheet.columns, column);
}

// Makes sure a slot exists without giving the cell a style of its own; returns null when the first
// store fails.
CellRecord* SheetEnsureCell(Worksheet& sheet, int column, int row) {
    if (CellRecord* cell = SheetGetCell(sheet, column, row)) return cell;
    // Style 0 first, so that the store cannot skip an empty cell.
    CellRecord templ;
    templ.style = 0;
    if (!SheetStoreCell(sheet, column, row, templ)) return nullptr;
    // The second store writes into the slot just made and puts its style back to -1, so the cell
    // keeps inheriting its row's or column's style.
    templ.style = -1;
    SheetStoreCell(sheet, column, row, templ);
    return SheetGetCell(sheet, column, row);
}

// ---- Writing cells ---------------------------------------------------------

namespace {

// Stores a cell of `value` and `style` at (column, row), whose slot in its
// row is `slot` (null when the row does not hold the cell yet). The slot is
// written field by field: a record made on the stack and copied whole would
// be read back before its bytes were all written, which stalls the copy.
bool StoreAt(Worksheet& sheet, int column, int row, CellRecord* slot, const CellValue& value, int16_t style) {
    Session& session = *sheet.session;
    // With tracking on, the sheet owns what it stores: an overwritten value is released and a
    // stored formula joins the recalculation chain; with it off, neither happens.
    const bool tracking = session.settings.tracking != 0;
    auto refuse = [&] {
        // The sheet was to take the value over: nobody else owns it now.
        CellValue dropped = value;
        if (tracking) ReleaseValue(session, dropped, false);
        return false;
    };
    // A pending out-of-memory state or a cell outside the grid refuses the write.
    if (OutOfMemoryPending() || !ValidCell(column, row)) return refuse();
    if (slot) {
        // The old value is released, its formula unlinked, before it is overwritten.
        if (tracking) DropOwned(session, slot->value, true);
    } else {
        // Storing nothing into a cell that has no slot reports success without making a row or
        // slot for it.
        if (value.IsEmpty() && style == -1) return true;
        RowRecord* rec = SheetRowRecord(sheet, row);
        if (rec) {
            // The cell array grows just far enough to reach the column; firstColumn only moves
            // down, to the lowest column written in the row.
            if (column >= rec->cells.size && !CellArraySetSize(rec->cells, column + 1)) return refuse();
            if (column < rec->firstColumn) rec->firstColumn = int16_t(column);
        } else {
            rec = SheetGetRow(sheet, row);
            if (!rec) return refuse();
            // A new row is mostly as wide as the one above it (entries typed or
            // read row by row): room for as many cells at once spares growing
            // it cell by cell.
            const RowRecord* above = row > 0 ? SheetRowRecord(sheet, row - 1) : nullptr;
            // Example: the row above holds 40 slots and column 3 is written; room for 40 is
            // reserved, but the size becomes 4.
            if (above && above->cells.size > column + 1 && !ArrayReserve(rec->cells, above->cells.size))
                return refuse();
            if (!CellArraySetSize(rec->cells, column + 1)) return refuse();
            // A new row's first stored column is the one written now.
            rec->firstColumn = int16_t(column);
        }
        slot = &rec->cells[column];
    }
    // The formula is queued only once every check has passed, so a refused write queues nothing.
    if (tracking && value.Type() == kValueFormula) RecalcAppend(session.chain, value.Formula());
    slot->value = value;
    slot->style = style;
    return true;
}

}  // namespace

// Writes value and style as given, so the record's style replaces whatever style the cell had.
bool SheetStoreCell(Worksheet& sheet, int column, int row, const CellRecord& cell) {
    return StoreAt(sheet, column, row, SheetGetCell(sheet, column, row), cell.value, cell.style);
}

// Keeps the cell's own style, or -1 when there is no cell, so only the value changes.
bool SheetStoreValue(Worksheet& sheet, int column, int row, const CellValue& value) {
    CellRecord* slot = SheetGetCell(sheet, column, row);
    return StoreAt(sheet, column, row, slot, value, slot ? slot->style : int16_t(-1));
}

// With tracking false, the session's tracking setting is zeroed for this one store and restored
// afterwards, so the old value is not released and a formula is not queued. The switch applies to
// the whole session while the call runs.
bool SheetPutCell(Worksheet& sheet, int column, int row, const CellRecord& cell, bool tracking) {
    if (tracking) return SheetStoreCell(sheet, column, row, cell);
    uint32_t& tracks = sheet.session->settings.tracking;
    const uint32_t saved = tracks;
    tracks = 0;
    bool stored = SheetStoreCell(sheet, column, row, cell);
    tracks = saved;
    return stored;
}

void SheetSetCellStyle(Worksheet& sheet, int column, int row, int style) {
    // Compares with the effective style, so asking for the style a cell already shows through its
    // row or column stores nothing.
    if (SheetCellStyle(sheet, column, row) == style) return;
    CellRecord cell;
    SheetCopyCell(sheet, column, row, cell);
    cell.style = int16_t(style);
    // Written untracked: the copied value is the one already in the slot, and a tracked store
    // would release that value before writing it back.
    SheetPutCell(sheet, column, row, cell, false);
}

// ---- Rows --------------------------------------------------------------------

int SheetRowHeight(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    // Only the low 15 bits of the stored height are returned; a row without a record has the
    // sheet's default height.
    return rec ? (rec->height & 0x7FFF) : sheet.defaultRowHeight;
}

bool SheetIsRowHidden(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    return rec && (rec->flags & kRowHidden);
}

int SheetVisibleRowHeight(const Worksheet& sheet, int row) {
    return SheetIsRowHidden(sheet, row) ? 0 : SheetRowHeight(sheet, row);
}

// The height is divided by 15 and truncated: 299 gives 19.
int SheetRowPixels(const Worksheet& sheet, int row) { return SheetRowHeight(sheet, row) / 15; }
int SheetVisibleRowPixels(const Worksheet& sheet, int row) { return SheetVisibleRowHeight(sheet, row) / 15; }

// Example: a visible height of 300 at 96 dots per inch gives 300 * 96 / 20 / 72 = 20, each
// division truncating.
int SheetRowPrintPixels(const Worksheet& sheet, int row, int dotsPerInchY) {
    return SheetVisibleRowHeight(sheet, row) * dotsPerInchY / 20 / 72;
}

bool SheetRowHasCustomHeight(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    return rec && (rec->flags & kRowCustomHeight);
}

void SheetSetRowHeight(Worksheet& sheet, int row, int twips, bool custom) {
    // A row without a record is not made just to hold the default height; any other height, or any
    // height on an existing row, is stored with the custom flag set or cleared as asked.
    if (!HasRowRecord(sheet, row) && twips == sheet.defaultRowHeight) return;
    RowRecord* rec = SheetGetRow(sheet, row);
    if (!rec) return;
    rec->flags = uint16_t(custom ? (rec->flags | kRowCustomHeight) : (rec->flags & ~kRowCustomHeight));
    rec->height = uint16_t(twips);
}

void SheetSetRowHidden(Worksheet& sheet, int row, bool on) {
    // The row record is made if needed, even when the flag is only being cleared.
    RowRecord* rec = SheetGetRow(sheet, row);
    if (!rec) return;
    rec->flags = uint16_t(on ? (rec->flags | kRowHidden) : (rec->flags & ~kRowHidden));
}

// ---- Columns -----------------------------------------------------------------

void InitColumnInfo(ColumnInfo& info) { info = ColumnInfo{}; }

void InitColumnTable(ColumnTable& table) {
    table.columns = TypedArray<ColumnInfo>{};
    table.defaultWidth = kDefaultColumnWidth;
}

void SetColumnInfoHidden(ColumnInfo& info, bool on) {
    info.flags = uint16_t(on ? (info.flags | kColumnHidden) : (info.flags & ~kColumnHidden));
}

// Leaves out untouched when the column has no record, so callers pass a default ColumnInfo and
// read its values back.
void GetColumnInfo(const ColumnTable& table, int column, ColumnInfo& out) {
    if (table.columns.InRange(column)) out = table.columns[column];
}

int ColumnWidth(const ColumnTable& table, int column) {
    ColumnInfo info;
    GetColumnInfo(table, column, info);
    // A width below 1 means unset, so the table's default applies.
    return info.width < 1 ? table.defaultWidth : info.width;
}

bool IsColumnHidden(const ColumnTable& table, int column) {
    ColumnInfo info;
    GetColumnInfo(table, column, info);
    return info.flags & kColumnHidden;
}

int VisibleColumnWidth(const ColumnTable& table, int column) {
    return IsColumnHidden(table, column) ? 0 : ColumnWidth(table, column);
}

int ColumnStyleIndex(const ColumnTable& table, int column) {
    ColumnInfo info;
    GetColumnInfo(table, column, info);
    return info.style;
}

void SetDefaultColumnWidth(ColumnTable& table, int width) {
    // Clamped so the default fits in 16 bits and never falls below kMinDefaultColumnWidth.
    table.defaultWidth = uint16_t(width < kMinDefaultColumnWidth ? kMinDefaultColumnWidth
                                  : width > 0xFFFF               ? 0xFFFF
                                                                 : width);
}

bool ColumnInfoArraySetAtGrow(TypedArray<ColumnInfo>& a, int32_t index, const ColumnInfo& info) {
    return ArraySetAtGrow(a, index, info);
}
bool ColumnInfoArraySetSize(TypedArray<ColumnInfo>& a, int32_t size, int32_t growBy) {
    return ArraySetSize(a, size, growBy);
}
bool CellArraySetAtGrow(TypedArray<CellRecord>& a, int32_t index, const CellRecord& cell) {
    return ArraySetAtGrow(a, index, cell);
}
bool CellArraySetSize(TypedArray<CellRecord>& a, int32_t size, int32_t growBy) { return ArraySetSize(a, size, growBy); }

namespace {

// Visits each column of a span (cut to the grid), starting from its own record
// or the default one, and stores what `change` makes of it.
template <class F>
void UpdateColumns(ColumnTable& table, uint16_t first, uint16_t last, F change) {
    // Only the last column is cut to the grid; a first beyond last visits nothing.
    if (last > kLastColumn) last = kLastColumn;
    for (int c = first; c <= last; ++c) {
        ColumnInfo info;
        GetColumnInfo(table, c, info);
        change(info);
        // A failed store stops the walk, leaving the columns before it changed and the rest as
        // they were.
        if (!ColumnInfoArraySetAtGrow(table.columns, c, info)) return;
    }
}

}  // namespace

void SetColumnsInfo(ColumnTable& table, uint16_t first, uint16_t last, const ColumnInfo& info) {
    UpdateColumns(table, first, last, [&](ColumnInfo& c) { c = info; });
}

void ResetColumnsInfo(ColumnTable& table, uint16_t first, uint16_t last) {
    // Only columns that have a record are reset, and the array keeps its size.
    for (int c = first; c <= last && c < table.columns.size; ++c) InitColumnInfo(table.columns[c]);
}

void SetColumnsWidth(ColumnTable& table, uint16_t first, uint16_t last, int width) {
    UpdateColumns(table, first, last, [&](ColumnInfo& c) {
        // Width 0 hides the column but keeps its stored width, so showing it again restores that
        // width.
        if (width == 0) {
            SetColumnInfoHidden(c, true);
        } else if (width == table.defaultWidth && c.style == 0 && c.flags == 0) {
            InitColumnInfo(c);
        } else {
            // Any other width is stored and shows the column again.
            c.width = width;
            SetColumnInfoHidden(c, false);
        }
    });
}

void SetColumnsHidden(ColumnTable& table, uint16_t first, uint16_t last, bool on) {
    UpdateColumns(table, first, last, [&](ColumnInfo& c) { SetColumnInfoHidden(c, on); });
}

void SetColumnsStyle(ColumnTable& table, uint16_t first, uint16_t last, int style) {
    UpdateColumns(table, first, last, [&](ColumnInfo& c) { c.style = int16_t(style); });
}

// Skips columns without style, flags or width, then extends the run while width, style and flags
// all match the first; start and last bound the run, and an unset width is reported as the
// default. Callers continue from last + 1. Example: records plain, 500, 500, 700 with start 0 give
// 1..2, then 3..3, then false.
bool NextColumnInfoRun(const ColumnTable& table, int& start, int& last, ColumnInfo& info) {
    const auto& cols = table.columns;
    auto defaultLike = [](const ColumnInfo& c) { return c.style == 0 && c.flags == 0 && c.width < 1; };
    int c = start < 0 ? 0 : start;
    while (c < cols.size && defaultLike(cols[c])) ++c;
    if (c >= cols.size) return false;
    start = c;
    const ColumnInfo& first = cols[c];
    int end = c;
    while (end + 1 < cols.size && cols[end + 1].width == first.width && cols[end + 1].style == first.style &&
           cols[end + 1].flags == first.flags)
        ++end;
    last = end;
    info = first;
    if (info.width < 1) info.width = table.defaultWidth;
    return true;
}

int SheetColumnPixels(const Worksheet& sheet, int column) {
    // The width is divided by the session's screen ratio and truncated: with the 36.5 that
    // SheetCtor sets, 2048 gives 56.
    return int(ColumnWidth(sheet.columns, column) / sheet.session->settings.screenPixelRatio);
}

int SheetVisibleColumnPixels(const Worksheet& sheet, int column) {
    return int(VisibleColumnWidth(sheet.columns, column) / sheet.session->settings.screenPixelRatio);
}

int SheetColumnPrintPixels(const Worksheet& sheet, int column) {
    // Divides by the printer ratio instead; hidden columns give 0.
    return int(VisibleColumnWidth(sheet.columns, column) / sheet.session->settings.printerPixelRatio);
}

// ---- Extent ------------------------------------------------------------------

int SheetLastRowIndex(const Worksheet& sheet) { return sheet.rows.size > 0 ? sheet.rows.size - 1 : 0; }

int SheetNextRow(const Worksheet& sheet, int row) {
    // Any row below -1 starts the search at 0; kRowCount, returned when no later row has a record,
    // ends loops written as r < kRowCount.
    int r = row < -1 ? 0 : row + 1;
    for (; r < sheet.rows.size; ++r)
        if (sheet.rows[r]) return r;
    return kRowCount;
}

int SheetPrevRow(const Worksheet& sheet, int row) {
    int r = row - 1;
    // A starting point past the array is pulled back to its last entry; -1 means no earlier row
    // has a record.
    if (r >= sheet.rows.size) r = sheet.rows.size - 1;
    for (; r >= 0; --r)
        if (sheet.rows[r]) return r;
    return -1;
}

namespace {

// Searches after column but never left of firstColumn; kColumnCount when no slot matches.
template <class Pred>
int NextColumnWhere(const RowRecord* row, int column, Pred pred) {
    if (!row) return kColumnCount;
    int c = column + 1;
    if (c < row->firstColumn) c = row->firstColumn;
    for (; c < row->cells.size; ++c)
        if (pred(row->cells[c])) return c;
    return kColumnCount;
}

// Searches before column, starting no further right than the last slot and stopping at
// firstColumn; -1 when no slot matches.
template <class Pred>
int PrevColumnWhere(const RowRecord* row, int column, Pred pred) {
    if (!row) return -1;
    int c = column - 1;
    if (c >= row->cells.size) c = row->cells.size - 1;
    for (; c >= row->firstColumn && c >= 0; --c)
        if (pred(row->cells[c])) return c;
    return -1;
}

bool HoldsValue(const CellRecord& c) { return !c.value.IsEmpty(); }

}  // namespace

int RowNextValueColumn(const RowRecord* row, int column) { return NextColumnWhere(row, column, HoldsValue); }
int RowPrevValueColumn(const RowRecord* row, int column) { return PrevColumnWhere(row, column, HoldsValue); }
int RowNextUsedColumn(const RowRecord* row, int column) { return NextColumnWhere(row, column, CellInUse); }
int RowPrevUsedColumn(const RowRecord* row, int column) { return PrevColumnWhere(row, column, CellInUse); }

int SheetRowFirstColumn(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    return rec ? rec->firstColumn : -1;
}

int SheetRowLastValueColumn(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    // Passing cells.size starts the backward search at the row's last slot.
    return rec ? RowPrevValueColumn(rec, rec->cells.size) : -1;
}

int SheetRowLastUsedColumn(const Worksheet& sheet, int row) {
    const RowRecord* rec = SheetRowRecord(sheet, row);
    return rec ? RowPrevUsedColumn(rec, rec->cells.size) : -1;
}

int SheetLastValueRow(const Worksheet& sheet, int column) {
    // A column below 0 asks for any column. SheetLastRowIndex gives 0 for an empty row array too,
    // so the start is moved to the previous stored row when it has no record.
    int r = SheetLastRowIndex(sheet);
    if (!HasRowRecord(sheet, r)) r = SheetPrevRow(sheet, r);
    for (; r >= 0; r = SheetPrevRow(sheet, r)) {
        if (column < 0 ? SheetRowLastValueColumn(sheet, r) >= 0 : SheetCellHasValue(sheet, column, r)) return r;
    }
    return -1;
}

int SheetLastValueColumn(const Worksheet& sheet) {
    int last = -1;
    // Visits only stored rows and keeps the largest last-value column; -1 when no row holds a
    // value.
    for (int r = SheetNextRow(sheet, -1); r < kRowCount; r = SheetNextRow(sheet, r)) {
        int c = SheetRowLastValueColumn(sheet, r);
        if (c > last) last = c;
    }
    return last;
}

// Cells with a style but no value leave the sheet counted as empty.
bool SheetIsEmpty(const Worksheet& sheet) { return SheetLastValueRow(sheet, -1) < 0; }

// ---- Selection ---------------------------------------------------------------

void SelectionInit(SheetSelection& sel) {
    sel.active = sel.anchor = sel.moving = PackedCell{0, 0};
    sel.range = CellRange{0, 0, 0, 0};
}

// Only the range and the active cell are copied; the anchor, the moving corner and the cursor of
// to stay as they were.
void CopySelectionRange(SheetSelection& to, const SheetSelection& from) {
    to.range = from.range;
    to.active = from.active;
}

// Builds the range from the anchor and moving corners, lower and upper bound per axis. Example:
// anchor at row 5, column 2 and moving corner at row 1, column 4 give rows 1..5 and columns 2..4.
void NormalizeSelection(SheetSelection& sel) {
    auto lo = [](uint16_t a, uint16_t b) { return int16_t(a < b ? a : b); };
    auto hi = [](uint16_t a, uint16_t b) { return int16_t(a < b ? b : a); };
    sel.range = CellRange{lo(sel.anchor.row, sel.moving.row), lo(sel.anchor.col, sel.moving.col),
                          hi(sel.anchor.row, sel.moving.row), hi(sel.anchor.col, sel.moving.col)};
}

// The column and row walks share one cursor, so they cannot be nested on the same selection; each
// Next call returns -1 once past the range.
int SelectionFirstColumn(SheetSelection& sel) { return sel.cursor = sel.range.col1; }

int SelectionNextColumn(SheetSelection& sel) {
    ++sel.cursor;
    return sel.cursor >= sel.range.col1 && sel.cursor <= sel.range.col2 ? sel.cursor : -1;
}

int SelectionFirstRow(SheetSelection& sel) { return sel.cursor = sel.range.row1; }

int SelectionNextRow(SheetSelection& sel) {
    ++sel.cursor;
    return sel.cursor >= sel.range.row1 && sel.cursor <= sel.range.row2 ? sel.cursor : -1;
}

bool SelectionIsWholeSheet(const SheetSelection& sel) { return IsWholeSheet(sel.range); }
bool SelectionSpansAllColumns(const SheetSelection& sel) { return SpansAllColumns(sel.range); }

// ---- Formats -----------------------------------------------------------------

namespace {

// Merges the change into one source style index and interns the result.
// Results are remembered for the last source index unless borders are drawn
// around the range (they depend on the cell).
class StyleMerger {
public:
    // The style, masks and font are held by reference and must outlive the merger; the range is
    // copied.
    StyleMerger(StyleTable& styles, FontTable& fonts, const CellRange& range, const CellStyle& style,
                const StyleMask& mask, const FontRec& font, const FontMask& fontMask)
        : styles_(styles), fonts_(fonts), range_(range), style_(style), mask_(mask), font_(font), fontMask_(fontMask) {}

    // column or row -1: not a cell (a column or row style), so no outline on
    // that axis.
    int Merge(int source, int column, int row) {
        bool outline = mask_.flags[kMaskOutline] != 0;
        // The cache is keyed only on the source index, which is enough because without an outline
        // the column and row play no part; lastSource_ starts at -2 so a first call with -1 or any
        // style index computes.
        if (!outline && source == lastSource_) return lastResult_;
        // Sources below 1 start from style 0.
        int base = source < 1 ? 0 : source;
        CellStyle s = StyleAt(styles_, base);
        const int oldFont = StyleFont(s);
        MergeStyle(s, style_, mask_);
        if (mask_.flags[kMaskFont]) {
            // The font flag means "change the font as the FontRec and FontMask
            // say", so the merged font replaces the index MergeStyle copied.
            FontRec f = FontAt(fonts_, oldFont);
            // The merged font is interned only when MergeFont returns true; otherwise the old font
            // index stays.
            s.w[2] = uint16_t(MergeFont(f, font_, fontMask_) ? InternFont(fonts_, f, oldFont) : oldFont);
        }
        // Borders go only on the edges of the range and only on axes given a real index, so a
        // column style can get left and right borders and a row style top and bottom ones.
        if (outline) {
            if (row >= 0 && row == range_.row1) SetOuter(s, SetStyleTopBorder, SetStyleTopBorderColor);
            if (row >= 0 && row == range_.row2) SetOuter(s, SetStyleBottomBorder, SetStyleBottomBorderColor);
            if (column >= 0 && column == range_.col1) SetOuter(s, SetStyleLeftBorder, SetStyleLeftBorderColor);
            if (column >= 0 && column == range_.col2) SetOuter(s, SetStyleRightBorder, SetStyleRightBorderColor);
        }
        int result = InternStyle(styles_, s, source < 0 ? 0 : source);
        lastSource_ = source;
        lastResult_ = result;
        return result;
    }

private:
    static void SetOuter(CellStyle& s, void (*line)(CellStyle&, int), void (*color)(CellStyle&, int)) {
        line(s, 1);
        color(s, 64);
    }

    StyleTable& styles_;
    FontTable& fonts_;
    CellRange range_;
    const CellStyle& style_;
    const StyleMask& mask_;
    const FontRec& font_;
    const FontMask& fontMask_;
    int lastSource_ = -2;
    int lastResult_ = 0;
};

// Gives one cell of a stored row the merge of its effective style.
void MergeCell(Worksheet& sheet, StyleMerger& merger, int column, int row) {
    // The write is skipped when the merge leaves the effective style as it was, so cells that
    // already show the change get no own style.
    int effective = SheetCellStyle(sheet, column, row);
    int merged = merger.Merge(effective, column, row);
    if (merged == effective) return;
    CellRecord cell;
    SheetCopyCell(sheet, column, row, cell);
    cell.style = int16_t(merged);
    SheetPutCell(sheet, column, row, cell, false);
}

}  // namespace

// Whole columns change the column styles, ranges spanning all columns change row styles, and other
// ranges change cell styles, storing a styled cell only where the merge differs from what the cell
// shows.
void SheetApplyFormat(Worksheet& sheet, StyleTable& styles, FontTable& fonts, const CellRange& range,
                      const CellStyle& style, const StyleMask& styleMask, const FontRec& font,
                      const FontMask& fontMask) {
    if (OutOfMemoryPending()) return;
    // The range is cut to the grid; a range the cut leaves empty changes nothing.
    CellRange r = range;
    if (r.row1 < 0) r.row1 = 0;
    if (r.col1 < 0) r.col1 = 0;
    if (r.row2 > kLastRow) r.row2 = kLastRow;
    if (r.col2 > kLastColumn) r.col2 = kLastColumn;
    if (r.row1 > r.row2 || r.col1 > r.col2) return;
    StyleMerger merger(styles, fonts, r, style, styleMask, font, fontMask);
    const bool wholeColumns = IsWholeColumns(r);
    const bool wholeRows = SpansAllColumns(r);
    const bool wholeSheet = wholeColumns && wholeRows;

    if (wholeColumns) {
        for (int c = r.col1; c <= r.col2 && !OutOfMemoryPending(); ++c) {
            // Row -1 leaves column styles with left and right borders only.
            int merged = merger.Merge(ColumnStyleIndex(sheet.columns, c), c, -1);
            SetColumnsStyle(sheet.columns, uint16_t(c), uint16_t(c), merged);
        }
    }

    if (!wholeRows) {
        // With whole columns, rows past the last stored one are not visited, since their column
        // styles already carry the change.
        int lastRow = wholeColumns ? (r.row2 < SheetLastRowIndex(sheet) ? r.row2 : SheetLastRowIndex(sheet)) : r.row2;
        for (int row = r.row1; row <= lastRow && !OutOfMemoryPending(); ++row) {
            if (!HasRowRecord(sheet, row)) {
                if (wholeColumns) continue;  // the column styles carry the change
                // In a row without a record every cell shows its column's style; a default record
                // with the merged style is stored only where the merge changes it.
                for (int c = r.col1; c <= r.col2 && !OutOfMemoryPending(); ++c) {
                    int columnStyle = ColumnStyleIndex(sheet.columns, c);
                    int merged = merger.Merge(columnStyle, c, row);
                    if (merged == columnStyle) continue;
                    CellRecord cell;
                    cell.style = int16_t(merged);
                    SheetStoreCell(sheet, c, row, cell);
                }
            } else {
                for (int c = r.col1; c <= r.col2 && !OutOfMemoryPending(); ++c) MergeCell(sheet, merger, c, row);
            }
        }
        return;
    }

    // With the whole sheet, the columns already carry the change, so rows past the last stored one
    // need nothing.
    int lastRow = wholeSheet ? (r.row2 < SheetLastRowIndex(sheet) ? r.row2 : SheetLastRowIndex(sheet)) : r.row2;
    bool anyColumnStyle = false;
    for (int c = r.col1; c <= r.col2 && c < sheet.columns.columns.size; ++c)
        if (sheet.columns.columns[c].style != 0) anyColumnStyle = true;
    for (int row = r.row1; row <= lastRow && !OutOfMemoryPending(); ++row) {
        RowRecord* rec = SheetRowRecord(sheet, row);
        if (rec) {
            // On the whole sheet a row of style 0 shows the column styles just changed, so its
            // style stays 0.
            if (!(wholeSheet && rec->style == 0)) rec->style = int16_t(merger.Merge(rec->style, -1, row));
        } else {
            if (wholeSheet) continue;
            int merged = merger.Merge(0, -1, row);
            // When the merge of style 0 changes nothing and no column in the range is styled, the
            // missing row is skipped; a styled column still needs the per-cell merge below, so the
            // row is made.
            if (merged == 0 && !anyColumnStyle) continue;
            rec = SheetGetRow(sheet, row);
            if (!rec) return;
            rec->style = int16_t(merged);
        }
        // The cell walk reaches the wider of the row's slot count and the last recorded column,
        // capped at col2.
        int width = rec->cells.size > sheet.columns.columns.size - 1 ? rec->cells.size : sheet.columns.columns.size - 1;
        int last = width < r.col2 ? width : r.col2;
        for (int c = r.col1; c <= last && !OutOfMemoryPending(); ++c) {
            // Cells that take the row's style already show the change.
            const CellRecord* cell = SheetGetCell(sheet, c, row);
            if ((!cell || cell->style < 0) && rec->style > 0) continue;
            MergeCell(sheet, merger, c, row);
            rec = SheetRowRecord(sheet, row);
        }
    }
}

// Starts from the active cell's style and font with every mask bit set, then compares each
// distinct style met in the range through DiffStyleMask and DiffFontMask.
void SheetGetSelectionFormat(const Worksheet& sheet, const StyleTable& styles, const FontTable& fonts, CellStyle& style,
                             StyleMask& styleMask, FontRec& font, FontMask& fontMask) {
    const SheetSelection& sel = sheet.selection;
    style = StyleAt(styles, SheetCellStyle(sheet, sel.active.col & 0xFF, sel.active.row & 0x3FFF));
    font = FontAt(fonts, StyleFont(style));
    SetStyleMaskAll(styleMask);
    SetFontMaskAll(fontMask);
    const CellRange& r = sel.range;
    int previous = -1;
    bool sawMissingRow = false;
    int stop = SheetLastRowIndex(sheet) + 1;
    for (int row = r.row1 < 0 ? 0 : r.row1; row <= r.row2 && row <= stop; ++row) {
        // Rows without a record all show the column styles, so only the first one met is examined;
        // stop lets the walk reach one row past the stored ones for that purpose.
        if (!HasRowRecord(sheet, row)) {
            if (sawMissingRow) continue;
            sawMissingRow = true;
        }
        for (int c = r.col1 < 0 ? 0 : r.col1; c <= r.col2 && c <= kLastColumn; ++c) {
            int s = SheetCellStyle(sheet, c, row);
            // Neighbouring cells sharing a style index are compared once, across row ends too.
            if (s == previous) continue;
            previous = s;
            const CellStyle& other = StyleAt(styles, s);
            DiffStyleMask(style, other, styleMask);
            DiffFontMask(font, FontAt(fonts, StyleFont(other)), fontMask);
        }
    }
}

// ---- Autofilter record ---------------------------------------------------------

void InitFilterCriteria(FilterCriteria& c) { c = FilterCriteria{}; }

// Resets only the criteria array; on and range are left as they are.
void InitAutoFilter(AutoFilter& filter) { filter.criteria = TypedArray<FilterCriteria>{}; }

void InitSheetPrintSettings(SheetPrintSettings& print) { print = SheetPrintSettings{}; }

// Frees both texts of every criteria entry, then the array.
void AutoFilterFreeCriteria(AutoFilter& filter) {
    for (int32_t i = 0; i < filter.criteria.size; ++i) {
        HeapFreeBlock(filter.criteria[i].text1);
        HeapFreeBlock(filter.criteria[i].text2);
    }
    ArrayFree(filter.criteria);
}

void AutoFilterOn(AutoFilter& filter, const CellRange& range) {
    AutoFilterFreeCriteria(filter);
    filter.range = range;
    int columns = RangeWidth(range);
    // One criteria entry per column of the range; an empty range leaves the filter off without an
    // error, while a failed allocation also sets kErrOutOfMemory.
    if (columns < 1 || !ArraySetSize(filter.criteria, columns)) {
        if (columns >= 1) SetAppError(kErrOutOfMemory);
        filter.on = 0;
        return;
    }
    for (int32_t i = 0; i < columns; ++i) InitFilterCriteria(filter.criteria[i]);
    filter.on = 1;
}

void AutoFilterSetCriteria(AutoFilter& filter, int column, const FilterCriteria& criteria) {
    // The column becomes an index from the range's first column, and the filter takes over both
    // texts.
    int32_t i = column - filter.range.col1;
    if (!filter.criteria.InRange(i)) {
        // No slot for it: the texts handed over are not kept.
        HeapFreeBlock(criteria.text1);
        HeapFreeBlock(criteria.text2);
        return;
    }
    FilterCriteria& slot = filter.criteria[i];
    // An old text is freed only when it is not the one being stored, so handing back the stored
    // pointer keeps it alive.
    if (slot.text1 != criteria.text1) HeapFreeBlock(slot.text1);
    if (slot.text2 != criteria.text2) HeapFreeBlock(slot.text2);
    slot = criteria;
}

void AutoFilterOff(Worksheet& sheet) {
    AutoFilter& f = sheet.filter;
    f.on = 0;
    // Clears the hidden flag on rows after the range's first row that have a record; missing rows
    // are not made.
    for (int row = f.range.row1 + 1; row <= f.range.row2; ++row)
        if (RowRecord* rec = SheetRowRecord(sheet, row)) rec->flags = uint16_t(rec->flags & ~kRowHidden);
    AutoFilterFreeCriteria(f);
}
