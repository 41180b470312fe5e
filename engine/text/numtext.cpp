/*
 * Turns doubles into decimal text from the exact digits of their binary value rather than from the
 * C library's rounding. ExactDigits writes the whole and fraction digits with std::to_chars.
 * FixedNumberText and ScientificNumberDigits cut those strings at the wanted place, round up when
 * the first dropped digit is 5 or more, and carry with IncrementDigits. GeneralNumberText picks
 * the exponent or the fixed form by magnitude and drops trailing zeros; no state is shared.
 */
#include "engine/text/numtext.h"

#include <charconv>
#include <cmath>

namespace {

// The exact decimal expansion of |x|: integer digits (at least "0") and every
// fractional digit the binary value has.
void ExactDigits(double a, std::string& whole, std::string& fraction) {
    int exponent = 0;
    // frexp gives a = m x 2^exponent with m in [0.5, 1); for a = 0.125 the exponent is -2, so 55
    // places are written.
    std::frexp(a, &exponent);
    // a = M x 2^(exponent - 53) with an integer M, so 53 - exponent binary
    // places, and as many decimal places, are exact.
    int places = 53 - exponent;
    if (places < 0) places = 0;
    // Below 1 the whole part is "0", and from 2^53 up no places are needed, so at most 1100 places
    // keep the text inside the 1500-character buffer.
    if (places > 1100) places = 1100;
    char buffer[1500];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed, places);
    // If to_chars fails the text is empty and the whole part becomes "0".
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    size_t point = text.find('.');
    if (point == std::string::npos) {
        whole = text.empty() ? "0" : text;
        fraction.clear();
    } else {
        whole = text.substr(0, point);
        fraction = text.substr(point + 1);
    }
}

// Adds one unit in the last place of a digit string; true when it overflowed
// (all nines became zeros).
bool IncrementDigits(std::string& digits) {
    // Walks back from the last digit with the i-- > 0 form so the unsigned index never wraps:
    // "199" becomes "200", "99" becomes "00" and returns true.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

std::string NonFinite(double x) {
    if (std::isnan(x)) return "nan";
    return x < 0 ? "-inf" : "inf";
}

}  // namespace

std::string FixedNumberText(double x, int decimals) {
    if (!std::isfinite(x)) return NonFinite(x);
    if (decimals < 0) decimals = 0;
    if (decimals > 17) decimals = 17;
    std::string whole, fraction;
    ExactDigits(std::fabs(x), whole, fraction);
    if (fraction.size() < size_t(decimals) + 1) fraction.append(size_t(decimals) + 1 - fraction.size(), '0');
    // Only the first dropped digit decides: 0.125 with 2 decimals sees '5' there and gives "0.13".
    bool up = fraction[size_t(decimals)] >= '5';
    std::string kept = whole + fraction.substr(0, size_t(decimals));
    // Whole and kept decimals form one string so a carry crosses the point: 9.96 with 1 decimal
    // turns "99" into "00", overflows, becomes "100" and prints "10.0".
    if (up && IncrementDigits(kept)) kept.insert(kept.begin(), '1');
    size_t wholeLength = kept.size() - size_t(decimals);
    std::string out;
    if (x < 0) out += '-';
    out.append(kept, 0, wholeLength);
    if (decimals > 0) {
        out += '.';
        out.append(kept, wholeLength, std::string::npos);
    }
    return out;
}

ScientificDigits ScientificNumberDigits(double x, int digits) {
    ScientificDigits r;
    r.negative = x < 0;
    if (digits < 1) digits = 1;
    if (x == 0 || !std::isfinite(x)) {
        r.digits.assign(size_t(digits), '0');
        return r;
    }
    std::string whole, fraction;
    ExactDigits(std::fabs(x), whole, fraction);
    std::string significant;
    if (whole != "0") {
        significant = whole + fraction;
        r.exponent = int(whole.size()) - 1;
    } else {
        // 0.00123 has two leading fraction zeros, so the exponent is -3 and the significant digits
        // start at '1'.
        size_t zeros = fraction.find_first_not_of('0');
        significant = fraction.substr(zeros);
        r.exponent = -int(zeros) - 1;
    }
    if (significant.size() < size_t(digits) + 1) significant.append(size_t(digits) + 1 - significant.size(), '0');
    bool up = significant[size_t(digits)] >= '5';
    r.digits = significant.substr(0, size_t(digits));
    // 9.99 to 2 digits carries "99" into "00", so the digits become "10" and the exponent rises by
    // one.
    if (up && IncrementDigits(r.digits)) {
        r.digits.insert(r.digits.begin(), '1');
        r.digits.pop_back();
        ++r.exponent;
    }
    return r;
}

void TrimFraction(std::string& text) {
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
}

std::string GeneralNumberText(double x) {
    if (!std::isfinite(x)) return NonFinite(x);
    if (x > 1e10 || x < -1e10 || (x > 0 && x < 0.0001) || (x < 0 && x > -0.0001)) {
        ScientificDigits s = ScientificNumberDigits(x, 15);
        std::string out;
        if (s.negative) out += '-';
        out += s.digits[0];
        std::string rest = s.digits.substr(1);
        while (!rest.empty() && rest.back() == '0') rest.pop_back();
        if (!rest.empty()) out += '.' + rest;
        out += 'e';
        out += std::to_string(s.exponent);
        return out;
    }
    double a = std::fabs(x);
    // decimals is 17 minus the index of the first limit above |x|, which keeps 14 significant
    // digits: 3.2 takes 13 decimals, 0.0005 takes 17, and from 1e9 up the default of 4 applies.
    static const double kLimits[] = {0.001, 0.01, 0.1, 1, 10, 100, 1000, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    int decimals = 4;
    for (int i = 0; i < 13; ++i) {
        if (a < kLimits[i]) {
            decimals = 17 - i;
            break;
        }
    }
    std::string out = FixedNumberText(x, decimals);
    // Cut after the last non-zero decimal, and the point when none is left.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}
