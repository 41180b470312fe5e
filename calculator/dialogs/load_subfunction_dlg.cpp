/*
 * Lists the saved subfunction files, shows the comment of the one selected, deletes the selected
 * file, and on OK hands its program text to the opener's insert callback, or calls cannotOpen when
 * nothing could be read. m_entries holds the listing in list order and Selected maps a list index
 * back to it; each delete refills both.
 */
#include "calculator/dialogs/load_subfunction_dlg.h"

#include <utility>

#include "calculator/engine/subfunction.h"
#include "calculator/res/ids.h"

BEGIN_MESSAGE_MAP(CLoadSubFunctionDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_SUB_LIST, OnSelChange)
    ON_BN_CLICKED(IDC_SUB_DELETE, OnDelete)
END_MESSAGE_MAP()

CLoadSubFunctionDlg::CLoadSubFunctionDlg(InsertFn insert, std::function<void()> cannotOpen, CWnd* parent)
    : CDialog(IDD_LOAD_SUBFUNCTION, parent), m_insert(std::move(insert)), m_cannotOpen(std::move(cannotOpen)) {}

BOOL CLoadSubFunctionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_SUB_LIST, this);
    FillSubFunctionList();
    return TRUE;
}

void CLoadSubFunctionDlg::FillSubFunctionList() {
    m_list.ResetContent();
    SetDlgItemText(IDC_SUB_NAME, u"");
    m_entries = ListSubFunctions();
    for (const SubFunctionEntry& e : m_entries) m_list.AddString(e.name.c_str());
    // The first entry is selected, but its comment shows only after a selection change, since
    // IDC_SUB_NAME was just emptied.
    if (!m_entries.empty()) m_list.SetCurSel(0);
}

// The list is in the order of m_entries (it is not sorted), so an index
// finds the file the entry was listed from.
const SubFunctionEntry* CLoadSubFunctionDlg::Selected() const {
    const int selected = m_list.GetCurSel();
    // No selection, or an index past m_entries, gives null.
    if (selected < 0 || size_t(selected) >= m_entries.size()) return nullptr;
    return &m_entries[size_t(selected)];
}

void CLoadSubFunctionDlg::OnSelChange() {
    const SubFunctionEntry* entry = Selected();
    std::u16string text;
    // A file that cannot be read leaves the comment shown before.
    if (!entry || !ReadSubFunction(entry->fileName, &text)) return;
    SetDlgItemText(IDC_SUB_NAME, ExtractComment(text).c_str());
}

void CLoadSubFunctionDlg::OnDelete() {
    const SubFunctionEntry* entry = Selected();
    if (!entry) return;
    // The result is not checked; the refill lists the folder again, so a file that could not be
    // deleted stays in the list.
    DeleteSubFunction(entry->fileName);
    FillSubFunctionList();
}

void CLoadSubFunctionDlg::OnOK() {
    const SubFunctionEntry* entry = Selected();
    std::u16string text;
    if (entry && ReadSubFunction(entry->fileName, &text)) {
        // A file without "*/" is taken whole.
        const std::u16string body = text.find(u"*/") == std::u16string::npos ? text : ExtractBody(text);
        if (m_insert) m_insert(body);
    } else if (m_cannotOpen) {
        m_cannotOpen();
    }
    // The dialog closes whether or not a text was inserted.
    EndDialog(IDOK);
}
