// Math functions: the one-argument functions, the rounding family and the
// rest of the two-argument math, and the factorial family.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"

namespace {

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

uint32_t g_randomState = 0;
bool g_randomSeeded = false;

}  // namespace

void SeedRandom(uint32_t seed) {
    g_randomState = seed;
    g_randomSeeded = true;
}

int32_t NextRandom() {
    if (!g_randomSeeded) SeedRandom(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    g_randomState = g_randomState * 214013u + 2531011u;
    return int32_t((g_randomState >> 16) & 0x7FFF);
}

// ---- One-argument math -------------------------------------------------------

// clang-format off
void FnAbs() { Unary([](double x) { return std::fabs(x); }); }
void FnSin() { Unary([](double x) { return std::sin(x); }); }
void FnCos() { Unary([](double x) { return std::cos(x); }); }
void FnTan() { Unary([](double x) { return std::tan(x); }); }
void FnAtan() { Unary([](double x) { return std::atan(x); }); }
void FnAsin() { Unary([](double x) { return std::asin(x); }); }
void FnAcos() { Unary([](double x) { return std::acos(x); }); }
// clang-format on
void FnPi() { EvalPushNumber(3.141592653589793); }
// clang-format off
void FnSign() { Unary([](double x) { return double(SignOfDouble(x)); }); }
void FnSqrt() { Unary([](double x) { return std::sqrt(x); }); }
void FnExp() { Unary([](double x) { return std::exp(x); }); }
void FnInt() { Unary([](double x) { return std::floor(x); }); }
void FnSinh() { Unary([](double x) { return std::sinh(x); }); }
void FnCosh() { Unary([](double x) { return std::cosh(x); }); }
void FnTanh() { Unary([](double x) { return std::tanh(x); }); }
void FnRadians() { Unary([](double x) { return x * 0.017453292519943295; }); }
void FnDegrees() { Unary([](double x) { return x * 57.29577951308232; }); }
// clang-format on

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

void FnRand() { EvalPushNumber(NextRandom() * 3.051944088384301e-5); }

void FnAsinh() {
    Unary([](double x) { return std::asinh(x); });
}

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

namespace {

// From 2^52 on every double is a whole number: a quotient that large has no
// fraction left to round away.
constexpr double kWholeFrom = 4503599627370496.0;

// |x| rounded by f (floor or ceil) at 10^-digits. Where 10^digits overflows,
// or the number has no digits to lose at that scale, the number comes back
// unchanged; where the scale is beyond every number (10^-digits overflows),
// the result is 0.
template <class F>
double RoundMagnitude(double a, double digits, F f) {
    const double p = std::pow(10.0, digits);
    if (p == 0 || !std::isfinite(1 / p)) return 0;
    if (!std::isfinite(p) || !(a * p < kWholeFrom)) return a;
    return f(a * p) / p;
}

void RoundAway(bool up) {
    double x = 0;
    int32_t digits = 0;
    EvalPopInt(digits);
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    double s = SignOfDouble(x), a = std::fabs(x);
    if (digits == 0) {
        EvalPushNumber(up ? s * std::ceil(a - 1e-11) : s * std::floor(a + 1e-11));
        return;
    }
    if (up) EvalPushNumber(s * RoundMagnitude(a, digits, [](double v) { return std::ceil(v); }));
    else EvalPushNumber(s * RoundMagnitude(a, digits, [](double v) { return std::floor(v); }));
}

}  // namespace

void FnRound() {
    double x = 0, digits = 0;
    if (!PopTwo(x, digits)) return;
    // Halves go up, toward plus infinity, at the step 10^-digits.
    const double step = std::pow(10.0, -digits);
    if (!std::isfinite(step)) {
        EvalPushNumber(0);
        return;
    }
    if (step == 0 || !(std::fabs(x) / step < kWholeFrom)) {
        EvalPushNumber(x);
        return;
    }
    EvalPushNumber(std::floor((x + step / 2) / step) * step);
}

void FnRoundUp() { RoundAway(true); }
void FnRoundDown() { RoundAway(false); }

void FnTrunc() {
    double x = 0, digits = 0;
    if (EvalArgCount() >= 2) EvalPopNumber(digits);
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    EvalPushNumber(SignOfDouble(x) * RoundMagnitude(std::fabs(x), digits, [](double v) { return std::floor(v); }));
}

namespace {

// f (floor or ceil) of x / sig, times sig. A quotient within a relative
// 1e-12 of a whole number is taken as that number: 4.35 / 0.05 comes out as
// 86.99999999999999, yet 4.35 is a multiple of 0.05 and stays as it is.
template <class F>
double RoundToMultiple(double x, double sig, F f) {
    const double q = x / sig;
    const double whole = std::nearbyint(q);
    if (std::fabs(q - whole) <= 1e-12 * std::fabs(q)) return x;
    return f(q) * sig;
}

}  // namespace

void FnCeiling() {
    double x = 0, sig = 0;
    if (!PopTwo(x, sig)) return;
    if (sig == 0) {
        EvalPushNumber(0);
        return;
    }
    if ((sig < 0 && x > 0) || (sig > 0 && x < 0)) {
        EvalPushError(kValueErrValue);
        return;
    }
    EvalPushNumber(RoundToMultiple(x, sig, [](double q) { return std::ceil(q); }));
}

void FnFloor() {
    double x = 0, sig = 0;
    if (!PopTwo(x, sig)) return;
    if (sig == 0) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    if (SignOfDouble(x) != SignOfDouble(sig)) {
        EvalPushError(kValueErrNum);
        return;
    }
    EvalPushNumber(RoundToMultiple(x, sig, [](double q) { return std::floor(q); }));
}

void FnEven() {
    double x = 0;
    if (!PopOne(x)) return;
    double c = std::ceil(std::fabs(x));
    if (std::fmod(c, 2) != 0) c += 1;
    EvalPushNumber(SignOfDouble(x) * c);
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
    EvalPushNumber(SignOfDouble(x) * c);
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
    // The exact remainder, moved to the divisor's sign: x - floor(x / d) x d
    // loses everything once x / d passes 2^53 (Mod(1e20, 3) would be 0).
    double r = std::fmod(x, d);
    if (r != 0 && (r < 0) != (d < 0)) r += d;
    PushNumberOrDate(r, xDate || dDate);
}

void FnMRound() {
    // The multiple of `multiple` nearest to number, halves away from zero; a
    // multiple of 0 gives 0, one of the other sign #NUM!. The quotient is
    // taken to 15 digits first, so that 1.3 / 0.2 counts as the 6.5 it
    // stands for.
    double x = 0, m = 0;
    if (!PopTwo(x, m)) return;
    if (m == 0) {
        EvalPushNumber(0);
        return;
    }
    if ((x > 0 && m < 0) || (x < 0 && m > 0)) {
        EvalPushError(kValueErrNum);
        return;
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.15g", x / m);
    const double q = std::strtod(digits, nullptr);
    EvalPushNumber(std::floor(q + 0.5) * m);
}

void FnAtan2() {
    double x = 0, y = 0;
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

// The "^" operator (kOpPower) too: 0^0 is #NUM!, 0^x is 0.
void FnPower() {
    double exponent = 0, base = 0;
    EvalPopNumber(exponent);
    EvalPopNumber(base);
    if (!EvalFlushError()) return;
    if (base == 0) {
        if (exponent == 0) EvalPushError(kValueErrNum);
        else EvalPushNumber(0);
        return;
    }
    EvalPushNumber(std::pow(base, exponent));
}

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
    if (k >= 0 && n >= 0 && n >= k) return true;
    EvalPushError(kValueErrNum);
    return false;
}

}  // namespace

// Permut and Combin take the whole parts a = n, b = k and c = n - k (a
// fraction is cut, as the factorial rule cuts it) and multiply instead of
// dividing factorials, so that the results stay exact as long as they fit
// (Combin(170, 2) is 14365) and are not limited to n below 172. A product
// that leaves the double range ends at once; the result is then not finite.

void FnPermut() {
    double n = 0, k = 0;
    if (!PopChoice(n, k)) return;
    // a! / c! = (c + 1) x ... x a.
    const double a = std::floor(n), c = std::floor(n - k);
    double r = 1;
    for (double i = c + 1; i <= a && std::isfinite(r); ++i) r *= i;
    EvalPushNumber(r);
}

void FnCombin() {
    double n = 0, k = 0;
    if (!PopChoice(n, k)) return;
    // a! / (b! c!) with a = b + c, or b + c + 1 when the cut fractions of k
    // and n - k added up to a whole: C(b + c, m) by the product
    // (M + 1) / 1 x (M + 2) / 2 ..., whose partial results are whole
    // numbers, times a in the second case.
    const double a = std::floor(n), b = std::floor(k), c = std::floor(n - k);
    const double m = b < c ? b : c, big = b < c ? c : b;
    double r = 1;
    for (double j = 1; j <= m && std::isfinite(r); ++j) r = r * (big + j) / j;
    if (a > b + c) r *= a;
    EvalPushNumber(r);
}
