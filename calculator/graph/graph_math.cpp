#include "calculator/graph/graph_math.h"

#include <cmath>
#include <cstdio>

#include "calculator/engine/calc_math.h"
#include "platform/base/numeric.h"

namespace graph {
namespace {

constexpr double kInverseSize = 0.004545454545454545;  // 1/220
constexpr double kPixelLimit = 32767;

std::u16string Ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out += char16_t(*p);
    return out;
}

}  // namespace

double ParseLimit(const std::u16string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    const std::u16string rest = text.substr(i);
    const double value = calc::ParseDecimalDigits(rest.c_str());
    return negative ? -value : value;
}

double ParseLimitOr(const std::u16string& text, double byDefault) {
    return text.find_first_not_of(u' ') == std::u16string::npos ? byDefault : ParseLimit(text);
}

// "%.3lf" writes a finite value as a sign, digits and a point, and anything
// else as "inf" or "nan": a value is plottable exactly when it is finite,
// which is checked without formatting each sample.
bool IsPlottable(double value) { return std::isfinite(value); }

std::u16string SampleText(const std::u16string& expression, double x) {
    char number[400];
    std::snprintf(number, sizeof number, "%.3lf", x);
    const std::u16string value = u"(" + Ascii(number) + u")";
    // The evaluator reads names as runs of ASCII letters, whatever their
    // case: the variable is such a run that is x alone (X or x), and a name
    // that holds an x (exp) is left as it is.
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    std::u16string out;
    for (size_t i = 0; i < expression.size(); ++i) {
        const char16_t c = expression[i];
        const bool alone =
            (i == 0 || !letter(expression[i - 1])) && (i + 1 == expression.size() || !letter(expression[i + 1]));
        if ((c == u'X' || c == u'x') && alone) out += value;
        else out += c;
    }
    return out;
}

int ClampPixel(double v) {
    if (std::isnan(v)) return int(-kPixelLimit);
    return ClampToI32(std::fmax(-kPixelLimit, std::fmin(kPixelLimit, v)));
}

int ColumnOf(const Ranges& r, double x) { return ClampPixel(kLeft + kSize * (x - r.xMin) / (r.xMax - r.xMin)); }

int RowOf(const Ranges& r, double y) { return ClampPixel(kTop + kSize * (r.yMax - y) / (r.yMax - r.yMin)); }

double ValueOfColumn(const Ranges& r, int px) { return r.xMin + (px - kLeft) * (r.xMax - r.xMin) * kInverseSize; }

double ValueOfRow(const Ranges& r, int py) { return r.yMax - (py - kTop) * (r.yMax - r.yMin) * kInverseSize; }

Code PointClassifier::Classify(int py) {
    const Zone zone = py <= 10 ? kAbove : py >= 240 ? kBelow : kInside;
    Code code = kFirst;
    if (!m_first) {
        static const Code kCodes[3][3] = {
            // to:    above        inside         below
            {kAboveAbove, kAboveInside, kAboveBelow},     // from above
            {kInsideAbove, kInsideInside, kInsideBelow},  // from inside
            {kBelowAbove, kBelowInside, kBelowBelow},     // from below
        };
        code = kCodes[m_zone][zone];
    }
    m_first = false;
    m_zone = zone;
    return code;
}

Ranges Pan(const Ranges& r, double dxFraction, double dyFraction) {
    const double dx = (r.xMax - r.xMin) * dxFraction, dy = (r.yMax - r.yMin) * dyFraction;
    return Ranges{r.xMax + dx, r.xMin + dx, r.yMax + dy, r.yMin + dy};
}

Ranges ZoomOut(const Ranges& r) {
    const double dx = (r.xMax - r.xMin) * 0.1, dy = (r.yMax - r.yMin) * 0.1;
    return Ranges{r.xMax + dx, r.xMin - dx, r.yMax + dy, r.yMin - dy};
}

Ranges ZoomTo(const Ranges& r, int left, int top, int right, int bottom) {
    return Ranges{std::trunc(ValueOfColumn(r, right)), std::trunc(ValueOfColumn(r, left)),
                  std::trunc(ValueOfRow(r, top)), std::trunc(ValueOfRow(r, bottom))};
}

Ranges CentreOn(const Ranges& r, int px, int py) {
    const double cx = ValueOfColumn(r, px), cy = ValueOfRow(r, py);
    const double hx = (r.xMax - r.xMin) / 2, hy = (r.yMax - r.yMin) / 2;
    return Ranges{std::trunc(cx + hx), std::trunc(cx - hx), std::trunc(cy + hy), std::trunc(cy - hy)};
}

}  // namespace graph
