#include "gallery/dialogs/about_dlg.h"

#include "gallery/res/ids.h"
#include "platform/classlib/app.h"

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The box has no control to take the focus: it takes it itself, so that
    // Enter and Escape close it and no key reaches the picture behind it.
    SetFocus();
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (owner) {
        CRect box, over;
        GetWindowRect(&box);
        owner->GetWindowRect(&over);
        MoveWindow(over.left + (over.Width() - box.Width()) / 2, over.top + (over.Height() - box.Height()) / 2,
                   box.Width(), box.Height());
    }
    return FALSE;  // the focus is set
}
