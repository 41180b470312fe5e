#include "utilities/contrast/contrast_app.h"

#include "platform/shell/rotation.h"
#include "utilities/contrast/contrast_dlg.h"

HINSTANCE contrastResourceModule();

BOOL CContrastApp::InitInstance() {
    if (ReadIsRotate() != 0) {
        CContrastRotDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
    } else {
        CContrastDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
    }
    m_pMainWnd = nullptr;
    return FALSE;  // the program ends with its dialog
}

int ContrastMain(const std::u16string& commandLine) {
    CContrastApp app;
    return AfxWinMain(contrastResourceModule(), commandLine.c_str());
}
