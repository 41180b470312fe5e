// The graph window's arithmetic: limits typed as plain numbers, the texts
// evaluated for a sample, which values can be plotted, the mapping between
// values and plot pixels, and the zones a curve passes through.
#pragma once
#include <string>

namespace graph {

// The plot area: x 10 to 230, y 20 to 240.
constexpr int kLeft = 10, kTop = 20, kSize = 220, kRight = kLeft + kSize, kBottom = kTop + kSize;
constexpr int kSamples = 200;

struct Ranges {
    double xMax = 0, xMin = 0, yMax = 0, yMin = 0;
    bool XValid() const { return xMax > xMin; }
    bool YValid() const { return yMax > yMin; }
};

// Leading blanks, an optional '-', digits, '.', digits; anything else ends
// the number ("1e3" is 1, "pi" is 0).
double ParseLimit(const std::u16string& text);
// A limit left empty (or blank) takes its default: the ranges are -10 to 10
// both ways unless typed.
constexpr double kDefaultLimit = 10;
double ParseLimitOr(const std::u16string& text, double byDefault);
// "%.3lf" of the value is digits, '.' and '-' only (not inf or nan).
bool IsPlottable(double value);
// The expression for one x: the variable X (or x, standing as a name of its
// own) replaced by x as "%.3lf" in parentheses.
std::u16string SampleText(const std::u16string& expression, double x);

// Pixels from values go through the clamping helper, kept within the 16-bit
// coordinate range; NaN lands off the plot.
int ClampPixel(double v);
int ColumnOf(const Ranges& r, double x);
int RowOf(const Ranges& r, double y);
double ValueOfColumn(const Ranges& r, int px);
double ValueOfRow(const Ranges& r, int py);

// Where a curve's successive rows lie, as line-drawing codes.
enum Code {
    kFirst = 0,
    kInsideInside = 5000,
    kInsideAbove = 5001,
    kInsideBelow = 5002,
    kAboveInside = 5003,
    kAboveAbove = 5004,
    kBelowInside = 5005,
    kBelowBelow = 5006,
    kAboveBelow = 5007,
    kBelowAbove = 5008,
};
class PointClassifier {
public:
    void Restart() { m_first = true; }
    Code Classify(int py);

private:
    enum Zone { kAbove, kInside, kBelow };
    bool m_first = true;
    Zone m_zone = kInside;
};

// The pans and zooms of the window's buttons and gestures.
Ranges Pan(const Ranges& r, double dxFraction, double dyFraction);
Ranges ZoomOut(const Ranges& r);
// Whole numbers toward zero from the columns and rows of a dragged rectangle.
Ranges ZoomTo(const Ranges& r, int left, int top, int right, int bottom);
Ranges CentreOn(const Ranges& r, int px, int py);

}  // namespace graph
