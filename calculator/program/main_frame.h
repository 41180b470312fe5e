// The calculator's frame: the command bar with the current mode's menu bar,
// and the one calculator view under it.
#pragma once
#include "calculator/view/calc_view.h"
#include "platform/classlib/bars.h"
#include "platform/classlib/frame.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CCalcView m_view;
    CCeCommandBar m_commandBar;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    // The command bar across the top, and the view under it taking the rest
    // of the frame where that is larger than the handheld's view.
    void RecalcLayout(BOOL bNotify = TRUE) override;
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnClose();
    // WM_USER+2: the menu bar of a mode (wParam, its resource id).
    LRESULT OnSetMenuBar(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
