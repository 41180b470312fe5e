// The frame's file commands: contacts in and out as .vcf files, every
// contact or the list's selected ones. An import adds its contacts as new
// ones, or, with a damaged file, none, and says which.
#include "platform/classlib/app.h"
#include "platform/classlib/filedlg.h"
#include "platform/stores/pim_files.h"
#include "pim/contacts/program/main_frame.h"
#include "pim/contacts/res/ids.h"
#include "pim/contacts/views/command_texts.h"

namespace addrix {
namespace {

// The save dialog's path for the contacts' file; empty when cancelled.
CString AskExportPath(CWnd* owner) {
    CFileDialog dlg(FALSE, u"vcf", u"contacts.vcf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, TextOf(FileText::Filter),
                    owner);
    dlg.m_ofn.lpstrTitle = TextOf(FileText::ExportTitle);
    return dlg.DoModal() == IDOK ? dlg.GetPathName() : CString();
}

void Export(CWnd* owner, IPOutlookApp* app, const std::vector<CEOID>* only) {
    if (!app) return;
    const CString path = AskExportPath(owner);
    if (path.IsEmpty()) return;
    std::string text;
    int count = 0;
    if (FAILED(pimfiles::ExportContacts(app, only, vcard::Version::V30, &text, &count)) ||
        pimfiles::WriteDeviceFile(path.View(), text) != ERROR_SUCCESS) {
        AfxMessageBox(TextOf(FileText::WriteFailed), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CString done(TextOf(FileText::Written));
    done.AppendFormat(u"%d", count);
    AfxMessageBox(done, MB_OK);
}

}  // namespace

std::vector<CEOID> CMainFrame::SelectedOids() {
    std::vector<CEOID> oids;
    for (int row : m_list.SelectedRows())
        if (std::optional<CEOID> oid = RowOid(row)) oids.push_back(*oid);
    return oids;
}

void CMainFrame::ImportContacts() {
    if (!m_pStore || !m_pStore->App() || m_import.running()) return;
    CFileDialog dlg(TRUE, u"vcf", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, TextOf(FileText::Filter), this);
    dlg.m_ofn.lpstrTitle = TextOf(FileText::ImportTitle);
    if (dlg.DoModal() != IDOK) return;
    m_import.Start(this, &m_list, m_pStore->App(), dlg.GetPathName().View(), TextOf(FileText::Importing),
                   [this](const pimfiles::ImportReport& report) {
                       // The list takes back the foot the progress had.
                       if (!m_detailMode && !m_optionsMode) ShowListLayout();
                       RefillContactList();
                       AfxMessageBox(pimfiles::DescribeImport(report).c_str(),
                                     MB_OK | (report.error.empty() ? 0 : MB_ICONEXCLAMATION));
                   });
}

void CMainFrame::ExportAllContacts() { Export(this, m_pStore ? m_pStore->App() : nullptr, nullptr); }

void CMainFrame::ExportSelectedContacts() {
    const std::vector<CEOID> oids = SelectedOids();
    if (oids.empty()) {
        AfxMessageBox(IDS_NO_SELECTION);
        return;
    }
    Export(this, m_pStore ? m_pStore->App() : nullptr, &oids);
}

}  // namespace addrix
