/*
 * Starts one calculator. If a frame of class "WCE_NUMORA" already exists, it is brought forward
 * and startup stops. Otherwise default data is installed, subfunction failures are routed to
 * message boxes, and the frame is loaded and shown.
 */
#include "calculator/program/numora_app.h"

#include "calculator/data/data_files.h"
#include "calculator/engine/subfunction.h"
#include "calculator/program/about_dlg.h"
#include "calculator/program/main_frame.h"
#include "calculator/res/ids.h"
#include "calculator/res/texts.h"

HINSTANCE numoraResourceModule();

BEGIN_MESSAGE_MAP(CNumoraApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

BOOL CNumoraApp::InitInstance() {
    if (HWND running = FindWindowW(u"WCE_NUMORA", nullptr)) {
        SetForegroundWindow(running);
        return FALSE;
    }
    data_files::InstallDefaultData();
    // A subfunction whose program cannot be loaded says so in a message box.
    CSubFunctionCall::SetFailureReporter(
        [](const char16_t* message) { AfxMessageBox(numora_texts::Message(message).c_str()); });
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    // If loading fails, m_pMainWnd is cleared so it no longer points at the deleted frame.
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW)) {
        // A frame whose creation failed has deleted itself.
        m_pMainWnd = nullptr;
        return FALSE;
    }
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    return TRUE;
}

void CNumoraApp::OnAppAbout() {
    CAboutDlg dlg(AfxGetMainWnd());
    dlg.DoModal();
}

int NumoraMain(const std::u16string& commandLine) {
    // The application object lives on the stack for the whole AfxWinMain run.
    CNumoraApp app;
    return AfxWinMain(numoraResourceModule(), commandLine.c_str());
}
