// The frame's file commands: tasks and appointments in and out as .ics (or
// .vcs) files, every task and
// appointment beamed out, and the beamed items of the inbox brought in
// (command 32802, the store's receive). An
// import adds its tasks as new ones, or, with a damaged file, none, and says
// which.
#include "pim/common/beam_link.h"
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
        // The list shows what came in before the report does, whenever the
        // store's own notices arrive.
        ReloadInPlace();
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
    pimfiles::ExportCounts counts;
    const std::vector<CEOID> everyAppointment;
    if (FAILED(pimfiles::ExportTasks(app, nullptr, vcs ? icalendar::Format::VCalendar : icalendar::Format::ICalendar,
                                     &text, &count, &everyAppointment, &counts)) ||
        pimfiles::WriteDeviceFile(path.View(), text) != ERROR_SUCCESS) {
        AfxMessageBox(TextOf(FileText::WriteFailed), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // How many of each kind; and what the file's format could not carry, said.
    std::u16string done = FormatW(TextOf(FileText::Written), counts.tasks, counts.appointments);
    if (counts.leftOut) {
        const std::optional<std::u16string_view> leftOut =
            FindStringResource(agendoResourceModule(), IDS_FILE_LEFT_OUT);
        done += u"\n" + FormatW(std::u16string(leftOut.value_or(u"%d")).c_str(), counts.leftOut);
    }
    if (counts.properties) {
        const std::optional<std::u16string_view> leftOut =
            FindStringResource(agendoResourceModule(), IDS_FILE_PROPERTIES_LEFT_OUT);
        std::string names;
        for (size_t i = 0; i < counts.propertyNames.size() && i < 6; ++i)
            names += (i ? ", " : "") + counts.propertyNames[i];
        if (counts.propertyNames.size() > 6) names += ", …";
        done +=
            u"\n" + FormatW(std::u16string(leftOut.value_or(u"%d (%hs)")).c_str(), counts.properties, names.c_str());
    }
    const bool lost = counts.leftOut || counts.properties;
    AfxMessageBox(done.c_str(), MB_OK | (lost ? MB_ICONEXCLAMATION : 0));
}

// Every task and every appointment, as they came in with the device's
// changes or written from their fields, in one beam to the peer chosen in
// Beamery; a failure names the peer and why.
void CMainFrame::OnSendInfrared() {
    IPOutlookApp* app = m_store ? m_store->App() : nullptr;
    if (!app) return;
    auto text = [](UINT id) {
        const std::optional<std::u16string_view> found = FindStringResource(agendoResourceModule(), id);
        return found ? std::u16string(*found) : std::u16string();
    };
    IFolder* infrared = nullptr;
    if (FAILED(app->GetDefaultFolder(olFolderInfrared, &infrared)) || !infrared) return;
    int counts[2] = {0, 0};
    const int folders[2] = {olFolderTasks, olFolderCalendar};
    for (int k = 0; k < 2; ++k) {
        IFolder* folder = nullptr;
        IPOutlookItemCollection* items = nullptr;
        if (SUCCEEDED(app->GetDefaultFolder(folders[k], &folder)) && SUCCEEDED(folder->get_Items(&items))) {
            int n = 0;
            items->get_Count(&n);
            for (int i = 1; i <= n; ++i) {
                IDispatch* item = nullptr;
                if (FAILED(items->Item(i, &item)) || !item) continue;
                if (SUCCEEDED(infrared->AddItemToInfraredFolder(folders[k], item))) ++counts[k];
                item->Release();
            }
        }
        if (items) items->Release();
        if (folder) folder->Release();
    }
    if (counts[0] + counts[1] == 0) {
        infrared->Release();
        AfxMessageBox(text(IDS_SEND_NOTHING).c_str(), MB_OK);
        return;
    }
    const HRESULT hr = infrared->SendToInfrared();
    infrared->Release();
    if (FAILED(hr)) {
        const std::u16string why = pim::LastSendFailure();
        AfxMessageBox((why.empty() ? text(IDS_SEND_FAILED) : why).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AfxMessageBox(FormatW(text(IDS_SEND_DONE).c_str(), counts[0], counts[1]).c_str(), MB_OK);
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
    // The work is done in slices; between them the window paints and shows
    // the progress, and takes no pen or key (it is disabled until the end).
    bool disabled = false;
    hooks.progress = [this, &disabled](size_t done, size_t total) {
        if (!disabled) disabled = !EnableWindow(FALSE);
        ShowReceiveProgress(done, total);
        RunWaitingMessages();
    };
    poom::SetReceiveHooks(std::move(hooks));
    m_busy = true;
    m_afterReceive.clear();
    m_quitAfterReceive.reset();
    m_store->ReceiveFromInfrared();
    m_busy = false;
    poom::SetReceiveHooks({});
    if (disabled) EnableWindow(TRUE);
    EndReceiveProgress();
    // What was asked while it worked comes after the report, in its order.
    struct AfterReport {
        CMainFrame* frame;
        ~AfterReport() {
            for (const MSG& m : frame->m_afterReceive) PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
            if (frame->m_quitAfterReceive) PostQuitMessage(*frame->m_quitAfterReceive);
            frame->m_afterReceive.clear();
            frame->m_quitAfterReceive.reset();
        }
    } afterReport{this};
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

void CMainFrame::RunWaitingMessages() {
    MSG msg;
    while (!m_quitAfterReceive && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            m_quitAfterReceive = int(msg.wParam);
            break;
        }
        if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
            (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST))
            continue;
        if (msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND || msg.message == WM_CLOSE) {
            m_afterReceive.push_back(msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CMainFrame::EndReceiveProgress() {
    if (m_import.progress().End()) LayoutList();
}

}  // namespace agendo
