/*
 * Collects a subfunction name and a comment, hands both to the save callback given at
 * construction, then closes with IDOK. The input panel is raised when the dialog opens and lowered
 * when Enter submits.
 */
#include "calculator/dialogs/make_subfunction_dlg.h"

#include <utility>

#include "calculator/res/ids.h"
#include "platform/user/sip.h"

CMakeSubFunctionDlg::CMakeSubFunctionDlg(SaveFn save, CWnd* parent)
    : CDialog(IDD_MAKE_SUBFUNCTION, parent), m_save(std::move(save)) {}

BOOL CMakeSubFunctionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SipShowIM(SIPF_ON);
    return TRUE;
}

void CMakeSubFunctionDlg::OnOK() {
    CString name, comment;
    GetDlgItemText(IDC_SUB_NAME, name);
    GetDlgItemText(IDC_SUB_COMMENT, comment);
    // An empty save callback is skipped, and the dialog still closes with IDOK.
    if (m_save)
        m_save(std::u16string(name.GetString(), size_t(name.GetLength())),
               std::u16string(comment.GetString(), size_t(comment.GetLength())));
    EndDialog(IDOK);
}

// Enter takes the input panel down before it saves and closes.
BOOL CMakeSubFunctionDlg::PreTranslateMessage(MSG* pMsg) {
    // Enter is taken here so it submits through OnOK instead of reaching the edit controls.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        SipShowIM(SIPF_OFF);
        OnOK();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
