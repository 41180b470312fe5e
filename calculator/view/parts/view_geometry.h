// Where the calculator lies in its view. The calculator is designed for the
// handheld's 242 x 270 view, and every place the program names (a key, a
// label, a control, the status line) is in those design units. On a larger
// screen the view takes the room under the command bar and the design is
// scaled by one factor to fit it, centred, as a calculator on a larger
// screen grows its keys and its display alike; at the handheld's own size
// the factor is 1 and every place is the design's. It does not know what the
// places are; the layout tables and the modes do.
#pragma once
#include <algorithm>
#include <cmath>

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

class ViewGeometry {
public:
    static constexpr int kDesignWidth = 242, kDesignHeight = 270;

    // The view's size for a frame whose client area is w x h below its
    // command bar: the design's at least, else all of that area.
    static SIZE ViewSize(int w, int h) { return SIZE{std::max(kDesignWidth, w), std::max(kDesignHeight, h)}; }

    // Lays the design out in a view of w x h; false when nothing moved.
    bool Fit(int w, int h) {
        const double factor = std::max(1.0, std::min(double(w) / kDesignWidth, double(h) / kDesignHeight));
        const int left = std::max(0, (w - Length(kDesignWidth, factor)) / 2);
        const int top = std::max(0, (h - Length(kDesignHeight, factor)) / 2);
        if (factor == m_factor && left == m_left && top == m_top) return false;
        m_factor = factor;
        m_left = left;
        m_top = top;
        return true;
    }

    double Factor() const { return m_factor; }
    bool AtDesignSize() const { return m_factor == 1 && m_left == 0 && m_top == 0; }
    // A length (a font's height, a border) at the view's scale.
    int Length(int design) const { return Length(design, m_factor); }
    POINT Point(int x, int y) const { return POINT{m_left + Length(x), m_top + Length(y)}; }
    // A rectangle of the design, its edges placed as points (two neighbours
    // in the design stay neighbours).
    RECT Rect(const RECT& design) const {
        const POINT a = Point(design.left, design.top), b = Point(design.right, design.bottom);
        return RECT{a.x, a.y, b.x, b.y};
    }
    // The design's whole rectangle in the view.
    RECT Design() const { return Rect(RECT{0, 0, kDesignWidth, kDesignHeight}); }

private:
    static int Length(int design, double factor) { return int(std::lround(design * factor)); }

    double m_factor = 1;
    int m_left = 0, m_top = 0;
};
