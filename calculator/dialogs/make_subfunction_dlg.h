// Make SubFunction: the name (with its parameter list, "area(r)") and a
// comment; OK writes the program of Programming mode to the subfunction
// file. It opens with the input panel up.
#pragma once
#include "platform/classlib/dialog.h"

class CMakeSubFunctionDlg : public CDialog {
public:
    explicit CMakeSubFunctionDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
};
