/*
 * Holds a sketch's settings and points and reads and writes them through an archive. A new
 * document takes default settings. Opening or saving prints a line naming the path after the base
 * class succeeds. Loading reads the settings in the order they were stored, refuses any out of
 * range, then reads the counted points.
 */
#include "tools/classlib-sample/sketch_doc.h"

#include <cstdio>

#include "platform/base/text.h"
#include "platform/classlib/archive.h"

IMPLEMENT_DYNCREATE(CSketchDoc, CDocument)

BOOL CSketchDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    m_name = u"Sketch";
    m_size = 8;
    m_outline = 0;
    m_shape = kDots;
    m_colour = 0;
    return TRUE;
}

namespace {
void Print(const char* what, LPCWSTR path) {
    std::printf("%s %s\n", what, Utf16ToUtf8(path).c_str());
    std::fflush(stdout);
}
}  // namespace

BOOL CSketchDoc::OnSaveDocument(LPCWSTR path) {
    if (!CDocument::OnSaveDocument(path)) return FALSE;
    Print("saved", path);
    return TRUE;
}

BOOL CSketchDoc::OnOpenDocument(LPCWSTR path) {
    if (!CDocument::OnOpenDocument(path)) return FALSE;
    Print("opened", path);
    return TRUE;
}

// Only the points are cleared; the settings are set by OnNewDocument or by loading.
void CSketchDoc::DeleteContents() { m_points.clear(); }

COLORREF CSketchDoc::Colour(int index) {
    static const COLORREF kTable[kColours] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 220)};
    // An index outside the table draws in the first colour, black.
    return index >= 0 && index < kColours ? kTable[index] : kTable[0];
}

void CSketchDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The load below reads these fields in this same order.
        ar << m_name << LONG(m_size) << LONG(m_outline) << LONG(m_shape) << LONG(m_colour);
        ar.WriteCount(m_points.size());
        for (const CPoint& p : m_points) ar << LONG(p.x) << LONG(p.y);
        return;
    }
    LONG size, outline, shape, colour;
    ar >> m_name >> size >> outline >> shape >> colour;
    // A file from elsewhere may hold anything: values out of range are refused.
    if (size < 1 || size > 99 || (outline != 0 && outline != 1) || (shape != kDots && shape != kSquares) ||
        colour < 0 || colour >= kColours)
        throw CArchiveException(CArchiveException::badSchema);
    // The four settings are assigned only after all of their checks pass.
    m_size = int(size);
    m_outline = int(outline);
    m_shape = int(shape);
    m_colour = int(colour);
    // The old points are dropped only once the settings are accepted.
    DWORD_PTR count = ar.ReadCount();
    m_points.clear();
    for (DWORD_PTR i = 0; i < count; ++i) {  // each read fails at the end of the file
        LONG x, y;
        ar >> x >> y;
        m_points.emplace_back(int(x), int(y));
    }
}
