// List aggregates: Count, CountA, Sum, Product, Average, Max, Min, the
// variance family and Countblank.
#include <cmath>
#include <vector>

#include "engine/formula/calls.h"
#include "engine/formula/functionids.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"
#include "engine/model/rangeiter.h"

namespace {

// Max and Min: the first value taken starts, later ones replace it when
// greater (smaller); none gives 0.
template <bool Greater, class Source>
void Extreme(Source each) {
    bool any = false, date = false;
    double best = 0;
    each([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) {
            SetPendingError(v.ErrorCode());
            return;
        }
        if (!IsNumberOrDate(v)) return;
        double x = v.Number();
        if (v.Type() == kValueDate) date = true;
        if (!any || (Greater ? x > best : x < best)) best = x;
        any = true;
    });
    if (!EvalFlushError()) return;
    PushNumberOrDate(best, date);
}

// The variance family over the numbers taken. Welford's accumulation keeps
// the sum of squared deviations exact enough and never negative, where
// n·Σx² − (Σx)² loses everything for large, close values.
template <class Source>
void Variance(bool sample, bool root, Source each) {
    double n = 0, mean = 0, m2 = 0;
    each([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) {
            SetPendingError(v.ErrorCode());
            return;
        }
        if (v.Type() != kValueNumber) return;
        double x = v.Number();
        n += 1;
        double delta = x - mean;
        mean += delta / n;
        m2 += delta * (x - mean);
    });
    if (!EvalFlushError()) return;
    if (m2 < 0) m2 = 0;
    double need = sample ? 2 : 1;
    if (n < need) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    double var = m2 / (sample ? n - 1 : n);
    EvalPushNumber(root ? std::sqrt(var) : var);
}

template <class Source>
void CountOf(Source each) {
    double n = 0;
    each([&](const CellValue& v, bool) {
        if (v.Type() == kValueNumber) n += 1;
    });
    EvalPushNumber(n);
}

template <class Source>
void CountAOf(Source each) {
    double n = 0;
    each([&](const CellValue& v, bool) {
        if (!v.IsEmpty()) n += 1;
    });
    EvalPushNumber(n);
}

template <class Source>
void ProductOf(Source each) {
    double product = 1;
    bool any = false;
    each([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) SetPendingError(v.ErrorCode());
        else if (v.Type() == kValueNumber) {
            product *= v.Number();
            any = true;
        }
    });
    if (!EvalFlushError()) return;
    EvalPushNumber(any ? product : 0);
}

template <class Source>
void AverageOf(Source each) {
    // The plain sum divided by the count; a running mean beside it answers
    // when the sum leaves the double range although every value is finite
    // (Average(1e308, 1e308) is 1e308).
    double sum = 0, mean = 0, n = 0;
    bool date = false;
    each([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) SetPendingError(v.ErrorCode());
        else if (IsNumberOrDate(v)) {
            const double x = v.Number();
            sum += x;
            n += 1;
            mean += x / n - mean / n;
            if (v.Type() == kValueDate) date = true;
        }
    });
    if (!EvalFlushError()) return;
    if (n == 0) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    PushNumberOrDate(std::isfinite(sum) ? sum / n : mean, date);
}

// The arguments of the call, as list functions take them.
const auto kArguments = [](auto visit) { ForEachArgument(visit); };

}  // namespace

void FnCount() { CountOf(kArguments); }
void FnCountA() { CountAOf(kArguments); }

void FnSum() {
    const int count = EvalArgCount();
    double sum = 0;
    bool date = false;
    uint32_t stop = kNoPendingError;  // the first error met in a reference ends the sum
    for (int i = 0; i < count; ++i) {
        const bool walked = WalkReference([&](const CellValue& v) {
            if (stop != kNoPendingError) return;
            if (v.Type() == kValueError) stop = v.ErrorCode();
            else if (IsNumberOrDate(v)) {
                sum += v.Number();
                if (v.Type() == kValueDate) date = true;
            }
        });
        if (walked) continue;
        double x = 0;
        EvalPopNumber(x);
        if (stop == kNoPendingError) sum += x;
    }
    if (stop != kNoPendingError) {
        EvalTakePendingError();
        EvalPushError(stop);
        return;
    }
    if (!EvalFlushError()) return;
    PushNumberOrDate(sum, date);
}

void FnProduct() { ProductOf(kArguments); }
void FnAverage() { AverageOf(kArguments); }

void FnMax() { Extreme<true>(kArguments); }
void FnMin() { Extreme<false>(kArguments); }
void FnVar() { Variance(true, false, kArguments); }
void FnVarP() { Variance(false, false, kArguments); }
void FnStdev() { Variance(true, true, kArguments); }
void FnStdevP() { Variance(false, true, kArguments); }

void FnCountblank() {
    CellValue* top = EvalTop();
    double area = 1;
    if (top) {
        if (top->Type() == kValueAreaRef) {
            CellRange r = top->Range();
            area = double(RangeWidth(r)) * RangeHeight(r);
        } else if (top->Type() == kValueAreaRef3D) {
            CellRange r = top->Sheets().range;
            area = double(RangeWidth(r)) * RangeHeight(r);
        }
    }
    RangeIter it;
    if (EvalPopRange(it)) {
        double used = 0;
        CellValue v;
        while (RangeIterNextValue(it, v)) {
            if (v.IsEmpty() || v.Type() == kValueError) continue;
            if (v.Type() == kValueText && ValueText(EvalSession(), v)[0] == 0) continue;
            used += 1;
        }
        EvalPushNumber(area - used);
        return;
    }
    CellValue v;
    EvalPopRaw(v);
    const bool blank = v.IsEmpty() || (v.Type() == kValueText && ValueText(EvalSession(), v)[0] == 0);
    EvalReleaseValue(v);
    EvalPushNumber(blank ? 1 : 0);
}

// ---- SumSq, SumProduct and Subtotal ------------------------------------------------

namespace {

// The sum of the numbers a source gives: from references numbers and dates,
// the first error met ending the sum; direct values converted as numbers
// (Sum's rule). With square, each number squared first.
template <class Source>
void SumOf(Source each, bool square) {
    double sum = 0;
    bool date = false;
    uint32_t stop = kNoPendingError;
    each([&](const CellValue& v, bool fromReference) {
        if (stop != kNoPendingError) return;
        double x = 0;
        if (fromReference) {
            if (v.Type() == kValueError) stop = v.ErrorCode();
            if (!IsNumberOrDate(v)) return;
            x = v.Number();
            date = date || v.Type() == kValueDate;
        } else {
            CellValue copy;
            CopyValue(EvalSession(), v, copy);
            EvalPushValue(copy);
            EvalPopNumber(x);
        }
        sum += square ? x * x : x;
    });
    if (stop != kNoPendingError) {
        EvalTakePendingError();
        EvalPushError(stop);
        return;
    }
    if (!EvalFlushError()) return;
    PushNumberOrDate(sum, date && !square);
}

// Whether a formula calls Subtotal: Subtotal leaves such cells out, so that
// a total over a list with subtotals in it counts each value once. The last
// program asked about is remembered; a list's subtotals share few programs.
bool CallsSubtotal(const CellValue& cell) {
    static const uint8_t* lastProgram = nullptr;
    static bool lastAnswer = false;
    if (cell.Type() != kValueFormula || !cell.Formula()) return false;
    const uint8_t* program = FormulaProgram(*cell.Formula());
    if (!program) return false;
    if (program != lastProgram) {
        lastProgram = program;
        lastAnswer = ProgramCallsFunction(program, kFnSubtotal);
    }
    return lastAnswer;
}

// Whether a hidden row was hidden by the sheet's filter: its data rows, the
// filter on.
bool FilteredOut(const Worksheet& sheet, int row) {
    const AutoFilter& f = sheet.filter;
    return f.on && row > f.range.row1 && row <= f.range.row2;
}

// Subtotal's values: the cells of its reference arguments, in formula
// order, leaving out the cells of other subtotals, the rows the filter hid
// and, with skipHidden, every hidden row. A value given directly is taken as
// the function would take it.
struct SubtotalValues {
    bool skipHidden;

    template <class Visit>
    void operator()(Visit visit) const {
        const int count = EvalArgCount();
        for (int i = 1; i < count; ++i) {
            SheetRange ref;
            if (!ArgumentRange(i, ref)) {
                CellValue v = ArgumentValue(i);
                visit(v, false);
                EvalReleaseValue(v);
                continue;
            }
            int first = FirstSheetOf(ref), last = first;
            if (SheetRangeHasSheets(ref)) last = ref.firstSheet < ref.lastSheet ? ref.lastSheet : ref.firstSheet;
            for (int s = first; s <= last; ++s) Walk(EvalSheet(s), ref.range, visit);
        }
    }

    template <class Visit>
    void Walk(const Worksheet* sheet, const CellRange& r, Visit& visit) const {
        if (!sheet) return;
        for (int row = r.row1 < 0 ? 0 : r.row1; row <= r.row2; ++row) {
            const RowRecord* rec = RowAt(sheet, row);
            if (!rec) continue;
            if ((rec->flags & kRowHidden) && (skipHidden || FilteredOut(*sheet, row))) continue;
            const int c2 = r.col2 >= rec->cells.size ? rec->cells.size - 1 : r.col2;
            for (int c = r.col1 < rec->firstColumn ? rec->firstColumn : r.col1; c <= c2; ++c) {
                const CellValue& v = rec->cells.data[c].value;
                if (v.IsEmpty() || CallsSubtotal(v)) continue;
                visit(ResultIn(rec, c), true);
            }
        }
    }
};

}  // namespace

void FnSumSq() { SumOf(kArguments, true); }

void FnSumProduct() {
    // Ranges of one shape multiplied cell by cell and the products added;
    // what is no number counts 0, an error is the result. A value given
    // directly is a range of one cell.
    const int count = EvalArgCount();
    struct Factor {
        const Worksheet* sheet = nullptr;
        CellRange range{};
        CellValue value;  // a direct value
        bool direct = false;
    };
    std::vector<Factor> factors(static_cast<size_t>(count));
    int rows = 1, columns = 1;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        Factor& f = factors[size_t(i)];
        SheetRange ref;
        if (ArgumentRange(i, ref)) {
            f.sheet = EvalSheet(FirstSheetOf(ref));
            f.range = ref.range;
        } else {
            f.direct = true;
            f.value = ArgumentValue(i);
        }
        const int r = f.direct ? 1 : RangeRows(f.range), c = f.direct ? 1 : RangeColumns(f.range);
        if (i == 0) rows = r, columns = c;
        ok = r == rows && c == columns;
    }
    double sum = 0;
    uint32_t error = kNoPendingError;
    std::vector<const RowRecord*> recs(static_cast<size_t>(count));
    for (int i = 0; i < rows && ok && error == kNoPendingError; ++i) {
        for (int k = 0; k < count; ++k)
            if (!factors[size_t(k)].direct)
                recs[size_t(k)] = RowAt(factors[size_t(k)].sheet, factors[size_t(k)].range.row1 + i);
        for (int j = 0; j < columns; ++j) {
            double product = 1;
            for (int k = 0; k < count; ++k) {
                const Factor& f = factors[size_t(k)];
                const CellValue& v = f.direct ? f.value : ResultIn(recs[size_t(k)], f.range.col1 + j);
                if (v.Type() == kValueError) {
                    if (error == kNoPendingError) error = v.ErrorCode();
                    product = 0;
                } else {
                    product *= IsNumberOrDate(v) ? v.Number() : 0;
                }
            }
            sum += product;
        }
    }
    for (Factor& f : factors) EvalReleaseValue(f.value);
    EvalDrop(count);
    if (!ok) EvalPushError(kValueErrValue);
    else if (error != kNoPendingError) EvalPushError(error);
    else EvalPushNumber(sum);
}

void FnSubtotal() {
    // The function by its number: 1 Average, 2 Count, 3 CountA, 4 Max, 5 Min,
    // 6 Product, 7 Stdev, 8 StdevP, 9 Sum, 10 Var, 11 VarP; from 101 the
    // same leaving out hidden rows too.
    CellValue number = ArgumentValue(0);
    double fn = 0;
    EvalPushValue(number);
    EvalPopNumber(fn);
    const uint32_t error = EvalTakePendingError();
    const int which = fn >= 101 ? int(fn) - 100 : int(fn);
    const SubtotalValues values{fn >= 101};
    // The result goes on top of the arguments, which are then dropped from
    // under it.
    const int count = EvalArgCount();
    if (error != kNoPendingError) EvalPushError(error);
    else if (which < 1 || which > 11 || (fn > 11 && fn < 101) || fn > 111) EvalPushError(kValueErrValue);
    else {
        switch (which) {
            case 1: AverageOf(values); break;
            case 2: CountOf(values); break;
            case 3: CountAOf(values); break;
            case 4: Extreme<true>(values); break;
            case 5: Extreme<false>(values); break;
            case 6: ProductOf(values); break;
            case 7: Variance(true, true, values); break;
            case 8: Variance(false, true, values); break;
            case 9: SumOf(values, false); break;
            case 10: Variance(true, false, values); break;
            default: Variance(false, false, values); break;
        }
    }
    CellValue result;
    EvalPopRaw(result);
    EvalDrop(count);
    EvalPushValue(result);
}
