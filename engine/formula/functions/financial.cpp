// Financial functions: the annuity family (Fv, Pmt, IPmt, Nper, PPmt, Rate,
// Pv) over the shared annuity formulas, the cash-flow functions Npv and Irr,
// and the depreciation functions Syd, Sln and Ddb. Money paid out is
// negative, money received positive; `type` 1 means payments at the start of
// each period.
#include <cmath>

#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"

// ---- Annuity formulas ----------------------------------------------------------

namespace {

// q = (1 + r)^n and q - 1. For a small rate, 1 + r and q - 1 lose most of
// their digits to rounding; through log1p and expm1 they keep them.
struct Growth {
    double q;
    double qMinus1;
};

Growth GrowthOf(double r, double n) {
    if (r > -1) {
        const double l = n * std::log1p(r);
        return {std::exp(l), std::expm1(l)};
    }
    const double q = std::pow(1 + r, n);
    return {q, q - 1};
}

}  // namespace

double AnnuityFv(double r, double n, double pmt, double pv, double type) {
    if (r == 0) return -(n * pmt + pv);
    const Growth g = GrowthOf(r, n);
    return -((1 + r * type) * g.qMinus1 * pmt / r + g.q * pv);
}

double AnnuityPmt(double r, double n, double pv, double fv, double type) {
    if (r == 0) return -(pv + fv) / n;
    const Growth g = GrowthOf(r, n);
    return -((g.q * pv + fv) * r) / ((1 + r * type) * g.qMinus1);
}

double AnnuityNper(double r, double pmt, double pv, double fv, double type) {
    if (r == 0) return -(pv + fv) / pmt;
    const double y = (1 + r * type) * pmt / r;
    const double growth = r > -1 ? std::log1p(r) : std::log(1 + r);
    return std::log((1 - fv / y) / (pv / y + 1)) / growth;
}

double AnnuityPv(double r, double n, double pmt, double fv, double type) {
    if (r == 0) return -fv - n * pmt;
    const Growth g = GrowthOf(r, n);
    return -((1 + r * type) * g.qMinus1 * pmt / r + fv) / g.q;
}

double AnnuityIpmt(double r, double per, double n, double pv, double fv, double type) {
    const double p = AnnuityPmt(r, n, pv, fv, type);
    if (type == 0) return r * AnnuityFv(r, per - 1, p, pv, 0);
    // Paid at the start of a period, the first payment carries no interest;
    // a later one pays interest on the balance left after the payment before
    // it, so the principal parts add up to the loan.
    if (per == 1) return 0;
    return r * (AnnuityFv(r, per - 2, p, pv, 1) - p);
}

double AnnuityPpmt(double r, double per, double n, double pv, double fv, double type) {
    return AnnuityPmt(r, n, pv, fv, type) - AnnuityIpmt(r, per, n, pv, fv, type);
}

double AnnuityRate(double n, double pmt, double pv, double fv, double type, double guess, bool& converged) {
    auto g = [&](double r) {
        const Growth q = GrowthOf(r, n);
        return q.qMinus1 / r * (1 + r * type) * pmt + q.q * pv + fv;
    };
    auto slope = [&](double r) {
        const Growth q = GrowthOf(r, n);
        const double q1 = GrowthOf(r, n - 1).q;
        return pmt * (1 + r * type) * (n * r * q1 - q.qMinus1) / (r * r) + pmt * type * q.qMinus1 / r + n * q1 * pv;
    };
    double previous = guess;
    double current = guess - g(guess) / slope(guess);
    int k = 0;
    while (!(std::fabs(current - previous) <= 1e-7) && k < 21) {
        previous = current;
        current -= g(current) / slope(current);
        ++k;
    }
    converged = k < 21;
    // Settled means the last step moved the rate by up to 1e-7; one more
    // step squares that error away, so the rate is right to its last digits.
    if (converged) {
        const double polished = current - g(current) / slope(current);
        if (std::isfinite(polished)) current = polished;
    }
    return current;
}

namespace {

// Pops the trailing optional arguments of the annuity functions: up to
// `optional` numbers after the `required` ones, last first, into tail[] in
// formula order (absent ones keep their defaults). Then the required ones
// into head[].
void PopAnnuityArguments(double* head, int required, double* tail, int optional) {
    const int given = EvalArgCount() - required;
    for (int i = given - 1; i >= 0 && i < optional; --i) EvalPopNumber(tail[i]);
    for (int i = required - 1; i >= 0; --i) EvalPopNumber(head[i]);
}

// Any type but 0 means payments at the start of each period.
double NormaliseType(double type) { return type != 0 ? 1 : 0; }

}  // namespace

// ---- Annuity functions -----------------------------------------------------------

void FnFv() {
    double a[3] = {0, 0, 0};  // rate, nper, pmt
    double opt[2] = {0, 0};   // pv, type
    PopAnnuityArguments(a, 3, opt, 2);
    if (!EvalFlushError()) return;
    EvalPushNumber(AnnuityFv(a[0], a[1], a[2], opt[0], NormaliseType(opt[1])));
}

void FnPmt() {
    double a[3] = {0, 0, 0};  // rate, nper, pv
    double opt[2] = {0, 0};   // fv, type
    PopAnnuityArguments(a, 3, opt, 2);
    if (!EvalFlushError()) return;
    EvalPushNumber(AnnuityPmt(a[0], a[1], a[2], opt[0], NormaliseType(opt[1])));
}

void FnIPmt() {
    double a[4] = {0, 0, 0, 0};  // rate, per, nper, pv
    double opt[2] = {0, 0};      // fv, type
    PopAnnuityArguments(a, 4, opt, 2);
    if (!EvalFlushError()) return;
    EvalPushNumber(AnnuityIpmt(a[0], a[1], a[2], a[3], opt[0], NormaliseType(opt[1])));
}

void FnNper() {
    double a[3] = {0, 0, 0};  // rate, pmt, pv
    double opt[2] = {0, 0};   // fv, type
    PopAnnuityArguments(a, 3, opt, 2);
    if (!EvalFlushError()) return;
    EvalPushNumber(AnnuityNper(a[0], a[1], a[2], opt[0], NormaliseType(opt[1])));
}

void FnPPmt() {
    double a[4] = {0, 0, 0, 0};  // rate, per, nper, pv
    double opt[2] = {0, 0};      // fv, type
    PopAnnuityArguments(a, 4, opt, 2);
    if (!EvalFlushError()) return;
    EvalPushNumber(AnnuityPpmt(a[0], a[1], a[2], a[3], opt[0], NormaliseType(opt[1])));
}

void FnRate() {
    double a[3] = {0, 0, 0};      // nper, pmt, pv
    double opt[3] = {0, 0, 0.1};  // fv, type, guess
    PopAnnuityArguments(a, 3, opt, 3);
    bool converged = false;
    const double r = AnnuityRate(a[0], a[1], a[2], opt[0], NormaliseType(opt[1]), opt[2], converged);
    if (!EvalFlushError()) return;
    if (converged) EvalPushNumber(r);
    else EvalPushError(kValueErrNum);
}

void FnPv() {
    double a[3] = {0, 0, 0};  // rate, nper, pmt
    double opt[2] = {0, 0};   // fv, type
    PopAnnuityArguments(a, 3, opt, 2);
    if (!EvalFlushError()) return;
    EvalPushNumber(AnnuityPv(a[0], a[1], a[2], opt[0], NormaliseType(opt[1])));
}

// ---- Cash flows ------------------------------------------------------------------

void FnNpv() {
    // The values count in formula order, so they are read where they lie on
    // the stack, deepest first, and popped afterwards. The rate, the deepest
    // argument, is converted first, from a copy pushed on top.
    const int count = EvalArgCount();
    const CellValue* rateArg = EvalArgument(0);
    if (!rateArg) return;
    CellValue copy;
    CopyValue(EvalSession(), *rateArg, copy);
    EvalPushValue(copy);
    double rate = 0;
    EvalPopNumber(rate);
    double factor = 1, sum = 0;
    auto add = [&](const CellValue& v) {
        if (v.Type() == kValueError) {
            SetPendingError(v.ErrorCode());
        } else if (v.Type() == kValueNumber) {
            factor *= 1 + rate;
            sum += v.Number() / factor;
        }
    };
    for (int i = 1; i < count; ++i) {
        const CellValue& arg = *EvalArgument(i);
        SheetRange ref;
        if (EvalReferenceRange(arg, ref)) WalkSheetRange(ref, add);
        else add(arg);
    }
    EvalDrop(count);
    if (!EvalFlushError()) return;
    if (rate == -1) EvalPushError(kValueErrDiv0);
    else EvalPushNumber(sum);
}

void FnIrr() {
    double guess = 0.1;
    if (EvalArgCount() >= 2) EvalPopNumber(guess);
    // At most 99 cash flows; a hundredth makes the result #NUM!.
    constexpr int kMaxFlows = 99;
    double flows[kMaxFlows];
    int m = 0;
    bool tooMany = false;
    const bool walked = WalkReference([&](const CellValue& v) {
        if (v.Type() == kValueError) SetPendingError(v.ErrorCode());
        else if (v.Type() == kValueNumber) {
            if (m < kMaxFlows) flows[m++] = v.Number();
            else tooMany = true;
        }
    });
    if (!walked) EvalDrop(1);
    if (!EvalFlushError()) return;
    // Without a reference or a cash flow there is nothing to iterate.
    if (tooMany || !walked || m == 0) {
        EvalPushError(kValueErrNum);
        return;
    }
    if (guess == -1) guess = -1.1;
    double x = 1 / (1 + guess);
    for (int iteration = 0; iteration < 20; ++iteration) {
        // P(x) = sum of c(k) x^k and P'(x), together by Horner's scheme.
        double b = 0, d = 0;
        for (int k = m - 1; k >= 0; --k) {
            if (k < m - 1) d = d * x + b;  // d(k + 1) from b(k + 1)
            b = b * x + flows[k];
        }
        const double p = b, slope = d;
        const double step = p / slope;
        const double next = x - step;
        if (2 * std::fabs(step) / (std::fabs(x) + std::fabs(next)) <= 1e-7 && std::fabs(p) < 1e-7) {
            EvalPushNumber(1 / next - 1);
            return;
        }
        x = next;
    }
    EvalPushError(kValueErrNum);
}

// ---- Depreciation ------------------------------------------------------------------

void FnSyd() {
    double cost = 0, salvage = 0, life = 0, per = 0;
    EvalPopNumber(per);
    EvalPopNumber(life);
    EvalPopNumber(salvage);
    EvalPopNumber(cost);
    if (!EvalFlushError()) return;
    if (!(life > 0 && per >= 0 && per <= life && salvage >= 0)) {
        EvalPushError(kValueErrNum);
        return;
    }
    EvalPushNumber((cost - salvage) * (life - per + 1) * 2 / ((life + 1) * life));
}

void FnSln() {
    double cost = 0, salvage = 0, life = 0;
    EvalPopNumber(life);
    EvalPopNumber(salvage);
    EvalPopNumber(cost);
    if (!EvalFlushError()) return;
    if (life == 0) EvalPushError(kValueErrDiv0);
    else EvalPushNumber((cost - salvage) / life);
}

double DoubleDecliningDepreciation(double cost, double salvage, double life, double period, double factor) {
    const double rate = factor / life;
    // One period of the declining balance: the depreciation, held down so
    // that the book value never falls below salvage.
    auto step = [&](double& book) {
        double dep = book * rate;
        book -= dep;
        if (book < salvage) {
            dep -= salvage - book;
            book = salvage;
        }
        return dep < 0 ? 0 : dep;
    };
    // Whole periods only: a fractional period gives its whole part's
    // depreciation, and one below 1 computes none.
    const double last = std::floor(period);
    double book = cost;
    double dep = 0;
    // Once the book value stands at salvage every later period depreciates
    // nothing, so walking stops there; a long walk that has not reached it
    // jumps to the last period by the closed form of the balance.
    constexpr double kWalkedPeriods = 1000;
    double i = 1;
    for (; i <= last && i <= kWalkedPeriods; ++i) {
        if (i > 1 && book <= salvage) return 0;
        dep = step(book);
    }
    if (i > last) return dep;
    // (1 - rate)^(last - 1) through log1p: for a tiny rate 1 - rate keeps
    // few of its digits.
    book = cost * std::exp((last - 1) * std::log1p(-rate));
    if (book <= salvage) return 0;
    return step(book);
}

void FnDdb() {
    double cost = 0, salvage = 0, life = 0, period = 0, factor = 2;
    if (EvalArgCount() >= 5) EvalPopNumber(factor);
    EvalPopNumber(period);
    EvalPopNumber(life);
    EvalPopNumber(salvage);
    EvalPopNumber(cost);
    if (!EvalFlushError()) return;
    if (!(factor > 0 && period > 0 && life > 0 && salvage >= 0 && cost >= 0 && life >= period)) {
        EvalPushError(kValueErrNum);
        return;
    }
    EvalPushNumber(DoubleDecliningDepreciation(cost, salvage, life, period, factor));
}
