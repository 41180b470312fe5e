// The frame's file commands: tasks in and out as .ics files, and the beamed
// items of the inbox brought in (command 32802, the store's receive). An
// import adds its tasks as new ones, or, with a damaged file, none, and says
// which.
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/classlib/filedlg.h"
#include "platform/kernel/resource.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/poom_infrared.h"
#include "pim/tasks/program/command_texts.h"
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/res/ids.h"

HINSTANCE agendoResourceModule();

namespace agendo {

void CMainFrame::OnImportTasks() {
    IPOutlookApp* app = m_store ? m_store->App() : nullptr;
    if (!app || m_import.running()) return;
    CFileDialog dlg(TRUE, u"ics", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, TextOf(FileText::Filter), this);
    dlg.m_ofn.lpstrTitle = TextOf(FileText::ImportTitle);
    if (dlg.DoModal() != IDOK) return;
    // The store's changes are looked at once the import is over.
    m_busy = true;
    const std::u16string format(FindStringResource(agendoResourceModule(), IDS_IMPORT_PROGRESS).value_or(u"%d / %d"));
    m_import.Start(this, &m_list, app, dlg.GetPathName().View(), format, [this](const pimfiles::ImportReport& report) {
        m_busy = false;
        LayoutList();
        AfxMessageBox(pimfiles::DescribeImport(report).c_str(),
                      MB_OK | (report.error.empty() ? 0 : MB_ICONEXCLAMATION));
        FollowStore();
    });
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
    const std::vector<CEOID> everyAppointment;
    if (FAILED(pimfiles::ExportTasks(app, nullptr, vcs ? icalendar::Format::VCalendar : icalendar::Format::ICalendar,
                                     &text, &count, &everyAppointment)) ||
        pimfiles::WriteDeviceFile(path.View(), text) != ERROR_SUCCESS) {
        AfxMessageBox(TextOf(FileText::WriteFailed), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CString done(TextOf(FileText::Written));
    done.AppendFormat(u"%d", count);
    AfxMessageBox(done, MB_OK);
}

// Past a thousand items the user is asked first; a long receive shows its
// progress over the list; the report says what each file gave.
void CMainFrame::OnReceiveInfrared() {
    if (!m_store) return;
    auto text = [](UINT id) {
        const std::optional<std::u16string_view> found = FindStringResource(agendoResourceModule(), id);
        return found ? std::u16string(*found) : std::u16string();
    };
    poom::ReceiveHooks hooks;
    hooks.confirm = [&](size_t items) {
        return AfxMessageBox(FormatW(text(IDS_RECEIVE_ASK).c_str(), int(items)).c_str(), MB_YESNO | MB_ICONQUESTION) ==
               IDYES;
    };
    hooks.progress = [this](size_t done, size_t total) { ShowReceiveProgress(done, total); };
    poom::SetReceiveHooks(std::move(hooks));
    m_busy = true;
    m_store->ReceiveFromInfrared();
    m_busy = false;
    poom::SetReceiveHooks({});
    EndReceiveProgress();
    const pimfiles::ImportReport report = poom::TakeReceived();
    if (report.error == "declined") {
        AfxMessageBox(text(IDS_RECEIVE_DECLINED).c_str(), MB_OK);
        return;
    }
    const std::vector<pimfiles::FileReport> files = poom::TakeReceivedFiles();
    bool refused = false;
    for (const pimfiles::FileReport& f : files) refused = refused || !f.report.error.empty();
    AfxMessageBox(pimfiles::DescribeFiles(files).c_str(), MB_OK | (refused ? MB_ICONEXCLAMATION : 0));
    m_store->ReloadAll();
}

// The bar and its line over the foot of the list, made at the first news of
// a receive that is long enough to be seen.
void CMainFrame::ShowReceiveProgress(size_t done, size_t total) {
    m_import.progress().Show(this, &m_list,
                             FindStringResource(agendoResourceModule(), IDS_RECEIVE_PROGRESS).value_or(u"%d / %d"),
                             done, total);
}

void CMainFrame::EndReceiveProgress() {
    if (m_import.progress().End()) LayoutList();
}

}  // namespace agendo
