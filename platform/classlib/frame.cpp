/*
 * Implements the frame window. LoadFrame creates it over the work area, and OnCreate makes the
 * view from the create context. RecalcLayout stacks the visible bars along the top and bottom and
 * lets the pane fill the rest. Commands run from the active view to the frame to the application,
 * and menu items are refreshed through CCmdUI as a pop-up opens. For the main frame, closing asks
 * the document to save, destruction posts the quit message, and PostNcDestroy clears the
 * application's pointer before deleting the frame.
 */
#include "platform/classlib/frame.h"

#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/bars.h"
#include "platform/classlib/doc.h"
#include "platform/classlib/view.h"
#include "platform/user/menu.h"
#include "platform/user/sip.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_WM_SETTINGCHANGE()
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
END_MESSAGE_MAP()

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& cs) {
    // A class the caller has already set, for instance through AfxUseFrameClass, is kept; only an
    // unset one gets the default frame class.
    if (!cs.lpszClass) cs.lpszClass = AfxFrameClass();
    return TRUE;
}

BOOL AfxUseFrameClass(CREATESTRUCTW& cs, const char16_t* className, UINT iconId) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(iconId));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = className;
    if (!AfxRegisterClass(&wc)) return FALSE;
    cs.lpszClass = className;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    // FWS_ADDTOTITLE is kept aside in m_frameStyle and is stripped from the style given to
    // CreateEx.
    m_frameStyle = dwDefaultStyle & FWS_ADDTOTITLE;
    CString title;
    title.LoadString(nIDResource);
    int nl = title.Find(u'\n');
    // A string "Notes\nNote" gives the title "Notes".
    if (nl >= 0) title = title.Left(nl);
    m_strTitle = title;
    RECT work{0, 0, 240, 320};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    DWORD style = dwDefaultStyle & ~FWS_ADDTOTITLE;
    if (!CreateEx(0, nullptr, title, style, work.left, work.top, work.right - work.left, work.bottom - work.top,
                  pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr, pContext))
        return FALSE;
    HINSTANCE res = AfxFindResourceHandle(MAKEINTRESOURCEW(nIDResource), RT_ICON);
    if (HICON icon = LoadIconW(res, MAKEINTRESOURCEW(nIDResource)))
        SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(icon));
    m_hAccelTable = LoadAcceleratorsW(res, MAKEINTRESOURCEW(nIDResource));
    // Only a frame made without a create context sets its title here; InitialUpdateFrame also sets
    // it.
    if (!pContext) OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCTW lpcs) {
    // Default handling runs first; a -1 from it, or a failed client creation, cancels the window.
    if (Default() == -1) return -1;
    auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (!OnCreateClient(lpcs, context)) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCTW, CCreateContext* pContext) {
    // Without a view class there is nothing to make, and creation still succeeds.
    if (pContext && pContext->m_pNewViewClass) return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CObject* made = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(made);
    if (!view) {
        delete made;
        return nullptr;
    }
    view->m_bAutoDelete = true;
    RECT r{0, 0, 0, 0};
    // The view starts with an empty rectangle; RecalcLayout later sizes the child with id
    // AFX_IDW_PANE_FIRST, which is the default nID.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this, nID, pContext)) return nullptr;
    // Only the first view made becomes active on its own.
    if (!m_pViewActive) m_pViewActive = view;
    return view;
}

void CFrameWnd::SetActiveView(CView* pView, BOOL) {
    m_pViewActive = pView;
    if (pView && pView->m_hWnd) pView->SetFocus();
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    if (m_pViewActive) m_pViewActive->OnInitialUpdate();
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible) {
        CWinApp* app = AfxGetApp();
        // The main frame shows the way the program was started (m_nCmdShow); any other frame
        // simply shows.
        ShowWindow(app && app->m_pMainWnd == this ? app->m_nCmdShow : SW_SHOW);
        UpdateWindow();
    }
    (void)pDoc;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CString text = m_strTitle;
    CDocument* doc = GetActiveDocument();
    // The document's title is added only when all three hold: the caller asks, the frame was
    // loaded with FWS_ADDTOTITLE, and a document is active. An empty frame title leaves the
    // document's title alone, giving "Notes - a.ovx" or just "a.ovx".
    if (bAddToTitle && (m_frameStyle & FWS_ADDTOTITLE) && doc) {
        text = doc->GetTitle();
        if (!m_strTitle.IsEmpty()) text = m_strTitle + u" - " + doc->GetTitle();
    }
    CString now;
    GetWindowText(now);
    if (now != text) SetWindowText(text);
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd) return;
    RECT client;
    GetClientRect(&client);
    int top = client.top, bottom = client.bottom;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Its own visibility: the frame itself may not be shown yet.
        auto* bar = dynamic_cast<CControlBar*>(FromHandlePermanent(child));
        if (!bar || !(bar->GetStyle() & WS_VISIBLE)) continue;
        int h = bar->CalcHeight();
        // Bottom bars stack upward from the client's bottom in child order, and other bars stack
        // downward from the top.
        if (bar->m_dwAlign == CBRS_BOTTOM) {
            bottom -= h;
            bar->MoveWindow(client.left, bottom, client.right - client.left, h);
        } else if (dynamic_cast<CCeCommandBar*>(bar)) {
            top += h;  // the command bar places itself, across the frame's width
            CRect r;
            bar->GetWindowRect(&r);
            // Only a width that differs from the client's is corrected; the bar's height and
            // position stay its own.
            if (r.Width() != client.right - client.left)
                bar->SetWindowPos(nullptr, 0, 0, client.right - client.left, r.Height(),
                                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            bar->MoveWindow(client.left, top, client.right - client.left, h);
            top += h;
        }
    }
    // A 240 by 294 client with a 26-pixel command bar and a 20-pixel bottom bar puts the pane at
    // top 26 with height 248; the height never goes below 0.
    if (HWND pane = ::GetDlgItem(m_hWnd, int(AFX_IDW_PANE_FIRST)))
        ::MoveWindow(pane, client.left, top, client.right - client.left, std::max(0, bottom - top), TRUE);
}

void CFrameWnd::OnSize(UINT, int, int) {
    Default();
    RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*) {
    if (m_pViewActive && m_pViewActive->m_hWnd) m_pViewActive->SetFocus();
    else Default();
}

void CFrameWnd::OnSettingChange(UINT uFlags, LPCWSTR) {
    Default();
    // Only input-panel changes on a top-level frame count; a child frame keeps the size its parent
    // gives it.
    if (uFlags != SPI_SETSIPINFO || (GetStyle() & WS_CHILD)) return;
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!SipGetInfo(&info)) return;
    CRect r;
    GetWindowRect(&r);
    // The frame's bottom moves to the visible desktop's bottom, so top 26 and visible bottom 214
    // give height 188; a height that is not positive leaves the frame alone.
    int height = info.rcVisibleDesktop.bottom - r.top;
    if (height > 0 && height != r.Height())
        SetWindowPos(nullptr, 0, 0, r.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    // Only the main frame asks its document to save, and a FALSE from SaveModified cancels the
    // close.
    if (app && app->m_pMainWnd == this)
        if (CDocument* doc = GetActiveDocument())
            if (!doc->SaveModified()) return;
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    Default();
    CWinApp* app = AfxGetApp();
    // The main frame's end is the program's end.
    if (app && app->m_pMainWnd == this) PostQuitMessage(0);
}

void CFrameWnd::PostNcDestroy() {
    CWinApp* app = AfxGetApp();
    // The application's pointer is cleared before the frame deletes itself, so it is not left
    // pointing at a freed frame.
    if (app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    delete this;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    // The active view gets the first chance, then the frame's own map, then the application.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (m_hAccelTable && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    return FALSE;
}

LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM) {
    auto menu = reinterpret_cast<HMENU>(wParam);
    Default();
    if (!menu) return 0;
    // The item count is read again on each pass, so items added or removed during an update are
    // seen.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == UINT(-1)) continue;  // separators and pop-ups
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = UINT(i);
        ui.m_pMenu = menu;
        ui.DoUpdate(this, TRUE);
        // The recent-file list puts its own items here: step over them.
        if (id == ID_FILE_MRU_FILE1)
            while (i + 1 < GetMenuItemCount(menu) && GetMenuItemID(menu, i + 1) > ID_FILE_MRU_FILE1 &&
                   GetMenuItemID(menu, i + 1) <= ID_FILE_MRU_LAST)
                ++i;
    }
    return 0;
}

void CFrameWnd::OnUpdateControlBars() {
    // Only visible bars update their buttons, judged by each bar's own style as in RecalcLayout.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (auto* bar = dynamic_cast<CControlBar*>(FromHandlePermanent(child)))
            if (bar->GetStyle() & WS_VISIBLE) bar->UpdateButtons(this);
}
