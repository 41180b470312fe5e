// Constant Edit: the four constant sections of "Data.txt", and Engineering
// mode's constant picker (OK or a double-click inserts "(" value ")").
#pragma once
#include "calculator/dialogs/data_edit_dlg.h"

class CConstantEditDlg : public CDataEditDlg {
public:
    explicit CConstantEditDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

protected:
    std::u16string FilePath() const override;
    std::u16string SectionName() const override;
    bool OnOtherCommand(UINT id, UINT code) override;

private:
    void InsertSelected();
    CComboBox m_category;
};
