// The frame's file commands: tasks in and out as .ics files, every task and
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
    constexpr size_t kWorthShowing = 500;
    if (total < kWorthShowing) return;
    if (!m_receiveBar) {
        CRect list;
        m_list.GetWindowRect(&list);
        ScreenToClient(&list);
        const int line = 20, barHeight = 14, margin = 6;
        const CRect textRect(list.left + margin, list.bottom - line - barHeight - 2 * margin, list.right - margin,
                             list.bottom - barHeight - 2 * margin);
        const CRect barRect(list.left + margin, list.bottom - barHeight - margin, list.right - margin,
                            list.bottom - margin);
        m_receiveText = new CStatic;
        m_receiveText->Create(u"", WS_CHILD | WS_VISIBLE | SS_CENTER, textRect, this);
        m_receiveBar = new CProgressCtrl;
        m_receiveBar->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, barRect, this, 0xFFFE);
        m_receiveBar->SetRange(0, 100);
        // The list gives them its foot while they are there.
        m_list.MoveWindow(list.left, list.top, list.Width(), textRect.top - margin - list.top);
    }
    m_receiveText->SetWindowText(
        FormatW(FindStringResource(agendoResourceModule(), IDS_RECEIVE_PROGRESS).value_or(u"%d / %d").data(), int(done),
                int(total))
            .c_str());
    m_receiveBar->SetPos(int(total ? done * 100 / total : 100));
    // The frame paints white over its whole client: the two go over it.
    UpdateWindow();
    for (CWnd* w : {static_cast<CWnd*>(m_receiveText), static_cast<CWnd*>(m_receiveBar)}) {
        w->Invalidate();
        w->UpdateWindow();
    }
    if (m_receiveProgressShown) m_receiveProgressShown();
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
    for (CWnd* w : {static_cast<CWnd*>(m_receiveBar), static_cast<CWnd*>(m_receiveText)}) {
        if (w && w->m_hWnd) w->DestroyWindow();
        delete w;
    }
    const bool shown = m_receiveBar != nullptr;
    m_receiveBar = nullptr;
    m_receiveText = nullptr;
    if (shown) LayoutList();
}

}  // namespace agendo
