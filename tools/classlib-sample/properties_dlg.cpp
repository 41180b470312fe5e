/*
 * Runs the sketch's Properties dialog. Data exchange moves the five settings in and out and checks
 * them on OK. The input panel is shown while either edit box has focus and is hidden whenever the
 * dialog closes.
 */
#include "tools/classlib-sample/properties_dlg.h"

#include "platform/classlib/ddx.h"
#include "platform/user/sip.h"
#include "tools/classlib-sample/res/ids.h"

BEGIN_MESSAGE_MAP(CPropertiesDlg, CDialog)
    ON_EN_SETFOCUS(IDC_NAME, OnEditFocus)
    ON_EN_SETFOCUS(IDC_SIZE, OnEditFocus)
END_MESSAGE_MAP()

CPropertiesDlg::CPropertiesDlg(CWnd* pParent) : CDialog(IDD_PROPERTIES, pParent) {}

void CPropertiesDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_NAME, m_name);
    // The name is held to 20 characters and the size to 1 to 99, the same size range a loaded file
    // must meet.
    DDV_MaxChars(pDX, m_name, 20);
    DDX_Text(pDX, IDC_SIZE, m_size);
    DDV_MinMaxInt(pDX, m_size, 1, 99);
    DDX_Check(pDX, IDC_OUTLINE, m_outline);
    DDX_Radio(pDX, IDC_DOTS, m_shape);
    DDX_CBIndex(pDX, IDC_COLOUR, m_colour);
}

void CPropertiesDlg::OnEditFocus() { SipShowIM(SIPF_ON); }

void CPropertiesDlg::OnOK() {
    // When a check fails, the dialog and the input panel stay up.
    if (!UpdateData(TRUE)) return;
    SipShowIM(SIPF_OFF);
    EndDialog(IDOK);
}

void CPropertiesDlg::OnCancel() {
    SipShowIM(SIPF_OFF);
    CDialog::OnCancel();
}
