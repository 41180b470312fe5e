// The frame's creation, layout and destruction, the input panel, and closing
// the views that lie over the list.
#include "pim/tasks/program/command_texts.h"
#include "pim/tasks/program/main_frame.h"

#include "pim/tasks/editor/entry_prop_view.h"
#include "pim/tasks/res/ids.h"
#include "pim/tasks/store/task_settings.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/user/sip.h"
#include "pim/tasks/store/texts.h"

namespace agendo {

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

bool IsInputMessage(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The list-mode buttons: all tasks, open tasks, completed tasks (a group of
// check buttons), and the quick-entry bar.
const TBBUTTON kListButtons[] = {
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
    {3, ID_FILTER_ALL, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, 0, 0},
    {0, ID_FILTER_OPEN, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, 0, 0},
    {1, ID_FILTER_DONE, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, 0, 0},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
    {2, ID_QUICKBAR_BUTTON, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
};
constexpr int kToolbarImages = 4;

}  // namespace

CMainFrame* GetMainFrame() {
    if (!AfxGetThread()) return nullptr;
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
    if (m_font) DeleteObject(m_font);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    if (!AfxUseFrameClass(cs, kFrameClass, IDR_MAINFRAME)) return FALSE;
    LOGFONTW lf{};
    lf.lfHeight = 11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    if (!m_font) m_font = CreateFontIndirectW(&lf);
    return TRUE;
}

BOOL CMainFrame::SetCommandBar(int mode) {
    if (mode != kListMode && mode != kEditMode) return TRUE;
    if (m_commandBar.m_hWnd) m_commandBar.DestroyWindow();
    if (!m_commandBar.Create(this, AFX_IDW_TOOLBAR)) return FALSE;
    if (mode == kListMode) {
        if (!m_commandBar.InsertMenuBar(IDR_MAINFRAME)) return FALSE;
        if (m_commandBar.AddBitmap(IDB_TOOLBAR, kToolbarImages) < 0 ||
            !m_commandBar.AddButtons(UINT(std::size(kListButtons)), kListButtons)) {
            AfxMessageBox(Text(IDS_COMMANDBAR_FAILED).c_str(), MB_OK);
            return FALSE;
        }
    } else if (!m_commandBar.InsertMenuBar(IDR_EDITBAR)) {
        return FALSE;
    }
    m_commandBar.AddAdornments();
    m_commandBar.SetFont(m_font);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    SipRegisterNotification(m_hWnd);
    SetWindowText(Text(IDS_TITLE).c_str());
    if (!SetCommandBar(kListMode)) return -1;
    CurrentTask() = CTaskRecord{};
    m_options = ReadTaskOptions();

    CRect bar;
    m_commandBar.GetClientRect(&bar);
    const int barHeight = m_commandBar.CalcHeight();
    CRect client;
    GetClientRect(&client);
    m_headerRect = CRect(bar.left, bar.top + barHeight, bar.right, bar.top + barHeight + kHeaderBarHeight);
    m_quickBarRect = m_headerRect;
    m_quickBarRect.OffsetRect(0, kQuickBarHeight);
    // One pixel under the header's bottom line, one pixel wider than the frame.
    m_listRect = CRect(client.left, barHeight + kHeaderBarHeight - 1, client.right + 1, client.bottom);
    m_laidOutWidth = client.Width();

    if (!m_headerBar.Create(this, m_headerRect, kHeaderBarId, m_font, &m_categories)) return -1;
    m_categories = ReadCategoryList();

    m_list.m_options = m_options;
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                       m_listRect, this, kTaskListId, ListHost()))
        return -1;
    m_list.SetOptions(m_options);
    m_list.SetFont(m_font);
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    m_list.MoveWindow(&m_listRect);

    m_store = std::make_unique<CTaskStore>(m_hWnd, &m_storeContext, &m_cache, [this] {
        RebuildVisibleList();
        m_shownFilter = kFilterAll;
        RefreshList(1);
        // The list now shows the store as it stands.
        m_storeChanges.Clear();
    });
    m_headerBar.m_filter = kFilterAll;
    m_headerBar.m_sort = kSortSubject;

    m_storeContext.reminderSound = ReadReminderSound();
    RefreshTasks();
    WatchTaskDatabase();
    return 0;
}

// Released in the order the frame made them depend on each other: the
// store before the records it fills, the list before the cache it shows.
void CMainFrame::OnDestroy() {
    m_import.FinishQuietly();  // an import under way keeps its items
    if (m_headerBar.m_hWnd) m_headerBar.DestroyWindow();
    m_store.reset();
    CurrentTask() = CTaskRecord{};
    if (m_list.m_hWnd) m_list.DestroyWindow();
    for (CWnd** view : {&m_optionView, &m_cardView, &m_editorView, &m_categoryPicker}) {
        if (*view && (*view)->m_hWnd) (*view)->DestroyWindow();
        *view = nullptr;
    }
    CloseTaskDatabase();
    m_visible.clear();
    m_cache.clear();
    CFrameWnd::OnDestroy();
}

void CMainFrame::LayoutList() {
    if (!m_list.m_hWnd) return;
    if (m_quickBarShown && m_quickBar.m_hWnd)
        m_quickBar.MoveWindow(0, m_headerRect.bottom - 1, m_headerRect.Width(), kQuickBarHeight);
    m_list.MoveWindow(&m_listRect);
    m_list.Invalidate();
    Invalidate();
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
    CFrameWnd::OnSize(nType, cx, cy);
    if (m_editorView && m_editorView->m_hWnd) {
        CRect frame;
        GetWindowRect(&frame);
        m_editorView->MoveWindow(frame.left, frame.top + kQuickBarHeight, frame.Width(),
                                 cy - (frame.top + kQuickBarHeight));
    }
    m_listRect.bottom = cy;
    // The bars and the list span the frame, whatever the screen's width.
    if (m_laidOutWidth > 0 && cx > 0 && cx != m_laidOutWidth) {
        const int grown = cx - m_laidOutWidth;
        m_laidOutWidth = cx;
        m_headerRect.right += grown;
        m_quickBarRect.right += grown;
        m_listRect.right += grown;
        if (m_headerBar.m_hWnd) m_headerBar.MoveWindow(&m_headerRect);
        // The list's one column, made as wide as the screen less the scroll bar.
        if (m_list.m_hWnd) m_list.SetColumnWidth(0, GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXVSCROLL) + 1);
        // The subjects take the room the new width gives them.
        RefitRows();
    }
    LayoutList();
}

void CMainFrame::OnSetFocus(CWnd* pOldWnd) {
    CFrameWnd::OnSetFocus(pOldWnd);
    if (m_list.m_hWnd) m_list.SetFocus();
}

BOOL CMainFrame::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(255, 255, 255));
    return TRUE;
}

int CMainFrame::PanelBottom() const {
    CRect client;
    GetClientRect(&client);
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!SipGetInfo(&info)) return client.bottom;
    CPoint clientBottom(0, client.bottom);
    ClientToScreen(&clientBottom);
    if ((info.fdwFlags & SIPF_ON) && info.rcSipRect.bottom == clientBottom.y) {
        CPoint panelTop(0, info.rcSipRect.top);
        ScreenToClient(&panelTop);
        return panelTop.y;
    }
    return client.Height();
}

// The frame keeps its size under the input panel; the list (and the views
// over it) end where the panel begins.
void CMainFrame::OnSettingChange(UINT uFlags, LPCWSTR lpszSection) {
    // The screen took another size: the frame was laid out on its WM_SIZE;
    // the views over the list end where the panel begins, as below.
    const bool screenChanged = uFlags == SETTINGCHANGE_RESET;
    if ((uFlags != SPI_SETSIPINFO || !lpszSection) && !screenChanged) return;
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!SipGetInfo(&info)) return;
    const int bottom = PanelBottom();
    for (CWnd* w : {static_cast<CWnd*>(&m_list), m_categoryPicker, m_editorView}) {
        if (!w || !w->m_hWnd) continue;
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        w->MoveWindow(r.left, r.top, r.Width(), bottom - r.top);
    }
    m_listRect.bottom = bottom;
}

BOOL CMainFrame::CloseTopView(BOOL suppressNew) {
    auto destroy = [](CWnd** view) {
        if (*view && (*view)->m_hWnd) (*view)->DestroyWindow();
        *view = nullptr;
    };
    if (m_cardView) {
        SetCommandBar(kListMode);
        destroy(&m_cardView);
        return TRUE;
    }
    if (m_categoryPicker) {
        destroy(&m_categoryPicker);
        if (m_editorView) m_editorView->Invalidate();
        return TRUE;
    }
    if (m_editorView) {
        auto* editor = static_cast<CEntryPropView*>(m_editorView);
        if (editor->CloseWizardOrCommit()) return TRUE;
        m_storeContext.recurrenceEdited = editor->RecurrenceEdited() != 0;
        m_storeContext.removeRecurrence = editor->RemoveRecurrence() != 0;
        CurrentTask().Body = editor->NotesText().Str();
        destroy(&m_editorView);
        if (m_editingExisting) {
            SetCommandBar(kListMode);
            m_editingExisting = false;
            LayoutList();
            // A task closed as it was opened is not written: its change
            // time, and what a sync sends, stay as they were.
            const bool edited = m_storeContext.recurrenceEdited || m_storeContext.removeRecurrence ||
                                !SameCachedFields(m_openRecord, CurrentTask()) ||
                                m_openRecord.Body != CurrentTask().Body;
            if (edited && m_store && m_store->FindTask(m_openOid)) {
                if (ValidRow(m_openIndex)) CopyTaskRecord(&m_visible[size_t(m_openIndex)]->record, CurrentTask());
                m_store->SaveTask(m_openOid);
                m_store->ReloadAll();
            }
        } else {
            if (!suppressNew && m_store) m_store->CreateTask();
            SetCommandBar(kListMode);
            LayoutList();
        }
        m_openOid = 0;
        m_storeContext.recurrenceEdited = false;
        // A later save of another task must not clear that task's pattern.
        m_storeContext.removeRecurrence = false;
        return TRUE;
    }
    if (m_optionView) {
        destroy(&m_optionView);
        SetCommandBar(kListMode);
        m_list.SetOptions(m_options);
        LayoutList();
        RefreshList(1);
        return TRUE;
    }
    return FALSE;
}

// Every command goes to the editor alone while it is open.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (m_editorView && m_editorView->m_hWnd) {
        m_editorView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_DBNOTIFICATION && !m_busy) {
        HandleDbNotification(pMsg);
        return TRUE;
    }
    // Changes kept while the program was busy or under a box are looked at
    // with the next message that is not the pen or a key (the pen acts on
    // the rows the person saw).
    if (m_storeChanges.Pending() && !IsInputMessage(pMsg->message)) FollowStore();
    if (pMsg->message == WM_CLOSE && pMsg->hwnd == m_hWnd) {
        m_busy = true;
        if (CloseTopView(FALSE)) {
            m_busy = false;
            return TRUE;
        }
    }
    return CFrameWnd::PreTranslateMessage(pMsg);
}

}  // namespace agendo
