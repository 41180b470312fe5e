// The sketch's properties: its name, the marks' size, outline, shape and colour.
#pragma once
#include "platform/classlib/dialog.h"

class CPropertiesDlg : public CDialog {
public:
    explicit CPropertiesDlg(CWnd* pParent = nullptr);
    CString m_name;
    int m_size = 8;
    int m_outline = 0;
    int m_shape = 0;
    int m_colour = 0;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // The input panel comes up for typing into the name or the size.
    void OnEditFocus();
    DECLARE_MESSAGE_MAP()
};
