/*
 * Runs the category bar. Its template and control ids come from the build's picker parameters, and
 * the entered name is exchanged with m_name through DoDataExchange. Add and Delete clicks become
 * kCategoryBarMsg sent to the parent, and the entry's focus changes show or hide the input panel.
 */
#include "pim/widgets/category_bar.h"

#include "platform/classlib/dc.h"
#include "platform/classlib/ddx.h"
#include "platform/user/sip.h"

BEGIN_MESSAGE_MAP(CCategoryBar, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CCategoryBar::CCategoryBar(PimBuild build) : m_build(build) {}

CCategoryBar::~CCategoryBar() {
    if (m_white) DeleteObject(m_white);
}

BOOL CCategoryBar::Create(CWnd* parent) { return CDialog::Create(ParamsOf(m_build).picker.barTemplate, parent); }

BOOL CCategoryBar::OnInitDialog() {
    // The white brush is made only for builds that ask for a white bar; without it OnCtlColor
    // falls back to the dialog's default colours.
    if (ParamsOf(m_build).picker.whiteBar && !m_white) m_white = CreateSolidBrush(RGB(255, 255, 255));
    return CDialog::OnInitDialog();
}

void CCategoryBar::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    const UINT edit = ParamsOf(m_build).picker.barEditId;
    DDX_Control(pDX, int(edit), m_edit);
    DDX_Text(pDX, int(edit), m_name);
}

BOOL CCategoryBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    const PickerBuildParams& p = ParamsOf(m_build).picker;
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == p.barAddId && code == BN_CLICKED) {
        OnAdd();
        return TRUE;
    }
    if (id == p.barDeleteId && code == BN_CLICKED) {
        OnDelete();
        return TRUE;
    }
    // The input panel opens whenever the entry gains focus, but it closes on leaving only when the
    // build asks for that.
    if (id == p.barEditId && code == EN_SETFOCUS) SipShowIM(SIPF_ON);
    if (id == p.barEditId && code == EN_KILLFOCUS && p.hidePanelOnLeave) SipShowIM(SIPF_OFF);
    return CDialog::OnCommand(wParam, lParam);
}

void CCategoryBar::OnAdd() {
    // Reading and then writing back puts m_name and the entry in step before the name is copied
    // and sent.
    UpdateData(TRUE);
    UpdateData(FALSE);
    const CString name = m_name;  // the picker may reach back into the bar
    if (CWnd* parent = GetParent())
        parent->SendMessage(kCategoryBarMsg, 1, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(name)));
    // The parent's handling may destroy the bar, so nothing more is done unless the bar still has
    // a window.
    if (!m_hWnd) return;
    if (ParamsOf(m_build).picker.whiteBar) {
        m_edit.SetWindowText(u"");
    } else {
        m_name.Empty();
        UpdateData(FALSE);
    }
}

void CCategoryBar::OnDelete() {
    UpdateData(TRUE);
    UpdateData(FALSE);
    if (CWnd* parent = GetParent()) parent->SendMessage(kCategoryBarMsg, 0, 0);
}

HBRUSH CCategoryBar::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (!m_white) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkColor(RGB(255, 255, 255));
    return m_white;
}
