#include "pim/common/store_watch.h"

#include <string>
#include <utility>

namespace pim {

HANDLE OpenWatchedDatabase(std::u16string_view name, CENOTIFYREQUEST* request, bool* found) {
    CEGUID store{};
    CREATE_SYSTEMGUID(&store);
    // The store looks the name up itself: walking the databases and asking
    // each one's details would count every record's size on the way.
    const std::u16string terminated(name);
    CEOID oid = 0;
    HANDLE db = CeOpenDatabaseEx(&store, &oid, terminated.c_str(), 0, CEDB_AUTOINCREMENT, request);
    if (db && db != INVALID_HANDLE_VALUE) {
        *found = true;
        return db;
    }
    *found = GetLastError() != ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
}

bool StoreChanges::Note(CENOTIFYREQUEST* request, CENOTIFICATION* note) {
    if (!note) return false;
    const bool first = !pending_;
    pending_ = true;
    // The database's own oid stands for many changes at once (a batch).
    if (note->uType == DB_CEOID_DATABASE_DELETED || note->oid == note->oidParent || kept_.size() >= kMaxKept)
        everything_ = true;
    else if (!everything_) kept_.push_back({note->uType, note->oid});
    CeFreeNotification(request, note);
    return first;
}

std::vector<StoreChange> StoreChanges::Take(bool* everything) {
    *everything = std::exchange(everything_, false);
    pending_ = false;
    std::vector<StoreChange> out = std::move(kept_);
    kept_.clear();
    return out;
}

void StoreChanges::Clear() {
    bool everything = false;
    Take(&everything);
}

}  // namespace pim
