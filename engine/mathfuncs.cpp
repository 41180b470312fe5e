/*
 * Implements the engine's math, rounding, statistical and logical worksheet functions on the
 * evaluator's value stack. Each function pops its arguments, with the last one on top, and calls
 * EvalFlushError before pushing one result, so any error from a pop or an argument becomes the
 * result. List functions go through ForEachArgument, which walks reference arguments over the row
 * records and pops other arguments as values.
 */
#include "engine/mathfuncs.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "engine/evaluator.h"
#include "engine/opcodes.h"
#include "engine/rangeiter.h"
#include "engine/recalc.h"
#include "engine/reference.h"
#include "engine/workbook.h"

namespace {

double Sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// Pops one number; false when an error was pushed instead.
bool PopOne(double& x) {
    EvalPopNumber(x);
    return EvalFlushError();
}

bool PopTwo(double& a, double& b) {
    // b is popped first because the last argument lies on top.
    EvalPopNumber(b);
    EvalPopNumber(a);
    return EvalFlushError();
}

template <class F>
void Unary(F f) {
    double x = 0;
    if (!PopOne(x)) return;
    EvalPushNumber(f(x));
}

// The factorial rule: below 0 gives 0, above 172 counts as 172, a fraction is
// cut (3.5 gives 6).
double Factorial(double v) {
    if (v < 0) return 0;
    if (v > 172) v = 172;
    double r = 1;
    for (int i = 2; i <= v; ++i) r *= i;
    return r;
}

// Pops a reference argument and calls visit(value) for each of its cells
// that holds a value (a formula's cached result in its place), row by row,
// sheet after sheet: what RangeIterNextValue yields, read straight from the
// row records. Returns false, popping nothing, when the top is no reference.
template <class Visit>
bool WalkReference(Visit visit) {
    CellValue* top = EvalTop();
    // An empty stack or a non-reference value is left in place, so the caller can pop it as a
    // plain value.
    if (!top) return false;
    const ValueType t = top->Type();
    if (t != kValueCellRef && t != kValueAreaRef && t != kValueCellRef3D && t != kValueAreaRef3D) return false;
    SheetRange ref;
    EvalPopRef3D(ref);
    int first = ref.firstSheet, last = ref.lastSheet;
    // A reference without sheets means the sheet being evaluated; a reversed sheet span is
    // swapped.
    if (!SheetRangeHasSheets(ref)) first = last = TheEvalState().current.sheet;
    if (last < first) std::swap(first, last);
    const CellRange& r = ref.range;
    for (int s = first; s <= last; ++s) {
        const Worksheet* sheet = DocumentSheet(s);
        if (!sheet) continue;
        // Rows are clamped to those the sheet holds and columns to the row's first column and cell
        // count, so a whole-column reference touches only stored records; with no rows, r2 is -1
        // and nothing runs.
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
    return true;
}

// Shared by NextRandom and SeedRandom; without a seed, NextRandom seeds itself from the clock on
// first use.
uint32_t g_randomState = 0;
bool g_randomSeeded = false;

// One argument of a list function: a reference walked cell by cell, or a
// direct value. The visitor gets each value and whether it came from a
// reference. Arguments are visited last first, as they lie on the stack.
template <class Visit>
void ForEachArgument(Visit visit) {
    // Each turn removes exactly one argument, through WalkReference or EvalPopRaw. A popped value
    // is released right after its visit, so it lives only during the call.
    const int count = EvalArgCount();
    for (int i = 0; i < count; ++i) {
        if (WalkReference([&](const CellValue& v) { visit(v, true); })) continue;
        CellValue v;
        EvalPopRaw(v);
        visit(v, false);
        EvalReleaseValue(v);
    }
}

bool IsNumberOrDate(const CellValue& v) { return v.Type() == kValueNumber || v.Type() == kValueDate; }

void PushNumberOrDate(double x, bool date) {
    if (date) EvalPushDate(x);
    else EvalPushNumber(x);
}

// This overwrites any pending code, so of several errors met, the last one visited stays pending.
void SetPending(uint32_t code) { TheEvalState().pendingError = code; }

// Max and Min: the first value taken starts, later ones replace it when
// greater (smaller); none gives 0.
template <bool Greater>
void Extreme() {
    bool any = false, date = false;
    double best = 0;
    ForEachArgument([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) {
            SetPending(v.ErrorCode());
            return;
        }
        if (!IsNumberOrDate(v)) return;
        double x = v.Number();
        if (v.Type() == kValueDate) date = true;
        // Ties keep the earlier value. The result is a date when any date was taken, even if the
        // extreme is a plain number: MAX(10, a date of 5) pushes 10 as a date.
        if (!any || (Greater ? x > best : x < best)) best = x;
        any = true;
    });
    if (!EvalFlushError()) return;
    PushNumberOrDate(best, date);
}

// The variance family over the numbers taken. Welford's accumulation keeps
// the sum of squared deviations exact enough and never negative, where
// n·Σx² − (Σx)² loses everything for large, close values.
void Variance(bool sample, bool root) {
    // Only plain numbers count, not dates. For 2 then 4: after 2, mean is 2 and m2 is 0; after 4,
    // delta is 2, mean 3 and m2 2, so the sample variance is 2 and the population variance 1.
    double n = 0, mean = 0, m2 = 0;
    ForEachArgument([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) {
            SetPending(v.ErrorCode());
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
    // The sample forms need two numbers and the population forms one; fewer gives kValueErrDiv0.
    if (n < need) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    double var = m2 / (sample ? n - 1 : n);
    EvalPushNumber(root ? std::sqrt(var) : var);
}

void Logical(bool all) {
    const int count = EvalArgCount();
    // This starts true for AND and false for OR, so with no arguments AND gives TRUE and OR gives
    // FALSE. Each argument is popped even once the result is settled.
    bool result = all;
    for (int i = 0; i < count; ++i) {
        uint32_t b = 0;
        EvalPopBool(b);
        if (all) result = result && b != 0;
        else result = result || b != 0;
    }
    if (!EvalFlushError()) return;
    EvalPushBool(result ? 1 : 0);
}

}  // namespace

void SeedRandom(uint32_t seed) {
    g_randomState = seed;
    g_randomSeeded = true;
}

int32_t NextRandom() {
    if (!g_randomSeeded)
        SeedRandom(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    // A linear congruential step modulo 2^32 through unsigned wrap; bits 16 to 30 are returned, a
    // value from 0 to 32767.
    g_randomState = g_randomState * 214013u + 2531011u;
    return int32_t((g_randomState >> 16) & 0x7FFF);
}

// ---- One-argument math -------------------------------------------------------

void FnAbs() { Unary([](double x) { return std::fabs(x); }); }
void FnSin() { Unary([](double x) { return std::sin(x); }); }
void FnCos() { Unary([](double x) { return std::cos(x); }); }
void FnTan() { Unary([](double x) { return std::tan(x); }); }
void FnAtan() { Unary([](double x) { return std::atan(x); }); }
void FnAsin() { Unary([](double x) { return std::asin(x); }); }
void FnAcos() { Unary([](double x) { return std::acos(x); }); }
void FnPi() { EvalPushNumber(3.141592653589793); }
void FnSign() { Unary(Sign); }
void FnSqrt() { Unary([](double x) { return std::sqrt(x); }); }
void FnExp() { Unary([](double x) { return std::exp(x); }); }
void FnInt() { Unary([](double x) { return std::floor(x); }); }
void FnSinh() { Unary([](double x) { return std::sinh(x); }); }
void FnCosh() { Unary([](double x) { return std::cosh(x); }); }
void FnTanh() { Unary([](double x) { return std::tanh(x); }); }
void FnRadians() { Unary([](double x) { return x * 0.017453292519943295; }); }
void FnDegrees() { Unary([](double x) { return x * 57.29577951308232; }); }

void FnLn() {
    double x = 0;
    if (!PopOne(x)) return;
    if (x <= 0) EvalPushError(kValueErrNum);
    else EvalPushNumber(std::log(x));
}

void FnLog10() {
    double x = 0;
    if (!PopOne(x)) return;
    if (x <= 0) EvalPushError(kValueErrNum);
    else EvalPushNumber(std::log10(x));
}

// NextRandom gives 0 to 32767, so the product lies between 0 and about 1.
void FnRand() { EvalPushNumber(NextRandom() * 3.051944088384301e-5); }

void FnAsinh() { Unary([](double x) { return std::asinh(x); }); }

void FnAcosh() {
    double x = 0;
    if (!PopOne(x)) return;
    if (x < 1) EvalPushError(kValueErrNum);
    else EvalPushNumber(x == 1 ? 0 : std::acosh(x));
}

void FnAtanh() {
    double x = 0;
    if (!PopOne(x)) return;
    if (!(x > -1 && x < 1)) EvalPushError(kValueErrNum);
    else EvalPushNumber(std::atanh(x));
}

// ---- Rounding and two-argument math -------------------------------------------

void FnRound() {
    double x = 0, digits = 0;
    if (!PopTwo(x, digits)) return;
    // step is 10 to the power of -digits: for 25 with -1 digits it is 10, and floor(3) gives 30.
    // Halves go toward plus infinity, so -25 gives -20. A step that underflows to 0 pushes 0.
    double step = std::pow(10.0, -digits);
    if (step == 0) {
        EvalPushNumber(0);
        return;
    }
    EvalPushNumber(std::floor((x + step / 2) / step) * step);
}

namespace {

void RoundAway(bool up) {
    double x = 0;
    int32_t digits = 0;
    EvalPopInt(digits);
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    double s = Sign(x), a = std::fabs(x);
    if (digits == 0) {
        // The 1e-11 margin absorbs representation noise: ROUNDUP of 2.000000000005 gives 2, not 3,
        // and ROUNDDOWN of 2.999999999995 gives 3.
        EvalPushNumber(up ? s * std::ceil(a - 1e-11) : s * std::floor(a + 1e-11));
        return;
    }
    double p = std::pow(10.0, double(digits));
    // This works on the magnitude and puts the sign back, so ROUNDUP(-1.21, 1) gives -(ceil(12.1)
    // / 10) = -1.3.
    EvalPushNumber(up ? s * std::ceil(p * a) / p : s * std::floor(p * a) / p);
}

}  // namespace

void FnRoundUp() { RoundAway(true); }
void FnRoundDown() { RoundAway(false); }

void FnTrunc() {
    double x = 0, digits = 0;
    // digits is optional and defaults to 0. TRUNC(-3.78, 1) gives floor(37.8) / 10 with the sign
    // restored, -3.7.
    if (EvalArgCount() >= 2) EvalPopNumber(digits);
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    double p = std::pow(10.0, digits);
    EvalPushNumber(std::floor(std::fabs(x) * p) / p * Sign(x));
}

void FnCeiling() {
    double x = 0, sig = 0;
    if (!PopTwo(x, sig)) return;
    // A significance of 0 gives 0 here, while FLOOR gives kValueErrDiv0. CEILING(-2.5, -1) gives
    // ceil(2.5) * -1 = -3.
    if (sig == 0) {
        EvalPushNumber(0);
        return;
    }
    if ((sig < 0 && x > 0) || (sig > 0 && x < 0)) {
        EvalPushError(kValueErrValue);
        return;
    }
    EvalPushNumber(std::ceil(x / sig) * sig);
}

void FnFloor() {
    double x = 0, sig = 0;
    if (!PopTwo(x, sig)) return;
    if (sig == 0) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    // The signs must match, with 0 as a sign of its own, so FLOOR(0, 1) also gives kValueErrNum.
    if (Sign(x) != Sign(sig)) {
        EvalPushError(kValueErrNum);
        return;
    }
    EvalPushNumber(std::floor(x / sig) * sig);
}

void FnEven() {
    double x = 0;
    if (!PopOne(x)) return;
    // The magnitude rounds up to the next even integer and the sign is restored: EVEN(1.5) gives 2
    // and EVEN(-3) gives -4.
    double c = std::ceil(std::fabs(x));
    if (std::fmod(c, 2) != 0) c += 1;
    EvalPushNumber(Sign(x) * c);
}

void FnOdd() {
    double x = 0;
    if (!PopOne(x)) return;
    if (x == 0) {
        EvalPushNumber(1);
        return;
    }
    double c = std::ceil(std::fabs(x));
    if (std::fmod(c, 2) == 0) c += 1;
    EvalPushNumber(Sign(x) * c);
}

void FnMod() {
    double x = 0, d = 0;
    bool xDate = false, dDate = false;
    EvalPopNumberTyped(d, dDate);
    EvalPopNumberTyped(x, xDate);
    if (!EvalFlushError()) return;
    if (d == 0) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    // The result takes the divisor's sign: MOD(-3, 2) gives 1 and MOD(3, -2) gives -1. It is a
    // date when either operand was one.
    PushNumberOrDate(x - std::floor(x / d) * d, xDate || dDate);
}

void FnAtan2() {
    double x = 0, y = 0;
    // The first argument is x and the second y, passed as atan2(y, x); when both are zero the
    // result is kValueErrDiv0.
    if (!PopTwo(x, y)) return;
    if (x == 0 && y == 0) EvalPushError(kValueErrDiv0);
    else EvalPushNumber(std::atan2(y, x));
}

void FnLog() {
    double x = 0, base = 10;
    if (EvalArgCount() >= 2) EvalPopNumber(base);
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    if (!(base > 0 && x > 0)) EvalPushError(kValueErrNum);
    else EvalPushNumber(std::log(x) / std::log(base));
}

void FnPower() { OpPower(); }

// ---- Factorial family ----------------------------------------------------------

void FnFact() {
    double x = 0;
    if (!PopOne(x)) return;
    if (x < 0) EvalPushError(kValueErrNum);
    else EvalPushNumber(Factorial(x));
}

namespace {

bool PopChoice(double& n, double& k) {
    if (!PopTwo(n, k)) return false;
    // Needs n >= k >= 0; otherwise the error is pushed here, so callers just return.
    if (k >= 0 && n >= 0 && n >= k) return true;
    EvalPushError(kValueErrNum);
    return false;
}

}  // namespace

void FnPermut() {
    double n = 0, k = 0;
    if (!PopChoice(n, k)) return;
    EvalPushNumber(Factorial(n) / Factorial(n - k));
}

void FnCombin() {
    double n = 0, k = 0;
    if (!PopChoice(n, k)) return;
    // Factorial cuts fractions, so COMBIN(5.5, 2) gives 120 / 2 / 6 = 10.
    EvalPushNumber(Factorial(n) / Factorial(k) / Factorial(n - k));
}

// ---- List aggregates -------------------------------------------------------------

void FnCount() {
    double n = 0;
    ForEachArgument([&](const CellValue& v, bool) {
        // Only plain numbers count; dates, texts and errors do not.
        if (v.Type() == kValueNumber) n += 1;
    });
    EvalPushNumber(n);
}

void FnCountA() {
    double n = 0;
    ForEachArgument([&](const CellValue& v, bool) {
        if (!v.IsEmpty()) n += 1;
    });
    EvalPushNumber(n);
}

void FnSum() {
    const int count = EvalArgCount();
    double sum = 0;
    bool date = false;
    uint32_t stop = 0;  // the first error met in a reference ends the sum
    for (int i = 0; i < count; ++i) {
        // stop keeps the first error met; after it, later cells are walked but ignored.
        const bool walked = WalkReference([&](const CellValue& v) {
            if (stop) return;
            if (v.Type() == kValueError) stop = v.ErrorCode();
            else if (IsNumberOrDate(v)) {
                sum += v.Number();
                if (v.Type() == kValueDate) date = true;
            }
        });
        if (walked) continue;
        double x = 0;
        EvalPopNumber(x);
        // A direct argument is still popped after a reference error, so every argument leaves the
        // stack, but it is not added.
        if (!stop) sum += x;
    }
    if (stop) {
        // A reference error wins over any error pending from direct arguments, which is dropped.
        TheEvalState().pendingError = 0;
        EvalPushError(stop);
        return;
    }
    if (!EvalFlushError()) return;
    PushNumberOrDate(sum, date);
}

void FnProduct() {
    double product = 1;
    bool any = false;
    ForEachArgument([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) SetPending(v.ErrorCode());
        else if (v.Type() == kValueNumber) {
            product *= v.Number();
            any = true;
        }
    });
    if (!EvalFlushError()) return;
    // With no number taken the product is 0, not 1.
    EvalPushNumber(any ? product : 0);
}

void FnAverage() {
    double sum = 0, n = 0;
    bool date = false;
    ForEachArgument([&](const CellValue& v, bool) {
        if (v.Type() == kValueError) SetPending(v.ErrorCode());
        else if (IsNumberOrDate(v)) {
            sum += v.Number();
            n += 1;
            if (v.Type() == kValueDate) date = true;
        }
    });
    if (!EvalFlushError()) return;
    if (n == 0) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    PushNumberOrDate(sum / n, date);
}

void FnMax() { Extreme<true>(); }
void FnMin() { Extreme<false>(); }
void FnVar() { Variance(true, false); }
void FnVarP() { Variance(false, false); }
void FnStdev() { Variance(true, true); }
void FnStdevP() { Variance(false, true); }

void FnCountblank() {
    CellValue* top = EvalTop();
    // The area is read before the pop: width times height for an area, one sheet's range for a 3D
    // area, and 1 for a single cell.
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
            // Errors and empty texts are not subtracted, so they count as blank: cells holding 5,
            // an empty text and an error give 3 - 1 = 2.
            if (v.IsEmpty() || v.Type() == kValueError) continue;
            if (v.Type() == kValueText && ValueText(v)[0] == 0) continue;
            used += 1;
        }
        EvalPushNumber(area - used);
        return;
    }
    CellValue v;
    // For a non-reference, the result is 1 when the value is empty or an empty text, else 0.
    EvalPopRaw(v);
    double blank = 0;
    if (v.IsEmpty()) blank = 1;
    else if (v.Type() == kValueText && ValueText(v)[0] == 0) blank = 1;
    EvalReleaseValue(v);
    EvalPushNumber(blank);
}

// ---- Logical ---------------------------------------------------------------------

void FnAnd() { Logical(true); }
void FnOr() { Logical(false); }

void FnNot() {
    uint32_t b = 0;
    EvalPopBool(b);
    if (!EvalFlushError()) return;
    EvalPushBool(b ? 0 : 1);
}

void FnIf() {
    // With all three arguments, the choice is handed to IfJumpTail.
    if (EvalArgCount() == 3) {
        IfJumpTail(3);
        return;
    }
    CellValue then;
    uint32_t condition = 0;
    // The value is on top and is popped before the condition. On error or a false condition it is
    // released, and FALSE replaces it; otherwise it is handed back to the stack.
    EvalPopRaw(then);
    EvalPopBool(condition);
    if (!EvalFlushError()) {
        EvalReleaseValue(then);
        return;
    }
    if (condition) {
        EvalPushValue(then);
    } else {
        EvalReleaseValue(then);
        EvalPushBool(0);
    }
}
