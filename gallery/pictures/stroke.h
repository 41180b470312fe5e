// A pen stroke over a picture: its pen width and colour and its points in
// picture pixels (unscaled, from the picture's top-left corner). Kept in the
// picture's ".ovx" sidecar as class "CStroke", schema 2:
//   bounding rectangle   i32 left, top, right, bottom (top the largest y)
//   width                u16
//   colour               u32 COLORREF
//   points               count, then i32 x, i32 y each
#pragma once
#include "platform/classlib/archive.h"
#include "platform/classlib/array.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/geometry.h"

// The pen widths the Pen Tools dialog offers. A width read from a sidecar
// is taken within them: a sidecar may come from anywhere, and a pen of
// thousands of pixels takes seconds to draw.
inline constexpr UINT kThinnestPen = 1;
inline constexpr UINT kWidestPen = 4;

class CStroke : public CObject {
    DECLARE_SERIAL(CStroke)
public:
    CStroke() = default;
    CStroke(UINT width, COLORREF colour) : m_width(width), m_colour(colour) {}

    // The bounding rectangle of the points, widened by the pen width on each
    // side; top holds the largest y and bottom the smallest. Empty without points.
    void FinishStroke();
    // Draws the stroke in view coordinates: a point (x, y) lands at
    // (x * zoom + originX, y * zoom + originY); the pen width is not scaled.
    // False when the pen cannot be made.
    bool DrawStrokeScaled(CDC* dc, int originX, int originY, float zoom) const;
    void Serialize(CArchive& ar) override;

    UINT m_width = 0;
    COLORREF m_colour = 0;
    CArray<CPoint, CPoint> m_points;
    CRect m_bounds;
};
