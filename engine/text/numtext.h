// Numbers to text by our own conversion, independent of the C library's
// rounding, exponent width and locale:
// - fixed decimals round to nearest with exact ties away from zero (2.5 with
//   0 decimals is "3", 0.125 with 2 decimals is "0.13"); digits come from the
//   exact binary value, so 2.675 (really 2.67499...) shows "2.67";
// - the exponent form has a 15-digit mantissa and a plain exponent.
// Output is ASCII with "." as the decimal point; callers put in the locale's
// separator.
#pragma once
#include <string>

// x with exactly `decimals` decimals (0..17), as "%.Nf" writes it: a leading
// "-" for a negative number, also when it rounds to zero.
std::string FixedNumberText(double x, int decimals);

// The mantissa digits and the exponent of x in scientific form, rounded to
// `digits` significant digits (ties away from zero): x ~ d.ddd x 10^exponent.
struct ScientificDigits {
    bool negative = false;
    std::string digits;  // exactly `digits` characters, first non-zero unless x is 0
    int exponent = 0;
};
ScientificDigits ScientificNumberDigits(double x, int digits);

// The General display of a number, 14 significant digits: the exponent form
// (trailing zeros and a bare point dropped, no "+", no leading zeros in the
// exponent: "1.2345678901e10", "1.234e-5") beyond 1e10 and below 1e-4 in
// magnitude, else fixed decimals with trailing zeros cut ("0", "-2.5").
std::string GeneralNumberText(double x);

// Removes trailing zeros after the point, then a bare point; "-0" becomes "0".
void TrimFraction(std::string& text);
