// CIconTabCtrl: the strip of icon tabs along the bottom (or the top) of a
// PIM page. A tap on another tab selects it and sends the parent WM_NOTIFY
// whose wParam is the new tab's index (code TCN_SELCHANGE); parents switch
// their page by that index. Both programs use the one class.
#pragma once
#include <vector>

#include "platform/classlib/wnd.h"

class CIconTabCtrl : public CWnd {
public:
    CIconTabCtrl() = default;

    // Style value 2 hangs the tabs below a base line on the top edge (tabs
    // under a page); else value 1 puts the base line on the bottom edge.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Appends a tab showing icon `iconId`; `index` only has to lie in
    // 0..count (it never sets the position). -1 when it does not.
    int AddTab(int index, UINT iconId);
    // -1 for an index outside the tabs; else the previous current tab. No notification.
    int SetCurSel(int index);
    int GetCurSel() const { return m_current; }
    int GetTabCount() const { return int(m_icons.size()); }
    // 0 for an index outside the tabs. Asks the parent (TCN_SELCHANGING) and,
    // unless it refuses, tells it (TCN_SELCHANGE).
    int RemoveTab(int index);
    int RemoveAll();

    int GetTabWidth() const { return m_height + m_height / 2 + 16; }
    int GetTabsWidth() const;
    RECT GetTabRect(int index) const;
    int TabFromPoint(int x) const;
    int GetScrollOffset() const { return m_scroll; }
    BOOL GetOrientation() const { return m_orientation; }
    void InvalidateTabs();

protected:
    int OnCreate(LPCREATESTRUCTW cs);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    int DrawTab(HDC dc, int index, int x, bool selected) const;
    void Recompute() { m_tabsWidth = GetTabsWidth(); }
    LRESULT NotifyParent(WPARAM wParam, UINT code);

    int m_current = -1;
    BYTE m_orientation = 1;  // 1: base line on the top edge
    int m_width = 0;
    int m_height = 0;
    int m_tabsWidth = 0;
    int m_scroll = 0;
    std::vector<UINT> m_icons;
};
