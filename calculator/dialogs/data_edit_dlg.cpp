/*
 * Carries out the editing loop the data editors share: OnInitDialog binds the controls and fills
 * the list from the subclass's file and section; Add and Edit set m_mode and enable the edits;
 * Delete sets kDeleting and applies at once; Apply, also run by Enter, does m_mode's work on the
 * list, clears the edits and, when the subclass saves on apply, writes the whole list back as its
 * section. Between a read and a save the list box holds the items, so Save sends Lines() exactly
 * as the list shows them.
 */
#include "calculator/dialogs/data_edit_dlg.h"

#include "calculator/res/ids.h"
#include "calculator/res/texts.h"
#include "platform/classlib/app.h"
#include "platform/user/sip.h"

CDataEditDlg::CDataEditDlg(UINT templateId, const Ids& ids, CWnd* parent) : CDialog(templateId, parent), m_ids(ids) {}

BOOL CDataEditDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The list is bound before ReadSection, which fills it.
    m_list.SubclassDlgItem(m_ids.list, this);
    m_name.SubclassDlgItem(m_ids.name, this);
    m_value.SubclassDlgItem(m_ids.value, this);
    ReadSection();
    EnableEdits(false);
    return TRUE;
}

void CDataEditDlg::ReadSection() {
    // Emptied first so a reread replaces the items; a file or section that could not be read
    // leaves the list empty.
    m_list.ResetContent();
    const data_files::EditedSection read = data_files::ReadSectionForEdit(FilePath(), SectionName());
    for (const std::u16string& line : read.lines) m_list.AddString(line.c_str());
    AfterRead();
}

void CDataEditDlg::ReloadCategory() {
    m_name.SetWindowText(u"");
    m_value.SetWindowText(u"");
    ReadSection();
}

std::vector<std::u16string> CDataEditDlg::Lines() const {
    std::vector<std::u16string> lines;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CString line;
        m_list.GetText(i, line);
        lines.emplace_back(line.GetString(), size_t(line.GetLength()));
    }
    return lines;
}

// The character before the colon (the blank of " : ") is dropped: "Pi : 3.14" gives "Pi"; a line
// with no colon gives an empty name.
std::u16string CDataEditDlg::NameOfLine(const std::u16string& line) {
    const size_t colon = line.find(u':');
    std::u16string name = colon == std::u16string::npos ? std::u16string() : line.substr(0, colon);
    if (!name.empty()) name.pop_back();
    return name;
}

std::u16string CDataEditDlg::ValueOfLine(const std::u16string& line) {
    const size_t colon = line.find(u':');
    return colon == std::u16string::npos ? line : line.substr(colon + 1);
}

void CDataEditDlg::EnableEdits(bool on) {
    m_name.EnableWindow(on);
    m_value.EnableWindow(on);
}

void CDataEditDlg::ShowSelected() {
    const int selected = m_list.GetCurSel();
    if (selected < 0) return;
    CString line;
    m_list.GetText(selected, line);
    const std::u16string text(line.GetString(), size_t(line.GetLength()));
    std::u16string value = ValueOfLine(text);
    // The blank after the colon is removed for the edit, and Apply puts it back with " : ".
    if (!value.empty() && value[0] == u' ') value.erase(0, 1);
    m_name.SetWindowText(NameOfLine(text).c_str());
    m_value.SetWindowText(value.c_str());
}

void CDataEditDlg::Apply() {
    CString nameText, valueText;
    m_name.GetWindowText(nameText);
    m_value.GetWindowText(valueText);
    const std::u16string name(nameText.GetString(), size_t(nameText.GetLength()));
    const std::u16string value(valueText.GetString(), size_t(valueText.GetLength()));
    // Currencies (NeedsValue false) need only a name; an incomplete add or change leaves the list
    // as it was.
    const bool complete = !name.empty() && (!NeedsValue() || !value.empty());
    const std::u16string line = name + u" : " + value;
    const int selected = m_list.GetCurSel();
    switch (m_mode) {
        case kAdding:
            if (complete) m_list.AddString(line.c_str());
            break;
        case kChanging:
            if (complete && selected >= 0) {
                // Deleting and inserting at the same index keeps the item's place in the list.
                m_list.DeleteString(UINT(selected));
                m_list.InsertString(selected, line.c_str());
            }
            break;
        case kDeleting:
            if (selected >= 0) m_list.DeleteString(UINT(selected));
            break;
        // m_mode is not changed by the other cases; only the buttons set it.
        default: m_mode = kNone; break;
    }
    EnableEdits(false);
    m_name.SetWindowText(u"");
    m_value.SetWindowText(u"");
    if (SavesOnApply()) {
        Save();
        SipShowIM(SIPF_OFF);
    }
}

// A file that could not be read whole would lose what was not read: it is
// left alone, the user is told, and the list shows the file again. A file
// that cannot be written is not reported, as ever.
void CDataEditDlg::Save() {
    const std::u16string path = FilePath();
    // Saved and NotWritten return here without a message; only NotWhole is reported, and the list
    // is then reread from the file.
    if (data_files::SaveSection(path, SectionName(), Lines(), Layout()) != data_files::SaveResult::NotWhole) return;
    // The part after the last backslash, e.g. "Data.txt", names the file in the message.
    const std::u16string file = path.substr(path.find_last_of(u'\\') + 1);
    AfxMessageBox(numora_texts::Filled(IDS_FILE_NOT_CHANGED, file).c_str());
    ReadSection();
}

// Enter applies (and is taken here, so no default button acts).
BOOL CDataEditDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        Apply();
        // When SavesOnApply is true, Apply has already hidden the input panel.
        if (!SavesOnApply()) SipShowIM(SIPF_OFF);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CDataEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // The subclass sees each command first and can take over any id.
    if (OnOtherCommand(id, code)) return TRUE;
    if (id == m_ids.add && code == BN_CLICKED) {
        EnableEdits(true);
        m_name.SetWindowText(u"");
        m_value.SetWindowText(u"");
        m_name.SetFocus();
        m_mode = kAdding;
        SipShowIM(SIPF_ON);
        return TRUE;
    }
    if (id == m_ids.edit && code == BN_CLICKED) {
        EnableEdits(true);
        // With no selection the edits are enabled but m_mode is left as it was.
        if (m_list.GetCurSel() >= 0) {
            ShowSelected();
            m_name.SetFocus();
            m_name.SetSel(0, 0);
            m_mode = kChanging;
            SipShowIM(SIPF_ON);
        }
        return TRUE;
    }
    if (id == m_ids.remove && code == BN_CLICKED) {
        m_mode = kDeleting;
        Apply();
        return TRUE;
    }
    // Where ShowsSelection is false, a selection change goes on to CDialog.
    if (id == m_ids.list && code == LBN_SELCHANGE && ShowsSelection()) {
        ShowSelected();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
