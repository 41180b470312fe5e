// CView: a child window showing a document (or, made with Create and no
// document, a plain child that draws). OnDraw paints it; commands it does
// not take go on to its document.
#pragma once
#include "platform/classlib/wnd.h"

class CDC;
class CDocument;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnDraw(CDC* pDC);
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);

    BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void PostNcDestroy() override;

    void OnPaint();
    int OnCreate(LPCREATESTRUCTW lpcs);

    // Set for views the frame made from a run-time class: they delete themselves.
    bool m_bAutoDelete = false;

    DECLARE_MESSAGE_MAP()

protected:
    CDocument* m_pDocument = nullptr;
    friend class CDocument;
};
