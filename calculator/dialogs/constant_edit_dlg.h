// Constant Edit: the four constant sections of "Data.txt", and Engineering
// mode's constant picker (OK or a double-click hands "(" value ")" to
// `insert`, which the opener gives).
#pragma once
#include <functional>

#include "calculator/dialogs/data_edit_dlg.h"

class CConstantEditDlg : public CDataEditDlg {
public:
    using InsertFn = std::function<void(const std::u16string& text)>;
    explicit CConstantEditDlg(InsertFn insert, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

protected:
    std::u16string FilePath() const override;
    std::u16string SectionName() const override;
    bool OnOtherCommand(UINT id, UINT code) override;

private:
    void InsertSelected();
    CComboBox m_category;
    InsertFn m_insert;
};
