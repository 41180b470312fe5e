#include "pim/contacts/program/contacts_app.h"

#include <cstdio>

#include <string_view>
#include <vector>

#include "platform/base/endian.h"
#include "pim/contacts/program/command_line.h"
#include "pim/contacts/program/main_frame.h"
#include "pim/contacts/res/ids.h"
#include "pim/common/beam_link.h"
#include "pim/common/open_document.h"
#include "platform/stores/pim_files.h"

HINSTANCE addrixResourceModule();

namespace addrix {
namespace {

// A second start's command line goes to the running program, which runs it
// as its own (when it is showing no editor or options page).
void HandOver(HWND running, const char16_t* commandLine) {
    std::u16string_view text = commandLine ? commandLine : u"";
    if (text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos) return;
    if (text.size() > kMaxCopyDataBytes / 2) return;
    std::vector<BYTE> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) le::WriteU16(&bytes[i * 2], text[i]);
    COPYDATASTRUCT data{kCopyDataCommandLine, DWORD(bytes.size()), bytes.data()};
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

}  // namespace

BOOL CContactsApp::InitInstance() {
    // The settings are kept with explicit registry calls; the library's root
    // is set and never used.
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    if (HWND running = FindWindowW(u"WCE_YORVO_CONTACT", nullptr)) {
        HandOver(running, m_lpCmdLine);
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
    std::printf("started\n");
    std::fflush(stdout);
    frame->ProcessCommandLine(m_lpCmdLine);
    return TRUE;
}

int AddrixMain(const std::u16string& commandLine) {
    // "--import FILE.vcf" and "--export FILE.vcf": for scripts, no window.
    if (auto code = pimfiles::RunFileCommand(commandLine, pimfiles::FileKind::Contacts)) return *code;
    pim::BeamOverObex();
    // A .vcf file opened from the desktop: imported, then the list shows.
    const bool imported = pim::ImportOpenedDocument(commandLine, pimfiles::FileKind::Contacts, u"Addrix");
    CContactsApp app;
    return AfxWinMain(addrixResourceModule(), imported ? u"" : commandLine.c_str());
}

}  // namespace addrix
