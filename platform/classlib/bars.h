// Bars along the frame's edges: the command bar (menu bar, buttons and the
// close button, at the top) and toolbars (at the top or bottom). The frame
// lays them out and keeps their buttons current through CCmdUI.
#pragma once
#include "platform/classlib/wnd.h"
#include "platform/controls/commctrl.h"

constexpr DWORD CBRS_TOP = 0x1000, CBRS_BOTTOM = 0x2000;

class CControlBar : public CWnd {
public:
    // CBRS_TOP or CBRS_BOTTOM.
    DWORD m_dwAlign = CBRS_TOP;
    // The height the bar takes in the frame.
    virtual int CalcHeight() const;
    // Gives each button's command to the route of `target`.
    void UpdateButtons(CCmdTarget* target);
};

class CCeCommandBar : public CControlBar {
public:
    BOOL Create(CWnd* pParentWnd, UINT nID = AFX_IDW_TOOLBAR);
    BOOL InsertMenuBar(UINT nMenuID, WORD nButton = 0);
    HMENU GetMenu(WORD nButton = 0) const { return CommandBar_GetMenu(m_hWnd, nButton); }
    int AddBitmap(UINT nBitmapID, int nNumImages, int cx = 16, int cy = 16);
    BOOL AddButtons(UINT nButtons, const TBBUTTON* pButtons);
    BOOL AddAdornments(DWORD dwFlags = 0);
    int CalcHeight() const override;
};

class CToolBar : public CControlBar {
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and images from a TOOLBAR resource and the bitmap of the same id.
    BOOL LoadToolBar(UINT nIDResource);
    BOOL SetButtons(const UINT* ids, int count);
    int CalcHeight() const override;
};
