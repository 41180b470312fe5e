/*
 * Draws the contact list as owner-drawn rows of two texts served from the frame's row vector, and
 * turns pen input into taps, drag selections and a hold menu. OnLButtonDown captures the pen,
 * starts the hold timer and records the anchor row. OnMouseMove grows or shrinks the selection
 * between anchor and pen, scrolls at the edges and cancels the hold. OnLButtonUp keeps a dragged
 * selection or opens the tapped row's card, and EndGesture resets the gesture. The hold timer's
 * expiry arms the menu timer, which shows the hold menu. Its commands, and the frame's previous,
 * next and open messages, call back into the ContactListHost given to Create.
 */
#include "pim/contacts/views/command_texts.h"
#include "pim/contacts/views/contact_list.h"

#include <algorithm>
#include <utility>

#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/kernel/process.h"
#include "platform/user/menu.h"
#include "pim/contacts/record/settings.h"
#include "pim/contacts/res/ids.h"

namespace addrix {
namespace {

// Timer ids. m_holdTimer holds the id of whichever one is pending, or 0: the hold timer runs from
// pen-down, and the menu timer runs from the hold timer's expiry.
constexpr UINT_PTR kHoldTimer = 1;
constexpr UINT_PTR kMenuTimer = 2;

// The icon beside the second text, by layout (3248 upwards); 0 for none.
constexpr UINT kLayoutIcons[] = {0, 0, IDI_LAYOUT_WORK, IDI_LAYOUT_HOME, IDI_LAYOUT_MOBILE, IDI_LAYOUT_EMAIL};
constexpr int kListIconSize = 16;

// The dial commands and the number each one dials.
struct DialNumber {
    UINT first, second;  // second 0: one command only
    // Member pointer into ContactFields, applied to the host's contact both to list the number in
    // the dial menu and to dial it.
    CString ContactFields::*number;
    const char16_t* label;
};
// The dial menu lists entries in this table's order, not in id order. OnDial finds an entry by
// either of its ids, so both ids of a row dial the same number.
const DialNumber kDialNumbers[] = {
    {32808, 32816, &ContactFields::WorkTel1, u"직장전화 1: "},
    {32809, 32817, &ContactFields::WorkTel2, u"직장전화 2: "},
    {32810, 32818, &ContactFields::HomeTel1, u"집전화 1: "},
    {32811, 32819, &ContactFields::HomeTel2, u"집전화 2: "},
    {32813, 32821, &ContactFields::CarTel, u"카폰: "},
    {32812, 32820, &ContactFields::MobileTel, u"휴대폰: "},
    {32814, 0, &ContactFields::PagerTel, u"호출기: "},
};

// Carries out the frame's part of a command, when it gave one.
void Ask(const std::function<void()>& step) {
    // An empty function, for a step the host left out, does nothing.
    if (step) step();
}

}  // namespace

CString FitText(HDC dc, const CString& text, int width, int margin) {
    SIZE extent{};
    if (text.IsEmpty()) return text;
    GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
    // The whole text is tested against width alone. The margin only loosens the test for a
    // shortened prefix that carries the dots.
    if (extent.cx <= width) return text;
    SIZE dots{};
    GetTextExtentPoint32W(dc, u"...", 3, &dots);
    // Prefix widths grow with their length: the longest that fits is found
    // by halving, so a very long value costs a few measurements, not one per character.
    int fits = 1, tooLong = text.GetLength();
    // Example: a 10-character text starts with fits 1 and tooLong 10, probes 5, then 7 or 3, and
    // so on until the two are adjacent. fits is never measured at 1, so a single character and the
    // dots come back even when they overflow.
    while (tooLong - fits > 1) {
        const int n = fits + (tooLong - fits) / 2;
        GetTextExtentPoint32W(dc, text, n, &extent);
        if (extent.cx + dots.cx <= width + margin) fits = n;
        else tooLong = n;
    }
    return text.Left(fits) + u"...";
}

// The class library keeps no runtime class for its list control.
IMPLEMENT_DYNCREATE(CAgenListCtrl, CWnd)

BEGIN_MESSAGE_MAP(CAgenListCtrl, CListCtrl)
    ON_WM_DRAWITEM_REFLECT()
    ON_WM_MEASUREITEM_REFLECT()
    ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, OnGetDispInfo)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_TIMER()
    ON_MESSAGE(WM_LIST_PREVIOUS, OnPrevious)
    ON_MESSAGE(WM_LIST_NEXT, OnNext)
    ON_MESSAGE(WM_LIST_OPEN, OnOpen)
    ON_COMMAND(ID_CREATE_COPY, OnCreateCopy)
    ON_COMMAND(ID_DELETE_CONTACTS, OnDeleteContacts)
    ON_COMMAND(ID_SEND_INFRARED, OnSendInfrared)
    ON_COMMAND(ID_EXPORT_SELECTED, OnExportSelected)
    ON_COMMAND(ID_DIAL_MENU, OnDialMenu)
    ON_COMMAND_RANGE(ID_DIAL_FIRST, ID_DIAL_LAST, OnDial)
END_MESSAGE_MAP()

BOOL CAgenListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, ContactListHost host) {
    // The host is stored before the window exists, so any message handled while it is being
    // created already sees the frame's rows and steps.
    m_host = std::move(host);
    return CListCtrl::Create(style, rect, parent, id);
}

BOOL CAgenListCtrl::PreCreateWindow(CREATESTRUCTW& cs) {
    // Whatever style the caller passes, the control becomes an owner-drawn report list without a
    // header. Small-icon view is removed, so it cannot compete with report view.
    cs.style &= ~DWORD(LVS_SMALLICON);
    cs.style |= LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER;
    return CListCtrl::PreCreateWindow(cs);
}

// Every row is kRowHeight (17) pixels tall, and the pen gestures scroll by that same amount.
void CAgenListCtrl::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = kRowHeight; }

void CAgenListCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    const int item = int(dis->itemID);
    // Columns are placed by the screen width, not the control's. Example: a 240-pixel screen fits
    // the first text to 104 pixels, ends its rectangle at 109 and starts the second text at 109.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const UINT state = GetItemState(item, LVIS_SELECTED | LVIS_DROPHILITED | LVIS_FOCUSED);
    CRect bounds, label;
    ListView_GetItemRect(m_hWnd, item, &bounds, LVIR_BOUNDS);
    ListView_GetItemRect(m_hWnd, item, &label, LVIR_LABEL);
    const bool highlighted = (state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    // The old colours are kept so that they are restored before the icon and the separator are
    // drawn.
    const COLORREF oldText = ::GetTextColor(dis->hDC);
    const COLORREF oldBack = ::GetBkColor(dis->hDC);
    // The face spans the whole row: the label ends with the first column, and
    // a highlight that stopped there would leave the second text in the
    // highlight's text colour on white.
    if (highlighted) {
        dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
        dc->FillSolidRect(0, bounds.top, bounds.right, bounds.Height(), GetSysColor(COLOR_HIGHLIGHT));
    } else {
        dc->FillSolidRect(0, bounds.top, bounds.right, bounds.Height(), m_itemBackground);
    }
    const CString first = FitText(dis->hDC, GetItemText(item, 0), width / 2 - 16);
    CRect firstRect(label.left, bounds.top, width / 2 - 11, bounds.bottom);
    dc->DrawText(first, &firstRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // With the layout's icon the second text keeps room for the icon before
    // the list's right edge; the icon stands at its place, or right after a
    // text that reaches past it, never over the text.
    const UINT icon = IsListLayout(m_layout) ? kLayoutIcons[m_layout - kLayoutNameCompany] : 0;
    CRect client;
    GetClientRect(&client);
    const int secondLeft = width / 2 - 11;
    const CString second =
        FitText(dis->hDC, GetItemText(item, 1), icon ? int(client.right) - kListIconSize - secondLeft : width / 2 - 15);
    CRect secondRect(secondLeft, bounds.top, width, bounds.bottom);
    dc->DrawText(second, &secondRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    // The dotted focus frame is drawn only while this control itself holds the keyboard focus.
    if ((state & LVIS_FOCUSED) && ::GetFocus() == m_hWnd) dc->DrawFocusRect(&bounds);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
    // The icon's x is width − 37 or the second text's end, whichever is larger. On a 240 screen
    // with an 80-pixel text that is max(203, 189) = 203.
    if (icon && !second.IsEmpty())
        dc->DrawIcon(std::max(width - 37, secondLeft + int(dc->GetTextExtent(second).cx)), label.top + 1,
                     LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(icon)));
    CPen separator(PS_SOLID, 1, RGB(220, 220, 220));
    CPen* old = dc->SelectObject(&separator);
    dc->MoveTo(0, bounds.bottom - 1);
    dc->LineTo(width - 20, bounds.bottom - 1);
    // The old pen goes back before the CPen's destructor runs at the end of the scope, so the
    // context is never left holding a deleted pen.
    dc->SelectObject(old);
}

void CAgenListCtrl::OnGetDispInfo(NMHDR* hdr, LRESULT* result) {
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(hdr);
    *result = 0;
    const std::vector<CContactRow>* rows = m_host.rows;
    // Without rows, without a text request, or for an index outside the vector, pszText is left
    // untouched and the cell shows whatever the list had.
    if (!rows || !(info->item.mask & LVIF_TEXT) || info->item.iItem < 0 || size_t(info->item.iItem) >= rows->size())
        return;
    const CContactRow& row = (*rows)[size_t(info->item.iItem)];
    // Column 2, and any higher column, serves the row's oid. RowOid in the frame reads it back
    // through GetItemText.
    const CString* text = info->item.iSubItem == 0 ? &row.first : info->item.iSubItem == 1 ? &row.second : &row.oid;
    // Points into the frame's row rather than copying the text.
    info->item.pszText = const_cast<LPWSTR>(text->GetString());
}

int CAgenListCtrl::RowAt(CPoint point) const {
    LVHITTESTINFO hit{};
    hit.pt = point;
    // -1 when no row lies under the point, which is what the gesture code treats as "no row".
    return ListView_HitTest(m_hWnd, &hit);
}

void CAgenListCtrl::Select(int row, bool on) { SetItemState(row, on ? LVIS_SELECTED : 0, LVIS_SELECTED); }

void CAgenListCtrl::DeselectAll() {
    // Each search starts after the row just deselected, so every selected row is visited once.
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) Select(row, false);
}

void CAgenListCtrl::SelectOnly(int row) {
    DeselectAll();
    Select(row, true);
}

std::vector<int> CAgenListCtrl::SelectedRows() const {
    std::vector<int> rows;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) rows.push_back(row);
    return rows;
}

void CAgenListCtrl::EndGesture() {
    m_anchor = m_current = -1;
    // Between gestures the base list allows only one selected row. OnLButtonDown lifts this for
    // the gesture's own multi-selection.
    ModifyStyle(0, LVS_SINGLESEL);
}

void CAgenListCtrl::OnLButtonDown(UINT, CPoint point) {
    ModifyStyle(LVS_SINGLESEL, 0);
    ::SetCapture(m_hWnd);
    // SetTimer returns the id, so m_holdTimer becomes kHoldTimer. OnLButtonUp and OnLButtonDblClk
    // compare against that id.
    m_holdTimer = SetTimer(kHoldTimer, kHoldMs);
    m_tapPoint = point;
    m_current = RowAt(point);
    // A tap on empty space clears the selection. m_current stays -1, so OnMouseMove ignores the
    // rest of the gesture.
    if (m_current < 0) {
        DeselectAll();
        return;
    }
    m_anchor = m_current;
    m_dragged = 0;
    // Pressing on a row that is already selected keeps the others, so a hold acts on the whole
    // selection.
    if (!(GetItemState(m_current, LVIS_SELECTED) & LVIS_SELECTED)) SelectOnly(m_current);
}

void CAgenListCtrl::OnMouseMove(UINT, CPoint point) {
    // Moves count only while this control holds the capture and the gesture began on a row.
    if (::GetCapture() != m_hWnd || m_current == -1) return;
    int r = RowAt(point);
    // Outside every row: above the top edge, the list scrolls up one row and the row above the new
    // top (at least 0) becomes the pen's row. Below the client area, the row one page below the
    // old top, clamped to the last row, is made visible. For example, top 10, 12 rows a page and
    // 40 rows give row 22.
    if (r < 0) {
        CRect client;
        GetClientRect(&client);
        const int top = ListView_GetTopIndex(m_hWnd);
        const int count = GetItemCount();
        if (point.y < 0) {
            ListView_Scroll(m_hWnd, 0, -kRowHeight);
            r = std::max(0, ListView_GetTopIndex(m_hWnd) - 1);
        } else if (point.y >= client.bottom && count > 0) {
            r = std::min(top + ListView_GetCountPerPage(m_hWnd), count - 1);
            EnsureVisible(r, FALSE);
        }
    }
    if (r == m_current || r == -1) return;
    m_dragged = 1;
    // Reaching another row counts as a drag and cancels the pending hold.
    if (m_holdTimer) {
        KillTimer(kHoldTimer);
        m_holdTimer = 0;
    }
    Select(r, true);
    // Example: with anchor 5, moving from 5 to 7 selects rows 5–7. Moving back to 6 then deselects
    // row 7 (r + 1 up to m_current).
    if (std::abs(r - m_anchor) > std::abs(m_current - m_anchor) || m_current == m_anchor) {
        for (int row = std::min(r, m_current); row <= std::max(r, m_current); ++row) Select(row, true);
    } else if (r < m_current) {
        for (int row = r + 1; row <= m_current; ++row) Select(row, false);
    } else {
        for (int row = m_current; row < r; ++row) Select(row, false);
    }
    m_current = r;
}

void CAgenListCtrl::OnLButtonUp(UINT, CPoint point) {
    if (::GetCapture() == m_hWnd) ReleaseCapture();
    // Only the hold timer is stopped here. Once the menu timer is armed, it is left to run.
    if (m_holdTimer == kHoldTimer) {
        KillTimer(kHoldTimer);
        m_holdTimer = 0;
    }
    // A drag that leaves two or more rows selected keeps them, and no card opens.
    if (m_dragged && ListView_GetSelectedCount(m_hWnd) >= 2) {
        EndGesture();
        return;
    }
    const int row = RowAt(point);
    // A tap means the pen rose over the row it went down on without dragging. After a hold,
    // EndGesture has already set m_current to -1, so the later real pen-up opens nothing.
    if (row >= 0 && row == m_current && !m_dragged) {
        SelectOnly(row);
        m_rowLastOpened = row;
        Ask(m_host.openCard);
    }
    EndGesture();
}

void CAgenListCtrl::OnLButtonDblClk(UINT, CPoint) {
    if (m_holdTimer == kHoldTimer) {
        KillTimer(kHoldTimer);
        m_holdTimer = 0;
    }
}

void CAgenListCtrl::OnTimer(UINT_PTR id) {
    if (id == kHoldTimer) {
        if (::GetCapture() != m_hWnd) return;
        ReleaseCapture();
        // The capture is released first, so the synthetic pen-up skips its own release. It arrives
        // at (−1, −1), which lies on no row, so OnLButtonUp ends the gesture without opening a
        // card.
        SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(WORD(-1), WORD(-1)));
        KillTimer(kHoldTimer);
        // The returned id is kMenuTimer, which OnLButtonUp does not stop.
        m_holdTimer = SetTimer(kMenuTimer, kHoldMenuMs);
        return;
    }
    if (id == kMenuTimer) {
        KillTimer(kMenuTimer);
        m_holdTimer = 0;
        HMENU menu = LoadMenuW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_HOLD_MENU));
        if (!menu) return;
        LocalizeCommandTexts(menu);
        // The position of the last message, in screen coordinates, places the menu at the pen.
        // With this control as the owner, its commands reach the ON_COMMAND handlers here.
        const DWORD pos = GetMessagePos();
        CModalScope menuLoop;  // a close waits for the menu
        TrackPopupMenu(GetSubMenu(menu, 0), TPM_CENTERALIGN | TPM_LEFTBUTTON, GET_X_LPARAM(LPARAM(pos)),
                       GET_Y_LPARAM(LPARAM(pos)), 0, m_hWnd, nullptr);
        DestroyMenu(menu);
        return;
    }
    // Any other timer id goes to the base list.
    Default();
}

void CAgenListCtrl::MoveSelection(int row) {
    SelectOnly(row);
    EnsureVisible(row, FALSE);
}

LRESULT CAgenListCtrl::OnPrevious(WPARAM, LPARAM) {
    const int count = GetItemCount();
    if (count == 0) return 0;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    // The selection wraps around: with nothing selected it goes to row 0, and from row 0 it goes
    // to count − 1.
    MoveSelection(first < 0 ? 0 : first == 0 ? count - 1 : first - 1);
    return 0;
}

LRESULT CAgenListCtrl::OnNext(WPARAM, LPARAM) {
    const int count = GetItemCount();
    if (count == 0) return 0;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    // With 5 rows, row 4 wraps to 0, and no selection also goes to 0.
    MoveSelection(first < 0 || first >= count - 1 ? 0 : first + 1);
    return 0;
}

LRESULT CAgenListCtrl::OnOpen(WPARAM, LPARAM) {
    // -1 when no row is selected.
    m_rowLastOpened = GetNextItem(-1, LVNI_SELECTED);
    Ask(m_host.openCard);
    return 0;
}

void CAgenListCtrl::OnCreateCopy() { Ask(m_host.copySelected); }
void CAgenListCtrl::OnDeleteContacts() { Ask(m_host.deleteSelected); }
void CAgenListCtrl::OnSendInfrared() { Ask(m_host.sendInfrared); }
void CAgenListCtrl::OnExportSelected() { Ask(m_host.exportSelected); }

// The dial menu asks for the hold menu's second popup, which the program
// does not have: it shows nothing, as no control offers it.
void CAgenListCtrl::OnDialMenu() {
    // The host loads the numbers of the row under the last pen-down into the contact it lent,
    // which the loop below then reads.
    if (!m_host.contact || !m_host.loadPhoneNumbers || !m_host.loadPhoneNumbers(RowAt(m_tapPoint))) return;
    HMENU menu = LoadMenuW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_HOLD_MENU));
    HMENU popup = menu ? GetSubMenu(menu, 1) : nullptr;
    if (popup) {
        for (const DialNumber& d : kDialNumbers) {
            // Numbers are trimmed, and any that are left blank get no menu entry.
            CString number = m_host.contact->*d.number;
            number.Trim();
            if (!number.IsEmpty()) AppendMenuW(popup, MF_STRING, d.first, CString(d.label) + number);
        }
        CModalScope menuLoop;  // a close waits for the menu
        TrackPopupMenu(popup, TPM_RIGHTALIGN, 320, m_tapPoint.y + 65, 0, m_hWnd, nullptr);
    }
    if (menu) DestroyMenu(menu);
}

// Starts the outside phone program with "DIAL,<number>". Only the suite's
// own programs start here, so it fails as a missing program would; a number
// holding control characters is refused before that.
void CAgenListCtrl::OnDial(UINT id) {
    if (!m_host.contact) return;
    for (const DialNumber& d : kDialNumbers) {
        if (id != d.first && id != d.second) continue;
        const CString& number = m_host.contact->*d.number;
        for (int i = 0; i < number.GetLength(); ++i)
            if (number[i] < u' ' || number[i] == 0x7F) return;
        CString commandLine;
        commandLine.Format(u"DIAL,%s", number.GetString());
        PROCESS_INFORMATION info{};
        // Both handles are closed at once; the list does not wait for the dialer.
        if (CreateProcessW(u"dialvex.exe", commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
        return;
    }
}

}  // namespace addrix
