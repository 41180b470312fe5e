// Order statistics and regression: Median, Mode, Large, Small, Percentile,
// Quartile, Rank (and Rank.Eq), Slope. They take the numbers of their list
// as Average does: numbers and dates, from references and given directly;
// other values are left out and an error is the result (the last one met).
// Each costs its numbers: a selection (nth_element) or one sort at most.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"

namespace {

// The numbers of arguments first to last - 1, in formula order; whether a
// date was among them. An error leaves its code pending.
struct Numbers {
    std::vector<double> values;
    bool date = false;
};

Numbers CollectNumbers(int first, int last) {
    Numbers out;
    ForEachArgumentInOrder(first, last, [&](const CellValue& v, bool) {
        if (v.Type() == kValueError) SetPendingError(v.ErrorCode());
        else if (IsNumberOrDate(v)) {
            out.values.push_back(v.Number());
            out.date = out.date || v.Type() == kValueDate;
        }
    });
    return out;
}

// Argument i as a number (EvalPopNumber's rule); an error leaves its code
// pending.
double ArgumentNumber(int i) {
    PushArgument(i);
    double x = 0;
    EvalPopNumber(x);
    return x;
}

// Drops the call's arguments; then, unless an error is pending (pushed
// instead), the caller pushes its result. False when the error was pushed.
bool DropArguments() {
    EvalDrop(EvalArgCount());
    return EvalFlushError();
}

// The k-th smallest of the values (0-based), moving them about.
double KthSmallest(std::vector<double>& v, size_t k) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

// Inclusive percentile by linear interpolation between the values around
// the place p x (n - 1).
double Percentile(std::vector<double>& v, double p) {
    const double place = p * double(v.size() - 1);
    const size_t below = size_t(place);
    const double low = KthSmallest(v, below);
    if (below + 1 >= v.size()) return low;
    // The next value up is the smallest of those after the k-th.
    const double high = *std::min_element(v.begin() + std::ptrdiff_t(below) + 1, v.end());
    return low + (place - double(below)) * (high - low);
}

// Large and Small: the k-th largest (smallest), k rounded up to a whole one.
void KthOf(bool largest) {
    Numbers n = CollectNumbers(0, 1);
    const double k = std::ceil(ArgumentNumber(1) - 1e-9);
    if (!DropArguments()) return;
    if (!(k >= 1) || k > double(n.values.size())) {
        EvalPushError(kValueErrNum);
        return;
    }
    const size_t at = largest ? n.values.size() - size_t(k) : size_t(k) - 1;
    PushNumberOrDate(KthSmallest(n.values, at), n.date);
}

void PercentileOf(double p, bool ok, Numbers& n) {
    if (!ok || n.values.empty() || !(p >= 0) || p > 1) {
        EvalPushError(kValueErrNum);
        return;
    }
    PushNumberOrDate(Percentile(n.values, p), n.date);
}

}  // namespace

void FnMedian() {
    Numbers n = CollectNumbers(0, EvalArgCount());
    if (!DropArguments()) return;
    if (n.values.empty()) {
        EvalPushError(kValueErrNum);
        return;
    }
    PushNumberOrDate(Percentile(n.values, 0.5), n.date);
}

void FnMode() {
    // The value met most often; of equally frequent ones the one met first.
    // None met twice is #N/A.
    Numbers n = CollectNumbers(0, EvalArgCount());
    if (!DropArguments()) return;
    std::vector<std::pair<double, size_t>> sorted;  // value, place met
    sorted.reserve(n.values.size());
    for (size_t i = 0; i < n.values.size(); ++i) sorted.emplace_back(n.values[i], i);
    std::sort(sorted.begin(), sorted.end());
    size_t bestCount = 1, bestPlace = 0;
    double best = 0;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j].first == sorted[i].first) ++j;
        const size_t count = j - i;
        if (count > bestCount || (count == bestCount && count > 1 && sorted[i].second < bestPlace)) {
            bestCount = count;
            bestPlace = sorted[i].second;
            best = sorted[i].first;
        }
        i = j;
    }
    if (bestCount < 2) EvalPushError(kValueErrNA);
    else PushNumberOrDate(best, n.date);
}

void FnLarge() { KthOf(true); }
void FnSmall() { KthOf(false); }

void FnPercentile() {
    Numbers n = CollectNumbers(0, 1);
    const double p = ArgumentNumber(1);
    if (!DropArguments()) return;
    PercentileOf(p, true, n);
}

void FnQuartile() {
    Numbers n = CollectNumbers(0, 1);
    const double q = std::trunc(ArgumentNumber(1));
    if (!DropArguments()) return;
    PercentileOf(q / 4, q >= 0 && q <= 4, n);
}

void FnRank() {
    // The place of number among the numbers of a reference: 1 for the
    // largest (order 0 or none) or the smallest (any other order); equal
    // numbers share the best place. A number not among them is #N/A.
    const int count = EvalArgCount();
    const double x = ArgumentNumber(0);
    const bool ascending = count >= 3 && ArgumentNumber(2) != 0;
    SheetRange ref;
    const bool isReference = ArgumentRange(1, ref);
    Numbers n;
    if (isReference) n = CollectNumbers(1, 2);
    if (!DropArguments()) return;
    if (!isReference) {
        EvalPushError(kValueErrValue);
        return;
    }
    double before = 0;
    bool found = false;
    for (double v : n.values) {
        found = found || v == x;
        if (ascending ? v < x : v > x) before += 1;
    }
    if (!found) EvalPushError(kValueErrNA);
    else EvalPushNumber(before + 1);
}

void FnSlope() {
    // The least-squares slope of knownY over knownX, from the pairs whose two
    // cells both hold numbers; lists of different lengths are #N/A, fewer
    // than two pairs or no spread of x #DIV/0!.
    // Cells are taken with their places: empty ones count as places too.
    SheetRange yRef, xRef;
    const bool refs = ArgumentRange(0, yRef) && ArgumentRange(1, xRef);
    const bool sameSize = !refs || double(RangeRows(yRef.range)) * RangeColumns(yRef.range) ==
                                       double(RangeRows(xRef.range)) * RangeColumns(xRef.range);
    std::vector<double> y, x;
    if (refs && sameSize) {
        const Worksheet* ySheet = EvalSheet(FirstSheetOf(yRef));
        const Worksheet* xSheet = EvalSheet(FirstSheetOf(xRef));
        const int yColumns = RangeColumns(yRef.range), xColumns = RangeColumns(xRef.range);
        const int cells = RangeRows(yRef.range) * yColumns;
        for (int k = 0; k < cells; ++k) {
            const CellValue& a = ResultAt(ySheet, yRef.range.col1 + k % yColumns, yRef.range.row1 + k / yColumns);
            const CellValue& b = ResultAt(xSheet, xRef.range.col1 + k % xColumns, xRef.range.row1 + k / xColumns);
            if (a.Type() == kValueError) SetPendingError(a.ErrorCode());
            if (b.Type() == kValueError) SetPendingError(b.ErrorCode());
            if (!IsNumberOrDate(a) || !IsNumberOrDate(b)) continue;
            y.push_back(a.Number());
            x.push_back(b.Number());
        }
    }
    if (!DropArguments()) return;
    if (!refs) {
        // Values given directly are one pair at most.
        EvalPushError(kValueErrDiv0);
        return;
    }
    if (!sameSize) {
        EvalPushError(kValueErrNA);
        return;
    }
    const size_t n = x.size();
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
    if (n < 2) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    if (sxx == 0) EvalPushError(kValueErrDiv0);
    else EvalPushNumber(sxy / sxx);
}
