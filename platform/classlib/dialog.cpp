#include "platform/classlib/dialog.h"

#include "platform/classlib/app.h"
#include "platform/classlib/resource_records.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

// The dialog procedure of the library's dialogs: their messages go through
// the object's map first (the window procedure), so this sees only
// WM_INITDIALOG, which it hands to the object.
BOOL AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    return dialog ? dialog->HandleInitDialog() : TRUE;
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
    HINSTANCE res = AfxFindResourceHandle(MAKEINTRESOURCEW(m_nIDTemplate), RT_DIALOG);
    const DialogTemplate* t = FindDialogTemplate(res, m_nIDTemplate);
    if (!t) return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_modal = true;
    CModalScope modal;
    CWnd* outer = AfxHookWindowCreate(this);
    int result = DialogBoxIndirectParamW(res, t, owner ? owner->m_hWnd : nullptr, &AfxDlgProc, 0);
    AfxUnhookWindowCreate(outer);
    m_modal = false;
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    HINSTANCE res = AfxFindResourceHandle(MAKEINTRESOURCEW(nIDTemplate), RT_DIALOG);
    const DialogTemplate* t = FindDialogTemplate(res, nIDTemplate);
    if (!t) return FALSE;
    CWnd* outer = AfxHookWindowCreate(this);
    HWND hwnd = CreateDialogIndirectParamW(res, t, pParentWnd ? pParentWnd->m_hWnd : nullptr, &AfxDlgProc, 0);
    AfxUnhookWindowCreate(outer);
    return hwnd != nullptr;
}

BOOL CDialog::HandleInitDialog() {
    // The template's list and combo box strings come first, so that
    // OnInitDialog (and its data exchange) finds them there.
    for (const DialogInitItem& item : LoadDialogInit(AfxGetResourceHandle(), m_nIDTemplate)) {
        HWND control = ::GetDlgItem(m_hWnd, item.controlId);
        if (!control) continue;
        WCHAR cls[32] = {};
        GetClassNameW(control, cls, 32);
        CString name(cls);
        UINT add = 0;
        if (name.CompareNoCase(u"COMBOBOX") == 0) add = CB_ADDSTRING;
        if (name.CompareNoCase(u"LISTBOX") == 0) add = LB_ADDSTRING;
        if (add) ::SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
    }
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;  // the check's message is shown; the dialog stays
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // A modal dialog's loop does the dialog keys itself; a modeless one (a
    // pop-up, or a child in a view) takes them here, for its own controls.
    if (m_modal || !m_hWnd) return FALSE;
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl && pWndCtrl->m_hWnd) ::SetFocus(pWndCtrl->m_hWnd);
}

void CDialog::NextDlgCtrl() const {
    if (HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const {
    if (HWND prev = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(prev);
}
