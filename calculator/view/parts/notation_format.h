// Numbers written in a base for Notation mode.
#pragma once
#include <string>

// The whole part of `value` (cut toward zero) in `base`: base 10 as "%.0lf"
// writes it, bases 16, 8 and 2 digit by digit from repeated division, as the
// quotient's "%lf" text reads back ("ff", "10" for 8 in base 8, "0"). A
// negative value is "-" and the digits of its size; any other base, or a
// value that is not finite, gives "".
std::u16string FormatInBase(double value, int base);
// The value of the text's leading decimal digits (0 when it starts otherwise).
double ParseDigits(const char* text);
