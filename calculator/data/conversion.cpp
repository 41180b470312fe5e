/*
 * Converts a temperature between five scales with a table of formulas per source scale, builds the
 * arithmetic texts the evaluator reads for a unit conversion and an exchange rate, and puts
 * thousands separators into a formatted number. The functions share no state; ConvertTemperature's
 * indices follow the order of kTemperatureScaleNames.
 */
#include "calculator/data/conversion.h"

const char16_t* const kUnitCategoryNames[kUnitCategories] = {
    u"Length", u"Area",   u"Volume", u"Mass",   u"Density",       u"Pressure & Stress", u"Temperature", u"Speed",
    u"Power",  u"Energy", u"Force",  u"Torque", u"Concentration", u"Acceleration",      u"Others"};

const char16_t* const kTemperatureScaleNames[kTemperatureScales] = {
    u"Kelvin(K)", u"Celcius(\u00B0C)", u"Fahrenheit(\u00B0F)", u"Reaumur(\u00B0R)", u"Rankine(\u00B0R)"};

double ConvertTemperature(double v, int from, int to) {
    // An index outside 0-4 returns 0 here, before any row r is indexed with it.
    if (from < 0 || from > 4 || to < 0 || to > 4) return 0;
    // The same scale returns v as given, without passing it through a formula.
    if (from == to) return v;
    constexpr double k59 = 5.0 / 9.0;
    // Each row: v in the row's scale, to Kelvin, Celsius, Fahrenheit, Reaumur, Rankine.
    switch (from) {
        case 0: {
            // Example: 300 K gives 26.85 °C, 300*1.8-459.67 = 80.33 °F, and 540 in Rankine.
            const double r[5] = {v, v - 273.15, v * 1.8 - 459.67, (v - 273.15) * 0.8, v * 1.8};
            return r[to];
        }
        case 1: {
            const double r[5] = {v + 273.15, v, v * 1.8 + 32, v * 0.8, (v + 273.15) * 1.8};
            return r[to];
        }
        case 2: {
            // Example: 212 °F gives (212+459.67)*5/9 = 373.15 K, 100 °C and 80 in Reaumur.
            const double r[5] = {(v + 459.67) * k59, (v - 32) * k59, v, (v - 32) * k59 * 0.8, v + 459.67};
            return r[to];
        }
        case 3: {
            // One Reaumur degree is 1.25 Celsius degrees, so 80 gives 100 °C and 373.15 K.
            const double r[5] = {v * 1.25 + 273.15, v * 1.25, v * 1.25 * 1.8 + 32, v, (v * 1.25 + 273.15) * 1.8};
            return r[to];
        }
        default: {
            // Only scale 4 (Rankine) reaches this case, since the check above refuses the rest;
            // 491.67 is 273.15*1.8.
            const double r[5] = {v * k59, (v - 491.67) * k59, v - 459.67, (v - 491.67) * k59 * 0.8, v};
            return r[to];
        }
    }
}

std::u16string UnitConversionText(const std::u16string& input, const std::u16string& toFactor,
                                  const std::u16string& fromFactor) {
    // The input is also parenthesised, so "2+3" is converted whole: "(2+3)*(to)/(from)".
    return u"(" + input + u")*(" + toFactor + u")/(" + fromFactor + u")";
}

std::u16string RateText(const std::u16string& a, const std::u16string& b) { return u"(" + a + u")/(" + b + u")"; }

std::u16string GroupDigits(const std::u16string& number) {
    const size_t point = number.find(u'.');
    const std::u16string whole = number.substr(0, point);
    const std::u16string rest = point == std::u16string::npos ? u"" : number.substr(point);
    size_t digitsStart = 0;
    while (digitsStart < whole.size() && !(whole[digitsStart] >= u'0' && whole[digitsStart] <= u'9')) ++digitsStart;
    const std::u16string sign = whole.substr(0, digitsStart), digits = whole.substr(digitsStart);
    std::u16string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three digits from it to the end:
        // "1234567" has 6 left at i=1 and 3 left at i=4, giving "1,234,567", so "-1234567.5"
        // becomes "-1,234,567.5".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += u',';
        grouped += digits[i];
    }
    return sign + grouped + rest;
}
