#include "platform/classlib/app.h"

#include <errno.h>

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/base/text.h"
#include "platform/classlib/doctempl.h"
#include "platform/classlib/filedlg.h"
#include "platform/classlib/frame.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/user/menu.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

CWinApp* g_app = nullptr;
// The thread object running on this thread, when it is not the application's.
thread_local CWinThread* t_thread = nullptr;

// Registry texts longer than this are not settings a program wrote.
constexpr size_t kMaxProfileText = 32767;
// The longest path the recent-file list or the command line may name.
constexpr int kMaxPath = 260;

}  // namespace

// ---- Threads ----

CWinThread::CWinThread(UINT (*proc)(LPVOID), LPVOID param) : m_proc(proc), m_param(param) {}

CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
}

DWORD CWinThread::ThreadMain(LPVOID self) {
    auto* t = static_cast<CWinThread*>(self);
    t_thread = t;
    DWORD code;
    if (t->m_proc) {
        code = t->m_proc(t->m_param);
    } else {
        AfxInstallLoopHooks();
        code = t->InitInstance() ? DWORD(t->Run()) : DWORD(t->ExitInstance());
    }
    t_thread = nullptr;
    if (t->m_bAutoDelete) {
        t->m_starting.lock();  // the creator is done with the object
        t->m_starting.unlock();
        delete t;
    }
    return code;
}

BOOL CWinThread::CreateThread() {
    std::lock_guard lock(m_starting);
    m_hThread = ::CreateThread(nullptr, 0, &CWinThread::ThreadMain, this, 0, &m_nThreadID);
    return m_hThread != nullptr;
}

CWinThread* AfxBeginThread(UINT (*proc)(LPVOID), LPVOID param) {
    auto* t = new CWinThread(proc, param);
    // Once started, the thread owns the object and may already have freed it.
    if (!t->CreateThread()) {
        delete t;
        return nullptr;
    }
    return t;
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return m_exitCode; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) { return AfxPreTranslateMessage(pMsg); }

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount == 0) AfxIdleWork();
    return FALSE;
}

int CWinThread::Run() {
    MSG m;
    for (;;) {
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE))
            for (LONG n = 0; OnIdle(n); ++n) {}
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            m_exitCode = int(m.wParam);
            break;
        }
        if (!PreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    return ExitInstance();
}

// ---- The application ----

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName) {
    if (lpszAppName) m_appName = lpszAppName;
    m_pszAppName = m_appName;
    g_app = this;
}

CWinApp::~CWinApp() {
    delete m_pRecentFileList;
    for (CDocTemplate* t : m_templates) delete t;
    if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }
CWinThread* AfxGetThread() { return t_thread ? t_thread : g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return AfxGetResourceHandle(); }

HINSTANCE AfxFindResourceHandle(LPCWSTR, LPCWSTR) { return AfxGetResourceHandle(); }

LPCWSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : u""; }

BOOL CWinApp::InitApplication() { return TRUE; }

int CWinApp::ExitInstance() {
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
    return m_exitCode;
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

int AfxWinMain(HINSTANCE resources, LPCWSTR commandLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    AfxSetResourceHandle(resources);
    app->m_hInstance = resources;
    app->m_commandLine = commandLine ? commandLine : u"";
    app->m_lpCmdLine = app->m_commandLine;
    app->m_nCmdShow = nCmdShow;
    CString title;
    if (title.LoadString(AFX_IDS_APP_TITLE)) app->m_appName = title;
    if (app->m_appName.IsEmpty()) app->m_appName = Utf8ToUtf16(program_invocation_short_name);
    app->m_pszAppName = app->m_appName;
    AfxInstallLoopHooks();
    int code = app->InitApplication() && app->InitInstance() ? app->Run() : app->ExitInstance();
    if (app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd)) app->m_pMainWnd->DestroyWindow();
    app->m_pMainWnd = nullptr;
    return code;
}

// ---- Modal loops and the close that waits for them ----

CModalScope::CModalScope() : m_app(AfxGetApp()) {
    if (m_app && m_app->m_windowThread != std::this_thread::get_id()) m_app = nullptr;
    if (m_app) ++m_app->m_modalDepth;
}

CModalScope::~CModalScope() {
    if (!m_app || AfxGetApp() != m_app) return;
    assert(m_app->m_modalDepth > 0);
    if (--m_app->m_modalDepth > 0) return;
    // Posted, not sent: the code that held the scope finishes first (should
    // it begin another loop before the close arrives, the close waits again).
    // It goes to the frame that was asked only while that is the main window.
    HWND frame = std::exchange(m_app->m_heldClose, nullptr);
    if (frame && m_app->m_pMainWnd && m_app->m_pMainWnd->m_hWnd == frame && IsWindow(frame))
        PostMessageW(frame, WM_CLOSE, 0, 0);
}

BOOL CWinApp::HoldCloseWhileModal(HWND hwnd) {
    if (m_modalDepth == 0 || !hwnd || m_windowThread != std::this_thread::get_id()) return FALSE;
    // Only a frame: a program whose main window is a dialog ends that
    // dialog's own loop with the close.
    if (!m_pMainWnd || m_pMainWnd->m_hWnd != hwnd || !dynamic_cast<CFrameWnd*>(m_pMainWnd)) return FALSE;
    m_heldClose = hwnd;  // however many came, one close follows
    return TRUE;
}

BOOL AfxHoldCloseWhileModal(HWND hwnd) {
    CWinApp* app = AfxGetApp();
    return app && app->HoldCloseWhileModal(hwnd);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    // Owned by the window in front (a dialog being checked), so that window,
    // not the frame behind it, comes back when the box goes.
    HWND owner = GetActiveWindow();
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        owner = main ? main->m_hWnd : nullptr;
    }
    CModalScope modal;
    return MessageBoxW(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT) {
    CString text;
    text.LoadString(idPrompt);
    return AfxMessageBox(text, type);
}

// ---- Settings ----

void CWinApp::SetRegistryKey(LPCWSTR key) {
    m_registryKey = key ? key : u"";
    m_pszRegistryKey = m_registryKey;
    m_profileName = m_appName;
    m_pszProfileName = m_profileName;
}

CString CWinApp::ProfileKey(LPCWSTR section) const {
    CString key = u"Software\\";
    key += m_registryKey;
    key += u"\\";
    key += m_profileName.IsEmpty() ? m_appName : m_profileName;
    if (section && *section) {
        key += u"\\";
        key += section;
    }
    return key;
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int nDefault) {
    if (!entry) return UINT(nDefault);
    auto v = registry::ReadValue(HKEY_CURRENT_USER, ProfileKey(section).View(), entry);
    // Only a whole REG_DWORD counts; anything else stored there gives the default.
    if (!v || v->type != REG_DWORD || v->bytes.size() != 4) return UINT(nDefault);
    return UINT(v->bytes[0]) | UINT(v->bytes[1]) << 8 | UINT(v->bytes[2]) << 16 | UINT(v->bytes[3]) << 24;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
    if (!entry) return FALSE;
    return registry::WriteDword(HKEY_CURRENT_USER, ProfileKey(section).View(), entry, DWORD(value)) == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR lpszDefault) {
    CString fallback = lpszDefault ? lpszDefault : u"";
    if (!entry) return fallback;
    auto v = registry::ReadValue(HKEY_CURRENT_USER, ProfileKey(section).View(), entry);
    if (!v || v->type != REG_SZ) return fallback;
    std::u16string text;
    for (size_t i = 0; i + 1 < v->bytes.size() && text.size() < kMaxProfileText; i += 2) {
        char16_t c = char16_t(v->bytes[i] | v->bytes[i + 1] << 8);
        if (!c) break;
        text.push_back(c);
    }
    return CString(std::move(text));
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
    if (!entry) return FALSE;
    if (!value) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, ProfileKey(section), 0, KEY_WRITE, &key) != ERROR_SUCCESS) return FALSE;
        LONG r = RegDeleteValueW(key, entry);
        RegCloseKey(key);
        return r == ERROR_SUCCESS;
    }
    return registry::WriteString(HKEY_CURRENT_USER, ProfileKey(section).View(), entry, value) == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (nMaxMRU == 0) return;
    m_pRecentFileList = new CRecentFileList(u"Recent File List", u"File%d", int(std::min(nMaxMRU, 16u)));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(LPCWSTR path) {
    if (!m_pRecentFileList) return;
    m_pRecentFileList->Add(path);
    m_pRecentFileList->WriteList();
}

// ---- The recent-file list ----

CRecentFileList::CRecentFileList(LPCWSTR section, LPCWSTR entryFormat, int size)
    : m_section(section), m_entryFormat(entryFormat), m_max(size) {}

void CRecentFileList::Add(LPCWSTR path) {
    if (!path || !*path || int(std::u16string_view(path).size()) > kMaxPath) return;
    auto same = [&](const CString& s) { return s.CompareNoCase(path) == 0; };
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), same), m_items.end());
    m_items.insert(m_items.begin(), CString(path));
    if (int(m_items.size()) > m_max) m_items.resize(size_t(m_max));
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < GetSize()) m_items.erase(m_items.begin() + index);
}

void CRecentFileList::ReadList() {
    m_items.clear();
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // Read in reverse so the most recent ends up first; an entry that is not
    // a plausible path is skipped.
    for (int i = m_max; i >= 1; --i) {
        CString entry;
        entry.Format(m_entryFormat, i);
        CString path = app->GetProfileString(m_section, entry);
        if (!path.IsEmpty() && path.GetLength() <= kMaxPath) Add(path);
    }
}

void CRecentFileList::WriteList() const {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    for (int i = 1; i <= m_max; ++i) {
        CString entry;
        entry.Format(m_entryFormat, i);
        if (i <= GetSize()) app->WriteProfileString(m_section, entry, m_items[size_t(i - 1)]);
        else app->WriteProfileString(m_section, entry, nullptr);
    }
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
    HMENU menu = pCmdUI->m_pMenu;
    if (!menu) {
        pCmdUI->Enable(GetSize() > 0);
        return;
    }
    // The first time, before any entry replaced it, the item still holds the
    // menu's own text: that text stands in for an empty list.
    if (!m_placeholderRead) {
        WCHAR text[kMaxPath + 1] = {};
        GetMenuStringW(menu, ID_FILE_MRU_FILE1, text, kMaxPath + 1, MF_BYCOMMAND);
        m_placeholder = text;
        m_placeholderRead = true;
    }
    // Take out the old entries, then put one item per file where the first was.
    UINT first = pCmdUI->m_nIndex;
    for (int i = 0; i < m_max; ++i) DeleteMenu(menu, ID_FILE_MRU_FILE1 + UINT(i), MF_BYCOMMAND);
    if (GetSize() == 0) {
        InsertMenuW(menu, first, MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, m_placeholder);
        return;
    }
    for (int i = 0; i < GetSize(); ++i) {
        CString text;
        const CString& path = m_items[size_t(i)];
        int slash = path.ReverseFind(u'\\');
        text.Format(u"&%d %s", i + 1, LPCWSTR(slash >= 0 ? path.Mid(slash + 1) : path));
        InsertMenuW(menu, first + UINT(i), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + UINT(i), text);
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
    if (m_pRecentFileList) m_pRecentFileList->UpdateMenu(pCmdUI);
    else pCmdUI->Enable(FALSE);
}

void CWinApp::OnOpenRecentFile(UINT nID) {
    if (!m_pRecentFileList) return;
    int index = int(nID - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetSize()) return;
    CString path = (*m_pRecentFileList)[index];
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path)) {
        m_pRecentFileList->Remove(index);
        m_pRecentFileList->WriteList();
    }
}

// ---- Command line and documents ----

void CCommandLineInfo::ParseParam(LPCWSTR param, BOOL bFlag, BOOL) {
    if (bFlag || !param || !*param) return;
    if (int(std::u16string_view(param).size()) > kMaxPath) return;  // no file has such a name
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        m_nShellCommand = FileOpen;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    // The program's arguments as they came, one word each: the command line
    // joined at blanks could not tell "\My Documents\a.jpg" from two words.
    const std::vector<std::u16string> args = process::Arguments();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        bool flag = !a.empty() && (a[0] == u'-' || a[0] == u'/') && a.size() > 1 && a[1] != u'/';
        info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew: OnFileNew(); return m_pMainWnd != nullptr;
        case CCommandLineInfo::FileOpen:
            if (OpenDocumentFile(info.m_strFileName)) return TRUE;
            // A file named on the command line that does not open: start empty instead.
            OnFileNew();
            return m_pMainWnd != nullptr;
        case CCommandLineInfo::FileNothing: return TRUE;
    }
    return FALSE;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) { m_templates.push_back(pTemplate); }

CDocument* CWinApp::OpenDocumentFile(LPCWSTR path) {
    if (m_templates.empty()) return nullptr;
    return m_templates.front()->OpenDocumentFile(path);
}

void CWinApp::OnFileNew() {
    if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    if (m_templates.empty()) return;
    CString ext = m_templates.front()->DefaultExtension();
    std::u16string filter = m_templates.front()->FilterText();
    CFileDialog dlg(TRUE, ext.IsEmpty() ? nullptr : LPCWSTR(ext), nullptr, OFN_FILEMUSTEXIST,
                    filter.empty() ? nullptr : filter.c_str(), m_pMainWnd);
    if (dlg.DoModal() != IDOK) return;
    OpenDocumentFile(dlg.GetPathName());
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}
