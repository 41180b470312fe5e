// The frame's file commands: tasks in and out as .ics files, and the beamed
// items of the inbox brought in (command 32802, the store's receive). An
// import adds its tasks as new ones, or, with a damaged file, none, and says
// which.
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/classlib/filedlg.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/poom_infrared.h"
#include "pim/tasks/program/command_texts.h"
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/res/ids.h"

namespace agendo {

void CMainFrame::OnImportTasks() {
    IPOutlookApp* app = m_store ? m_store->App() : nullptr;
    if (!app) return;
    CFileDialog dlg(TRUE, u"ics", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, TextOf(FileText::Filter), this);
    dlg.m_ofn.lpstrTitle = TextOf(FileText::ImportTitle);
    if (dlg.DoModal() != IDOK) return;
    pimfiles::ImportReport report;
    pimfiles::ImportFile(app, dlg.GetPathName().View(), &report);
    AfxMessageBox(pimfiles::DescribeImport(report).c_str(), MB_OK | (report.error.empty() ? 0 : MB_ICONEXCLAMATION));
}

void CMainFrame::OnExportTasks() {
    IPOutlookApp* app = m_store ? m_store->App() : nullptr;
    if (!app) return;
    CFileDialog dlg(FALSE, u"ics", u"tasks.ics", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, TextOf(FileText::Filter),
                    this);
    dlg.m_ofn.lpstrTitle = TextOf(FileText::ExportTitle);
    if (dlg.DoModal() != IDOK) return;
    const CString path = dlg.GetPathName();
    const std::u16string_view name = path.View();
    const bool vcs = name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), u".vcs");
    std::string text;
    int count = 0;
    if (FAILED(pimfiles::ExportTasks(app, nullptr, vcs ? icalendar::Format::VCalendar : icalendar::Format::ICalendar,
                                     &text, &count)) ||
        pimfiles::WriteDeviceFile(path.View(), text) != ERROR_SUCCESS) {
        AfxMessageBox(TextOf(FileText::WriteFailed), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CString done(TextOf(FileText::Written));
    done.AppendFormat(u"%d", count);
    AfxMessageBox(done, MB_OK);
}

void CMainFrame::OnReceiveInfrared() {
    if (!m_store) return;
    m_store->ReceiveFromInfrared();
    const pimfiles::ImportReport report = poom::TakeReceived();
    AfxMessageBox(pimfiles::DescribeImport(report).c_str(), MB_OK | (report.error.empty() ? 0 : MB_ICONEXCLAMATION));
}

}  // namespace agendo
