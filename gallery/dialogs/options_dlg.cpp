/*
 * Shows a three-page options dialog whose pages are groups of controls shown or hidden under one
 * tab control. OnInitDialog fills the tabs and moves them along the bottom edge, OnTabChange shows
 * the chosen page, and DoDataExchange moves every page's values at once. OnOK keeps the dialog
 * open and turns to the delay's page when validation refuses the delay.
 */
#include "gallery/dialogs/options_dlg.h"

#include "gallery/pictures/image_list.h"
#include <span>

#include "gallery/res/ids.h"
#include "platform/classlib/ddx.h"
#include "platform/classlib/filedlg.h"
#include "platform/controls/tabctrl.h"
#include "platform/user/sip.h"
#include "gallery/pictures/texts.h"

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, OnTabChange)
    ON_EN_SETFOCUS(IDC_OPEN_FILE, OnEditFocus)
    ON_EN_SETFOCUS(IDC_SLIDE_DELAY, OnEditFocus)
    ON_EN_KILLFOCUS(IDC_OPEN_FILE, OnEditLeave)
    ON_EN_KILLFOCUS(IDC_SLIDE_DELAY, OnEditLeave)
END_MESSAGE_MAP()

namespace {

// The controls of each page.
constexpr int kPage0[] = {IDC_START_NOTHING, IDC_START_LAST, IDC_START_FILE, IDC_OPEN_FILE,
                          IDC_BROWSE,        IDC_SHOW_NAME,  IDC_AUTO_FIT};
constexpr int kPage1[] = {IDC_DELAY_LABEL, IDC_SLIDE_DELAY, IDC_MS_LABEL, IDC_EFFECT_LABEL, IDC_SLIDE_EFFECT};
constexpr int kPage2[] = {IDC_USE_HOTKEY, 1022, 1023, 1024, 1025, 1034, 1035, 1036, 1037};
// Each entry's position is its tab's index, so the order must match the tab order in OnInitDialog.
constexpr std::span<const int> kPages[] = {kPage0, kPage1, kPage2};

}  // namespace

COptionsDlg::COptionsDlg(CWnd* pParent) : CDialog(IDD_OPTIONS, pParent) {}

void COptionsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_TABS, m_tabs);
    DDX_Text(pDX, IDC_OPEN_FILE, m_openFile);
    DDX_Check(pDX, IDC_SHOW_NAME, m_showName);
    DDX_CBIndex(pDX, IDC_SLIDE_EFFECT, m_slideEffect);
    // The radio group starts at IDC_START_NOTHING; m_startView is the index of the checked button
    // in that group.
    DDX_Radio(pDX, IDC_START_NOTHING, m_startView);
    DDX_Text(pDX, IDC_SLIDE_DELAY, m_slideDelay);
    DDV_MinMaxInt(pDX, m_slideDelay, kMinSlideDelay, kMaxSlideDelay);
    DDX_Check(pDX, IDC_AUTO_FIT, m_autoFit);
    // The four hotkey combo boxes need consecutive ids, from IDC_HOTKEY1 to IDC_HOTKEY1 + 3.
    for (int i = 0; i < 4; ++i) DDX_CBIndex(pDX, IDC_HOTKEY1 + i, m_hotkey[size_t(i)]);
    DDX_Check(pDX, IDC_USE_HOTKEY, m_useHotkey);
}

BOOL COptionsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The client rect is taken before the tabs are moved, and it places them.
    GetClientRect(&m_client);
    for (int i = 0; i < 3; ++i) m_tabs.InsertItem(i, OviraText(IDS_TAB_DISPLAY + UINT(i)));
    ShowPage(0);
    // The tabs run along the bottom edge, a little wider than the dialog.
    CRect tab;
    TabCtrl_GetItemRect(m_tabs.m_hWnd, 0, &tab);
    const int height = tab.Height();
    // With a client 240 wide and 300 high and a tab 20 high, the control spans x -2 to 242 and y
    // 278 to 300, so its bottom meets the client's bottom edge.
    m_tabs.MoveWindow(-2, m_client.bottom - height - 2, m_client.Width() + 4, height + 2);
    return TRUE;
}

void COptionsDlg::ShowPage(int page) {
    // Controls of every page but the chosen one are hidden; ids with no control are skipped. A
    // page of -1 hides them all.
    for (int p = 0; p < int(std::size(kPages)); ++p)
        for (int id : kPages[p])
            if (CWnd* control = GetDlgItem(id)) control->ShowWindow(p == page ? SW_SHOW : SW_HIDE);
}

void COptionsDlg::OnTabChange(NMHDR*, LRESULT* pResult) {
    // The selected tab's index is the page index.
    ShowPage(m_tabs.GetCurSel());
    *pResult = 0;
}

void COptionsDlg::OnBrowse() {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, OviraText(IDS_PICTURE_FILTER),
                    this);
    if (dlg.DoModal() != IDOK) return;
    // Only the path changes; what else was typed stays in its control.
    m_openFile = dlg.GetPathName();
    SetDlgItemText(IDC_OPEN_FILE, m_openFile);
}

void COptionsDlg::OnEditFocus() { SipShowIM(SIPF_ON); }

void COptionsDlg::OnEditLeave() { SipShowIM(SIPF_OFF); }

void COptionsDlg::OnOK() {
    // When the delay is outside kMinSlideDelay to kMaxSlideDelay, UpdateData fails and the dialog
    // stays open.
    if (!UpdateData(TRUE)) {
        // The delay is refused: its page comes up with the focus on it.
        m_tabs.SetCurSel(1);
        ShowPage(1);
        GetDlgItem(IDC_SLIDE_DELAY)->SetFocus();
        return;
    }
    SipShowIM(SIPF_OFF);
    // The values were already read by UpdateData, so the dialog ends directly.
    EndDialog(IDOK);
}

void COptionsDlg::OnCancel() {
    SipShowIM(SIPF_OFF);
    CDialog::OnCancel();
}
