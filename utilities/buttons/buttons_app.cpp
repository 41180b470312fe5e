/*
 * Runs Buttons as one modal dialog: ButtonsMain builds the app object and enters AfxWinMain, whose
 * InitInstance shows CButtonsDlg and returns FALSE when it closes.
 */
#include "utilities/buttons/buttons_app.h"

#include "utilities/buttons/buttons_dlg.h"

HINSTANCE buttonsResourceModule();

BOOL CButtonsApp::InitInstance() {
    CButtonsDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // dlg is a local that ends with this function, so the main window pointer must not outlive it.
    m_pMainWnd = nullptr;
    return FALSE;  // the program ends with the dialog
}

int ButtonsMain(const std::u16string& commandLine) {
    CButtonsApp app;
    return AfxWinMain(buttonsResourceModule(), commandLine.c_str());
}
