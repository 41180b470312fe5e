// The arithmetic of Unit Conversion and Exchange Rates: the built-in
// temperature scales, the texts the evaluator reads for a conversion and a
// rate, and digit grouping for amounts.
#pragma once
#include <string>

// The 15 unit categories, in the category combo's order; 6 is Temperature,
// built in, with the five scales below.
constexpr int kUnitCategories = 15;
constexpr int kTemperatureCategory = 6;
extern const char16_t* const kUnitCategoryNames[kUnitCategories];
constexpr int kTemperatureScales = 5;
extern const char16_t* const kTemperatureScaleNames[kTemperatureScales];

// v in scale `from` (0 Kelvin, 1 Celsius, 2 Fahrenheit, 3 Reaumur, 4 Rankine)
// in scale `to`; a scale outside 0-4 gives 0.
double ConvertTemperature(double v, int from, int to);
// "(" input ")*(" to ")/(" from ")": each factor in parentheses, so a
// quotient such as 1/0.0254 counts whole.
std::u16string UnitConversionText(const std::u16string& input, const std::u16string& toFactor,
                                  const std::u16string& fromFactor);
// "(" A ")/(" B ")".
std::u16string RateText(const std::u16string& a, const std::u16string& b);
// The whole part of a formatted number in groups of three digits with ","
// (none before the first digit, also after a minus sign); the rest kept.
std::u16string GroupDigits(const std::u16string& number);
