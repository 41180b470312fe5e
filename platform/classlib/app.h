// The application object: one per program, made as a global. AfxWinMain
// starts it: InitInstance builds the first window (FALSE ends the program at
// once), Run pumps messages until WM_QUIT and gives back its exit code.
// Settings live in the registry under
// HKEY_CURRENT_USER\Software\<registry key>\<program name>\<section>.
#pragma once
#include <mutex>
#include <thread>
#include <vector>

#include "platform/classlib/cmdtarget.h"
#include "platform/classlib/cstring.h"
#include "platform/classlib/resource_handle.h"
#include "platform/classlib/wnd.h"
#include "platform/kernel/debug.h"

class CDocTemplate;
class CDocument;

// The standard commands.
constexpr UINT ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_CLOSE = 57602, ID_FILE_SAVE = 57603,
               ID_FILE_SAVE_AS = 57604, ID_FILE_MRU_FILE1 = 57616, ID_FILE_MRU_LAST = 57631, ID_EDIT_CLEAR = 57632,
               ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637, ID_EDIT_SELECT_ALL = 57642,
               ID_APP_ABOUT = 57664, ID_APP_EXIT = 57665;
// The program's name, in its string table.
constexpr UINT AFX_IDS_APP_TITLE = 57344;

// A thread with a message loop of the library's kind.
class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    // A thread running `proc(param)` (a worker without a loop).
    CWinThread(UINT (*proc)(LPVOID), LPVOID param);
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

    BOOL CreateThread();
    virtual BOOL InitInstance();
    // Pumps messages (PreTranslateMessage, idle work) until WM_QUIT; returns ExitInstance().
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Idle work; TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);
    CWnd* GetMainWnd() const { return m_pMainWnd; }

protected:
    int m_exitCode = 0;

private:
    UINT (*m_proc)(LPVOID) = nullptr;
    LPVOID m_param = nullptr;
    // Held while CreateThread fills in the handle, so that a thread which ends
    // at once does not delete itself under it.
    std::mutex m_starting;
    static DWORD ThreadMain(LPVOID self);
};

// A worker thread (auto-deleting when it ends).
CWinThread* AfxBeginThread(UINT (*proc)(LPVOID), LPVOID param);

// The command line: a file to open, or nothing.
class CCommandLineInfo {
public:
    enum Shell { FileNew, FileOpen, FileNothing };
    Shell m_nShellCommand = FileNew;
    CString m_strFileName;
    virtual ~CCommandLineInfo() = default;
    // One argument (without the program name); flags start with - or /.
    virtual void ParseParam(LPCWSTR param, BOOL bFlag, BOOL bLast);
};

// The recent-file list: most recent first, without repeats (paths compare
// case-insensitively), at most its size.
class CRecentFileList {
public:
    CRecentFileList(LPCWSTR section, LPCWSTR entryFormat, int size);
    void Add(LPCWSTR path);
    void Remove(int index);
    int GetSize() const { return int(m_items.size()); }
    int GetMaxSize() const { return m_max; }
    const CString& operator[](int i) const { return m_items[size_t(i)]; }
    void ReadList();
    void WriteList() const;
    // Rewrites the menu items from the first MRU command on; an empty list
    // leaves one grayed item with the text the menu first gave that command.
    void UpdateMenu(CCmdUI* pCmdUI);

private:
    CString m_section;
    CString m_entryFormat;
    int m_max;
    std::vector<CString> m_items;
    CString m_placeholder;  // the menu's own text for the first MRU command
    bool m_placeholderRead = false;
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The name is the program's when its string table has none.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    LPCWSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPCWSTR m_lpCmdLine = u"";
    int m_nCmdShow = SW_SHOWNORMAL;
    CRecentFileList* m_pRecentFileList = nullptr;

    virtual BOOL InitApplication();
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;

    void SetRegistryKey(LPCWSTR key);
    UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int nDefault);
    BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
    CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
    // Reads the recent-file list (nMaxMRU entries; 0: none).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(LPCWSTR path);

    // Hands each of the program's arguments (process::Arguments) to
    // info.ParseParam; a word beginning with "-" or "/" is a flag.
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);

    void AddDocTemplate(CDocTemplate* pTemplate);
    virtual CDocument* OpenDocumentFile(LPCWSTR path);

    HCURSOR LoadStandardCursor(LPCWSTR name) const { return LoadCursorW(nullptr, name); }
    HICON LoadIcon(UINT id) const { return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(id)); }

    // TRUE while the program waits in a modal loop (a message box, a dialog,
    // or a loop it holds a CModalScope around).
    BOOL InModalLoop() const { return m_modalDepth > 0; }
    // A WM_CLOSE for `hwnd` that must wait: TRUE (and the close remembered)
    // when `hwnd` is the main frame and a modal loop runs.
    BOOL HoldCloseWhileModal(HWND hwnd);

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    void OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain(HINSTANCE, LPCWSTR, int);
    friend class CModalScope;
    CString m_appName;
    CString m_registryKey;
    CString m_profileName;
    CString m_commandLine;
    std::vector<CDocTemplate*> m_templates;
    // The modal loops are counted on the thread that made the application,
    // the one its frame lives on.
    std::thread::id m_windowThread = std::this_thread::get_id();
    int m_modalDepth = 0;
    HWND m_heldClose = nullptr;  // the frame a held close goes to
    CString ProfileKey(LPCWSTR section) const;
};

// Held around a modal loop: while one lives, a WM_CLOSE that reaches the main
// frame is remembered instead of handled, for closing the frame then would
// destroy it and its views under the code that waits on the loop. When the
// last scope ends, the frame is sent the close again (posted, once), and its
// OnClose runs as usual. The library holds one around its message boxes and
// modal dialogs; a program holds one around a loop of its own (a picker, a
// pop-up menu) or a handler that must not be closed under.
class CModalScope {
public:
    CModalScope();
    ~CModalScope();
    CModalScope(const CModalScope&) = delete;
    CModalScope& operator=(const CModalScope&) = delete;

private:
    CWinApp* m_app;  // null when not counted (no application, or another thread)
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
// The main window of the application (its thread's main window).
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);
LPCWSTR AfxGetAppName();
// A message box owned by the active window (else the main window), captioned
// with the program's name.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = UINT(-1));
// What the library's window procedure and loops ask of a WM_CLOSE before
// anyone handles it: TRUE when it is held for the end of the modal loops.
BOOL AfxHoldCloseWhileModal(HWND hwnd);

// The program's start: `resources` its compiled resources, `commandLine` its
// arguments (without the program's name). Returns the process's exit code.
int AfxWinMain(HINSTANCE resources, LPCWSTR commandLine, int nCmdShow = SW_SHOWNORMAL);

// Debug trace lines, formatted as CString::Format does.
template <class... Args>
void AfxTrace(const char16_t* fmt, const Args&... args) {
    CString s;
    s.Format(fmt, args...);
    OutputDebugStringW(s);
}
#define TRACE(...) AfxTrace(__VA_ARGS__)
#define TRACE0(text) AfxTrace(text)
