// Nation Edit: the currencies of "Data.txt", each the worth of one unit in
// the reference currency; saved on OK only, then `saved` lets the opener
// read them anew.
#pragma once
#include <functional>

#include "calculator/dialogs/data_edit_dlg.h"

class CNationEditDlg : public CDataEditDlg {
public:
    explicit CNationEditDlg(std::function<void()> saved, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    std::u16string FilePath() const override;
    std::u16string SectionName() const override { return u"ExchNation"; }
    data_files::SectionLayout Layout() const override { return data_files::SectionLayout::Currencies; }
    bool NeedsValue() const override { return false; }
    bool SavesOnApply() const override { return false; }
    bool ShowsSelection() const override { return false; }
    bool OnOtherCommand(UINT id, UINT code) override;

private:
    std::function<void()> m_saved;
};
