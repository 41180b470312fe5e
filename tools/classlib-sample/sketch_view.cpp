/*
 * Draws the document's points as marks and edits them: a tap appends a point, and the undo command
 * drops the last one. Each edit sets the document's modified flag and calls UpdateAllViews, so
 * every view repaints from the same point list. OnDraw paints the whole client area itself, which
 * is why background erasing is skipped.
 */
#include "tools/classlib-sample/sketch_view.h"

#include "platform/classlib/dc.h"
#include "tools/classlib-sample/res/ids.h"

IMPLEMENT_DYNCREATE(CSketchView, CView)

BEGIN_MESSAGE_MAP(CSketchView, CView)
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_COMMAND(ID_EDIT_UNDO_TAP, OnUndoTap)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO_TAP, OnUpdateUndoTap)
END_MESSAGE_MAP()

BOOL CSketchView::OnEraseBkgnd(CDC*) { return TRUE; }  // OnDraw fills it all

void CSketchView::OnDraw(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(255, 255, 255));
    CSketchDoc* doc = GetDocument();
    if (!doc) return;
    CBrush fill(CSketchDoc::Colour(doc->m_colour));
    // With no outline the pen takes the fill colour, so the mark shows no border.
    CPen outline(PS_SOLID, 1, doc->m_outline ? RGB(0, 0, 0) : CSketchDoc::Colour(doc->m_colour));
    CBrush* oldBrush = pDC->SelectObject(&fill);
    CPen* oldPen = pDC->SelectObject(&outline);
    // Integer halving keeps odd sizes whole: size 9 gives half 4, so a tap at (20, 20) spans 16 to
    // 25, nine pixels wide.
    const int half = doc->m_size / 2;
    for (const CPoint& p : doc->m_points) {
        CRect mark(p.x - half, p.y - half, p.x - half + doc->m_size, p.y - half + doc->m_size);
        if (doc->m_shape == CSketchDoc::kSquares) pDC->Rectangle(&mark);
        else pDC->Ellipse(&mark);
    }
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
    CString status;
    status.Format(u"%s: %d points", LPCWSTR(doc->m_name), int(doc->m_points.size()));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(96, 96, 96));
    // The status text sits in a 16-pixel strip above the client's bottom edge, inset 4 pixels each
    // side, and an ellipsis cuts it when too long.
    CRect line(4, client.bottom - 18, client.right - 4, client.bottom - 2);
    pDC->DrawText(status, &line, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CSketchView::OnLButtonDown(UINT, CPoint point) {
    CSketchDoc* doc = GetDocument();
    if (!doc) return;
    doc->m_points.push_back(point);
    doc->SetModifiedFlag();
    doc->UpdateAllViews(nullptr);
}

void CSketchView::OnUndoTap() {
    CSketchDoc* doc = GetDocument();
    if (!doc || doc->m_points.empty()) return;
    doc->m_points.pop_back();
    doc->SetModifiedFlag();
    doc->UpdateAllViews(nullptr);
}

void CSketchView::OnUpdateUndoTap(CCmdUI* pCmdUI) {
    CSketchDoc* doc = GetDocument();
    pCmdUI->Enable(doc && !doc->m_points.empty());
}
