// Argument helpers the worksheet function groups share: popping numbers,
// walking reference arguments cell by cell, and pushing a number that keeps
// the date type of its inputs.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/formula/evalstack.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

// -1, 0 or 1.
inline int SignOfDouble(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// Pops one number; false when an error was pushed instead.
inline bool PopOne(double& x) {
    EvalPopNumber(x);
    return EvalFlushError();
}

// Pops two numbers, b on top; false when an error was pushed instead.
inline bool PopTwo(double& a, double& b) {
    EvalPopNumber(b);
    EvalPopNumber(a);
    return EvalFlushError();
}

inline bool IsNumberOrDate(const CellValue& v) { return v.Type() == kValueNumber || v.Type() == kValueDate; }

inline void PushNumberOrDate(double x, bool date) {
    if (date) EvalPushDate(x);
    else EvalPushNumber(x);
}

// Records an error for EvalFlushError to push; a later one replaces it.
inline void SetPendingError(uint32_t code) { EvalSetPendingError(code); }

inline bool IsReference(const CellValue& v) {
    const ValueType t = v.Type();
    return t == kValueCellRef || t == kValueAreaRef || t == kValueCellRef3D || t == kValueAreaRef3D;
}

// Calls visit(value) for each cell of `ref` that holds a value (a formula's
// cached result in its place), row by row, sheet after sheet: what
// RangeIterNextValue yields, read straight from the row records.
template <class Visit>
void WalkSheetRange(const SheetRange& ref, Visit visit) {
    int first = ref.firstSheet, last = ref.lastSheet;
    if (!SheetRangeHasSheets(ref)) first = last = EvalCurrentCell().sheet;
    if (last < first) std::swap(first, last);
    const CellRange& r = ref.range;
    for (int s = first; s <= last; ++s) {
        const Worksheet* sheet = EvalSheet(s);
        if (!sheet) continue;
        const int r1 = r.row1 < 0 ? 0 : r.row1;
        const int r2 = r.row2 >= sheet->rows.size ? sheet->rows.size - 1 : r.row2;
        for (int row = r1; row <= r2; ++row) {
            const RowRecord* rec = sheet->rows[row];
            if (!rec) continue;
            const int c1 = r.col1 < rec->firstColumn ? rec->firstColumn : r.col1;
            const int c2 = r.col2 >= rec->cells.size ? rec->cells.size - 1 : r.col2;
            for (int c = c1; c <= c2; ++c) {
                const CellValue& v = rec->cells[c].value;
                if (v.IsEmpty()) continue;
                if (v.Type() == kValueFormula) {
                    if (const FormulaRec* f = v.Formula()) visit(f->result);
                    continue;
                }
                visit(v);
            }
        }
    }
}

// Pops a reference argument and walks it (WalkSheetRange). Returns false,
// popping nothing, when the top is no reference.
template <class Visit>
bool WalkReference(Visit visit) {
    CellValue* top = EvalTop();
    if (!top || !IsReference(*top)) return false;
    SheetRange ref;
    EvalPopRef3D(ref);
    WalkSheetRange(ref, visit);
    return true;
}

// One argument of a list function after another, last first as they lie on
// the stack: a reference walked cell by cell, or a direct value. The visitor
// gets each value and whether it came from a reference.
template <class Visit>
void ForEachArgument(Visit visit) {
    const int count = EvalArgCount();
    for (int i = 0; i < count; ++i) {
        if (WalkReference([&](const CellValue& v) { visit(v, true); })) continue;
        CellValue v;
        EvalPopRaw(v);
        visit(v, false);
        EvalReleaseValue(v);
    }
}

// The first sheet a sheet-qualified range names: the current sheet for a
// plain reference.
inline int FirstSheetOf(const SheetRange& r) {
    if (!SheetRangeHasSheets(r)) return EvalCurrentCell().sheet;
    return r.firstSheet < r.lastSheet ? r.firstSheet : r.lastSheet;
}

// Whether a range names more than one sheet.
inline bool SpansSheets(const SheetRange& r) { return SheetRangeHasSheets(r) && r.firstSheet != r.lastSheet; }

// Whether a range names one cell of one sheet.
inline bool NamesOneCell(const SheetRange& r) {
    return !SpansSheets(r) && r.range.row1 == r.range.row2 && r.range.col1 == r.range.col2;
}

// The record of a stored row; null for a row never stored, one outside the
// sheet, or no sheet.
inline const RowRecord* RowAt(const Worksheet* sheet, int row) {
    return sheet && sheet->rows.InRange(row) ? sheet->rows[row] : nullptr;
}

// The value of a cell as the functions read it: a formula's cached result in
// its place; empty for a cell never stored or outside the sheet. Inline:
// lookups and conditional sums read cells by the million. ResultIn reads a
// cell of a row already found.
inline const CellValue& ResultIn(const RowRecord* rec, int column) {
    static const CellValue kEmpty;
    if (!rec || column < rec->firstColumn || column >= rec->cells.size) return kEmpty;
    const CellValue& v = rec->cells.data[column].value;
    if (v.Type() == kValueFormula) {
        const FormulaRec* f = v.Formula();
        return f ? f->result : kEmpty;
    }
    return v;
}

inline const CellValue& ResultAt(const Worksheet* sheet, int column, int row) {
    return ResultIn(RowAt(sheet, row), column);
}

// Pops the top as it is after a one-cell reference on it was replaced by the
// cell's value (a reference to several cells becomes #REF!).
inline void PopDereferenced(CellValue& out) {
    EvalDerefTop();
    EvalPopRaw(out);
}

// A value popped from the stack whose references are released when this
// goes out of scope.
class OwnedValue {
public:
    explicit OwnedValue(CellValue& value) : value_(value) {}
    ~OwnedValue() { EvalReleaseValue(value_); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;

private:
    CellValue& value_;
};

// A text argument popped with EvalPopText (numbers, dates and truth values
// as their display text; an error leaves its code pending and the text
// empty). The pool reference is released when this goes out of scope.
class PoppedText {
public:
    PoppedText() : pool_(EvalSession().stringPool) {
        EvalPopText(id_);
        if (const void* item = PoolItem(pool_, id_)) text_ = static_cast<const WCHAR*>(item);
        length_ = wcslen(text_);
    }
    ~PoppedText() { PoolRelease(pool_, id_); }
    PoppedText(const PoppedText&) = delete;
    PoppedText& operator=(const PoppedText&) = delete;

    std::u16string_view View() const { return std::u16string_view(text_, length_); }
    const WCHAR* CStr() const { return text_; }

private:
    Pool& pool_;
    int32_t id_ = -1;
    const WCHAR* text_ = u"";
    size_t length_ = 0;
};

// Argument i of the call (0 = the first) pushed again on top, a copy with
// its own references, for one of the pops to convert: functions that look
// at their arguments in formula order (Ifs, Switch) read them so and drop
// them all at the end.
inline void PushArgument(int i) {
    const CellValue* a = EvalArgument(i);
    if (!a) return;
    CellValue copy;
    CopyValue(EvalSession(), *a, copy);
    EvalPushValue(copy);
}

// Argument i's value, a one-cell reference read as its cell (a reference to
// several cells as #REF!); the caller owns the copy.
inline CellValue ArgumentValue(int i) {
    CellValue v;
    PushArgument(i);
    if (!EvalTop()) return v;
    PopDereferenced(v);
    return v;
}

// The range argument i names, in place; false for an argument that is no
// reference.
inline bool ArgumentRange(int i, SheetRange& out) {
    const CellValue* a = EvalArgument(i);
    return a && EvalReferenceRange(*a, out);
}

// The number of rows and columns of a range.
inline int RangeRows(const CellRange& r) { return int(r.row2) - r.row1 + 1; }
inline int RangeColumns(const CellRange& r) { return int(r.col2) - r.col1 + 1; }

// The program of a formula cell (a CodeBlob); null when it has none.
inline const uint8_t* FormulaProgram(const FormulaRec& formula) {
    return static_cast<const uint8_t*>(PoolItem(EvalSession().formulaPool, int32_t(formula.program)));
}

// Arguments first to last - 1 in formula order, read in place: a reference
// walked cell by cell (WalkSheetRange, fromReference true), any other value
// as it is (a one-cell reference's value). The caller drops the arguments.
template <class Visit>
void ForEachArgumentInOrder(int first, int last, Visit visit) {
    for (int i = first; i < last; ++i) {
        SheetRange ref;
        if (ArgumentRange(i, ref)) {
            WalkSheetRange(ref, [&](const CellValue& v) { visit(v, true); });
            continue;
        }
        CellValue v = ArgumentValue(i);
        visit(v, false);
        EvalReleaseValue(v);
    }
}
