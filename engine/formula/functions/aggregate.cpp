// List aggregates: Count, CountA, Sum, Product, Average, Max, Min, the
// variance family and Countblank.
#include <cmath>

#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"
#include "engine/model/rangeiter.h"

namespace {

// Max and Min: the first value taken starts, later ones replace it when
// greater (smaller); none gives 0.
template <bool Greater>
void Extreme() {
    bool any = false, date = false;
    double best = 0;
    ForEachArgument([&](const CellValue& v, bool) {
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
void Variance(bool sample, bool root) {
    double n = 0, mean = 0, m2 = 0;
    ForEachArgument([&](const CellValue& v, bool) {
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

}  // namespace

void FnCount() {
    double n = 0;
    ForEachArgument([&](const CellValue& v, bool) {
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
        TheEvalState().pendingError = kNoPendingError;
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
        if (v.Type() == kValueError) SetPendingError(v.ErrorCode());
        else if (v.Type() == kValueNumber) {
            product *= v.Number();
            any = true;
        }
    });
    if (!EvalFlushError()) return;
    EvalPushNumber(any ? product : 0);
}

void FnAverage() {
    // The plain sum divided by the count; a running mean beside it answers
    // when the sum leaves the double range although every value is finite
    // (Average(1e308, 1e308) is 1e308).
    double sum = 0, mean = 0, n = 0;
    bool date = false;
    ForEachArgument([&](const CellValue& v, bool) {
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

void FnMax() { Extreme<true>(); }
void FnMin() { Extreme<false>(); }
void FnVar() { Variance(true, false); }
void FnVarP() { Variance(false, false); }
void FnStdev() { Variance(true, true); }
void FnStdevP() { Variance(false, true); }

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
            if (v.Type() == kValueText && ValueText(v)[0] == 0) continue;
            used += 1;
        }
        EvalPushNumber(area - used);
        return;
    }
    CellValue v;
    EvalPopRaw(v);
    const bool blank = v.IsEmpty() || (v.Type() == kValueText && ValueText(v)[0] == 0);
    EvalReleaseValue(v);
    EvalPushNumber(blank ? 1 : 0);
}
