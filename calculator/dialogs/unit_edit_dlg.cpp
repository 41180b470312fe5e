/*
 * Edits unit sections of the unit data file through the shared data-edit dialog, with a combo box
 * choosing the section. The combo lists every category except Temperature. SectionName maps its
 * selection to a stored name, and a change of selection reloads the list. AfterRead shows the name
 * of the first list line in the referred-unit field, which stays disabled.
 */
#include "calculator/dialogs/unit_edit_dlg.h"

#include "calculator/res/ids.h"
#include "calculator/data/conversion.h"
#include "calculator/res/texts.h"

namespace {

// The stored categories: all but Temperature, in the same order.
std::u16string StoredCategory(int index) {
    // Indices below kTemperatureCategory keep their value and later ones move up by one, so
    // Temperature is never produced. An index outside the table, such as -1 for no selection,
    // gives an empty name.
    const int category = index < kTemperatureCategory ? index : index + 1;
    return category >= 0 && category < kUnitCategories ? kUnitCategoryNames[category] : u"";
}

// The same category as the list shows it.
std::u16string ShownCategory(int index) {
    const int category = index < kTemperatureCategory ? index : index + 1;
    return numora_texts::Text(UINT(IDS_UNIT_CATEGORY_FIRST + category));
}

}  // namespace

CUnitEditDlg::CUnitEditDlg(CWnd* parent)
    : CDataEditDlg(IDD_UNIT_EDIT,
                   Ids{IDC_EDIT_LIST, IDC_EDIT_NAME, IDC_EDIT_VALUE, IDC_EDIT_ADD, IDC_EDIT_CHANGE, IDC_EDIT_DELETE},
                   parent) {}

BOOL CUnitEditDlg::OnInitDialog() {
    m_category.SubclassDlgItem(IDC_UNIT_CATEGORY, this);
    // The combo gets kUnitCategories - 1 entries, one for each category except Temperature.
    for (int i = 0; i < kUnitCategories - 1; ++i) m_category.AddString(ShownCategory(i).c_str());
    m_category.SetCurSel(0);
    // The combo is filled and given a selection before the base setup, because SectionName reads
    // that selection.
    CDataEditDlg::OnInitDialog();
    if (CWnd* referred = GetDlgItem(IDC_EDIT_REFERRED)) referred->EnableWindow(FALSE);
    return TRUE;
}

std::u16string CUnitEditDlg::FilePath() const { return data_files::kUnitDataFile; }

std::u16string CUnitEditDlg::SectionName() const { return StoredCategory(m_category.GetCurSel()); }

void CUnitEditDlg::AfterRead() {
    std::u16string referred;
    if (m_list.GetCount() > 0) {
        CString first;
        m_list.GetText(0, first);
        referred = NameOfLine(std::u16string(first.GetString(), size_t(first.GetLength())));
    }
    SetDlgItemText(IDC_EDIT_REFERRED, referred.c_str());
}

bool CUnitEditDlg::OnOtherCommand(UINT id, UINT code) {
    if (id == IDC_UNIT_CATEGORY && code == CBN_SELCHANGE) {
        ReloadCategory();
        return true;
    }
    return false;
}

void CUnitEditDlg::OnOK() {
    Apply();
    EndDialog(IDOK);
}
