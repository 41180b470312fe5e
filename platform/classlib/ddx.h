// Dialog data exchange: DoDataExchange names, control by control, which
// member each control shows. UpdateData(FALSE) puts the members into the
// controls; UpdateData(TRUE) reads them back and checks them, and the first
// failure shows the library's message, puts the focus on its control and
// stops the exchange (UpdateData returns FALSE).
#pragma once
#include "platform/classlib/cstring.h"
#include "platform/classlib/wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control `nIDC`, remembered as the one a failure focuses.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Shows `message` (when given), focuses the last prepared control (an edit's text selected) and stops.
    [[noreturn]] void Fail(LPCWSTR message = nullptr);

    struct Failure {};
    HWND LastControl() const { return m_hWndLastControl; }

private:
    HWND m_hWndLastControl = nullptr;
    bool m_bEditLastControl = false;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC: the first radio button of the group; value: the checked one's index, -1 none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// Attaches `control` (of the member's own class) to the dialog's control, once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
