/*
 * Sets up the shared data-edit dialog for the currency section of the data file. A double-click on
 * a list line acts as Change. OK saves, lowers the input panel and calls the saved callback before
 * closing.
 */
#include "calculator/dialogs/nation_edit_dlg.h"

#include <utility>

#include "calculator/res/ids.h"
#include "platform/user/sip.h"

CNationEditDlg::CNationEditDlg(std::function<void()> saved, CWnd* parent)
    : CDataEditDlg(
          IDD_NATION_EDIT,
          Ids{IDC_NATION_LIST, IDC_NATION_NAME, IDC_NATION_VALUE, IDC_NATION_ADD, IDC_NATION_CHANGE, IDC_NATION_DELETE},
          parent),
      m_saved(std::move(saved)) {}

std::u16string CNationEditDlg::FilePath() const { return data_files::kDataFile; }

BOOL CNationEditDlg::OnInitDialog() {
    CDataEditDlg::OnInitDialog();
    m_list.SetCurSel(0);
    return TRUE;
}

bool CNationEditDlg::OnOtherCommand(UINT id, UINT code) {
    if (id == IDC_NATION_LIST && code == LBN_DBLCLK) {
        // The click is sent as a command message, so Change runs through the dialog's normal
        // command handling.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NATION_CHANGE, BN_CLICKED));
        return true;
    }
    return false;
}

void CNationEditDlg::OnOK() {
    Save();
    SipShowIM(SIPF_OFF);
    if (m_saved) m_saved();
    EndDialog(IDOK);
}
