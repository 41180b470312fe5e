#include "calculator/program/main_frame.h"

#include "calculator/res/ids.h"
#include "calculator/view/modes/mode_table.h"
#include "platform/classlib/app.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

// The view's place: under the 26-pixel command bar, one pixel left of the frame.
constexpr int kViewLeft = -1, kViewTop = 26;

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_USER + 2, OnSetMenuBar)
END_MESSAGE_MAP()

// The view sees every command and update first; the frame's own routing
// (frame, then application) runs whatever the view did. A close asked for
// while a command runs (Exit among them) waits for it to be done.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    CModalScope commandRuns;
    const BOOL viewTook = m_view.m_hWnd && m_view.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    const BOOL frameTook = CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return viewTook || frameTook;
}

// The frame's own class, which a second Numora finds as "WCE_NUMORA".
BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    return AfxUseFrameClass(cs, u"NUMORA", IDR_MAINFRAME);
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    const ModeInfo* mode = FindMode(LoadSavedMode());
    if (!m_commandBar.Create(this) || !m_commandBar.InsertMenuBar(mode->menuBar)) {
        TRACE(u"Failed to create menubar\n");
        return -1;
    }
    m_commandBar.AddAdornments();
    SetWindowText(u"Numora");
    const RECT place{kViewLeft, kViewTop, kViewLeft + ViewGeometry::kDesignWidth,
                     kViewTop + ViewGeometry::kDesignHeight};
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, place, this, IDC_CALC_VIEW)) return -1;
    RecalcLayout();
    return 0;
}

void CMainFrame::RecalcLayout(BOOL bNotify) {
    CFrameWnd::RecalcLayout(bNotify);
    if (!m_view.m_hWnd) return;
    // The view stands one pixel out at each side, as on the handheld.
    RECT client;
    GetClientRect(&client);
    const SIZE size = ViewGeometry::ViewSize(client.right + 2 * -kViewLeft, client.bottom - kViewTop);
    RECT now;
    m_view.GetWindowRect(&now);
    if (now.right - now.left != size.cx || now.bottom - now.top != size.cy)
        m_view.SetWindowPos(nullptr, kViewLeft, kViewTop, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainFrame::OnClose() {
    // The view goes first: its destruction saves the settings.
    if (m_view.m_hWnd) m_view.SendMessage(WM_CLOSE);
    CFrameWnd::OnClose();
}

LRESULT CMainFrame::OnSetMenuBar(WPARAM wParam, LPARAM) {
    m_commandBar.InsertMenuBar(UINT(wParam));
    m_commandBar.AddAdornments();
    return 0;
}
