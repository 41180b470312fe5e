#include "pim/common/store_watch.h"

#include <utility>

namespace pim {

HANDLE OpenWatchedDatabase(std::u16string_view name, CENOTIFYREQUEST* request, bool* found) {
    *found = false;
    CEGUID store{};
    CREATE_SYSTEMGUID(&store);
    HANDLE walk = CeFindFirstDatabaseEx(&store, 0);
    if (walk == INVALID_HANDLE_VALUE || !walk) return INVALID_HANDLE_VALUE;
    HANDLE db = INVALID_HANDLE_VALUE;
    for (CEOID oid; (oid = CeFindNextDatabaseEx(walk, &store)) != 0;) {
        CEOIDINFO info{};
        if (!CeOidGetInfoEx(&store, oid, &info) || info.wObjType != OBJTYPE_DATABASE) continue;
        if (std::u16string_view(info.infDatabase.szDbaseName) != name) continue;
        *found = true;
        CEOID open = oid;
        db = CeOpenDatabaseEx(&store, &open, nullptr, 0, CEDB_AUTOINCREMENT, request);
        if (!db) db = INVALID_HANDLE_VALUE;
        break;
    }
    CloseHandle(walk);
    return db;
}

bool StoreChanges::Note(CENOTIFYREQUEST* request, CENOTIFICATION* note) {
    if (!note) return false;
    const bool first = !pending_;
    pending_ = true;
    if (note->uType == DB_CEOID_DATABASE_DELETED || kept_.size() >= kMaxKept)
        everything_ = true;
    else if (!everything_)
        kept_.push_back({note->uType, note->oid});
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
