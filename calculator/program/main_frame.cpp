#include "calculator/program/main_frame.h"

#include "calculator/res/ids.h"
#include "calculator/view/modes/mode_table.h"
#include "platform/classlib/app.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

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
    const RECT place{-1, 26, -1 + 242, 26 + 270};
    if (!m_view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, place, this, IDC_CALC_VIEW)) return -1;
    return 0;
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
