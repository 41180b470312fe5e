// The sketch's view: a tap adds a point; each point is drawn as a mark.
#pragma once
#include "platform/classlib/view.h"
#include "tools/classlib-sample/sketch_doc.h"

class CSketchView : public CView {
    DECLARE_DYNCREATE(CSketchView)
public:
    CSketchDoc* GetDocument() const { return static_cast<CSketchDoc*>(m_pDocument); }
    void OnDraw(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnUndoTap();
    void OnUpdateUndoTap(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
