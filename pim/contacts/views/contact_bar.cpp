/*
 * Builds the strip above the contact list and routes its input to the contacts frame. Each change
 * in the search edit reaches the bar as WM_SEARCH_CHANGED, and the bar either refills the frame's
 * list, when the text is empty, or asks the frame to search. A layout-menu command maps to a
 * layout that the bar copies to the frame and its list before the refill. The bar reads the
 * frame's layout when it is created and places its children by the screen's width rather than its
 * own.
 */
#include "pim/contacts/views/contact_bar.h"

#include "pim/contacts/views/fonts.h"
#include "pim/contacts/views/contacts_frame.h"
#include "pim/contacts/record/settings.h"
#include "pim/contacts/res/ids.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/user/menu.h"
#include "platform/user/sip.h"

namespace addrix {
namespace {

// The layout button's caption for each layout, 3248 upwards.
constexpr UINT kLayoutCaptions[] = {178, 179, 180, 182, 181, 183};
// The layout of each layout-menu command, 32782 upwards.
constexpr int kMenuLayouts[] = {kLayoutNameCompany,   kLayoutCompanyName, kLayoutNameWorkTel,
                                kLayoutNameMobileTel, kLayoutNameHomeTel, kLayoutNameEmail};

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

}  // namespace

BEGIN_MESSAGE_MAP(CSearchEdit, CEdit)
    ON_WM_SETFOCUS()
    ON_EN_CHANGE_REFLECT(OnChange)
END_MESSAGE_MAP()

void CSearchEdit::OnSetFocus(CWnd*) {
    Default();
    // Default runs first, so the edit holds the focus before the input panel opens.
    SipShowIM(SIPF_ON);
}

void CSearchEdit::OnChange() {
    if (CWnd* bar = GetParent()) bar->SendMessage(WM_SEARCH_CHANGED);
}

BEGIN_MESSAGE_MAP(CContactBar, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_BN_CLICKED(IDC_LAYOUT_BUTTON, OnLayoutButton)
    ON_BN_CLICKED(IDC_RESET_BUTTON, OnResetButton)
    ON_COMMAND_RANGE(ID_LAYOUT_NAME_COMPANY, ID_LAYOUT_NAME_EMAIL, ChooseLayout)
    ON_MESSAGE(WM_SEARCH_CHANGED, OnSearchChanged)
END_MESSAGE_MAP()

CContactBar::CContactBar() = default;

BOOL CContactBar::Create(CWnd* parent, const RECT& rect, UINT id) {
    return CWnd::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

CString CContactBar::LayoutCaption() const {
    CString caption;
    // Caption ids follow the layout's offset from kLayoutNameCompany: layout 3251 gives index 3
    // and string 182; any other layout leaves the caption empty.
    if (IsListLayout(m_layout)) caption.LoadString(kLayoutCaptions[m_layout - kLayoutNameCompany]);
    return caption;
}

int CContactBar::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    const int width = ScreenWidth();
    // Read before the button is made, so its first caption names the frame's layout.
    if (const CContactsFrame* frame = ContactsFrame()) m_layout = frame->m_layout;
    if (!m_search.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                         CRect(0, 0, width / 2 - 20, 18), this, IDC_SEARCH_EDIT))
        return -1;
    const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | BS_CENTER | BS_VCENTER;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (!m_layoutButton.Create(LayoutCaption(), buttonStyle, m_layoutRect, this, IDC_LAYOUT_BUTTON)) return -1;
    m_layoutButton.SetFlat(1);
    m_layoutButton.SetHoverFaceColor(face, 1);
    m_layoutButton.SetFaceColor(face, 1);
    m_layoutButton.ShowText(1);
    m_layoutButton.SetIcons(IDI_LAYOUT, IDI_LAYOUT);
    // A small face: the longest caption fits beside the icon in it.
    CreateTahomaFont(m_captionFont, 10, FW_NORMAL);
    m_layoutButton.SetFont(m_captionFont, FALSE);
    if (!m_resetButton.Create(u"", buttonStyle, m_resetRect, this, IDC_RESET_BUTTON)) return -1;
    m_resetButton.SetFlat(1);
    m_resetButton.SetHoverFaceColor(face, 1);
    m_resetButton.SetFaceColor(face, 1);
    m_resetButton.SetIcons(IDI_RESET, IDI_RESET);
    return 0;
}

void CContactBar::OnSize(UINT, int, int) {
    Default();
    const int width = ScreenWidth();
    const UINT keep = SWP_NOSIZE | SWP_NOZORDER;
    // The search box fills the right half, less its margins, at any width.
    if (m_search.m_hWnd) m_search.SetWindowPos(nullptr, width / 2 + 15, 3, width / 2 - 20, 18, SWP_NOZORDER);
    if (m_layoutButton.m_hWnd) m_layoutButton.SetWindowPos(nullptr, 5, 4, 0, 0, keep);
    if (m_resetButton.m_hWnd) m_resetButton.SetWindowPos(nullptr, width / 2 - 5, 4, 0, 0, keep);
}

void CContactBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(0, 0, client.Width(), 1, RGB(0, 0, 0));
    dc.FillSolidRect(0, client.bottom - 1, client.Width(), 1, RGB(0, 0, 0));
}

void CContactBar::SetLayout(int layout) {
    m_layout = layout;
    if (m_layoutButton.m_hWnd) m_layoutButton.SetWindowText(LayoutCaption());
}

void CContactBar::OnLayoutButton() {
    HMENU menu = LoadMenuW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_LAYOUT_MENU));
    if (!menu) return;
    {
        CModalScope menuLoop;  // a close waits for the menu
        // The chosen command comes back to this window and reaches ChooseLayout through the
        // command range.
        TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN, 0, 48, 0, m_hWnd, nullptr);
    }
    DestroyMenu(menu);
}

void CContactBar::ChooseLayout(UINT command) {
    // Ids outside the range would index past kMenuLayouts; for example, ID_LAYOUT_NAME_COMPANY + 4
    // gives kLayoutNameHomeTel.
    if (command < ID_LAYOUT_NAME_COMPANY || command > ID_LAYOUT_NAME_EMAIL) return;
    const int layout = kMenuLayouts[command - ID_LAYOUT_NAME_COMPANY];
    CContactsFrame* frame = ContactsFrame();
    if (!frame) return;
    // The list's layout must change before the refill builds its rows; the caption is updated
    // last.
    m_layout = layout;
    frame->m_layout = layout;
    frame->m_list.m_layout = layout;
    frame->RefillContactList();
    SetLayout(layout);
}

void CContactBar::OnResetButton() {
    // The search edit's text is left as it is.
    if (CContactsFrame* frame = ContactsFrame()) frame->RefillContactList();
}

LRESULT CContactBar::OnSearchChanged(WPARAM, LPARAM) {
    CContactsFrame* frame = ContactsFrame();
    if (!frame) return 0;
    CString text;
    m_search.GetWindowText(text);
    // An empty search brings back every contact instead of searching for nothing.
    if (text.IsEmpty()) frame->RefillContactList();
    else frame->SearchContacts(text);
    return 0;
}

}  // namespace addrix
