// Lookup and reference functions: VLookup, HLookup, Match, Index, Columns,
// Rows, Row and Column. Lookups compare with CompareValues, texts without
// regard to case, and read never-stored cells as empty.
#include <utility>

#include "engine/text/compare.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"

namespace {

// CompareValues(value, cell) without regard to case, with the common case of
// two numbers decided in place: a lookup compares every cell it passes.
inline int CompareForLookup(const CellValue& value, const CellValue& cell) {
    if (value.Type() == kValueNumber && cell.Type() == kValueNumber) {
        const double x = value.Number(), y = cell.Number();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return CompareValues(EvalSession(), &value, &cell, false);
}

// VLookup scans down the table's first column, HLookup along its first row.
void Lookup(bool vertical) {
    uint32_t approximate = 1;
    if (EvalArgCount() >= 4) EvalPopBool(approximate);
    double index = 0;
    EvalPopNumber(index);
    SheetRange table;
    EvalPopRef3D(table);
    CellValue value;
    PopDereferenced(value);  // an error is looked up like any other value
    OwnedValue owned(value);
    if (!EvalFlushError()) return;

    const CellRange& r = table.range;
    const double offset = index - 1;
    const int64_t across = vertical ? int64_t(r.col2) - r.col1 : int64_t(r.row2) - r.row1;
    if (offset < 0) {
        EvalPushError(kValueErrValue);
        return;
    }
    if (!(offset <= double(across)) || SpansSheets(table)) {
        EvalPushError(kValueErrRef);
        return;
    }
    const Worksheet* sheet = EvalSheet(FirstSheetOf(table));
    const int first = vertical ? r.row1 : r.col1;
    const int last = vertical ? r.row2 : r.col2;
    const int line = vertical ? r.col1 : r.row1;  // the column (row) scanned
    int match = -1, candidate = -1;
    for (int i = first; i <= last; ++i) {
        const CellValue& cell = vertical ? ResultAt(sheet, line, i) : ResultAt(sheet, i, line);
        const int c = CompareForLookup(value, cell);
        if (c == 0) {
            match = i;
            break;
        }
        if (c > 0) candidate = i;
    }
    if (match < 0 && approximate && candidate >= 0) match = candidate;
    if (match < 0) {
        EvalPushError(kValueErrNA);
        return;
    }
    const int step = int(offset);
    const CellValue& found = vertical ? ResultAt(sheet, r.col1 + step, match) : ResultAt(sheet, match, r.row1 + step);
    CellValue copy;
    CopyValue(EvalSession(), found, copy);
    EvalPushValue(copy);
}

// Rows and Columns: the height or width of a reference.
void Extent(bool rows) {
    const CellValue* top = EvalTop();
    if (!top || !IsReference(*top)) {
        EvalDrop(1);
        EvalPushError(kValueErrValue);
        return;
    }
    SheetRange ref;
    EvalPopRef3D(ref);
    const CellRange& r = ref.range;
    EvalPushNumber(rows ? double(r.row2) - r.row1 + 1 : double(r.col2) - r.col1 + 1);
}

// Row and Column: of the cell being evaluated, or of a reference's first
// cell; anything else gives #REF!. No error is flushed.
void Position(bool row) {
    if (EvalArgCount() == 0) {
        const CellPos& at = EvalCurrentCell();
        EvalPushNumber(double(row ? at.row : at.col) + 1);
        return;
    }
    CellValue v;
    EvalPopRaw(v);
    SheetRange ref;
    const bool reference = EvalReferenceRange(v, ref);
    EvalReleaseValue(v);
    if (!reference) {
        EvalPushError(kValueErrRef);
        return;
    }
    EvalPushNumber(double(row ? ref.range.row1 : ref.range.col1) + 1);
}

}  // namespace

void FnVLookup() { Lookup(true); }
void FnHLookup() { Lookup(false); }

void FnMatch() {
    int32_t kind = 1;
    if (EvalArgCount() >= 3) EvalPopInt(kind);
    SheetRange range;
    EvalPopRef3D(range);
    CellValue value;
    PopDereferenced(value);  // an error is looked up like any other value
    OwnedValue owned(value);
    if (!EvalFlushError()) return;

    const Worksheet* sheet = EvalSheet(FirstSheetOf(range));
    const CellRange& r = range.range;
    const int64_t width = int64_t(r.col2) - r.col1 + 1;
    // Whether a cell ends the scan, and whether it is then the answer itself
    // rather than the cell before it.
    auto stops = [&](int c) { return kind > 0 ? c <= 0 : kind == 0 ? c == 0 : c >= 0; };
    const int emptyCompare = CompareForLookup(value, CellValue::Empty());
    int64_t number = 0;  // cells passed, numbered from 1 in row order
    int64_t result = -1;
    for (int row = r.row1; row <= r.row2 && result < 0; ++row) {
        // A row never stored is all empty cells: it is passed in one step
        // unless an empty cell ends the scan.
        if (!RowAt(sheet, row) && !stops(emptyCompare)) {
            number += width;
            continue;
        }
        for (int col = r.col1; col <= r.col2; ++col) {
            ++number;
            const int c = CompareForLookup(value, ResultAt(sheet, col, row));
            if (stops(c)) {
                result = c == 0 ? number : number - 1;
                break;
            }
        }
    }
    if (result < 0) {
        if (kind == 0) {
            EvalPushError(kValueErrNA);
            return;
        }
        result = number;
    }
    if (result == 0) EvalPushError(kValueErrNA);
    else EvalPushNumber(double(result));
}

void FnIndex() {
    const int count = EvalArgCount();
    int32_t area = 1, row = 0, column = 0;
    if (count >= 4) EvalPopInt(area);
    if (count >= 3) EvalPopInt(column);
    EvalPopInt(row);
    SheetRange ref;
    EvalPopRef3D(ref);
    if (!EvalFlushError()) return;
    if (area != 1) {
        EvalPushError(kValueErrNA);
        return;
    }
    const CellRange& r = ref.range;
    const int64_t height = int64_t(r.row2) - r.row1 + 1, width = int64_t(r.col2) - r.col1 + 1;
    // Two arguments: the position along a single row or column, as Excel
    // takes it; an area of several rows and columns needs both.
    if (count == 2) {
        if (height == 1) column = std::exchange(row, 1);
        else column = width == 1 ? 1 : 0;
    }
    if (row < 1 || row > height || column < 1 || column > width) {
        EvalPushError(kValueErrRef);
        return;
    }
    // A cell reference with the reference's sheets, usable wherever a
    // reference is expected.
    SheetRange cell = ref;
    cell.range.row1 = cell.range.row2 = int16_t(r.row1 + row - 1);
    cell.range.col1 = cell.range.col2 = int16_t(r.col1 + column - 1);
    CellValue v;
    v.SetSheets(kValueCellRef3D, cell);
    EvalPushValue(v);
}

void FnColumns() { Extent(false); }
void FnRows() { Extent(true); }
void FnRow() { Position(true); }
void FnColumn() { Position(false); }
