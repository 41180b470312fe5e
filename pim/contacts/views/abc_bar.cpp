#include "pim/contacts/views/abc_bar.h"

#include "pim/contacts/views/contacts_frame.h"
#include "platform/classlib/dc.h"

namespace addrix {
namespace {

constexpr char16_t kTabLabels[kLetterTabs][4] = {u"#ab", u"cde", u"fgh", u"ijk", u"lmn",
                                                 u"opq", u"rst", u"uvw", u"xyz"};

}  // namespace

int LetterTabOf(char16_t c) {
    if ((c >= 48 && c <= 66) || c == u'a' || c == u'b') return 0;
    if (c >= u'X' && c <= u'Z') return 8;
    if (c >= u'x') return 8;
    if (c >= u'C' && c <= u'W') return (c - u'C') / 3 + 1;
    if (c >= u'c' && c <= u'w') return (c - u'c') / 3 + 1;
    return -1;
}

int LetterJumpTarget(const CListCtrl& list, int tab) {
    const int count = list.GetItemCount();
    const int current = list.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED);
    const int start = current < 0 || current >= count - 1 ? 0 : current + 1;
    // Only each row's first character is fetched: a jump may look at every
    // row of a long list twice.
    auto matches = [&](int row) {
        char16_t first[2] = {};
        ListView_GetItemText(list.m_hWnd, row, 0, first, 2);
        return first[0] != 0 && LetterTabOf(first[0]) == tab;
    };
    for (int row = start; row < count; ++row)
        if (matches(row)) return row;
    // Round to the top: the rows from start on have been looked at already.
    for (int row = 0; row < start; ++row)
        if (matches(row)) return row;
    return -1;
}

BEGIN_MESSAGE_MAP(CAbcBar, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CAbcBar::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CWnd::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// Nine tabs one pixel wider than a ninth of the bar (the screen's width):
// the last runs past the right edge.
void CAbcBar::LayOutTabs(int width) {
    const int tab = width / 9 + 1;
    for (int i = 0; i < kLetterTabs; ++i) m_tabs[i] = CRect(i * tab, 0, (i + 1) * tab, 16);
}

int CAbcBar::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    LayOutTabs(GetSystemMetrics(SM_CXSCREEN));
    return 0;
}

// The bar takes the screen's width when the screen changes: the tabs share it.
void CAbcBar::OnSize(UINT, int cx, int) {
    Default();
    if (cx / 9 + 1 == m_tabs[0].Width()) return;
    LayOutTabs(cx);
    Invalidate(FALSE);
}

void CAbcBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_3DLIGHT));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&black);
    dc.MoveTo(0, client.bottom - 1);
    dc.LineTo(client.right, client.bottom - 1);
    for (int i = 1; i < kLetterTabs; ++i) {
        dc.MoveTo(m_tabs[i].left, 0);
        dc.LineTo(m_tabs[i].left, client.bottom);
    }
    dc.SelectObject(old);
    dc.SetBkMode(TRANSPARENT);
    // The labels in the dialog font: the context's default is too wide for
    // three letters in 27 pixels.
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    for (int i = 0; i < kLetterTabs; ++i) {
        CRect tab = m_tabs[i];
        dc.DrawText(kTabLabels[i], -1, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CAbcBar::Jump(int tab) {
    CContactsFrame* frame = ContactsFrame();
    if (!frame || !frame->m_list.m_hWnd) return;
    CAgenListCtrl& list = frame->m_list;
    const int target = LetterJumpTarget(list, tab);
    if (target < 0) return;
    list.SetItemState(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(target, FALSE);
}

void CAbcBar::Tap(CPoint point) {
    for (int i = 0; i < kLetterTabs; ++i)
        if (m_tabs[i].PtInRect(point)) {
            Jump(i);
            break;
        }
}

void CAbcBar::OnLButtonDown(UINT, CPoint point) {
    Tap(point);
    Default();
}

void CAbcBar::OnLButtonDblClk(UINT, CPoint point) {
    Tap(point);
    Default();
}

}  // namespace addrix
