// A pen stroke as the gallery keeps it (class "CStroke", schema 2): bounding
// rectangle, width stored as u16, colour, points. Shared by the archive
// tests, the archive fuzz target and the archive benchmark; it defines the
// class, so include it in one source file per binary.
#pragma once
#include "platform/classlib/archive.h"
#include "platform/classlib/array.h"
#include "platform/classlib/geometry.h"

namespace sample {

class CStroke : public CObject {
    DECLARE_SERIAL(CStroke)
public:
    CStroke() = default;
    CStroke(UINT width, COLORREF colour) : m_width(width), m_colour(colour) {}
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_bounds << WORD(m_width) << m_colour;
        } else {
            WORD width;
            ar >> m_bounds >> width >> m_colour;
            m_width = width;
        }
        m_points.Serialize(ar);
    }
    CRect m_bounds;
    UINT m_width = 0;
    COLORREF m_colour = 0;
    CArray<CPoint, CPoint> m_points;
};
IMPLEMENT_SERIAL(CStroke, CObject, 2)

}  // namespace sample
