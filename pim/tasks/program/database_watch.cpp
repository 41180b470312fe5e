// Watching the tasks database. A change another handle makes to the task
// being edited closes its editor (which saves it while it still exists); the
// card of a task another handle deleted closes.
// Every change is kept, and looked at once the program is free (not writing
// to the store, no box or menu up): when the store no longer holds what the
// list shows (another program added, deleted or renamed tasks, or a restore
// gave them new ids), the list is read again in place. The program's own
// writes come back here too, and pass: the store holds what the list shows.
#include <algorithm>

#include "pim/tasks/program/main_frame.h"
#include "platform/classlib/app.h"
#include "platform/stores/poom.h"
#include "pim/tasks/store/texts.h"
#include "pim/tasks/res/ids.h"

namespace agendo {
namespace {

constexpr DWORD kNotifyParam = 10001;
constexpr DWORD kNotifyRequestSize = 20;

}  // namespace

void CMainFrame::WatchTaskDatabase() {
    CloseTaskDatabase();
    m_notifyRequest = CENOTIFYREQUEST{kNotifyRequestSize, m_hWnd, CEDB_EXNOTIFICATION, nullptr, kNotifyParam};
    bool found = false;
    HANDLE db = pim::OpenWatchedDatabase(poom::kTaskDatabase, &m_notifyRequest, &found);
    if (db != INVALID_HANDLE_VALUE) m_taskDatabase = db;
    else if (found) AfxMessageBox(Text(IDS_OPEN_DATABASE_FAILED).c_str(), MB_OK);
}

void CMainFrame::CloseTaskDatabase() {
    if (m_taskDatabase) CloseHandle(m_taskDatabase);
    m_taskDatabase = nullptr;
}

void CMainFrame::HandleDbNotification(MSG* pMsg) {
    auto* note = reinterpret_cast<CENOTIFICATION*>(pMsg->lParam);
    // A change of the database itself stands for many tasks at once, the
    // edited one perhaps among them.
    if (note && (note->uType == DB_CEOID_RECORD_DELETED || note->uType == DB_CEOID_CHANGED) && m_editingExisting &&
        (note->oid == m_openOid || note->oid == note->oidParent)) {
        while (m_editorView && CloseTopView(TRUE)) {}
    }
    NoteStoreChange(note);
}

void CMainFrame::NoteStoreChange(CENOTIFICATION* note) {
    if (m_storeChanges.Note(&m_notifyRequest, note) && m_hWnd) PostMessage(kMsgFollowStore);
}

// A notification that arrived while the program itself was writing: the
// editor is left alone, the change kept for later.
LRESULT CMainFrame::OnDbNotification(WPARAM, LPARAM notification) {
    NoteStoreChange(reinterpret_cast<CENOTIFICATION*>(notification));
    return 0;
}

LRESULT CMainFrame::OnFollowStore(WPARAM, LPARAM) {
    FollowStore();
    return 0;
}

bool CMainFrame::FreeToFollow() const {
    CWinApp* app = AfxGetApp();
    return !m_busy && !(app && app->InModalLoop());
}

void CMainFrame::FollowStore() {
    if (!m_storeChanges.Pending() || !FreeToFollow() || !m_store) return;
    bool everything = false;
    const std::vector<pim::StoreChange> changes = m_storeChanges.Take(&everything);
    // The card of a task that went (another program deleted it) goes too.
    const bool aboutCard = everything || std::any_of(changes.begin(), changes.end(),
                                                     [this](const pim::StoreChange& c) { return c.oid == m_openOid; });
    if (m_cardView && m_openOid && aboutCard && !m_store->FindTask(m_openOid)) {
        CloseTopView(TRUE);
        m_openOid = 0;
        m_openIndex = -1;
    }
    if (everything ||
        std::any_of(changes.begin(), changes.end(), [this](const pim::StoreChange& c) { return StoreDiffers(c); }))
        ReloadInPlace();
}

CTaskCacheItem* CMainFrame::CachedTask(CEOID oid) const {
    for (const auto& item : m_cache)
        if (item->oid == oid) return item.get();
    return nullptr;
}

bool CMainFrame::StoreDiffers(const pim::StoreChange& change) {
    const CTaskCacheItem* cached = CachedTask(change.oid);
    if (change.type == DB_CEOID_RECORD_DELETED) return cached != nullptr;
    return m_store->DiffersFrom(change.oid, cached);
}

}  // namespace agendo
