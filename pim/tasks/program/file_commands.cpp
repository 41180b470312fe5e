// The frame's file commands: tasks in and out as .ics files, and the beamed
// items of the inbox brought in (command 32802, the store's receive). An
// import adds its tasks as new ones, or, with a damaged file, none, and says
// which.
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/classlib/filedlg.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/poom_infrared.h"
#include "platform/user/menu.h"
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/res/ids.h"

namespace agendo {
namespace {

struct Text {
    const char16_t *russian, *english;
};
struct CommandText {
    UINT id;
    Text text;
};
constexpr CommandText kCommands[] = {
    {ID_IMPORT_TASKS, {u"Импорт задач...", u"Import Tasks..."}},
    {ID_EXPORT_TASKS, {u"Экспорт задач...", u"Export Tasks..."}},
    {ID_RECEIVE_INFRARED, {u"Принять по ИК", u"Receive Beamed Items"}},
};
constexpr Text kImportTitle{u"Импорт задач", u"Import Tasks"};
constexpr Text kExportTitle{u"Экспорт задач", u"Export Tasks"};
constexpr Text kFilter{u"iCalendar (*.ics)\0*.ics\0vCalendar (*.vcs)\0*.vcs\0", u"iCalendar (*.ics)\0*.ics\0vCalendar (*.vcs)\0*.vcs\0"};
constexpr Text kWritten{u"Записано задач: ", u"Tasks written: "};
constexpr Text kWriteFailed{u"Не удалось записать файл.", u"The file cannot be written."};

const char16_t* In(const Text& t) { return pimfiles::InterfaceIsRussian() ? t.russian : t.english; }

}  // namespace

void LocalizeFileCommands(HMENU menu) {
    if (!menu || pimfiles::InterfaceIsRussian()) return;
    for (const CommandText& c : kCommands) ModifyMenuW(menu, c.id, MF_BYCOMMAND | MF_STRING, c.id, c.text.english);
}

void CMainFrame::OnImportTasks() {
    IPOutlookApp* app = m_store ? m_store->App() : nullptr;
    if (!app) return;
    CFileDialog dlg(TRUE, u"ics", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, In(kFilter), this);
    dlg.m_ofn.lpstrTitle = In(kImportTitle);
    if (dlg.DoModal() != IDOK) return;
    pimfiles::ImportReport report;
    pimfiles::ImportFile(app, dlg.GetPathName().View(), &report);
    AfxMessageBox(pimfiles::DescribeImport(report).c_str(), MB_OK | (report.error.empty() ? 0 : MB_ICONEXCLAMATION));
}

void CMainFrame::OnExportTasks() {
    IPOutlookApp* app = m_store ? m_store->App() : nullptr;
    if (!app) return;
    CFileDialog dlg(FALSE, u"ics", u"tasks.ics", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, In(kFilter), this);
    dlg.m_ofn.lpstrTitle = In(kExportTitle);
    if (dlg.DoModal() != IDOK) return;
    const CString path = dlg.GetPathName();
    const std::u16string_view name = path.View();
    const bool vcs = name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), u".vcs");
    std::string text;
    int count = 0;
    if (FAILED(pimfiles::ExportTasks(app, nullptr, vcs ? icalendar::Format::VCalendar : icalendar::Format::ICalendar,
                                     &text, &count)) ||
        pimfiles::WriteDeviceFile(path.View(), text) != ERROR_SUCCESS) {
        AfxMessageBox(In(kWriteFailed), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CString done(In(kWritten));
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
