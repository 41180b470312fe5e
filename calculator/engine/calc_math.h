// Arithmetic the three calculator engines share.
#pragma once
#include <cmath>

namespace calc {

// a % b for all three engines: a - trunc(a / b) * b, computed in doubles so a
// quotient beyond the 32-bit range is never squeezed into an integer; a zero
// divisor leaves a unchanged ("5%0" is 5). Where the quotient has no exact
// units any more (|a / b| >= 2^53) or b is infinite, that formula loses the
// remainder, so the exact one (fmod) is taken: 1e+20%3 is 1.
inline double Remainder(double a, double b) {
    if (b == 0) return a;
    const double quotient = a / b;
    if (std::isinf(b) || std::fabs(quotient) >= 9007199254740992.0) return std::fmod(a, b);
    return a - std::trunc(quotient) * b;
}

// Digits, an optional '.', digits; stops at the first other character. The
// fraction is scaled by repeated multiplication with 0.1, as the calculator
// always read its numbers.
inline double ParseDecimalDigits(const char16_t* p) {
    double value = 0;
    while (*p >= u'0' && *p <= u'9') value = value * 10 + (*p++ - u'0');
    if (*p == u'.') ++p;
    double fraction = 0, scale = 1;
    while (*p >= u'0' && *p <= u'9') {
        fraction = fraction * 10 + (*p++ - u'0');
        scale *= 0.1;
    }
    return value + fraction * scale;
}

}  // namespace calc
