// The frame's message map: the private messages of the list (and of the
// views to come), the one message other processes may send, and the
// commands of the menu bar and the toolbar.
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/res/ids.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "pim/tasks/store/texts.h"

namespace agendo {

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_SETTINGCHANGE()
    ON_MESSAGE(kMsgQuickCreate, OnQuickCreate)
    ON_MESSAGE(kMsgHeaderChoice, OnHeaderChoice)
    ON_MESSAGE(WM_USER + 4, OnIgnored)
    ON_MESSAGE(WM_USER + 23, OnIgnored)
    ON_MESSAGE(kMsgDeleteRows, OnDeleteRows)
    ON_MESSAGE(kMsgOpenCard, OnOpenCard)
    ON_MESSAGE(kMsgOpenEditor, OnOpenEditor)
    ON_MESSAGE(kMsgToggleComplete, OnToggleComplete)
    ON_MESSAGE(kMsgPickCategories, OnPickCategories)
    ON_MESSAGE(kMsgCopyRows, OnCopyRows)
    ON_MESSAGE(kMsgRecurrenceDone, OnRecurrenceDone)
    // Other processes reach the frame with this message only.
    ON_MESSAGE_EXTERNAL(kMsgReload, OnReload)
    ON_MESSAGE(WM_DBNOTIFICATION, OnDbNotification)
    ON_MESSAGE(kMsgFollowStore, OnFollowStore)
    ON_COMMAND(ID_FILTER_ALL, OnFilterAll)
    ON_COMMAND(ID_FILTER_OPEN, OnFilterOpen)
    ON_COMMAND(ID_FILTER_DONE, OnFilterDone)
    ON_UPDATE_COMMAND_UI(ID_FILTER_OPEN, OnUpdateFilterOpen)
    ON_UPDATE_COMMAND_UI(ID_FILTER_DONE, OnUpdateFilterDone)
    ON_COMMAND(ID_OPTIONS, OnOptions)
    ON_COMMAND(ID_IMPORT_TASKS, OnImportTasks)
    ON_COMMAND(ID_EXPORT_TASKS, OnExportTasks)
    ON_COMMAND(ID_SEND_INFRARED, OnSendInfrared)
    ON_COMMAND(ID_RECEIVE_INFRARED, OnReceiveInfrared)
    ON_COMMAND(ID_QUICKBAR, ToggleQuickBar)
    ON_COMMAND(ID_QUICKBAR_BUTTON, ToggleQuickBar)
    ON_UPDATE_COMMAND_UI(ID_QUICKBAR, OnUpdateQuickBar)
    ON_UPDATE_COMMAND_UI(ID_QUICKBAR_BUTTON, OnUpdateQuickBar)
    ON_COMMAND(ID_NEWTASK, OnNewTask)
END_MESSAGE_MAP()

LRESULT CMainFrame::OnQuickCreate(WPARAM importance, LPARAM subject) {
    ResetCurrentTask();
    CTaskRecord& task = CurrentTask();
    task.Subject = subject ? std::u16string(reinterpret_cast<LPCWSTR>(subject)) : std::u16string();
    task.Importance = int32_t(importance);
    if (m_store) m_store->CreateTask();
    return 0;
}

LRESULT CMainFrame::OnHeaderChoice(WPARAM code, LPARAM argument) {
    const int c = int(code);
    if (c >= 2 && c <= kFilterDone) {
        ApplyListFilter(c, reinterpret_cast<LPCWSTR>(argument));
    } else if (c >= kSortStatus && c <= kSortDue) {
        RefreshList(int(argument));
    }
    return 0;
}

// The rows given are exactly the ones deleted (the pen selects one run, but
// the keyboard can select rows apart).
LRESULT CMainFrame::OnDeleteRows(WPARAM rows, LPARAM count) {
    const int* given = reinterpret_cast<const int*>(rows);
    if (!given || count <= 0) return 0;
    std::vector<int> picked;
    for (LPARAM i = 0; i < count; ++i)
        if (ValidRow(given[i])) picked.push_back(given[i]);
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    if (picked.empty()) return 0;
    std::vector<CEOID> oids;
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
        CTaskCacheItem* item = m_visible[size_t(*it)];
        oids.push_back(item->oid);
        m_visible.erase(m_visible.begin() + *it);
        std::erase_if(m_cache, [item](const std::unique_ptr<CTaskCacheItem>& p) { return p.get() == item; });
    }
    // A close that comes while this is asked waits for the answer: the class
    // library holds it until the box is gone.
    if (AfxMessageBox(Text(IDS_DELETE_QUESTION).c_str(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES) {
        m_busy = true;
        for (size_t i = 0; i < oids.size(); ++i) {
            m_list.DeleteItem(picked[picked.size() - 1 - i]);
            if (m_store) m_store->DeleteTask(oids[i]);
        }
        m_busy = false;
    }
    RefreshTasks();
    return 0;
}

LRESULT CMainFrame::OnToggleComplete(WPARAM row, LPARAM) {
    if (!ValidRow(int(row)) || !m_store) return 0;
    CTaskCacheItem* item = m_visible[row];
    // A task another program took away meanwhile: the list shows the store.
    if (!m_store->LoadTask(item->oid)) {
        ReloadInPlace();
        return 0;
    }
    const int32_t complete = m_list.GetCheck(int(row)) ? -1 : 0;
    CurrentTask().Complete = complete;
    item->record.Complete = complete;
    m_busy = true;
    if (m_store->SaveTask(item->oid)) m_list.SetItemState(int(row), LVIS_SELECTED, LVIS_SELECTED);
    m_busy = false;
    // A completed occurrence of a recurring task is kept as a copy and the
    // task moves on to its next one: the list shows both.
    if (complete && CurrentTask().IsRecurring) ReloadInPlace();
    return 0;
}

LRESULT CMainFrame::OnCopyRows(WPARAM rows, LPARAM count) {
    const int* given = reinterpret_cast<const int*>(rows);
    if (!given || count <= 0) return 0;
    {
        CWaitCursor wait;
        m_busy = true;
        for (LPARAM i = 0; i < count; ++i) {
            if (!ValidRow(given[i]) || !m_store) continue;
            const CTaskCacheItem& item = *m_visible[size_t(given[i])];
            CopyTaskRecord(&CurrentTask(), item.record);
            CurrentTask().Body = m_store->Notes(item.oid);  // the cache keeps none
            m_store->CopyAsNewTask();
        }
        m_busy = false;
    }
    RefreshTasks();
    return 0;
}

LRESULT CMainFrame::OnRecurrenceDone(WPARAM, LPARAM) {
    CurrentTask().IsRecurring = 1;
    if (ValidRow(m_openIndex) && m_store) m_store->ComputeRecurrenceDates(m_visible[size_t(m_openIndex)]->oid);
    return 0;
}

LRESULT CMainFrame::OnReload(WPARAM, LPARAM) {
    m_busy = true;
    RefreshTasks();
    m_busy = false;
    return 0;
}

void CMainFrame::SetFilter(int code) {
    m_headerBar.m_filter = code;
    ApplyListFilter(code, nullptr);
}

void CMainFrame::OnFilterAll() { SetFilter(kFilterAll); }
void CMainFrame::OnFilterOpen() { SetFilter(kFilterOpen); }
void CMainFrame::OnFilterDone() { SetFilter(kFilterDone); }

void CMainFrame::OnUpdateFilterOpen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_headerBar.m_filter == kFilterOpen); }
void CMainFrame::OnUpdateFilterDone(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_headerBar.m_filter == kFilterDone); }

}  // namespace agendo
