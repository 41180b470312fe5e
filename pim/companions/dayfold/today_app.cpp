/*
 * Starts Dayfold: if a window of the today screen's class is already open, it is brought forward
 * and this process ends; otherwise the one frame is created and shown, and DayfoldMain runs this
 * from the Dayfold resource module.
 */
#include "pim/companions/dayfold/today_app.h"

#include "pim/companions/dayfold/dayfold_ids.h"
#include "pim/companions/dayfold/main_frame.h"

HINSTANCE dayfoldResourceModule();

BOOL CTodayApp::InitInstance() {
    if (HWND running = FindWindowW(u"WCE_YORVO_TODAY", nullptr)) {
        SetForegroundWindow(running);
        return FALSE;  // this process ends
    }
    auto* frame = new CMainFrame;
    m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_VISIBLE)) return FALSE;
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    return TRUE;
}

int DayfoldMain(const std::u16string& commandLine) {
    CTodayApp app;
    return AfxWinMain(dayfoldResourceModule(), commandLine.c_str());
}
