#include "pim/contacts/contacts_app.h"

#include <cstdio>

#include "pim/contacts/main_frame.h"
#include "pim/contacts/res/ids.h"

HINSTANCE addrixResourceModule();

namespace addrix {

BOOL CContactsApp::InitInstance() {
    // The settings are kept with explicit registry calls; the library's root
    // is set and never used.
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    if (HWND running = FindWindowW(u"WCE_YORVO_CONTACT", nullptr)) {
        SetForegroundWindow(running);
        return FALSE;
    }
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, FWS_ADDTOTITLE)) {
        m_pMainWnd = nullptr;
        return FALSE;
    }
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    // The command line (NAME, TEL, NEW) is handed to the frame with the editor.
    std::printf("started\n");
    std::fflush(stdout);
    return TRUE;
}

int AddrixMain(const std::u16string& commandLine) {
    CContactsApp app;
    return AfxWinMain(addrixResourceModule(), commandLine.c_str());
}

}  // namespace addrix
