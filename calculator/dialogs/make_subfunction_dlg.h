// Make SubFunction: the name (with its parameter list, "area(r)") and a
// comment; OK hands both to `save`, which writes the program of Programming
// mode to the subfunction file. It opens with the input panel up.
#pragma once
#include <functional>
#include <string>

#include "platform/classlib/dialog.h"

class CMakeSubFunctionDlg : public CDialog {
public:
    using SaveFn = std::function<void(const std::u16string& name, const std::u16string& comment)>;
    explicit CMakeSubFunctionDlg(SaveFn save, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    SaveFn m_save;
};
