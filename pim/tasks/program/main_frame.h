// CMainFrame: Agendo's one frame. It builds the main screen (command bar,
// list header bar, task list), owns the task cache, the visible list and the
// store, relays the private messages by which the list and (later) the views
// over it talk, closes the top-most view on WM_CLOSE, and watches the tasks
// database for changes to the task being edited.
#pragma once
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "pim/common/import_progress.h"
#include "pim/common/store_watch.h"
#include "pim/tasks/list/list_header_bar.h"
#include "pim/tasks/list/quick_bar.h"
#include "pim/tasks/list/task_list.h"
#include "pim/tasks/store/task_store.h"
#include "platform/classlib/bars.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/frame.h"

namespace agendo {

// Command-bar modes.
constexpr int kListMode = 0;
constexpr int kEditMode = 1;

// Child window ids.
constexpr UINT kHeaderBarId = 130;
constexpr UINT kTaskListId = 1002;
// Views over the list cover the frame below this band.
constexpr int kViewBandHeight = 26;

// The frame's reminder to itself to look at the store's changes (private:
// no other window sends it).
constexpr UINT kMsgFollowStore = WM_APP + 1;

constexpr char16_t kFrameClass[] = u"YORVO_TASK";

// The pixels a row gives its subject: 180 on the handheld's 240-pixel
// screen, and every pixel a wider screen adds.
int SubjectWidth();

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // ---- State the list and the store work on ----
    TaskCache m_cache;
    VisibleList m_visible;
    std::vector<std::u16string> m_categories;
    StoreContext m_storeContext;  // reminder sound and the recurrence flags
    DWORD m_options = 0;
    bool m_busy = false;
    int m_openIndex = -1;
    CEOID m_openOid = 0;
    bool m_editingExisting = false;
    CTaskRecord m_openRecord;  // the stored task as the editor opened on it
    // A file import that runs from the frame's timer, and its progress over
    // the list, which a receive shows too (tests look at it as it is shown).
    pim::FileImport m_import;
    bool m_quickBarShown = false;

    CCeCommandBar m_commandBar;
    CListHeaderBar m_headerBar;
    int m_laidOutWidth = 0;  // the frame's width the bars and the list were laid out for
    CQuickBar m_quickBar;
    CMyEntry m_list;
    std::unique_ptr<CTaskStore> m_store;
    // The views that lie over the list (the card, the editor, the category
    // picker and the options come with their own screens); null while closed.
    CWnd* m_cardView = nullptr;
    CWnd* m_editorView = nullptr;
    CWnd* m_categoryPicker = nullptr;
    CWnd* m_optionView = nullptr;

    CRect m_headerRect, m_quickBarRect, m_listRect;
    HFONT m_font = nullptr;
    HANDLE m_taskDatabase = nullptr;
    CENOTIFYREQUEST m_notifyRequest{};
    // Changes other handles made to the tasks database, not yet looked at.
    pim::StoreChanges m_storeChanges;
    // What the list shows: the filter last applied (RebuildVisibleList and a
    // reload show all tasks) and the direction of the last sort.
    int m_shownFilter = kFilterAll;
    std::u16string m_shownCategory;
    int m_shownDirection = 1;

    // ---- Operations ----
    void RefreshTasks();
    void RebuildVisibleList();
    void RefreshList(int direction);
    void FillList();
    // A row's text: the subject cut to SubjectWidth() in the rows' font
    // (selected into `surface`), and the dates under it when they are shown.
    std::u16string RowText(HDC surface, const CTaskRecord& record) const;
    // The shown rows' texts cut again to the screen's present width.
    void RefitRows();
    void MergeTaskCategories(const std::u16string& categories);
    BOOL SetCommandBar(int mode);
    BOOL CloseTopView(BOOL suppressNew);
    void LayoutList();
    void WatchTaskDatabase();
    void CloseTaskDatabase();
    // Filters the list as the header bar or a toolbar button asks.
    void ApplyListFilter(int code, LPCWSTR category);
    // Looks at the store's changes when the program is free to: when the
    // store no longer holds what the list shows, ReloadInPlace.
    void FollowStore();
    // The list read again from the store, keeping its filter, its order,
    // its selected rows and its top row where those tasks still exist.
    void ReloadInPlace();
    // The list's bottom edge for the input panel as it is now.
    int PanelBottom() const;
    // Where the views over the list go: the client area below the band.
    CRect ViewRect() const;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSettingChange(UINT uFlags, LPCWSTR lpszSection);

    LRESULT OnQuickCreate(WPARAM importance, LPARAM subject);
    LRESULT OnHeaderChoice(WPARAM code, LPARAM argument);
    LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    LRESULT OnDeleteRows(WPARAM rows, LPARAM count);
    LRESULT OnOpenCard(WPARAM row, LPARAM);
    LRESULT OnOpenEditor(WPARAM notesPage, LPARAM);
    LRESULT OnToggleComplete(WPARAM row, LPARAM);
    LRESULT OnPickCategories(WPARAM, LPARAM);
    LRESULT OnCopyRows(WPARAM rows, LPARAM count);
    LRESULT OnRecurrenceDone(WPARAM, LPARAM);
    LRESULT OnReload(WPARAM, LPARAM);
    LRESULT OnDbNotification(WPARAM, LPARAM notification);
    LRESULT OnFollowStore(WPARAM, LPARAM);

    void OnFilterAll();
    void OnFilterOpen();
    void OnFilterDone();
    void OnUpdateFilterOpen(CCmdUI* pCmdUI);
    void OnUpdateFilterDone(CCmdUI* pCmdUI);
    void OnOptions();
    // Tasks in and out as .ics files, everything beamed out, and beamed
    // items in (file_commands.cpp).
    void OnImportTasks();
    void OnExportTasks();
    void OnSendInfrared();
    void OnReceiveInfrared();
    void ShowReceiveProgress(size_t done, size_t total);
    void EndReceiveProgress();
    // Between a receive's slices of work: what waits in the queue runs, so
    // the window paints, but for the pen and keys; a command or a close
    // waits for the end, and the end of the program too.
    void RunWaitingMessages();
    std::vector<MSG> m_afterReceive;
    std::optional<int> m_quitAfterReceive;
    void ToggleQuickBar();
    void OnUpdateQuickBar(CCmdUI* pCmdUI);
    void OnNewTask();
    // The task editor over the list: on the current task, a stored one
    // (`existing`) or a new one; `notesPage` opens it on the notes.
    BOOL OpenEditor(bool existing, bool notesPage);

    DECLARE_MESSAGE_MAP()

private:
    // What the task list is handed at creation: the visible list and the
    // frame's part of a filter.
    TaskListHost ListHost();
    bool ValidRow(int row) const { return row >= 0 && size_t(row) < m_visible.size(); }
    void SetFilter(int code);
    void HandleDbNotification(MSG* pMsg);
    void NoteStoreChange(CENOTIFICATION* note);
    // Not writing to the store and no box or menu up.
    bool FreeToFollow() const;
    bool StoreDiffers(const pim::StoreChange& change);
    CTaskCacheItem* CachedTask(CEOID oid) const;
};

// The program's frame, or null when there is none.
CMainFrame* GetMainFrame();

}  // namespace agendo
