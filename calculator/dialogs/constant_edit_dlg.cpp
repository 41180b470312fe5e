/*
 * Specialises the shared data editor for constants: a category combo picks one of four sections of
 * Data.txt, and OK or a double-click passes the selected constant's value, in parentheses, to the
 * opener's insert callback and closes. The base class does the reading, editing and saving through
 * FilePath and SectionName.
 */
#include "calculator/dialogs/constant_edit_dlg.h"

#include <utility>

#include "calculator/res/ids.h"
#include "calculator/res/texts.h"

namespace {

// The order matches the combo's strings IDS_CONST_CATEGORY_FIRST + i, so a combo index picks its
// section.
const char16_t* const kSections[4] = {u"PhysicsConst", u"ChemistryConst", u"MathConst", u"OthersConst"};

}  // namespace

CConstantEditDlg::CConstantEditDlg(InsertFn insert, CWnd* parent)
    : CDataEditDlg(IDD_CONSTANT_EDIT,
                   Ids{IDC_EDIT_LIST, IDC_EDIT_NAME, IDC_EDIT_VALUE, IDC_EDIT_ADD, IDC_EDIT_CHANGE, IDC_EDIT_DELETE},
                   parent),
      m_insert(std::move(insert)) {}

BOOL CConstantEditDlg::OnInitDialog() {
    // The combo is filled and selected before the base OnInitDialog, because that reads the
    // section through SectionName, which uses the combo's selection.
    m_category.SubclassDlgItem(IDC_CONST_CATEGORY, this);
    for (int i = 0; i < 4; ++i) m_category.AddString(numora_texts::Text(UINT(IDS_CONST_CATEGORY_FIRST + i)).c_str());
    m_category.SetCurSel(0);
    return CDataEditDlg::OnInitDialog();
}

std::u16string CConstantEditDlg::FilePath() const { return data_files::kDataFile; }

std::u16string CConstantEditDlg::SectionName() const {
    const int selected = m_category.GetCurSel();
    // With no selection (-1), PhysicsConst is used.
    return kSections[selected >= 0 && selected < 4 ? selected : 0];
}

void CConstantEditDlg::InsertSelected() {
    const int selected = m_list.GetCurSel();
    if (selected < 0 || !m_insert) return;
    CString line;
    m_list.GetText(selected, line);
    // The value keeps its leading blank: "c : 299792458" inserts "( 299792458)".
    m_insert(u"(" + ValueOfLine(std::u16string(line.GetString(), size_t(line.GetLength()))) + u")");
}

bool CConstantEditDlg::OnOtherCommand(UINT id, UINT code) {
    if (id == IDC_CONST_CATEGORY && code == CBN_SELCHANGE) {
        ReloadCategory();
        return true;
    }
    if (id == IDC_CONST_OK && code == BN_CLICKED) {
        // Apply runs first so a pending add or change is in the list and saved before the selected
        // line is inserted.
        Apply();
        InsertSelected();
        EndDialog(IDOK);
        return true;
    }
    if (id == IDC_EDIT_LIST && code == LBN_DBLCLK) {
        InsertSelected();  // a pending edit is not applied
        EndDialog(IDOK);
        return true;
    }
    return false;
}
