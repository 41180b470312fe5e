#include "utilities/contrast/contrast_app.h"

#include "platform/shell/rotation.h"
#include "utilities/contrast/contrast_dlg.h"

HINSTANCE contrastResourceModule();

namespace {

// Runs the dialog made for the screen's orientation now; what it ended with.
template <class Dialog>
INT_PTR RunDialog(CWinApp& app) {
    Dialog dlg;
    app.m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    app.m_pMainWnd = nullptr;
    return result;
}

}  // namespace

// A screen that turns while the dialog is up (the desktop window took
// another shape) brings up the other dialog in its place.
BOOL CContrastApp::InitInstance() {
    INT_PTR result = 0;
    do {
        result = ReadIsRotate() != 0 ? RunDialog<CContrastRotDlg>(*this) : RunDialog<CContrastDlg>(*this);
    } while (result == CContrastDlgBase::kTurned);
    return FALSE;  // the program ends with its dialog
}

int ContrastMain(const std::u16string& commandLine) {
    CContrastApp app;
    return AfxWinMain(contrastResourceModule(), commandLine.c_str());
}
