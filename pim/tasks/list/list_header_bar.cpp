#include "pim/tasks/list/list_header_bar.h"

#include "platform/classlib/dc.h"

namespace agendo {

BEGIN_MESSAGE_MAP(CListHeaderBar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// Where the category and sort buttons sit.
constexpr RECT kCategoryPlace{5, 2, 5 + 124, 2 + 16};
constexpr RECT kSortPlace{140, 2, 140 + 100, 2 + 16};

}  // namespace

BOOL CListHeaderBar::Create(CWnd* parent, const RECT& rect, UINT id, HFONT font) {
    m_font = font;
    return CWnd::Create(AfxWndClass(), u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CListHeaderBar::SetCategoryText(const std::u16string& text) {
    m_categoryText = text;
    if (m_hWnd) Invalidate();
}

BOOL CListHeaderBar::OnEraseBkgnd(CDC*) { return TRUE; }

// The button face, a line along the top and one along the bottom, and the
// two texts where their buttons sit.
void CListHeaderBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(client.left, client.top, client.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(client.left, client.bottom - 1, client.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = m_font ? dc.SelectObject(m_font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    RECT place = kCategoryPlace;
    dc.DrawText(m_categoryText.c_str(), int(m_categoryText.size()), &place,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    place = kSortPlace;
    dc.DrawText(m_sortText.c_str(), int(m_sortText.size()), &place,
                DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old) dc.SelectObject(old);
}

}  // namespace agendo
