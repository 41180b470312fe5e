// References built at run time and Excel's newer lookup: Indirect (a
// reference from its text), Offset (a reference moved and sized), Address
// (the text of a reference) and XLookup. Indirect and Offset are volatile:
// the cells they name are known only when they run, so the recalculation
// learns them then (NoteDynamicReference) and orders the formulas of those
// cells first from then on.
#include <cmath>
#include <string>
#include <string_view>

#include "engine/formula/dynamicrefs.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/criteria.h"
#include "engine/formula/functions/functions.h"
#include "engine/text/compare.h"
#include "engine/text/reftext.h"
#include "platform/base/text.h"

namespace {

// ---- Reference texts ------------------------------------------------------------

// A reference read from a text: its sheet (-1: the formula's) and range.
struct ReadRef {
    int sheet = -1;
    CellRange range;
};

// The sheet of the evaluation's workbook named `name`, ignoring case; -1 when none.
int SheetNamed(std::u16string_view name) {
    for (int i = 0;; ++i) {
        const Worksheet* s = EvalSheet(i);
        if (!s) return -1;
        if (CompareNoCase(s->name, name) == 0) return i;
    }
}

// A1 style: column letters and row digits, each part optional for whole
// rows and columns ("$"s allowed). Gives -1 for a part left out.
bool ReadA1Corner(std::u16string_view t, size_t& i, int& column, int& row) {
    column = row = -1;
    if (i < t.size() && t[i] == u'$') ++i;
    int64_t c = 0;
    size_t letters = 0;
    while (i < t.size() && IsAlpha16(t[i]) && t[i] < 0x80) {
        c = c * 26 + (ToUpper16(t[i]) - u'A' + 1);
        ++i;
        if (++letters > 3) return false;
    }
    if (letters) column = int(c - 1);
    if (i < t.size() && t[i] == u'$') {
        if (!letters) return false;
        ++i;
    }
    int64_t r = 0;
    size_t digits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
        r = r * 10 + (t[i] - u'0');
        ++i;
        if (++digits > 7) return false;
    }
    if (digits) {
        if (r == 0) return false;
        row = int(r - 1);
    }
    return letters || digits;
}

// R1C1 style: R and C each with a number, a [relative] one or none (the
// formula's own row or column); against the formula's cell.
bool ReadR1C1Corner(std::u16string_view t, size_t& i, const CellPos& at, int& column, int& row) {
    auto part = [&](char16_t letter, int own, int& out) {
        if (i >= t.size() || ToUpper16(t[i]) != letter) return false;
        ++i;
        const bool relative = i < t.size() && t[i] == u'[';
        if (relative) ++i;
        bool negative = false;
        if (relative && i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
        int64_t n = 0;
        size_t digits = 0;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            n = n * 10 + (t[i++] - u'0');
            if (++digits > 7) return false;
        }
        if (relative) {
            if (i >= t.size() || t[i] != u']' || !digits) return false;
            ++i;
            out = int(own + (negative ? -n : n));
        } else {
            if (digits && n == 0) return false;
            out = digits ? int(n - 1) : own;
        }
        return true;
    };
    return part(u'R', at.row, row) && part(u'C', at.col, column);
}

// A reference text as Indirect reads it: an optional sheet ("Name!" or
// "'Name'!"), then one cell or two joined by ":" (A1 style also whole
// columns "A:C" and rows "2:5").
bool ReadReferenceText(std::u16string_view t, bool a1, const CellPos& at, ReadRef& out) {
    const size_t bang = t.rfind(u'!');
    if (bang != std::u16string_view::npos) {
        std::u16string_view name = t.substr(0, bang);
        if (name.size() >= 2 && name.front() == u'\'' && name.back() == u'\'') {
            name = name.substr(1, name.size() - 2);
        }
        std::u16string unquoted;
        for (size_t k = 0; k < name.size(); ++k) {
            unquoted += name[k];
            if (name[k] == u'\'' && k + 1 < name.size() && name[k + 1] == u'\'') ++k;
        }
        out.sheet = SheetNamed(unquoted);
        if (out.sheet < 0) return false;
        t = t.substr(bang + 1);
    }
    size_t i = 0;
    int c1, r1, c2, r2;
    auto corner = [&](int& column, int& row) {
        return a1 ? ReadA1Corner(t, i, column, row) : ReadR1C1Corner(t, i, at, column, row);
    };
    if (!corner(c1, r1)) return false;
    c2 = c1;
    r2 = r1;
    if (i < t.size() && t[i] == u':') {
        ++i;
        if (!corner(c2, r2)) return false;
    }
    if (i != t.size()) return false;
    // Whole columns or rows: both corners the same kind.
    if ((c1 < 0) != (c2 < 0) || (r1 < 0) != (r2 < 0)) return false;
    if (c1 < 0) c1 = 0, c2 = kLastColumn;
    if (r1 < 0) r1 = 0, r2 = kLastRow;
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    if (c1 < 0 || r1 < 0 || c2 > kLastColumn || r2 > kLastRow) return false;
    out.range = CellRange{int16_t(r1), int16_t(c1), int16_t(r2), int16_t(c2)};
    return true;
}

// Pushes a reference to `range` on `sheet`, a cell or an area, and tells
// the recalculation the formula reads it.
void PushReference(int sheet, const CellRange& range) {
    SheetRange ref;
    ref.firstSheet = ref.lastSheet = uint8_t(sheet);
    ref.range = range;
    NoteDynamicReference(EvalCurrentCell(), ref);
    CellValue v;
    const bool cell = range.row1 == range.row2 && range.col1 == range.col2;
    v.SetSheets(cell ? kValueCellRef3D : kValueAreaRef3D, ref);
    EvalPushValue(v);
}

// ---- XLookup ------------------------------------------------------------------

// The kinds of value XLookup compares among: a value of another kind is
// neither equal to nor above or below the one looked for.
int KindOf(const CellValue& v) {
    switch (v.Type()) {
        case kValueNumber:
        case kValueDate: return 1;
        case kValueText: return 2;
        case kValueBool: return 3;
        case kValueError: return 4;
        default: return 0;
    }
}

// -1, 0, 1 as a cell orders against the value looked for, texts regardless
// of case; 2 for a cell of another kind.
int Order(const CellValue& cell, const CellValue& value) {
    if (KindOf(cell) != KindOf(value)) return 2;
    if (KindOf(cell) == 1) {
        const double a = cell.Number(), b = value.Number();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    const int c = CompareValues(EvalSession(), &cell, &value, false);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

void FnIndirect() {
    // text[, a1]: the reference the text names, A1 style or (a1 FALSE)
    // R1C1 style against the formula's cell; a text naming none is #REF!.
    uint32_t a1 = 1;
    if (EvalArgCount() >= 2) EvalPopBool(a1);
    PoppedText text;
    if (!EvalFlushError()) return;
    ReadRef ref;
    const CellPos& at = EvalCurrentCell();
    if (!ReadReferenceText(text.View(), a1 != 0, at, ref)) {
        EvalPushError(kValueErrRef);
        return;
    }
    PushReference(ref.sheet >= 0 ? ref.sheet : at.sheet, ref.range);
}

void FnOffset() {
    // reference, rows, columns[, height, width]: the reference moved by rows
    // and columns, of the given size (its own by default), on its sheet. Out
    // of the sheet, or a size below 1, is #REF!.
    const int count = EvalArgCount();
    double height = 0, width = 0, rows = 0, columns = 0;
    if (count >= 5) EvalPopNumber(width);
    if (count >= 4) EvalPopNumber(height);
    EvalPopNumber(columns);
    EvalPopNumber(rows);
    const bool isReference = EvalTop() && IsReference(*EvalTop());
    SheetRange ref;
    EvalPopRef3D(ref);
    if (!isReference) {
        EvalTakePendingError();
        EvalPushError(kValueErrValue);
        return;
    }
    if (!EvalFlushError()) return;
    const CellRange& r = ref.range;
    const double h = count >= 4 ? std::trunc(height) : RangeRows(r);
    const double w = count >= 5 ? std::trunc(width) : RangeColumns(r);
    const double row1 = r.row1 + std::trunc(rows), col1 = r.col1 + std::trunc(columns);
    const double row2 = row1 + h - 1, col2 = col1 + w - 1;
    if (!(h >= 1 && w >= 1 && row1 >= 0 && col1 >= 0 && row2 <= kLastRow && col2 <= kLastColumn) || SpansSheets(ref)) {
        EvalPushError(kValueErrRef);
        return;
    }
    PushReference(FirstSheetOf(ref), CellRange{int16_t(row1), int16_t(col1), int16_t(row2), int16_t(col2)});
}

void FnAddress() {
    // row, column[, kind, a1, sheet]: the text of a cell reference; kind 1
    // $A$1, 2 A$1, 3 $A1, 4 A1 (R1C1 style with a1 FALSE: absolute parts
    // numbered, relative ones in brackets against the cell).
    const int count = EvalArgCount();
    std::u16string sheet;
    bool withSheet = false;
    if (count >= 5) {
        PoppedText s;
        sheet = s.View();
        withSheet = true;
    }
    uint32_t a1 = 1;
    if (count >= 4) EvalPopBool(a1);
    double kind = 1, column = 0, row = 0;
    if (count >= 3) EvalPopNumber(kind);
    EvalPopNumber(column);
    EvalPopNumber(row);
    if (!EvalFlushError()) return;
    row = std::trunc(row);
    column = std::trunc(column);
    kind = std::trunc(kind);
    // The grid of today's workbooks, larger than ours: a text names it.
    if (!(row >= 1 && row <= 1048576 && column >= 1 && column <= 16384 && kind >= 1 && kind <= 4)) {
        EvalPushError(kValueErrValue);
        return;
    }
    const bool rowAbsolute = kind == 1 || kind == 2, columnAbsolute = kind == 1 || kind == 3;
    std::u16string out;
    if (withSheet) {
        if (SheetNameNeedsQuotes(sheet.c_str())) {
            out += u'\'';
            for (char16_t c : sheet) {
                out += c;
                if (c == u'\'') out += c;
            }
            out += u'\'';
        } else {
            out += sheet;
        }
        out += u'!';
    }
    auto number = [](double n) {
        const std::string digits = std::to_string(int64_t(n));
        return std::u16string(digits.begin(), digits.end());
    };
    if (a1) {
        std::u16string letters;
        for (int64_t c = int64_t(column); c > 0; c = (c - 1) / 26) letters.insert(0, 1, char16_t(u'A' + (c - 1) % 26));
        out += (columnAbsolute ? u"$" : u"") + letters + (rowAbsolute ? u"$" : u"") + number(row);
    } else {
        out += u"R" + (rowAbsolute ? number(row) : u"[" + number(row) + u"]");
        out += u"C" + (columnAbsolute ? number(column) : u"[" + number(column) + u"]");
    }
    EvalPushText(out);
}

void FnXLookup() {
    // value, lookIn, returnFrom[, ifNotFound, matchMode, searchMode]: the
    // cell (or the row or column) of returnFrom at the place of value in
    // lookIn, a single row or column. matchMode 0 exact, -1 exact or the
    // next below, 1 exact or the next above, 2 with wildcards; searchMode 1
    // from the first, -1 from the last, 2 and -2 halving over values sorted
    // up or down. Texts compare regardless of case.
    const int count = EvalArgCount();
    auto number = [&](int i, double fallback) {
        if (count <= i) return fallback;
        PushArgument(i);
        double x = 0;
        EvalPopNumber(x);
        return std::trunc(x);
    };
    const double matchMode = number(4, 0), searchMode = number(5, 1);
    CellValue value = ArgumentValue(0);
    OwnedValue owned(value);
    SheetRange lookIn, from;
    const bool refs = ArgumentRange(1, lookIn) && ArgumentRange(2, from);
    const uint32_t error = EvalTakePendingError();
    auto answer = [&](auto push) {
        CellValue result;
        push(result);
        EvalDrop(count);
        EvalPushValue(result);
    };
    auto fail = [&](uint32_t code) { answer([&](CellValue& r) { r.SetError(code); }); };
    if (error != kNoPendingError) return fail(error);
    if (value.Type() == kValueError) return fail(value.ErrorCode());
    const bool modesOk = (matchMode == 0 || matchMode == 1 || matchMode == -1 || matchMode == 2) &&
                         (searchMode == 1 || searchMode == -1 || searchMode == 2 || searchMode == -2);
    const CellRange& l = lookIn.range;
    const bool vertical = RangeColumns(l) == 1;
    const int n = vertical ? RangeRows(l) : RangeColumns(l);
    const bool shapesOk = refs && (vertical || RangeRows(l) == 1) &&
                          (vertical ? RangeRows(from.range) == n : RangeColumns(from.range) == n);
    if (!modesOk || !shapesOk) return fail(kValueErrValue);

    const Worksheet* sheet = EvalSheet(FirstSheetOf(lookIn));
    auto cellAt = [&](int k) -> const CellValue& {
        return vertical ? ResultAt(sheet, l.col1, l.row1 + k) : ResultAt(sheet, l.col1 + k, l.row1);
    };
    int found = -1;
    if (searchMode == 2 || searchMode == -2) {
        // Halving: the values sorted up (2) or down (-2).
        int lo = 0, hi = n - 1, below = -1, above = -1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            int o = Order(cellAt(mid), value);
            if (o == 2) o = KindOf(cellAt(mid)) < KindOf(value) ? -1 : 1;
            if (searchMode == -2) o = -o;
            if (o == 0) {
                found = mid;
                break;
            }
            if (o < 0) {
                (searchMode == 2 ? below : above) = mid;
                lo = mid + 1;
            } else {
                (searchMode == 2 ? above : below) = mid;
                hi = mid - 1;
            }
        }
        if (found < 0 && matchMode == -1) found = below;
        if (found < 0 && matchMode == 1) found = above;
    } else {
        std::u16string pattern;
        if (matchMode == 2 && value.Type() == kValueText) pattern = ToUpper(ValueText(EvalSession(), value));
        int best = -1;
        const bool backwards = searchMode == -1;
        for (int step = 0; step < n && found < 0; ++step) {
            const int k = backwards ? n - 1 - step : step;
            const CellValue& cell = cellAt(k);
            if (!pattern.empty()) {
                if (cell.Type() == kValueText && WildcardMatches(pattern, ValueText(EvalSession(), cell))) found = k;
                continue;
            }
            const int o = Order(cell, value);
            if (o == 0) found = k;
            else if (o == 2 || matchMode == 0 || matchMode == 2) continue;
            // The next smaller (-1) or next larger (1) item: the one closest to the value so far.
            else if ((matchMode == -1 && o < 0 && (best < 0 || Order(cell, cellAt(best)) > 0)) ||
                     (matchMode == 1 && o > 0 && (best < 0 || Order(cell, cellAt(best)) < 0)))
                best = k;
        }
        if (found < 0) found = best;
    }
    if (found < 0) {
        if (count >= 4) answer([&](CellValue& r) { CopyValue(EvalSession(), *EvalArgument(3), r); });
        else fail(kValueErrNA);
        return;
    }
    // The matching cell, row or column of returnFrom, on its sheet.
    SheetRange result = from;
    if (!SheetRangeHasSheets(result)) result.firstSheet = result.lastSheet = uint8_t(EvalCurrentCell().sheet);
    if (vertical) result.range.row1 = result.range.row2 = int16_t(from.range.row1 + found);
    else result.range.col1 = result.range.col2 = int16_t(from.range.col1 + found);
    const bool cell = result.range.row1 == result.range.row2 && result.range.col1 == result.range.col2;
    answer([&](CellValue& r) { r.SetSheets(cell ? kValueCellRef3D : kValueAreaRef3D, result); });
}
