/*
 * Starts the gallery from one single-document template of document, frame and view, opens what the
 * command line names, releases the shared picture context at exit, and gives the shown picture's
 * file name.
 */
#include "gallery/program/ovira_app.h"

#include "gallery/dialogs/about_dlg.h"
#include "gallery/program/main_frame.h"
#include "gallery/program/ovira_doc.h"
#include "gallery/program/ovira_view.h"
#include "gallery/pictures/picture.h"
#include "gallery/res/ids.h"
#include "platform/classlib/doctempl.h"

HINSTANCE oviraResourceModule();

BEGIN_MESSAGE_MAP(COviraApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

namespace {

constexpr char16_t kRegistryKey[] = u"TORVELINE";
constexpr UINT kRecentFiles = 4;

}  // namespace

BOOL COviraApp::InitInstance() {
    // The registry key is set before the recent-file list is read, so the list comes from this
    // program's key.
    SetRegistryKey(kRegistryKey);
    LoadStdProfileSettings(kRecentFiles);
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COviraDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(COviraView)));
    CCommandLineInfo info;
    ParseCommandLine(info);
    // Failing to open what the command line asks ends the program.
    if (!ProcessShellCommand(info)) return FALSE;
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

int COviraApp::ExitInstance() {
    // The shared memory context is deleted before the base class's exit.
    ReleaseSharedMemoryDC();
    return CWinApp::ExitInstance();
}

void COviraApp::OnAppAbout() {
    CAboutDlg dlg(AfxGetMainWnd());
    dlg.DoModal();
}

std::u16string ShownPictureName() {
    CWinApp* app = AfxGetApp();
    auto* frame = app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
    auto* doc = frame ? dynamic_cast<COviraDoc*>(frame->GetActiveDocument()) : nullptr;
    if (!doc) return {};
    const std::u16string& path = doc->m_picturePath.Str();
    // With no backslash, npos + 1 wraps to 0 and the whole path is returned; "\Photos\a.jpg" gives
    // "a.jpg".
    return path.substr(path.find_last_of(u'\\') + 1);
}

int OviraMain(const std::u16string& commandLine) {
    // AfxWinMain finds the application through this object, so it must live for the whole run.
    COviraApp app;
    return AfxWinMain(oviraResourceModule(), commandLine.c_str());
}
