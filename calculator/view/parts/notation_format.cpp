#include "calculator/view/parts/notation_format.h"

#include <cmath>
#include <cstdio>
#include <string>

double ParseDigits(const char* text) {
    double value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return value;
}

std::u16string FormatInBase(double value, int base) {
    if (!std::isfinite(value)) return u"";
    if (base == 10) {
        // The whole part, as the other bases write it; + 0.0 makes -0 plain 0.
        char out[400];
        std::snprintf(out, sizeof out, "%.0lf", std::trunc(value) + 0.0);
        return std::u16string(out, out + std::char_traits<char>::length(out));
    }
    if (base != 16 && base != 8 && base != 2) return u"";
    // Negative values: the sign, then the digits of the size (the digit
    // loop reads its quotients back as plain digits).
    const bool negative = value < 0;
    double v = std::fabs(value);
    std::u16string digits;
    double q = 0;
    do {
        char text[400];
        std::snprintf(text, sizeof text, "%lf", v / base);
        q = ParseDigits(text);
        // The quotient's text is rounded to six places, so the remainder may
        // fall a unit outside the base; it is kept to a digit of the base.
        double digit = std::trunc(v - q * base);
        if (digit < 0) digit = 0;
        if (digit > base - 1) digit = base - 1;
        digits.insert(digits.begin(), u"0123456789abcdef"[int(digit)]);
        v = q;
    } while (q != 0);
    return negative ? u"-" + digits : digits;
}
