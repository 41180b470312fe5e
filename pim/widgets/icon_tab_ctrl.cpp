/*
 * Draws and runs a row of icon tabs in a plain window; each tab is only an icon id, and a tab's
 * width follows the window's height. OnPaint builds every tab in an offscreen bitmap: unselected
 * tabs first, then the base line, then the selected tab. It then copies the bitmap to the screen
 * shifted by the scroll offset. A tap selects through SetCurSel, which scrolls the tab into view,
 * and notifies the parent. Recompute refreshes the cached width of all tabs after each size or
 * count change.
 */
#include "pim/widgets/icon_tab_ctrl.h"

#include "platform/classlib/app.h"
#include "platform/controls/tabctrl.h"

BEGIN_MESSAGE_MAP(CIconTabCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CIconTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(AfxWndClass(), u"", style, rect, parent, id);
}

int CIconTabCtrl::OnCreate(LPCREATESTRUCTW cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    // Value 1 puts the base line on the bottom edge, unless value 2 is there too.
    m_orientation = (cs->style & 1) && !(cs->style & 2) ? 0 : 1;
    return 0;
}

void CIconTabCtrl::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    m_width = cx;
    m_height = cy;
    Recompute();
}

int CIconTabCtrl::GetTabsWidth() const {
    int count = GetTabCount();
    if (count == 0) return 0;
    // Neighbours overlap by half the height. Example: height 20 gives tab width 46, and three tabs
    // span 3·46 − 2·10 = 118.
    return count * GetTabWidth() - (count - 1) * (m_height / 2);
}

RECT CIconTabCtrl::GetTabRect(int index) const {
    if (index < 0 || index >= GetTabCount()) return RECT{0, 0, 0, 0};
    int w = GetTabWidth();
    // Example: with height 20 and width 46, each tab starts 34 pixels after the previous one, so
    // tab 2 starts at 68 before the scroll.
    int left = index * (w - (m_height / 2 + 2)) - m_scroll;
    return RECT{left, 0, left + w, m_height};
}

// Spans share their borders; the first tab holding x wins.
int CIconTabCtrl::TabFromPoint(int x) const {
    if (x < 0) return -1;
    int w = GetTabWidth();
    for (int i = 0; i < GetTabCount(); ++i)
        if (x >= i * w - m_scroll && x <= (i + 1) * w - m_scroll) return i;
    return -1;
}

int CIconTabCtrl::AddTab(int index, UINT iconId) {
    if (index < 0 || index > GetTabCount()) return -1;
    m_icons.push_back(iconId);
    // The icon is always appended; the first tab ever added becomes current.
    if (m_icons.size() == 1) m_current = 0;
    Recompute();
    InvalidateTabs();
    return index;
}

int CIconTabCtrl::SetCurSel(int index) {
    if (index < 0 || index >= GetTabCount()) return -1;
    int previous = m_current;
    m_current = index;
    RECT r = GetTabRect(index);
    // Example: a right edge of 130 in a 100-wide window adds 30 to the scroll; a left edge of −12
    // subtracts 12.
    if (r.left < 0) m_scroll += r.left;
    else if (r.right > m_width) m_scroll += r.right - m_width;
    InvalidateTabs();
    return previous;
}

LRESULT CIconTabCtrl::NotifyParent(WPARAM wParam, UINT code) {
    NMHDR hdr{m_hWnd, UINT_PTR(GetDlgCtrlID()), code};
    HWND parent = ::GetParent(m_hWnd);
    // Without a parent the answer is 0, which RemoveTab takes as consent.
    return parent ? ::SendMessageW(parent, WM_NOTIFY, wParam, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

int CIconTabCtrl::RemoveTab(int index) {
    if (index < 0 || index >= GetTabCount()) return 0;
    m_icons.erase(m_icons.begin() + index);
    WPARAM id = WPARAM(GetDlgCtrlID());
    // The tab is already gone when the parent is asked, and wParam is the control id here. A
    // nonzero answer skips the index fix and TCN_SELCHANGE; otherwise a current index past the end
    // moves to the last tab, or −1 when none remain.
    if (NotifyParent(id, TCN_SELCHANGING) == 0) {
        if (m_current >= GetTabCount()) {
            m_current = GetTabCount() - 1;
            InvalidateTabs();
        }
        NotifyParent(id, TCN_SELCHANGE);
    }
    Recompute();
    InvalidateTabs();
    return 1;
}

int CIconTabCtrl::RemoveAll() {
    m_icons.clear();
    m_current = -1;
    Recompute();
    InvalidateTabs();
    return 1;
}

void CIconTabCtrl::InvalidateTabs() {
    if (!m_hWnd) return;
    int right = m_tabsWidth - m_scroll;
    RECT tabs{0, 0, right, m_height};
    InvalidateRect(&tabs, FALSE);
    if (right < m_width) {
        RECT rest{right, 0, m_width, m_height};
        // The area to the right of the last tab is invalidated with erasing; the tabs' own span is
        // not erased.
        InvalidateRect(&rest, TRUE);
    }
}

void CIconTabCtrl::OnLButtonDown(UINT flags, CPoint point) {
    int tab = TabFromPoint(point.x);
    if (tab >= 0 && tab != m_current) {
        SetCurSel(tab);
        InvalidateTabs();
        // Only a tap on a tab other than the current one acts; wParam carries the new tab's index.
        NotifyParent(WPARAM(tab), TCN_SELCHANGE);
    }
    Default();
}

int CIconTabCtrl::DrawTab(HDC dc, int index, int x, bool selected) const {
    int h = m_height, w = GetTabWidth();
    POINT p[4];
    if (m_orientation == 0) {
        p[0] = {x - 1, h - 1};
        p[1] = {x - 1, -1};
        p[2] = {x + w, 0};
        p[3] = {x + w, h};
    } else {
        p[0] = {x - 1, -1};
        p[1] = {x - 1, h};
        p[2] = {x + w, h};
        p[3] = {x + w, -1};
    }
    // The selected tab uses the window colour; the others use the button face colour.
    HBRUSH face = CreateSolidBrush(GetSysColor(selected ? COLOR_WINDOW : COLOR_BTNFACE));
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(dc, face);
    HGDIOBJ oldPen = SelectObject(dc, white);
    Polygon(dc, p, 4);
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    SelectObject(dc, black);
    MoveToEx(dc, p[2].x, p[2].y, nullptr);
    // The right edge is always drawn in black; the left edge is drawn for every tab except the
    // first.
    LineTo(dc, p[3].x, p[3].y);
    if (index != 0) {
        MoveToEx(dc, p[1].x, p[1].y, nullptr);
        LineTo(dc, p[0].x, p[0].y);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(black);
    DeleteObject(white);
    DeleteObject(face);
    if (HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_icons[size_t(index)]))) {
        // Example: with height 20 the icon's top is 3 in both orientations, computed as 10−7, or
        // as 20 + (−21)/2 − 7.
        DrawIcon(dc, p[0].x + (p[2].x - p[0].x) / 2 - 8, p[2].y + (p[0].y - p[1].y) / 2 - 7, icon);
        DestroyIcon(icon);
    }
    return w;
}

void CIconTabCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC paint = BeginPaint(m_hWnd, &ps);
    int width = m_width, h = m_height;
    HDC mem = CreateCompatibleDC(paint);
    HBITMAP surface = CreateCompatibleBitmap(paint, width, h);
    HGDIOBJ oldBitmap = SelectObject(mem, surface);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    HGDIOBJ oldBrush = SelectObject(mem, face);
    RECT all{0, 0, width, h};
    FillRect(mem, &all, face);
    int w = GetTabWidth();
    for (int i = 0; i < GetTabCount(); ++i)
        if (i != m_current) DrawTab(mem, i, i * w, false);
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(mem, black);
    int base = m_orientation == 1 ? 0 : h - 1;
    MoveToEx(mem, 0, base, nullptr);
    LineTo(mem, width, base);
    SelectObject(mem, oldPen);
    DeleteObject(black);
    if (m_current >= 0 && m_current < GetTabCount()) DrawTab(mem, m_current, m_current * w, true);
    // The surface is only as wide as the window, and copying from x = m_scroll shifts its contents
    // left.
    BitBlt(paint, 0, 0, width, h, mem, m_scroll, 0, SRCCOPY);
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldBitmap);
    DeleteObject(surface);
    DeleteDC(mem);
    EndPaint(m_hWnd, &ps);
}
