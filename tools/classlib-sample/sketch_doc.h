// The sketch: the points tapped on the view and how they are drawn.
#pragma once
#include <vector>

#include "platform/classlib/doc.h"
#include "platform/classlib/geometry.h"

class CSketchDoc : public CDocument {
    DECLARE_DYNCREATE(CSketchDoc)
public:
    enum Shape { kDots = 0, kSquares = 1 };
    static constexpr int kColours = 4;

    CString m_name;
    int m_size = 8;       // 1..99: the mark's width in pixels
    int m_outline = 0;    // marks drawn with a black outline
    int m_shape = kDots;  // Shape
    int m_colour = 0;     // index into the colours
    std::vector<CPoint> m_points;

    BOOL OnNewDocument() override;
    // Print "saved PATH" / "opened PATH" when they succeed.
    BOOL OnSaveDocument(LPCWSTR path) override;
    BOOL OnOpenDocument(LPCWSTR path) override;
    void DeleteContents() override;
    // The file: the name, size, outline, shape and colour, then the count of
    // points and each point (x, y).
    void Serialize(CArchive& ar) override;

    static COLORREF Colour(int index);
};
