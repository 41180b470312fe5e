// CDialog: a dialog from the program's resources, modal (DoModal, on the
// platform's modal loop, with the library's PreTranslateMessage first) or
// modeless (Create: a pop-up, or a child when its template says DS_CONTROL or
// WS_CHILD, taking Tab and Enter among its own controls). The template's
// DLGINIT strings are in its list and combo boxes before OnInitDialog, which
// fills the controls from the members (UpdateData(FALSE)); OnOK reads them
// back and stays open when a check fails.
#pragma once
#include "platform/classlib/wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // The button that ended it (IDOK, IDCANCEL, ...); -1 when it could not be made.
    virtual INT_PTR DoModal();
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int nResult);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;

    UINT m_nIDHelp = 0;

    DECLARE_MESSAGE_MAP()

protected:
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    friend BOOL AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    BOOL HandleInitDialog();
    bool m_modal = false;
};
