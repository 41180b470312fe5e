// CAbcBar: the nine letter tabs "#ab" to "xyz" between the contact bar and
// the list. A tap on a tab moves the list's selection to the next row whose
// first text begins with one of the tab's letters, round to the top.
#pragma once
#include "platform/classlib/controls.h"

namespace addrix {

constexpr int kLetterTabs = 9;

// The tab that finds a row whose first text begins with `c`, -1 for none:
// "#ab" the digits and the signs after them and A, B, a, b; then three
// letters a tab; "xyz" also every code unit from "x" up (Cyrillic, Hangul...).
int LetterTabOf(char16_t c);

// The row a jump by `tab` reaches on `list`: the first after the focused
// and selected row (from the top when there is none or it is the last)
// whose first text the tab finds, searching round once; -1 for none.
int LetterJumpTarget(const CListCtrl& list, int tab);

class CAbcBar : public CWnd {
public:
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    const CRect& TabRect(int tab) const { return m_tabs[tab]; }
    // The jump: the target row selected, focused and made visible.
    void Jump(int tab);

protected:
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Tap(CPoint point);
    void LayOutTabs(int width);

    CRect m_tabs[kLetterTabs];
};

}  // namespace addrix
