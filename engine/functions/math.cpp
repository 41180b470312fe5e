// Math functions: the one-argument functions, the rounding family and the
// rest of the two-argument math, and the factorial family.
#include <chrono>
#include <cmath>

#include "engine/functions/args.h"
#include "engine/functions/functions.h"
#include "engine/opcodes.h"

namespace {

// Returns without pushing anything when PopOne reports failure; otherwise it pushes f of the
// argument as a number.
template <class F>
void Unary(F f) {
    double x = 0;
    if (!PopOne(x)) return;
    EvalPushNumber(f(x));
}

// The factorial rule: below 0 gives 0, above 172 counts as 172, a fraction is
// cut (3.5 gives 6).
double Factorial(double v) {
    // The loop's bound is what cuts the fraction: for v = 3.5 it multiplies 2 and 3 and returns 6.
    if (v < 0) return 0;
    if (v > 172) v = 172;
    double r = 1;
    for (int i = 2; i <= v; ++i) r *= i;
    return r;
}

// Shared generator state for NextRandom. It is only seeded once g_randomSeeded is set.
uint32_t g_randomState = 0;
bool g_randomSeeded = false;

}  // namespace

void SeedRandom(uint32_t seed) {
    g_randomState = seed;
    g_randomSeeded = true;
}

// On the first call without SeedRandom, the seed comes from the steady clock. Each call advances a
// linear congruential state with uint32_t wraparound and returns bits 16 to 30, so every result
// lies in 0..32767.
int32_t NextRandom() {
    if (!g_randomSeeded)
        SeedRandom(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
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
void FnSign() { Unary([](double x) { return double(SignOfDouble(x)); }); }
void FnSqrt() { Unary([](double x) { return std::sqrt(x); }); }
void FnExp() { Unary([](double x) { return std::exp(x); }); }
void FnInt() { Unary([](double x) { return std::floor(x); }); }
void FnSinh() { Unary([](double x) { return std::sinh(x); }); }
void FnCosh() { Unary([](double x) { return std::cosh(x); }); }
void FnTanh() { Unary([](double x) { return std::tanh(x); }); }
void FnRadians() { Unary([](double x) { return x * 0.017453292519943295; }); }
void FnDegrees() { Unary([](double x) { return x * 57.29577951308232; }); }

// Zero and negative arguments give the #NUM error value rather than a log of them.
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

void FnAsinh() { Unary([](double x) { return std::asinh(x); }); }

// Arguments below 1 are refused, and 1 itself returns exactly 0.
void FnAcosh() {
    double x = 0;
    if (!PopOne(x)) return;
    if (x < 1) EvalPushError(kValueErrNum);
    else EvalPushNumber(x == 1 ? 0 : std::acosh(x));
}

void FnAtanh() {
    double x = 0;
    if (!PopOne(x)) return;
    // The negated form also refuses NaN, since both comparisons are false for it.
    if (!(x > -1 && x < 1)) EvalPushError(kValueErrNum);
    else EvalPushNumber(std::atanh(x));
}

// ---- Rounding and two-argument math -------------------------------------------

void FnRound() {
    double x = 0, digits = 0;
    if (!PopTwo(x, digits)) return;
    double step = std::pow(10.0, -digits);
    if (step == 0) {
        EvalPushNumber(0);
        return;
    }
    EvalPushNumber(std::floor((x + step / 2) / step) * step);
}

namespace {

// The digits argument is on top, so it is popped first. Rounding works on the magnitude and then
// restores the sign, so it goes away from or toward zero. With digits 0, the 1e-11 nudge keeps a
// whole number whole: up on 2 gives ceil(1.99999999999) = 2, and up on -2.1 gives -3. Otherwise p
// = 10^digits; up on 2.13 with digits 1 gives ceil(21.3) / 10 = 2.2.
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
    double p = std::pow(10.0, double(digits));
    EvalPushNumber(up ? s * std::ceil(p * a) / p : s * std::floor(p * a) / p);
}

}  // namespace

void FnRoundUp() { RoundAway(true); }
void FnRoundDown() { RoundAway(false); }

// digits is optional and defaults to 0. The magnitude is floored, then the sign is put back, so
// -2.7 gives -2.
void FnTrunc() {
    double x = 0, digits = 0;
    if (EvalArgCount() >= 2) EvalPopNumber(digits);
    EvalPopNumber(x);
    if (!EvalFlushError()) return;
    double p = std::pow(10.0, digits);
    EvalPushNumber(std::floor(std::fabs(x) * p) / p * SignOfDouble(x));
}

// A zero significance gives 0, and opposite signs give #VALUE. Example: x -2.5 with significance
// -1 gives ceil(2.5) * -1 = -3.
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
    EvalPushNumber(std::ceil(x / sig) * sig);
}

void FnFloor() {
    double x = 0, sig = 0;
    if (!PopTwo(x, sig)) return;
    if (sig == 0) {
        EvalPushError(kValueErrDiv0);
        return;
    }
    // The signs are compared as SignOfDouble reports them; any mismatch gives #NUM.
    if (SignOfDouble(x) != SignOfDouble(sig)) {
        EvalPushError(kValueErrNum);
        return;
    }
    EvalPushNumber(std::floor(x / sig) * sig);
}

// The magnitude is rounded up, then bumped to the next even number: -2.5 gives c = 3, then 4, so
// the result is -4.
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
    // Zero is its own case and gives 1; the general path would multiply by the sign of zero.
    if (x == 0) {
        EvalPushNumber(1);
        return;
    }
    double c = std::ceil(std::fabs(x));
    if (std::fmod(c, 2) == 0) c += 1;
    EvalPushNumber(SignOfDouble(x) * c);
}

// The arguments are popped divisor first. Flooring the quotient gives the result the divisor's
// sign: x -7 with d 3 gives -7 - (-3 * 3) = 2. The result is a date when either operand was one.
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
    PushNumberOrDate(x - std::floor(x / d) * d, xDate || dDate);
}

void FnAtan2() {
    double x = 0, y = 0;
    if (!PopTwo(x, y)) return;
    // The first argument is x and the second is y, and std::atan2 takes y first. Both zero gives
    // #DIV/0.
    if (x == 0 && y == 0) EvalPushError(kValueErrDiv0);
    else EvalPushNumber(std::atan2(y, x));
}

// The base is optional and defaults to 10. A non-positive base or argument gives #NUM.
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

// On a range failure it pushes #NUM itself and returns false, so the caller must only return. A
// failure from PopTwo leaves the stack as PopTwo left it.
bool PopChoice(double& n, double& k) {
    if (!PopTwo(n, k)) return false;
    if (k >= 0 && n >= 0 && n >= k) return true;
    EvalPushError(kValueErrNum);
    return false;
}

}  // namespace

void FnPermut() {
    double n = 0, k = 0;
    if (!PopChoice(n, k)) return;
    // Example: n 5 and k 2 give 120 / 6 = 20.
    EvalPushNumber(Factorial(n) / Factorial(n - k));
}

void FnCombin() {
    double n = 0, k = 0;
    if (!PopChoice(n, k)) return;
    // Example: n 5 and k 2 give 120 / 2 / 6 = 10.
    EvalPushNumber(Factorial(n) / Factorial(k) / Factorial(n - k));
}

