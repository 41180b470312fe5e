#include "pim/tasks/list/task_list.h"

#include "pim/tasks/list/task_order.h"
#include "pim/tasks/res/ids.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/user/menu.h"

namespace agendo {

BEGIN_MESSAGE_MAP(CMyEntry, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_DRAWITEM_REFLECT()
    ON_WM_MEASUREITEM_REFLECT()
    ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, OnIgnoredNotify)
    ON_NOTIFY_REFLECT(LVN_INSERTITEM, OnIgnoredNotify)
    ON_NOTIFY_REFLECT(NM_SETFOCUS, OnIgnoredNotify)
    ON_COMMAND(ID_LIST_DELETE, OnDelete)
    ON_COMMAND(ID_LIST_COPY, OnCopy)
END_MESSAGE_MAP()

namespace {

constexpr UINT_PTR kLongPressTimer = 1;
constexpr UINT_PTR kMenuTimer = 2;
constexpr int kCell = 16;
// A row's check and priority cells lie in its first 36 pixels; a press up
// to 16 pixels left of the row counts as on them too.
constexpr int kIconAreaWidth = 36;
constexpr int kIconAreaSlack = 16;
constexpr int kDragSlop = 10;
constexpr int kTextLeft = 36;

// A memory surface holding a bitmap resource.
HDC MakeSurface(HWND window, UINT bitmapId, HBITMAP* bitmap, HGDIOBJ* old) {
    HDC screen = GetDC(window);
    HDC surface = CreateCompatibleDC(screen);
    ReleaseDC(window, screen);
    *bitmap = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(bitmapId));
    *old = SelectObject(surface, *bitmap);
    return surface;
}

void FreeSurface(HDC* surface, HBITMAP* bitmap, HGDIOBJ old) {
    if (*surface) {
        SelectObject(*surface, old);
        DeleteDC(*surface);
    }
    if (*bitmap) DeleteObject(*bitmap);
    *surface = nullptr;
    *bitmap = nullptr;
}

}  // namespace

CMyEntry::CMyEntry() = default;

CMyEntry::~CMyEntry() {
    if (m_rowFont) DeleteObject(m_rowFont);
}

BOOL CMyEntry::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, TaskListHost host) {
    m_host = std::move(host);
    return CListCtrl::Create(style, rect, parent, id);
}

// The list is always a report of fixed owner-drawn rows, without a header,
// showing its selection.
BOOL CMyEntry::PreCreateWindow(CREATESTRUCTW& cs) {
    cs.style = (cs.style & ~LVS_TYPEMASK) | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS;
    return CListCtrl::PreCreateWindow(cs);
}

void CMyEntry::MakeRowFont() {
    if (m_rowFont) DeleteObject(m_rowFont);
    LOGFONTW lf{};
    lf.lfHeight = 14;
    lf.lfWeight = (m_options & 4) ? FW_BOLD : FW_NORMAL;
    const std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    m_rowFont = CreateFontIndirectW(&lf);
}

void CMyEntry::SetOptions(DWORD options) {
    m_options = options;
    MakeRowFont();
    if (!m_hWnd) return;
    // Setting the font again makes the list measure its rows again: the
    // dates line changes their height.
    SetFont(GetFont(), FALSE);
    Invalidate();
}

int CMyEntry::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CListCtrl::OnCreate(lpcs) == -1) return -1;
    m_checkSurface = MakeSurface(m_hWnd, IDB_CHECKCELLS, &m_checkBitmap, &m_checkOld);
    m_prioritySurface = MakeSurface(m_hWnd, IDB_PRIORITYCELLS, &m_priorityBitmap, &m_priorityOld);
    m_highIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_HIGH));
    m_lowIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_LOW));
    m_lineColour = GetSysColor(COLOR_BTNFACE);
    MakeRowFont();
    SendMessage(LVM_SETBKCOLOR, 0, LPARAM(m_background));
    InsertColumn(0, u"", LVCFMT_LEFT, GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXVSCROLL) + 1);
    return 0;
}

void CMyEntry::OnDestroy() {
    KillTimer(kLongPressTimer);
    KillTimer(kMenuTimer);
    FreeSurface(&m_checkSurface, &m_checkBitmap, m_checkOld);
    FreeSurface(&m_prioritySurface, &m_priorityBitmap, m_priorityOld);
    CListCtrl::OnDestroy();
}

BOOL CMyEntry::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(255, 255, 255));
    return TRUE;
}

void CMyEntry::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
    lpMIS->itemHeight = (m_options & 2) ? kRowHeightWithDates : kRowHeight;
}

// A row: the check cell, the priority icon under its cell, and the text, on
// white with a separator line, or on the highlight colour when selected.
void CMyEntry::DrawItem(LPDRAWITEMSTRUCT dis) {
    const int row = int(dis->itemID);
    if (row < 0 || row >= GetItemCount()) return;
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    r.right += 20;
    OffsetRect(&r, 2, 2);
    RECT text{r.left + kTextLeft, r.top, r.right, r.bottom};
    const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_DROPHILITED | LVIS_FOCUSED);
    const bool selected = state & (LVIS_SELECTED | LVIS_DROPHILITED);

    RECT bounds = dis->rcItem;
    bounds.left = 0;
    COLORREF textColour = GetSysColor(COLOR_WINDOWTEXT);
    if (selected) {
        textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
        HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &bounds, brush);
        DeleteObject(brush);
    } else {
        bounds.bottom -= 1;
        HBRUSH white = CreateSolidBrush(m_background);
        FillRect(dc, &bounds, white);
        DeleteObject(white);
        RECT line{bounds.left, bounds.bottom, bounds.right, bounds.bottom + 1};
        HBRUSH lineBrush = CreateSolidBrush(m_lineColour);
        FillRect(dc, &line, lineBrush);
        DeleteObject(lineBrush);
    }

    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ListView_GetItem(m_hWnd, &item);
    BitBlt(dc, r.left, r.top, kCell, kCell, m_checkSurface, GetCheck(row) ? kCell : 0, 0, SRCCOPY);
    const int image = std::clamp(item.iImage, 0, 2);
    if (image == 0) DrawIcon(dc, r.left + kCell, r.top, m_lowIcon);
    if (image == 2) DrawIcon(dc, r.left + kCell, r.top, m_highIcon);
    BitBlt(dc, r.left + kCell, r.top, kCell, kCell, m_prioritySurface, (image + 3 * (selected ? 1 : 0)) * kCell, 0,
           SRCAND);

    CString label = GetItemText(row, 0);
    SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, textColour);
    HGDIOBJ oldFont = SelectObject(dc, m_rowFont);
    DrawTextW(dc, label, label.GetLength(), &text, DT_LEFT | DT_TOP | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    if ((state & LVIS_FOCUSED) && ::GetFocus() == m_hWnd) DrawFocusRect(dc, &bounds);
}

// ---- Pen input ----

int CMyEntry::RowAt(CPoint point) const {
    LVHITTESTINFO hit{};
    hit.pt = point;
    return ListView_HitTest(m_hWnd, &hit);
}

bool CMyEntry::InIconArea(int row, CPoint point) const {
    RECT bounds{};
    if (!ListView_GetItemRect(m_hWnd, row, &bounds, LVIR_BOUNDS)) return false;
    return point.x >= bounds.left - kIconAreaSlack && point.x < bounds.left + kIconAreaWidth && point.y >= bounds.top &&
           point.y < bounds.bottom;
}

bool CMyEntry::IsSelected(int row) const { return GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED; }

void CMyEntry::Select(int row, bool on) {
    SetItemState(row, on ? LVIS_SELECTED | LVIS_FOCUSED : 0, on ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED);
}

void CMyEntry::DeselectAll() {
    for (int row = GetNextItem(-1, LVNI_SELECTED); row != -1; row = GetNextItem(row, LVNI_SELECTED))
        SetItemState(row, 0, LVIS_SELECTED);
}

// Selects the rows from `from` to `to`; with dropOthers, selected rows
// outside that run lose their selection, so the selection stays one run.
void CMyEntry::SelectRun(int from, int to, bool dropOthers) {
    const int lo = std::min(from, to), hi = std::max(from, to);
    for (int row = lo; row <= hi; ++row)
        if (!IsSelected(row)) SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    if (!dropOthers) return;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row != -1; row = GetNextItem(row, LVNI_SELECTED))
        if (row < lo || row > hi) SetItemState(row, 0, LVIS_SELECTED);
}

void CMyEntry::OnLButtonDown(UINT, CPoint point) {
    KillTimer(kLongPressTimer);
    // The focus is taken on release, not here: leaving the quick-entry edit
    // makes its task and refills the rows, and the press must act on the row
    // that was under the pen when it went down.
    m_previousCapture = ::SetCapture(m_hWnd);
    const int row = RowAt(point);
    m_pressedRow = row;
    m_pressedPoint = point;
    m_pressedOnSelected = false;
    if (row == -1) {
        DeselectAll();
        return;
    }
    if (InIconArea(row, point)) {
        SetCheck(row, !GetCheck(row));
        GetParent()->SendMessage(kMsgToggleComplete, WPARAM(row));
    } else if (IsSelected(row)) {
        m_pressedOnSelected = true;
    } else {
        DeselectAll();
        Select(row, true);
    }
    SetTimer(kLongPressTimer, kLongPressMs);
    m_dragging = false;
}

void CMyEntry::OnLButtonDblClk(UINT nFlags, CPoint point) {
    KillTimer(kLongPressTimer);
    OnLButtonDown(nFlags, point);
}

void CMyEntry::OnMouseMove(UINT, CPoint point) {
    if (m_pressedRow < 0 || m_pressedRow >= GetItemCount()) return;
    if (std::abs(point.y - m_pressedPoint.y) > kDragSlop) KillTimer(kLongPressTimer);
    const int row = RowAt(point);
    if (row != -1 && row != m_pressedRow) m_dragging = true;
    CRect client;
    GetClientRect(&client);
    const int rowHeight = (m_options & 2) ? kRowHeightWithDates : kRowHeight;
    if (row == -1 && (point.y >= client.bottom || point.y < 0)) {
        const bool below = point.y >= client.bottom;
        ListView_Scroll(m_hWnd, 0, below ? rowHeight : -rowHeight);
        const int top = ListView_GetTopIndex(m_hWnd);
        const int last = std::min(GetItemCount() - 1, top + ListView_GetCountPerPage(m_hWnd) - 1);
        SelectRun(m_pressedRow, below ? last : top, !m_pressedOnSelected);
        m_dragging = true;
        return;
    }
    if (row != -1) SelectRun(m_pressedRow, row, !m_pressedOnSelected);
}

void CMyEntry::OnLButtonUp(UINT, CPoint point) {
    ::ReleaseCapture();
    KillTimer(kLongPressTimer);
    const int pressed = m_pressedRow;
    const bool dragging = m_dragging;
    m_pressedRow = -1;
    m_dragging = false;
    if (::GetFocus() != m_hWnd) {
        DeselectAll();
        SetFocus();
        return;
    }
    if (pressed < 0 || pressed >= GetItemCount()) return;
    const int row = RowAt(point);
    if (dragging) {
        if (row != -1) SelectRun(pressed, row, !m_pressedOnSelected);
    } else if (row == pressed && !InIconArea(row, point)) {
        DeselectAll();
        Select(row, true);
        GetParent()->SendMessage(kMsgOpenCard, WPARAM(row));
    }
}

void CMyEntry::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kLongPressTimer) {
        // The pen stayed: no card opens; the menu follows a moment later.
        m_menuPoint = m_pressedPoint;
        ::ReleaseCapture();
        SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(WORD(-1), WORD(-1)));
        KillTimer(kLongPressTimer);
        SetTimer(kMenuTimer, kMenuDelayMs);
        return;
    }
    if (nIDEvent != kMenuTimer) return;
    KillTimer(kMenuTimer);
    HMENU menu = LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_LISTPOPUP));
    if (!menu) return;
    POINT at = m_menuPoint;
    ::ClientToScreen(m_hWnd, &at);
    CModalScope menuLoop;  // a close waits for the menu
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_CENTERALIGN | TPM_LEFTBUTTON, at.x, at.y + 10, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

std::vector<int> CMyEntry::SelectedRows() const {
    std::vector<int> rows;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row != -1; row = GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

void CMyEntry::SendRows(UINT message) {
    std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    GetParent()->SendMessage(message, reinterpret_cast<WPARAM>(rows.data()), LPARAM(rows.size()));
}

void CMyEntry::OnDelete() { SendRows(kMsgDeleteRows); }
void CMyEntry::OnCopy() { SendRows(kMsgCopyRows); }

// ---- The frame's visible list ----

void CMyEntry::ApplyFilter(int code, LPCWSTR category) {
    if (!m_host.visible) return;
    m_host.rebuildVisible();
    if (code == kFilterPickCategories) {
        GetParent()->SendMessage(kMsgPickCategories, 1, reinterpret_cast<LPARAM>(category));
        return;
    }
    FilterTasks(m_host.visible, code, category ? std::u16string_view(category) : std::u16string_view());
    m_host.refresh(1);
}

void CMyEntry::SortItems(int code, int direction) {
    m_sortCode = code;
    if (m_host.visible) SortTasks(m_host.visible, code, direction);
}

}  // namespace agendo
