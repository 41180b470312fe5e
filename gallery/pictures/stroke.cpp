#include "gallery/pictures/stroke.h"

#include <algorithm>
#include <cstdint>

#include "platform/base/numeric.h"

IMPLEMENT_SERIAL(CStroke, CObject, 2)

namespace {

// A coordinate widened by the pen, kept within i32 (points read from a
// sidecar may be any i32).
LONG Widened(LONG v, int64_t by) { return LONG(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX)); }

// Where a picture coordinate is drawn. The product and sum are single
// precision; a sidecar's far-off points are clamped, never wrapped.
int Placed(LONG v, float zoom, int origin) { return ClampToInt<int>(double(float(v) * zoom + float(origin))); }

}  // namespace

void CStroke::FinishStroke() {
    if (m_points.GetSize() == 0) {
        m_bounds.SetRectEmpty();
        return;
    }
    CRect r(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
    for (int i = 1; i < m_points.GetSize(); ++i) {
        const CPoint& p = m_points[i];
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::max(r.top, p.y);
        r.bottom = std::min(r.bottom, p.y);
    }
    const int64_t w = m_width;
    m_bounds = CRect(Widened(r.left, -w), Widened(r.top, w), Widened(r.right, w), Widened(r.bottom, -w));
}

bool CStroke::DrawStrokeScaled(CDC* dc, int originX, int originY, float zoom) const {
    CPen pen;
    if (!pen.CreatePen(PS_SOLID, int(m_width), m_colour)) return false;
    CPen* old = dc->SelectObject(&pen);
    for (int i = 0; i < m_points.GetSize(); ++i) {
        const int x = Placed(m_points[i].x, zoom, originX);
        const int y = Placed(m_points[i].y, zoom, originY);
        if (i == 0) dc->MoveTo(x, y);
        else dc->LineTo(x, y);
    }
    dc->SelectObject(old);
    return true;
}

void CStroke::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_bounds << WORD(m_width) << DWORD(m_colour);
    } else {
        WORD width = 0;
        DWORD colour = 0;
        ar >> m_bounds >> width >> colour;
        m_width = std::clamp<UINT>(width, kThinnestPen, kWidestPen);
        m_colour = colour;
    }
    m_points.Serialize(ar);
}
