// Following what other programs do to the contacts store. The frame watches
// the contacts database; every change another handle makes is kept and,
// once no box or menu is up, looked at: when the store no longer holds what
// the list shows (contacts added, deleted or renamed elsewhere, or a restore
// that gave them new ids), the list is read again in place. Addrix's own
// writes come back here too, and pass: the store holds what the list shows.
#include <algorithm>

#include "pim/contacts/program/main_frame.h"
#include "pim/widgets/list_place.h"
#include "platform/classlib/app.h"
#include "platform/stores/poom.h"

namespace addrix {
namespace {

constexpr DWORD kNotifyParam = 10002;

}  // namespace

// Without the watch the program runs on as before: nothing to say.
void CMainFrame::WatchContactDatabase() {
    m_notifyRequest = CENOTIFYREQUEST{sizeof(CENOTIFYREQUEST), m_hWnd, CEDB_EXNOTIFICATION, nullptr, kNotifyParam};
    bool found = false;
    HANDLE db = pim::OpenWatchedDatabase(poom::kContactDatabase, &m_notifyRequest, &found);
    if (db != INVALID_HANDLE_VALUE) m_contactDatabase = db;
}

LRESULT CMainFrame::OnDbNotification(WPARAM, LPARAM notification) {
    if (m_storeChanges.Note(&m_notifyRequest, reinterpret_cast<CENOTIFICATION*>(notification)))
        PostMessage(kMsgFollowStore);
    return 0;
}

LRESULT CMainFrame::OnFollowStore(WPARAM, LPARAM) {
    FollowStore();
    return 0;
}

void CMainFrame::FollowStore() {
    CWinApp* app = AfxGetApp();
    if (!m_storeChanges.Pending() || (app && app->InModalLoop()) || !m_pStore) return;
    bool everything = false;
    const std::vector<pim::StoreChange> changes = m_storeChanges.Take(&everything);
    if (everything ||
        std::any_of(changes.begin(), changes.end(), [this](const pim::StoreChange& c) { return StoreDiffers(c); }))
        ReloadInPlace();
}

bool CMainFrame::StoreDiffers(const pim::StoreChange& change) const {
    auto at = std::find_if(m_rows.begin(), m_rows.end(),
                           [&](const CContactRow& row) { return ParseOid(row.oid) == change.oid; });
    const CContactRow* shown = at == m_rows.end() ? nullptr : &*at;
    if (change.type == DB_CEOID_RECORD_DELETED) return shown != nullptr;
    CContactRow stored;
    const bool listed = m_pStore->RowOf(change.oid, m_layout, &stored);
    if (!listed || !shown) return listed != (shown != nullptr);
    return stored.first != shown->first || stored.second != shown->second;
}

void CMainFrame::ReloadInPlace() {
    const pim::RowKey oidOf = [this](int row) {
        std::optional<CEOID> oid;
        if (row >= 0 && size_t(row) < m_rows.size()) oid = ParseOid(m_rows[size_t(row)].oid);
        return oid ? DWORD(*oid) : DWORD(0);
    };
    const pim::ListPlace place = pim::RememberPlace(m_list.m_hWnd, oidOf);
    const DWORD opened = m_list.m_rowLastOpened >= 0 ? oidOf(m_list.m_rowLastOpened) : 0;
    if (m_pStore->m_searching) SearchContacts(m_pStore->m_searchText);
    else RefillContactList();
    pim::RestorePlace(m_list.m_hWnd, place, oidOf);
    // The card or the editor saves to the contact it was opened on.
    if (m_list.m_rowLastOpened >= 0) {
        m_list.m_rowLastOpened = -1;
        for (size_t i = 0; opened && i < m_rows.size(); ++i)
            if (oidOf(int(i)) == opened) m_list.m_rowLastOpened = int(i);
    }
    m_storeChanges.Clear();
}

}  // namespace addrix
