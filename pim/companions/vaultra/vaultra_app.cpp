/*
 * Starts Vaultra: VaultraMain builds the application object and passes the command line to
 * AfxWinMain, whose InitInstance runs the backup dialog modally, then ends.
 */
#include "pim/companions/vaultra/vaultra_app.h"

#include "pim/companions/vaultra/backup_dlg.h"

HINSTANCE vaultraResourceModule();

BOOL CBackupApp::InitInstance() {
    CBackupDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;  // the program ends with the dialog
}

int VaultraMain(const std::u16string& commandLine) {
    CBackupApp app;
    return AfxWinMain(vaultraResourceModule(), commandLine.c_str());
}
