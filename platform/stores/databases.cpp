// Creating, finding, describing, opening and deleting databases.
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/fault.h"
#include "platform/stores/record.h"
#include "platform/stores/seek.h"
#include "platform/stores/state.h"

namespace stores {
namespace {

// The name is stored both as written and lower-cased, in folded; kDbByName looks up the
// lower-cased form, so names match whatever their case.
constexpr const char kInsertDb[] =
    "INSERT INTO dbs(oid, name, folded, type, flags, sorts, modified) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char kDbByName[] = "SELECT oid FROM dbs WHERE folded=?1";
constexpr const char kDbRow[] = "SELECT name, type, flags, sorts, modified FROM dbs WHERE oid=?1";
constexpr const char kDbStats[] = "SELECT count(*), coalesce(sum(size), 0) FROM recs WHERE db=?1";
constexpr const char kRecordParent[] = "SELECT db FROM recs WHERE oid=?1";
// With ?2 set to 0 every type matches. Rows come in ascending oid after the last one returned, so
// each call picks up where the previous one stopped.
constexpr const char kNextDb[] = "SELECT oid FROM dbs WHERE oid>?1 AND (?2=0 OR type=?2) ORDER BY oid LIMIT 1";
constexpr const char kDeleteRecords[] = "DELETE FROM recs WHERE db=?1";
constexpr const char kDeleteDb[] = "DELETE FROM dbs WHERE oid=?1";
// Gives 0 when the change log is empty.
constexpr const char kLastSeq[] = "SELECT coalesce(max(seq), 0) FROM changes";

// Eight bytes per order: propid and then flags, both little-endian. Two orders take 16 bytes.
std::string SortsToBytes(const SORTORDERSPEC* specs, WORD n) {
    std::string out(size_t(n) * 8, '\0');
    for (size_t i = 0; i < n; ++i) {
        le::WriteU32(&out[i * 8], specs[i].propid);
        le::WriteU32(&out[i * 8 + 4], specs[i].dwFlags);
    }
    return out;
}

std::vector<SORTORDERSPEC> SortsFromBytes(const std::string& b) {
    std::vector<SORTORDERSPEC> out;
    // A trailing piece shorter than 8 bytes is ignored. The cap at CEDB_MAXSORTORDER keeps the
    // copy into rgSortSpecs in bounds.
    for (size_t i = 0; i + 8 <= b.size() && out.size() < CEDB_MAXSORTORDER; i += 8)
        out.push_back(SORTORDERSPEC{le::ReadU32(b.data() + i), le::ReadU32(b.data() + i + 4)});
    return out;
}

// The database row into *info; false when there is none.
bool ReadDbInfo(StoreFile& f, CEOID oid, CEDBASEINFO* info, std::vector<SORTORDERSPEC>* sorts, DWORD* error) {
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f.Get(kDbRow, &rc);
    if (!st) {
        *error = StoreFile::MapError(rc, false);
        return false;
    }
    st.Int(1, oid);
    rc = st.Step();
    if (rc != SQLITE_ROW) {
        *error = rc == SQLITE_DONE ? ERROR_INVALID_PARAMETER : StoreFile::MapError(rc, false);
        return false;
    }
    // Read before the info part, so a caller that wants only the sort orders (info null) still
    // gets them.
    std::vector<SORTORDERSPEC> specs = SortsFromBytes(st.ColBlob(3));
    if (info) {
        *info = CEDBASEINFO{};
        // Names are cut to 32 characters; the zeroed struct leaves the terminator in place after
        // them.
        std::u16string name = NameFromBytes(st.ColBlob(0)).substr(0, CEDB_MAXDBASENAMELEN);
        std::copy(name.begin(), name.end(), info->szDbaseName);
        info->dwFlags = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC | CEDB_VALIDMODTIME | CEDB_VALIDDBFLAGS;
        info->dwDbaseType = DWORD(st.ColInt(1));
        info->ftLastModified = timeconv::FromU64(uint64_t(st.ColInt(4)));
        info->wNumSortOrder = WORD(specs.size());
        for (size_t i = 0; i < specs.size(); ++i) info->rgSortSpecs[i] = specs[i];
    }
    if (sorts) *sorts = std::move(specs);
    return true;
}

}  // namespace

CEOID FindDatabaseByName(StoreFile& f, std::u16string_view name, DWORD* error) {
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f.Get(kDbByName, &rc);
    if (!st) {
        *error = StoreFile::MapError(rc, false);
        return 0;
    }
    // Lower-cased to match the folded column. When there is no row, the result is 0 with
    // ERROR_FILE_NOT_FOUND, which callers tell apart from other errors.
    st.Bytes(1, NameToBytes(ToLower(name)));
    rc = st.Step();
    if (rc == SQLITE_ROW) return CEOID(st.ColInt(0));
    *error = rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : StoreFile::MapError(rc, false);
    return 0;
}

}  // namespace stores

using namespace stores;

CEOID CeCreateDatabaseEx(PCEGUID guid, CEDBASEINFO* info) {
    if (!info || !(info->dwFlags & CEDB_VALIDNAME)) return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
    size_t len = 0;
    while (len <= CEDB_MAXDBASENAMELEN && info->szDbaseName[len]) ++len;
    if (len == 0 || len > CEDB_MAXDBASENAMELEN) return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
    const std::u16string name(info->szDbaseName, len);
    // Sort orders count only when CEDB_VALIDSORTSPEC is set; a count above 4 is refused.
    WORD sortCount = (info->dwFlags & CEDB_VALIDSORTSPEC) ? info->wNumSortOrder : 0;
    if (sortCount > CEDB_MAXSORTORDER) return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
    // Each sort order is checked with SortKey and refused when it gives an empty result.
    for (WORD i = 0; i < sortCount; ++i)
        if (SortKey(nullptr, info->rgSortSpecs[i]).empty()) return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
    // The fault point named db-create fails the call with ERROR_CANTWRITE before any lock is taken
    // or the store is touched.
    if (fault::Hit("db-create")) return Fail(ERROR_CANTWRITE, CEOID(0));
    std::lock_guard lock(Lock());
    DWORD err = ERROR_SUCCESS;
    auto store = StoreFor(guid, &err);
    if (!store) return Fail(err, CEOID(0));
    StoreFile& f = *store->file;
    StoreFile::Write w(f);
    if (w.rc() != SQLITE_OK) return Fail(StoreFile::MapError(w.rc(), true), CEOID(0));
    // A nonzero oid means the name is taken. ERROR_FILE_NOT_FOUND is the only result that lets
    // creation go on; any other error is passed on.
    if (FindDatabaseByName(f, name, &err)) return Fail(ERROR_ALREADY_EXISTS, CEOID(0));
    if (err != ERROR_FILE_NOT_FOUND) return Fail(err, CEOID(0));
    CEOID oid = f.NextOid(&err);
    if (!oid) return Fail(err, CEOID(0));
    int rc = SQLITE_OK;
    {
        StoreFile::Stmt st = f.Get(kInsertDb, &rc);
        if (!st) return Fail(StoreFile::MapError(rc, true), CEOID(0));
        st.Int(1, oid);
        st.Bytes(2, NameToBytes(name));
        st.Bytes(3, NameToBytes(ToLower(name)));
        // The type is taken only when CEDB_VALIDTYPE is set, else 0. Database flags are always
        // stored as 0.
        st.Int(4, (info->dwFlags & CEDB_VALIDTYPE) ? info->dwDbaseType : 0);
        st.Int(5, 0);
        st.Bytes(6, SortsToBytes(info->rgSortSpecs, sortCount));
        // The device clock is stored as a 64-bit integer, which ReadDbInfo turns back into a
        // FILETIME.
        st.Int(7, int64_t(devclock::Now()));
        rc = st.Step();
        if (rc != SQLITE_DONE) return Fail(StoreFile::MapError(rc, true), CEOID(0));
    }
    rc = w.Commit();
    if (rc != SQLITE_OK) return Fail(StoreFile::MapError(rc, true), CEOID(0));
    return oid;
}

BOOL CeDeleteDatabaseEx(PCEGUID guid, CEOID oid) {
    std::lock_guard lock(Lock());
    DWORD err = ERROR_SUCCESS;
    auto store = StoreFor(guid, &err);
    if (!store) return Fail(err, FALSE);
    StoreFile& f = *store->file;
    StoreFile::Write w(f);
    if (w.rc() != SQLITE_OK) return Fail(StoreFile::MapError(w.rc(), true), FALSE);
    // Checks first that the database exists: an unknown oid fails with ERROR_INVALID_PARAMETER
    // before anything is deleted.
    if (!ReadDbInfo(f, oid, nullptr, nullptr, &err)) return Fail(err, FALSE);
    f.ForgetDatabases();
    // The records go first, then the database row, and the change is logged before the same write
    // commits.
    for (const char* sql : {kDeleteRecords, kDeleteDb}) {
        int rc = SQLITE_OK;
        StoreFile::Stmt st = f.Get(sql, &rc);
        if (!st) return Fail(StoreFile::MapError(rc, true), FALSE);
        st.Int(1, oid);
        rc = st.Step();
        if (rc != SQLITE_DONE) return Fail(StoreFile::MapError(rc, true), FALSE);
    }
    int rc = f.LogChange(oid, DB_CEOID_DATABASE_DELETED, oid, 0);
    if (rc != SQLITE_OK) return Fail(StoreFile::MapError(rc, true), FALSE);
    rc = w.Commit();
    return rc == SQLITE_OK ? TRUE : Fail(StoreFile::MapError(rc, true), FALSE);
}

HANDLE CeFindFirstDatabaseEx(PCEGUID guid, DWORD dbType) {
    std::lock_guard lock(Lock());
    DWORD err = ERROR_SUCCESS;
    auto store = StoreFor(guid, &err);
    if (!store) return Fail(err, INVALID_HANDLE_VALUE);
    // Nothing is queried yet: the handle only holds the store and the type filter, and the first
    // row is read by CeFindNextDatabaseEx.
    auto find = std::make_shared<DbFind>();
    find->store = store;
    find->type = dbType;
    return kernel::InsertObject(find);
}

CEOID CeFindNextDatabaseEx(HANDLE enumeration, PCEGUID guid) {
    auto find = kernel::Lookup<DbFind>(enumeration, kernel::ObjectKind::DatabaseFind);
    // An unknown handle returns 0 without this function calling Fail.
    if (!find) return 0;
    std::lock_guard lock(Lock());
    // A store that was unmounted after the search began fails with ERROR_INVALID_HANDLE.
    if (find->store->detached) return Fail(ERROR_INVALID_HANDLE, CEOID(0));
    StoreFile& f = *find->store->file;
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f.Get(kNextDb, &rc);
    if (!st) return Fail(StoreFile::MapError(rc, false), CEOID(0));
    st.Int(1, find->last);
    st.Int(2, find->type);
    rc = st.Step();
    if (rc != SQLITE_ROW)
        return Fail(rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : StoreFile::MapError(rc, false), CEOID(0));
    // Saved so that the next call continues after this oid; at the end the call fails with
    // ERROR_NO_MORE_ITEMS.
    find->last = CEOID(st.ColInt(0));
    if (guid) *guid = find->store->guid;
    return find->last;
}

BOOL CeOidGetInfoEx(PCEGUID guid, CEOID oid, CEOIDINFO* info) {
    if (!info || !oid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard lock(Lock());
    DWORD err = ERROR_SUCCESS;
    auto store = StoreFor(guid, &err);
    if (!store) return Fail(err, FALSE);
    StoreFile& f = *store->file;
    *info = CEOIDINFO{};
    // The oid is tried as a database first. Its record count and size come from kDbStats, which
    // gives 0 and 0 for an empty database.
    if (ReadDbInfo(f, oid, &info->infDatabase, nullptr, &err)) {
        int rc = SQLITE_OK;
        StoreFile::Stmt st = f.Get(kDbStats, &rc);
        if (!st) return Fail(StoreFile::MapError(rc, false), FALSE);
        st.Int(1, oid);
        rc = st.Step();
        if (rc != SQLITE_ROW) return Fail(StoreFile::MapError(rc, false), FALSE);
        info->wObjType = OBJTYPE_DATABASE;
        info->infDatabase.wNumRecords = DWORD(st.ColInt(0));
        // The byte sum is clamped to 0xFFFFFFFF so that it fits the 32-bit dwSize.
        info->infDatabase.dwSize = DWORD(std::min<int64_t>(st.ColInt(1), 0xFFFFFFFF));
        return TRUE;
    }
    // Only ERROR_INVALID_PARAMETER, meaning no such database, goes on to look for a record; other
    // errors fail the call.
    if (err != ERROR_INVALID_PARAMETER) return Fail(err, FALSE);
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f.Get(kRecordParent, &rc);
    if (!st) return Fail(StoreFile::MapError(rc, false), FALSE);
    st.Int(1, oid);
    rc = st.Step();
    if (rc != SQLITE_ROW)
        return Fail(rc == SQLITE_DONE ? ERROR_INVALID_PARAMETER : StoreFile::MapError(rc, false), FALSE);
    info->wObjType = OBJTYPE_RECORD;
    info->infRecord.oidParent = CEOID(st.ColInt(0));
    return TRUE;
}

HANDLE CeOpenDatabaseEx(PCEGUID guid, PCEOID oid, LPCWSTR name, CEPROPID propid, DWORD flags,
                        CENOTIFYREQUEST* request) {
    if (!oid || (!*oid && !name)) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    // A dwSize of 20 is accepted as well as the full size of the struct; a request without a
    // window is refused.
    if (request && (!request->hwnd || (request->dwSize != 20 && request->dwSize != sizeof(CENOTIFYREQUEST))))
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (fault::Hit("db-open")) return Fail(ERROR_CANTOPEN, INVALID_HANDLE_VALUE);
    std::lock_guard lock(Lock());
    DWORD err = ERROR_SUCCESS;
    auto store = StoreFor(guid, &err);
    if (!store) return Fail(err, INVALID_HANDLE_VALUE);
    StoreFile& f = *store->file;
    if (!*oid) {
        *oid = FindDatabaseByName(f, name, &err);
        if (!*oid) return Fail(err, INVALID_HANDLE_VALUE);
    }
    auto h = std::make_shared<DbHandle>();
    if (!ReadDbInfo(f, *oid, nullptr, &h->sorts, &err)) return Fail(err, INVALID_HANDLE_VALUE);
    // A nonzero propid must match one of the database's sort orders, otherwise the open fails with
    // ERROR_INVALID_PARAMETER.
    if (propid) {
        for (size_t i = 0; i < h->sorts.size(); ++i)
            if (h->sorts[i].propid == propid) h->sort = int(i);
        if (h->sort < 0) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    h->store = store;
    h->db = *oid;
    h->autoIncrement = flags & CEDB_AUTOINCREMENT;
    h->origin = NewOrigin();
    if (request) {
        int rc = SQLITE_OK;
        // Reads the highest change number now, so the handle's notifications start after the
        // changes already committed. If Get fails, rc keeps its error. A step that maps to no
        // error code becomes ERROR_CANTREAD.
        StoreFile::Stmt st = f.Get(kLastSeq, &rc);
        if (st) rc = st.Step();
        if (rc != SQLITE_ROW) {
            const DWORD readError = StoreFile::MapError(rc, false);
            return Fail(readError ? readError : ERROR_CANTREAD, INVALID_HANDLE_VALUE);
        }
        h->seenSeq = st.ColInt(0);
        h->request = *request;
    }
    // The handle is placed on its first record before it is published. Watch runs only after the
    // handle has been inserted.
    SeekFirst(f, *h);
    HANDLE out = kernel::InsertObject(h);
    if (request) Watch(h);
    return out;
}
