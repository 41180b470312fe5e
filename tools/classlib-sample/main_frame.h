// The sketch's frame: the command bar (menus and the close button) at the
// top, a toolbar at the bottom, the view between.
#pragma once
#include "platform/classlib/bars.h"
#include "platform/classlib/frame.h"

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CCeCommandBar m_commandBar;
    CToolBar m_toolBar;
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnProperties();
    DECLARE_MESSAGE_MAP()
};
