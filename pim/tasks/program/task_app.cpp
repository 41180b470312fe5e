#include "pim/tasks/program/task_app.h"

#include <cstdio>

#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/res/ids.h"
#include "pim/common/beam_link.h"
#include "pim/common/open_document.h"
#include "platform/stores/pim_files.h"

namespace agendo {

BOOL CTaskApp::InitInstance() {
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    if (HWND running = FindWindowW(kFrameClassFound, nullptr)) {
        SetForegroundWindow(running);
        return FALSE;
    }
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_VISIBLE | FWS_ADDTOTITLE)) return FALSE;
    m_pMainWnd = frame;
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    std::printf("started\n");
    std::fflush(stdout);
    return TRUE;
}

int AgendoMain(const std::u16string& commandLine) {
    // "--import FILE.ics" and "--export FILE.ics" (or .vcs): for scripts, no window.
    if (auto code = pimfiles::RunFileCommand(commandLine, pimfiles::FileKind::Calendar)) return *code;
    pim::BeamOverObex();
    // A .ics or .vcs file opened from the desktop: imported, then the list shows.
    const bool imported = pim::ImportOpenedDocument(commandLine, pimfiles::FileKind::Calendar, u"Agendo");
    CTaskApp app;
    return AfxWinMain(agendoResourceModule(), imported ? u"" : commandLine.c_str());
}

}  // namespace agendo
