// Watching the tasks database: changes other handles make to the task being
// edited close its editor (which saves it while it still exists).
#include "pim/tasks/program/main_frame.h"
#include "platform/classlib/app.h"
#include "platform/stores/poom.h"

namespace agendo {
namespace {

constexpr DWORD kNotifyParam = 10001;
constexpr DWORD kNotifyRequestSize = 20;

}  // namespace

void CMainFrame::WatchTaskDatabase() {
    CloseTaskDatabase();
    m_notifyRequest = CENOTIFYREQUEST{kNotifyRequestSize, m_hWnd, CEDB_EXNOTIFICATION, nullptr, kNotifyParam};
    CEGUID store{};
    CREATE_SYSTEMGUID(&store);
    HANDLE walk = CeFindFirstDatabaseEx(&store, 0);
    if (walk == INVALID_HANDLE_VALUE || !walk) return;
    for (CEOID oid; (oid = CeFindNextDatabaseEx(walk, &store)) != 0;) {
        CEOIDINFO info{};
        if (!CeOidGetInfoEx(&store, oid, &info) || info.wObjType != OBJTYPE_DATABASE) continue;
        if (std::u16string_view(info.infDatabase.szDbaseName) != poom::kTaskDatabase) continue;
        CEOID open = oid;
        HANDLE db = CeOpenDatabaseEx(&store, &open, nullptr, 0, CEDB_AUTOINCREMENT, &m_notifyRequest);
        if (db == INVALID_HANDLE_VALUE || !db)
            AfxMessageBox(kOpenDatabaseFailed, MB_OK);
        else
            m_taskDatabase = db;
        break;
    }
    CloseHandle(walk);
}

void CMainFrame::CloseTaskDatabase() {
    if (m_taskDatabase) CloseHandle(m_taskDatabase);
    m_taskDatabase = nullptr;
}

void CMainFrame::HandleDbNotification(MSG* pMsg) {
    auto* note = reinterpret_cast<CENOTIFICATION*>(pMsg->lParam);
    if (note && (note->uType == DB_CEOID_RECORD_DELETED || note->uType == DB_CEOID_CHANGED) && m_editingExisting &&
        note->oid == m_openOid) {
        while (m_editorView && CloseTopView(TRUE)) {
        }
    }
    if (note) CeFreeNotification(&m_notifyRequest, note);
}

// A notification that arrived while the program itself was writing: nothing
// to act on, but its record is released.
LRESULT CMainFrame::OnDbNotification(WPARAM, LPARAM notification) {
    if (notification) CeFreeNotification(&m_notifyRequest, reinterpret_cast<CENOTIFICATION*>(notification));
    return 0;
}

}  // namespace agendo
