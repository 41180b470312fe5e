// Unit Edit: the unit sections of "UnitData.txt"; the first unit of a
// section is its reference, shown as the referred unit.
#pragma once
#include "calculator/dialogs/data_edit_dlg.h"

class CUnitEditDlg : public CDataEditDlg {
public:
    explicit CUnitEditDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    std::u16string FilePath() const override;
    std::u16string SectionName() const override;
    void AfterRead() override;
    bool OnOtherCommand(UINT id, UINT code) override;

private:
    CComboBox m_category;
};
