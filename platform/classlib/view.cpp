/*
 * Implements CView, a child window that joins the document named in its create context, paints
 * through OnDraw and passes on the commands it does not take. It is added to the document at
 * WM_CREATE and removed in its destructor.
 */
#include "platform/classlib/view.h"

#include "platform/classlib/dc.h"
#include "platform/classlib/doc.h"
#include "platform/classlib/frame.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_PAINT()
    ON_WM_CREATE()
END_MESSAGE_MAP()

CView::~CView() {
    // The view leaves its document here, so the document keeps no pointer to a destroyed view.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!cs.lpszClass) cs.lpszClass = AfxFrameClass();
    return TRUE;
}

BOOL CView::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, void* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

int CView::OnCreate(LPCREATESTRUCTW lpcs) {
    // Default creation runs first, and -1 aborts it.
    if (Default() == -1) return -1;
    // A view made with no create context, or with a context that has no document, keeps
    // m_pDocument null.
    if (auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams))
        if (context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CView::OnDraw(CDC*) {}

// The first update is a full update: OnUpdate invalidates and erases the whole view.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // The view's own map is tried first and then its document's. With no document the result is
    // FALSE.
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::PostNcDestroy() {
    // Only views marked for auto-delete free themselves once their window is gone.
    if (m_bAutoDelete) delete this;
}
