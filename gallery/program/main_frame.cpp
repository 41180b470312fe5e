/*
 * Builds the gallery's main window. On creation it makes both bars, collects the picture files
 * under the root and the card into the shared image list, reads the settings, then makes the pen
 * and registers the hotkeys. The Options and Pen Tools dialogs work on copies; only on OK are the
 * values stored and the hotkeys or pen rebuilt. Hotkeys and closing go through the gallery view.
 */
#include "gallery/program/main_frame.h"

#include "gallery/window/command_bar.h"
#include "gallery/dialogs/options_dlg.h"
#include "gallery/program/ovira_view.h"
#include "gallery/dialogs/pen_tools_dlg.h"
#include "gallery/res/ids.h"
#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_HOTKEY, OnHotKey)
    ON_COMMAND(ID_OPTIONS, OnOptions)
    ON_COMMAND(ID_PEN_TOOLS, OnPenTools)
    ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolbar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateViewToolbar)
END_MESSAGE_MAP()

namespace {

constexpr char16_t kWindowClass[] = u"VIEWER";
constexpr char16_t kRootFolder[] = u"\\";
constexpr char16_t kCardFolder[] = u"\\Storage Card\\";
// Looked for anywhere in a lower-cased name, in this order.
constexpr const char16_t* kPictureExtensions[] = {u".gif", u".jpg", u".bmp", u".tif", u".png"};

// This is a substring match, not a suffix test. "a.jpg.txt" counts as a picture, and a folder
// named "trip.gif" is listed as one and never entered.
bool NamesPicture(const CString& lowerName) {
    for (const char16_t* ext : kPictureExtensions)
        if (lowerName.Find(ext) >= 0) return true;
    return false;
}

}  // namespace

// Registers a class of its own that is redrawn whole on any resize and takes double clicks. A
// failed registration fails creation.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kWindowClass;
    if (!AfxRegisterClass(&wc)) return FALSE;
    cs.lpszClass = kWindowClass;
    // No frame line: the title is the taskbar's, and full screen is the whole
    // screen's width.
    cs.style &= ~LONG(WS_BORDER | WS_DLGFRAME);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    // Any bar that cannot be built fails the window's creation (-1).
    if (!m_commandBar.Create(this, ID_VIEW_TOOLBAR) || !m_commandBar.InsertMenuBar(IDR_GALLERY_MENU) ||
        !AddToolbarButtons(m_commandBar, IDR_MAINFRAME) || !m_commandBar.AddAdornments()) {
        TRACE(u"Failed to create the command bar\n");
        return -1;
    }
    if (!m_bottomBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, ID_VIEW_TOOLBAR) ||
        !m_bottomBar.LoadToolBar(IDR_BOTTOMBAR)) {
        TRACE(u"Failed to create the bottom toolbar\n");
        return -1;
    }
    // Starts hidden to match m_bottomBarShown; the toolbar command toggles it.
    ShowBar(m_bottomBar, FALSE);
    SetForegroundWindow();

    // The root's pictures are appended before the card's.
    m_images.clear();
    ScanImageFolder(kRootFolder);
    ScanImageFolder(kCardFolder);

    // Settings are read first, because the pen and the hotkeys are built from them.
    ReadViewerSettings(*AfxGetApp(), m_settings, m_penColour, m_penWidth);
    MakePen();
    UpdateHotkeys();
    return 0;
}

void CMainFrame::OnUpdateFrameTitle(BOOL) {}

// A running slide show ends first; its worker is waited for while its last
// steps are served.
void CMainFrame::OnClose() {
    if (COviraView* view = GetGalleryView()) {
        view->StopSlideShow();
        view->WaitForSlideShowEnd();
    }
    CFrameWnd::OnClose();
}

void CMainFrame::MakePen() {
    // The old pen is deleted first, so the same CPen can hold the new one.
    m_pen.DeleteObject();
    m_pen.CreatePen(PS_SOLID, m_penWidth, PenColors[size_t(m_penColour)]);
}

COviraView* CMainFrame::GetGalleryView() const { return dynamic_cast<COviraView*>(GetActiveView()); }

// Walks the folders depth first. Names are stored lower-cased, as they were matched. Only the top
// folder gives -1: a subfolder that cannot be listed is passed over, since the recursive call's
// result is ignored.
int CMainFrame::ScanImageFolder(const CString& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(folder + u"*.*", &found);
    if (find == INVALID_HANDLE_VALUE) return -1;
    do {
        Invalidate(TRUE);
        CString name(found.cFileName);
        name.MakeLower();
        if (NamesPicture(name)) {
            m_images.push_back(ImageEntry{name, folder, found.dwFileAttributes});
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A card is a folder of the root too; its own scan lists it, once.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY)) ScanImageFolder(folder + name + u"\\");
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return 0;
}

void CMainFrame::EnableHotkey(int id, bool on) {
    // The id is also the key code, with the Windows key as modifier: id 0xC2 registers Win plus
    // key 0xC2.
    if (on) RegisterHotKey(m_hWnd, id, MOD_WIN, UINT(id));
    else UnregisterHotKey(m_hWnd, id);
}

void CMainFrame::UpdateHotkeys() {
    // `registered` remembers each key's state, so a key is registered or unregistered only when
    // its wanted state changes. Turning hotkeys off releases them all.
    for (int i = 0; i < kHotkeyCount; ++i) {
        bool& registered = m_settings.registered[size_t(i)];
        const bool wanted = m_settings.useHotkey != 0 && m_settings.hotkey[size_t(i)] != 0;
        if (m_settings.useHotkey == 0) {
            if (registered) EnableHotkey(kFirstHotkey + i, false);
            registered = false;
        } else if (!wanted && registered) {
            EnableHotkey(kFirstHotkey + i, false);
            registered = false;
        } else if (wanted && !registered) {
            EnableHotkey(kFirstHotkey + i, true);
            registered = true;
        }
    }
}

LRESULT CMainFrame::OnHotKey(WPARAM wParam, LPARAM) {
    const int id = int(wParam);
    // Acts only on the four ids and only with a document open. The id's offset picks the action,
    // so 0xC3 runs hotkey[2].
    if (id >= kFirstHotkey && id < kFirstHotkey + kHotkeyCount && GetActiveDocument())
        if (COviraView* view = GetGalleryView()) view->DoHotkeyAction(m_settings.hotkey[size_t(id - kFirstHotkey)]);
    return Default();
}

void CMainFrame::ShowBar(CControlBar& bar, BOOL show) {
    // Changes only visibility; RecalcLayout then gives the view the room the bar takes or leaves.
    bar.SetWindowPos(
        nullptr, 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    RecalcLayout();
}

void CMainFrame::ShowBars(BOOL fullScreen) {
    CRect r;
    // The window's rectangle is kept and set again after the bars change, so the frame keeps its
    // place and size and is repainted.
    GetWindowRect(&r);
    ShowBar(m_commandBar, !fullScreen);
    // The bottom bar comes back only if it was shown before.
    if (m_bottomBarShown) ShowBar(m_bottomBar, !fullScreen);
    MoveWindow(&r, TRUE);
}

void CMainFrame::CheckFitButton(BOOL checked) {
    Invalidate(TRUE);
    m_commandBar.SendMessage(TB_CHECKBUTTON, ID_FIT, MAKELONG(checked ? 1 : 0, 0));
}

void CMainFrame::OnOptions() {
    ViewerSettings& s = m_settings;
    COptionsDlg dlg(this);
    dlg.m_autoFit = s.autoFit;
    dlg.m_startView = s.startView;
    dlg.m_openFile = s.openFile;
    dlg.m_slideEffect = s.slideEffect;
    dlg.m_showName = s.showName;
    dlg.m_useHotkey = s.useHotkey;
    dlg.m_slideDelay = s.slideDelay;
    dlg.m_hotkey = s.hotkey;
    // Cancel leaves every setting as it was.
    if (dlg.DoModal() != IDOK) return;
    s.autoFit = dlg.m_autoFit;
    s.startView = dlg.m_startView;
    s.openFile = dlg.m_openFile;
    s.slideEffect = dlg.m_slideEffect;
    s.showName = dlg.m_showName;
    s.useHotkey = dlg.m_useHotkey;
    s.slideDelay = dlg.m_slideDelay;
    s.hotkey = dlg.m_hotkey;
    // The settings are stored, then the hotkeys are matched to the new choices at once.
    WriteViewOptions(*AfxGetApp(), s);
    UpdateHotkeys();
}

void CMainFrame::OnPenTools() {
    CPenToolsDlg dlg(this);
    dlg.m_colour = m_penColour;
    // The dialog's width is zero-based: pen width 3 is choice 2.
    dlg.m_width = m_penWidth - 1;
    if (dlg.DoModal() != IDOK) return;
    // A choice left empty keeps the pen's own.
    if (dlg.m_colour >= 0 && dlg.m_colour < int(PenColors.size())) m_penColour = dlg.m_colour;
    if (dlg.m_width >= 0) m_penWidth = dlg.m_width + 1;
    // Stored before the pen is remade from the kept values.
    WritePen(*AfxGetApp(), m_penColour, m_penWidth);
    MakePen();
}

void CMainFrame::OnViewToolbar() {
    m_bottomBarShown = !m_bottomBarShown;
    ShowBar(m_bottomBar, m_bottomBarShown);
}

void CMainFrame::OnUpdateViewToolbar(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bottomBarShown); }
