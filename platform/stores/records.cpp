// Seeking, reading, writing and deleting records through a database handle.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "platform/kernel/fault.h"
#include "platform/kernel/memory.h"
#include "platform/stores/access.h"
#include "platform/stores/record.h"
#include "platform/stores/seek.h"

namespace stores {
namespace {

// The walking statements for one order; K is the order's key column ("oid"
// for oid order, where the key parameter is bound to the oid). Each says the
// key is not null, so that the order's index (which holds only the records
// with a key) serves it.
struct OrderSql {
    // first and last take ?2 as a count of records to skip from either end. after and before take
    // the current (key, oid) as ?2, ?3 and a skip count as ?4, so the oid breaks ties between
    // equal keys and every row has one place in the order. The value lookups take a key in ?2, and
    // nextEqual also takes the current oid in ?3.
    std::string first, last, after, before, byOid, countBefore, firstEqual, nextEqual, greaterEqual, smaller;
};

// Replaces every capital K in the template with the column name, searching from the start each
// time. This ends because the names are lower case, and it needs templates whose SQL words hold no
// capital K. For oid order the tuple test becomes (oid, oid) > (?2, ?3), which BindKey meets by
// binding the oid as the key.
std::string Fill(std::string t, const std::string& k) {
    for (size_t at; (at = t.find('K')) != std::string::npos;) t.replace(at, 1, k);
    return t;
}

const OrderSql& OrderFor(int sort) {
    // Built once, on the first call, as a function-local static. Slot 0 is oid order and slots 1
    // to 4 are the stored sort-key columns k0 to k3.
    static const std::array<OrderSql, 5> orders = [] {
        std::array<OrderSql, 5> out;
        const char* keys[] = {"oid", "k0", "k1", "k2", "k3"};
        for (int i = 0; i < 5; ++i) {
            const std::string k = keys[i];
            OrderSql& o = out[size_t(i)];
            o.first =
                Fill("SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL ORDER BY K, oid LIMIT 1 OFFSET ?2", k);
            o.last = Fill(
                "SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL ORDER BY K DESC, oid DESC LIMIT 1 OFFSET ?2", k);
            o.after = Fill(
                "SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL AND (K, oid) > (?2, ?3) ORDER BY K, oid LIMIT 1 "
                "OFFSET ?4",
                k);
            o.before = Fill(
                "SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL AND (K, oid) < (?2, ?3) ORDER BY K DESC, oid "
                "DESC LIMIT 1 OFFSET "
                "?4",
                k);
            o.byOid = Fill("SELECT oid, K FROM recs WHERE db=?1 AND oid=?2", k);
            o.countBefore = Fill("SELECT count(*) FROM recs WHERE db=?1 AND K IS NOT NULL AND (K, oid) < (?2, ?3)", k);
            o.firstEqual =
                Fill("SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL AND K=?2 ORDER BY K, oid LIMIT 1", k);
            o.nextEqual = Fill(
                "SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL AND K=?2 AND oid>?3 ORDER BY oid LIMIT 1", k);
            o.greaterEqual =
                Fill("SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL AND K>=?2 ORDER BY K, oid LIMIT 1", k);
            o.smaller = Fill(
                "SELECT oid, K FROM recs WHERE db=?1 AND K IS NOT NULL AND K<?2 ORDER BY K DESC, oid DESC LIMIT 1", k);
        }
        return out;
    }();
    const int slot = sort + 1;  // oid order (-1) first
    assert(slot >= 0 && size_t(slot) < orders.size());
    return orders[size_t(slot)];
}

// In oid order the key column is the oid itself, so the oid is bound as an integer. Otherwise the
// stored sort-key bytes are bound, and they compare as blobs.
void BindKey(StoreFile::Stmt& st, int i, const DbHandle& h, const std::string& key, CEOID oid) {
    if (h.sort < 0) st.Int(i, oid);
    else st.Bytes(i, key);
}

// Runs a walking statement; on a row, moves the handle there. The fault
// point "seek" fails it as an unreadable file would.
bool Land(StoreFile::Stmt& st, DbHandle& h, DWORD* error) {
    // Checked before the statement runs, so a hit leaves the handle where it was.
    if (fault::Hit("seek")) {
        *error = ERROR_CANTREAD;
        return false;
    }
    int rc = st.Step();
    // Running out of rows is the end of the walk, reported as ERROR_NO_MORE_ITEMS; any other code
    // is mapped as a read failure. The handle is untouched on both paths.
    if (rc != SQLITE_ROW) {
        *error = rc == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : StoreFile::MapError(rc, false);
        return false;
    }
    h.current = CEOID(st.ColInt(0));
    // In oid order column 1 repeats the oid, so no key bytes are kept and BindKey uses the oid
    // instead.
    h.currentKey = h.sort < 0 ? std::string() : st.ColBlob(1);
    h.walkError = ERROR_SUCCESS;
    return true;
}

// After a walk that found no record: the end, or a failure the next read reports.
void NoRecord(DbHandle& h, DWORD error) {
    h.current = 0;
    h.currentKey.clear();
    // Only a real failure is kept; reaching the end leaves ERROR_SUCCESS, so a later read with no
    // current record reports ERROR_NO_MORE_ITEMS rather than a stale failure.
    h.walkError = error == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : error;
}

// Every record statement matches both oid and db, so an oid from another database in the same file
// counts as absent.
constexpr const char kRecord[] = "SELECT props FROM recs WHERE oid=?1 AND db=?2";
constexpr const char kInsertRecord[] =
    "INSERT INTO recs(oid, db, props, size, k0, k1, k2, k3) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char kUpdateRecord[] =
    "UPDATE recs SET props=?3, size=?4, k0=?5, k1=?6, k2=?7, k3=?8 WHERE oid=?1 AND db=?2";
constexpr const char kDeleteRecord[] = "DELETE FROM recs WHERE oid=?1 AND db=?2";
constexpr const char kDbExists[] = "SELECT 1 FROM dbs WHERE oid=?1";
constexpr const char kAllInOidOrder[] = "SELECT oid, props FROM recs WHERE db=?1 ORDER BY oid";
constexpr const char kCount[] = "SELECT count(*) FROM recs WHERE db=?1";

// The record's image, decoded; nullopt with *error.
std::optional<Record> LoadRecord(StoreFile& f, CEOID db, CEOID oid, DWORD* error) {
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f.Get(kRecord, &rc);
    if (!st) {
        *error = StoreFile::MapError(rc, false);
        return std::nullopt;
    }
    st.Int(1, oid);
    st.Int(2, db);
    rc = st.Step();
    // No row means the record is not in this database, which callers see as
    // ERROR_INVALID_PARAMETER.
    if (rc != SQLITE_ROW) {
        *error = rc == SQLITE_DONE ? ERROR_INVALID_PARAMETER : StoreFile::MapError(rc, false);
        return std::nullopt;
    }
    const void* p = sqlite3_column_blob(st.get(), 0);
    int n = sqlite3_column_bytes(st.get(), 0);
    // The byte count is clamped to zero before decoding, and a failed decode becomes
    // ERROR_INVALID_DATA.
    auto rec = Decode(p, size_t(n > 0 ? n : 0));
    if (!rec) *error = ERROR_INVALID_DATA;
    return rec;
}

bool DbExists(StoreFile& f, CEOID db, DWORD* error) {
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f.Get(kDbExists, &rc);
    if (!st) {
        *error = StoreFile::MapError(rc, false);
        return false;
    }
    st.Int(1, db);
    rc = st.Step();
    // A missing row means the handle's database is no longer in the file, reported as
    // ERROR_INVALID_HANDLE.
    if (rc == SQLITE_ROW) return true;
    *error = rc == SQLITE_DONE ? ERROR_INVALID_HANDLE : StoreFile::MapError(rc, false);
    return false;
}

// DbExists inside a write, once for a run of writes to one database in a
// transaction of many.
bool KnownDatabase(StoreFile& f, CEOID db, DWORD* error) {
    // Only a database the file has not yet noted costs a query; one found to exist is noted so
    // later writes skip the query.
    if (f.KnownDatabase(db)) return true;
    if (!DbExists(f, db, error)) return false;
    f.NoteDatabase(db);
    return true;
}

std::shared_ptr<DbHandle> HandleOf(HANDLE db) { return kernel::Lookup<DbHandle>(db, kernel::ObjectKind::Database); }

}  // namespace

// Skips none, so the handle lands on the first record of its order. An empty database or a failed
// query leaves it with no current record through NoRecord.
void SeekFirst(StoreFile& f, DbHandle& h) {
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f.Get(OrderFor(h.sort).first.c_str(), &rc);
    if (!st) return NoRecord(h, StoreFile::MapError(rc, false));
    st.Int(1, h.db);
    st.Int(2, 0);
    DWORD error = ERROR_SUCCESS;
    if (!Land(st, h, &error)) NoRecord(h, error);
}

bool Step(StoreFile& f, DbHandle& h, int64_t n, DWORD* error) {
    const OrderSql& o = OrderFor(h.sort);
    int rc = SQLITE_OK;
    // A zero step queries the current oid again, refreshing its key or failing if the record has
    // gone. A nonzero step with no current record fails at once with the preset
    // ERROR_NO_MORE_ITEMS.
    if (n == 0 || !h.current) {
        *error = ERROR_NO_MORE_ITEMS;
        if (n != 0) return false;
        StoreFile::Stmt st = f.Get(o.byOid.c_str(), &rc);
        if (!st) return (*error = StoreFile::MapError(rc, false)), false;
        st.Int(1, h.db);
        st.Int(2, h.current);
        return Land(st, h, error);
    }
    // Both statements start strictly past the current (key, oid), so the current record is never
    // counted in the step.
    StoreFile::Stmt st = f.Get((n > 0 ? o.after : o.before).c_str(), &rc);
    if (!st) return (*error = StoreFile::MapError(rc, false)), false;
    st.Int(1, h.db);
    BindKey(st, 2, h, h.currentKey, h.current);
    st.Int(3, h.current);
    // The skip count is one less than the step. For n = 3, two records are skipped and the walk
    // lands on the third after the current one; n = -1 skips none and lands just before.
    st.Int(4, (n > 0 ? n : -n) - 1);
    return Land(st, h, error);
}

bool ReadRecord(HANDLE db, CEOID oid, Record* out, DWORD* error) {
    auto h = HandleOf(db);
    if (!h) return (*error = ERROR_INVALID_HANDLE), false;
    std::lock_guard lock(Lock());
    StoreFile* f = FileOf(*h);
    if (!f) return (*error = ERROR_INVALID_HANDLE), false;
    // An oid of 0 reads the current record. If there is no current record either, the call fails
    // with ERROR_INVALID_PARAMETER.
    if (!oid) oid = h->current;
    if (!oid) return (*error = ERROR_INVALID_PARAMETER), false;
    auto rec = LoadRecord(*f, h->db, oid, error);
    if (!rec) return false;
    *out = std::move(*rec);
    return true;
}

namespace {
// A blob column's bytes into a string that keeps its memory.
void AssignBlob(StoreFile::Stmt& st, int column, std::string* out) {
    // The pointer is taken before the size, as SQLite's column access rules advise. A zero-length
    // blob, whose pointer may be null, gives an empty string.
    const char* p = static_cast<const char*>(sqlite3_column_blob(st.get(), column));
    const int n = sqlite3_column_bytes(st.get(), column);
    out->assign(p ? p : "", p && n > 0 ? size_t(n) : 0);
}
}  // namespace

// Returns the stored bytes undecoded, so either form comes back. Unlike ReadRecord, an oid of 0 is
// not taken as the current record.
bool ReadImage(HANDLE db, CEOID oid, std::string* out, DWORD* error) {
    auto h = HandleOf(db);
    if (!h) return (*error = ERROR_INVALID_HANDLE), false;
    std::lock_guard lock(Lock());
    StoreFile* f = FileOf(*h);
    if (!f) return (*error = ERROR_INVALID_HANDLE), false;
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f->Get(kRecord, &rc);
    if (!st) return (*error = StoreFile::MapError(rc, false)), false;
    st.Int(1, oid);
    st.Int(2, h->db);
    rc = st.Step();
    if (rc != SQLITE_ROW) {
        *error = rc == SQLITE_DONE ? ERROR_INVALID_PARAMETER : StoreFile::MapError(rc, false);
        return false;
    }
    AssignBlob(st, 0, out);
    return true;
}

namespace {
// SQLite's data version goes in the high 32 bits, XORed with this connection's total change count.
// For example, version 5 and 12 changes give 0x50000000C. The stamp is 0 when the version cannot
// be read.
uint64_t StampOf(StoreFile& f) {
    unsigned version = 0;
    if (sqlite3_file_control(f.db(), "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return 0;
    return (uint64_t(version) << 32) ^ uint64_t(sqlite3_total_changes64(f.db()));
}
}  // namespace

bool ReadAllImagesInOidOrder(HANDLE db, std::vector<StoredImage>* out, uint64_t* stamp, DWORD* error) {
    auto h = HandleOf(db);
    if (!h) return (*error = ERROR_INVALID_HANDLE), false;
    std::lock_guard lock(Lock());
    StoreFile* f = FileOf(*h);
    if (!f) return (*error = ERROR_INVALID_HANDLE), false;
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f->Get(kAllInOidOrder, &rc);
    if (!st) return (*error = StoreFile::MapError(rc, false)), false;
    st.Int(1, h->db);
    // The rows of the last read are reused in place: their strings keep
    // their memory for images of about the same size.
    size_t n = 0;
    while ((rc = st.Step()) == SQLITE_ROW) {
        if (n == out->size()) out->emplace_back();
        StoredImage& row = (*out)[n++];
        row.oid = CEOID(st.ColInt(0));
        AssignBlob(st, 1, &row.bytes);
    }
    // Drops rows left over from a longer earlier read. On a failed step, the rows read so far stay
    // in out.
    out->resize(n);
    if (rc != SQLITE_DONE) return (*error = StoreFile::MapError(rc, false)), false;
    *stamp = StampOf(*f);
    return true;
}

bool ReadAllInOidOrder(HANDLE db, std::vector<StoredRecord>* out, uint64_t* stamp, DWORD* error) {
    std::vector<StoredImage> images;
    if (!ReadAllImagesInOidOrder(db, &images, stamp, error)) return false;
    out->clear();
    out->reserve(images.size());
    // Each image is decoded on its own. A damaged one becomes an empty optional beside its oid
    // instead of failing the whole read.
    for (const StoredImage& image : images) out->push_back({image.oid, Decode(image.bytes.data(), image.bytes.size())});
    return true;
}

// With look set, the database's existence is checked first; that read also brings the data version
// up to date. A missing database fails with ERROR_INVALID_HANDLE.
bool ReadStamp(HANDLE db, bool look, uint64_t* stamp, DWORD* error) {
    auto h = HandleOf(db);
    if (!h) return (*error = ERROR_INVALID_HANDLE), false;
    std::lock_guard lock(Lock());
    StoreFile* f = FileOf(*h);
    if (!f) return (*error = ERROR_INVALID_HANDLE), false;
    if (look && !DbExists(*f, h->db, error)) return false;  // any read of the file renews its data version
    *stamp = StampOf(*f);
    return true;
}

namespace {

// Stores `rec` as the record `oid` of the handle's database (0: a new one),
// inside the write `w`, and logs the change; the oid, 0 with *error.
CEOID PutRecord(StoreFile& f, StoreFile::Write& w, const DbHandle& h, CEOID oid, const Record& rec, DWORD* error) {
    size_t size = 0;
    auto image = Encode(rec, &size);
    // Encode fails only past the record size limit, which is reported as ERROR_DISK_FULL.
    if (!image) return (*error = ERROR_DISK_FULL), 0;
    const bool fresh = oid == 0;
    if (fresh) {
        oid = f.NextOid(error);
        if (!oid) return 0;
    }
    assert(size <= CEDB_MAXRECORDSIZE && oid != 0);
    int rc = SQLITE_OK;
    {
        StoreFile::Stmt st = f.Get(fresh ? kInsertRecord : kUpdateRecord, &rc);
        if (!st) return (*error = StoreFile::MapError(rc, true)), 0;
        st.Int(1, oid);
        st.Int(2, h.db);
        st.Bytes(3, *image);
        st.Int(4, int64_t(size));  // the record's size as callers count it
        // The sort-key columns are recomputed from the whole record on every write, one per sort
        // order of the writing handle. Columns beyond its orders are set null, and every walking
        // statement skips rows whose key is null.
        for (int i = 0; i < CEDB_MAXSORTORDER; ++i) {
            if (size_t(i) < h.sorts.size())
                st.Bytes(5 + i, SortKey(Find(rec, h.sorts[size_t(i)].propid), h.sorts[size_t(i)]));
            else st.Null(5 + i);
        }
        rc = st.Step();
        if (rc != SQLITE_DONE) return (*error = StoreFile::MapError(rc, true)), 0;
        // An update that touched no row means the oid is not a record of this database; an insert
        // that succeeds always adds a row.
        if (!fresh && sqlite3_changes(f.db()) == 0) return (*error = ERROR_INVALID_PARAMETER), 0;
    }
    // The change is logged inside the same write before commit, tagged with the handle's origin,
    // so the record and its log entry go in together.
    rc = f.LogChange(h.db, fresh ? DB_CEOID_CREATED : DB_CEOID_CHANGED, oid, h.origin);
    if (rc != SQLITE_OK) return (*error = StoreFile::MapError(rc, true)), 0;
    // Commit is the last step; every earlier failure returns without reaching it.
    rc = w.Commit();
    if (rc != SQLITE_OK) return (*error = StoreFile::MapError(rc, true)), 0;
    return oid;
}

// A pairwise check, quadratic in the count, which the caller bounds by CEDB_MAXPROPS first.
bool IdsAreDistinct(const Record& rec) {
    for (size_t i = 0; i < rec.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (rec[i].id == rec[j].id) return false;
    return true;
}

}  // namespace

CEOID WriteRecord(HANDLE db, CEOID oid, const std::vector<std::pair<PropValue, bool>>& writes, bool replace,
                  DWORD* error) {
    // Count and duplicate ids are checked before the handle or lock is touched, so a bad request
    // never opens a write.
    if (writes.size() > CEDB_MAXPROPS) return (*error = ERROR_INVALID_PARAMETER), 0;
    for (size_t i = 0; i < writes.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (writes[i].first.id == writes[j].first.id) return (*error = ERROR_INVALID_PARAMETER), 0;
    auto h = HandleOf(db);
    if (!h) return (*error = ERROR_INVALID_HANDLE), 0;
    std::lock_guard lock(Lock());
    StoreFile* fp = FileOf(*h);
    if (!fp) return (*error = ERROR_INVALID_HANDLE), 0;
    StoreFile& f = *fp;
    // The write is opened before the database check and the load of the old record, so check, load
    // and put all run inside it.
    StoreFile::Write w(f);
    if (w.rc() != SQLITE_OK) return (*error = StoreFile::MapError(w.rc(), true)), 0;
    if (!KnownDatabase(f, h->db, error)) return 0;
    Record rec;
    // An existing oid always loads the old record, so a missing record fails even when replacing.
    // Only without replace do its properties carry into the merge. With oid 0, the writes alone
    // form a new record.
    if (oid != 0) {
        auto old = LoadRecord(f, h->db, oid, error);
        if (!old) return 0;
        if (!replace) rec = std::move(*old);
    }
    Merge(&rec, writes);
    return PutRecord(f, w, *h, oid, rec, error);
}

CEOID WriteWholeRecord(HANDLE db, CEOID oid, const Record& record, DWORD* error) {
    if (record.size() > CEDB_MAXPROPS || !IdsAreDistinct(record)) return (*error = ERROR_INVALID_PARAMETER), 0;
    auto h = HandleOf(db);
    if (!h) return (*error = ERROR_INVALID_HANDLE), 0;
    std::lock_guard lock(Lock());
    StoreFile* fp = FileOf(*h);
    if (!fp) return (*error = ERROR_INVALID_HANDLE), 0;
    StoreFile& f = *fp;
    StoreFile::Write w(f);
    if (w.rc() != SQLITE_OK) return (*error = StoreFile::MapError(w.rc(), true)), 0;
    if (!KnownDatabase(f, h->db, error)) return 0;
    return PutRecord(f, w, *h, oid, record, error);
}

// Returns -1 on any failure, with no error code set.
int64_t RecordCount(HANDLE db) {
    auto h = HandleOf(db);
    if (!h) return -1;
    std::lock_guard lock(Lock());
    StoreFile* f = FileOf(*h);
    if (!f) return -1;
    int rc = SQLITE_OK;
    StoreFile::Stmt st = f->Get(kCount, &rc);
    if (!st) return -1;
    st.Int(1, h->db);
    return st.Step() == SQLITE_ROW ? st.ColInt(0) : -1;
}

}  // namespace stores

using namespace stores;

// On a failed seek the handle keeps its old place and the call fails with the walk's error. On
// success the landed oid is returned.
CEOID CeSeekDatabase(HANDLE db, DWORD seekType, DWORD_PTR value, LPDWORD index) {
    auto h = HandleOf(db);
    if (!h) return 0;
    std::lock_guard lock(Lock());
    StoreFile* fp = FileOf(*h);
    if (!fp) return 0;
    StoreFile& f = *fp;
    const OrderSql& o = OrderFor(h->sort);
    // The position changes only when the seek lands.
    const CEOID wasCurrent = h->current;
    const std::string wasKey = h->currentKey;
    DbHandle& moved = *h;
    DWORD err = ERROR_SUCCESS;
    bool ok = false;
    int rc = SQLITE_OK;
    switch (seekType) {
        case CEDB_SEEK_CEOID: {
            StoreFile::Stmt st = f.Get(o.byOid.c_str(), &rc);
            if (!st) return Fail(StoreFile::MapError(rc, false), CEOID(0));
            st.Int(1, h->db);
            // Oids are 32-bit, so only the low DWORD of value is used.
            st.Int(2, int64_t(DWORD(value)));
            ok = Land(st, moved, &err);
            break;
        }
        case CEDB_SEEK_BEGINNING:
        case CEDB_SEEK_END: {
            StoreFile::Stmt st = f.Get((seekType == CEDB_SEEK_END ? o.last : o.first).c_str(), &rc);
            if (!st) return Fail(StoreFile::MapError(rc, false), CEOID(0));
            st.Int(1, h->db);
            // Here value counts records to skip from the chosen end: 0 lands on the first (or
            // last) record, and 2 on the third.
            st.Int(2, int64_t(DWORD(value)));
            ok = Land(st, moved, &err);
            break;
        }
        // value is read as a signed 32-bit step: 0xFFFFFFFF becomes -1, one record back, and 0
        // re-reads the current record.
        case CEDB_SEEK_CURRENT: ok = Step(f, moved, int64_t(LONG(DWORD(value))), &err); break;
        case CEDB_SEEK_VALUESMALLER:
        case CEDB_SEEK_VALUEFIRSTEQUAL:
        case CEDB_SEEK_VALUEGREATER:
        case CEDB_SEEK_VALUENEXTEQUAL: {
            // A value seek needs a sorted order rather than oid order, and a property with that
            // order's id; value is then a pointer to a CEPROPVAL.
            const auto* pv = reinterpret_cast<const CEPROPVAL*>(value);
            if (h->sort < 0 || !pv || pv->propid != h->sorts[size_t(h->sort)].propid)
                return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
            PropValue v;
            if (!FromCaller(*pv, &v)) return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
            // The key is built the way stored keys are, so comparing blobs bytewise places it
            // among them, with descending orders already inverted in the bytes.
            const std::string key = SortKey(&v, h->sorts[size_t(h->sort)]);
            // VALUEGREATER runs greaterEqual, landing on the first record whose key is not below
            // the value's. VALUESMALLER lands on the nearest record below it.
            const std::string& sql = seekType == CEDB_SEEK_VALUESMALLER      ? o.smaller
                                     : seekType == CEDB_SEEK_VALUEFIRSTEQUAL ? o.firstEqual
                                     : seekType == CEDB_SEEK_VALUEGREATER    ? o.greaterEqual
                                                                             : o.nextEqual;
            StoreFile::Stmt st = f.Get(sql.c_str(), &rc);
            if (!st) return Fail(StoreFile::MapError(rc, false), CEOID(0));
            st.Int(1, h->db);
            st.Bytes(2, key);
            // nextEqual wants an equal key with an oid above the current one, so it walks equal
            // keys in oid order.
            if (seekType == CEDB_SEEK_VALUENEXTEQUAL) st.Int(3, h->current);
            ok = Land(st, moved, &err);
            break;
        }
        default: return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
    }
    if (!ok) {
        h->current = wasCurrent;
        h->currentKey = wasKey;
        return Fail(err, CEOID(0));
    }
    // The index is the count of records before the landed one in the order, so landing on the
    // third gives 2. A failed count step leaves 0.
    if (index) {
        StoreFile::Stmt st = f.Get(o.countBefore.c_str(), &rc);
        if (!st) return Fail(StoreFile::MapError(rc, false), CEOID(0));
        st.Int(1, h->db);
        BindKey(st, 2, *h, h->currentKey, h->current);
        st.Int(3, h->current);
        *index = st.Step() == SQLITE_ROW ? DWORD(st.ColInt(0)) : 0;
    }
    return h->current;
}

CEOID CeReadRecordPropsEx(HANDLE db, DWORD flags, LPWORD propCount, CEPROPID* propIds, LPBYTE* buffer,
                          LPDWORD bufferSize, HANDLE) {
    // An explicit id list with a count of zero is rejected. The trailing HANDLE is not used.
    if (!propCount || !buffer || !bufferSize || (propIds && *propCount == 0))
        return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
    auto h = HandleOf(db);
    if (!h) return 0;
    std::lock_guard lock(Lock());
    StoreFile* fp = FileOf(*h);
    if (!fp) return 0;
    // With no current record, a failure kept by the last walk is reported ahead of the plain end
    // of the walk.
    if (!h->current) return Fail(h->walkError ? h->walkError : ERROR_NO_MORE_ITEMS, CEOID(0));
    DWORD err = ERROR_SUCCESS;
    auto rec = LoadRecord(*fp, h->db, h->current, &err);
    // A current record that has since been deleted reads as the end of the walk.
    if (!rec) return Fail(err == ERROR_INVALID_PARAMETER ? ERROR_NO_MORE_ITEMS : err, CEOID(0));
    // What goes out: every property, or the ones asked for in that order.
    std::vector<const PropValue*> out;
    std::vector<CEPROPID> missing;
    // missing keeps the asked ids parallel to out, so an id with no property still goes back in
    // its asked place, flagged not found.
    if (propIds) {
        for (WORD i = 0; i < *propCount; ++i) out.push_back(Find(*rec, propIds[i]));
        for (WORD i = 0; i < *propCount; ++i) missing.push_back(propIds[i]);
    } else {
        for (const PropValue& p : *rec) out.push_back(&p);
    }
    // The values come first, each property's text or blob after them on an
    // 8-byte boundary, so every value the caller reads is aligned.
    static_assert(sizeof(CEPROPVAL) % 8 == 0);
    // Each present property's extra bytes round up to a multiple of 8, so 10 bytes take 16. An
    // absent property takes only its CEPROPVAL.
    size_t need = out.size() * sizeof(CEPROPVAL);
    for (const PropValue* p : out)
        if (p) need += (ExtraBytes(*p) + 7) & ~size_t(7);
    // The total has to fit the caller's DWORD size field.
    if (need > 0xFFFFFFFFu) return Fail(ERROR_NOT_ENOUGH_MEMORY, CEOID(0));
    // With CEDB_ALLOWREALLOC, the buffer is allocated or reallocated only when its allocated size
    // is below need; it is never shrunk, and *bufferSize always reports need.
    if (flags & CEDB_ALLOWREALLOC) {
        if (!*buffer || LocalSize(*buffer) < need) {
            HLOCAL grown = *buffer ? LocalReAlloc(*buffer, need, LMEM_MOVEABLE) : LocalAlloc(LMEM_FIXED, need);
            if (!grown) return Fail(ERROR_NOT_ENOUGH_MEMORY, CEOID(0));
            *buffer = static_cast<LPBYTE>(grown);
        }
        *bufferSize = DWORD(need);
    } else if (!*buffer || *bufferSize < need) {
        *bufferSize = DWORD(need);
        // *bufferSize already holds need, so the caller can retry with that size.
        return Fail(ERROR_INSUFFICIENT_BUFFER, CEOID(0));
    }
    auto* vals = reinterpret_cast<CEPROPVAL*>(*buffer);
    BYTE* data = *buffer + out.size() * sizeof(CEPROPVAL);
    for (size_t i = 0; i < out.size(); ++i) {
        CEPROPVAL& v = vals[i];
        // Zeroing first leaves unused union bytes, flags and lengths at 0.
        std::memset(&v, 0, sizeof v);
        const PropValue* p = out[i];
        if (!p) {
            v.propid = missing[i];
            v.wFlags = CEDB_PROPNOTFOUND;
            continue;
        }
        v.propid = p->id;
        switch (TypeFromPropID(p->id)) {
            case CEVT_I2: v.val.iVal = int16_t(p->num); break;
            case CEVT_UI2: v.val.uiVal = uint16_t(p->num); break;
            case CEVT_I4: v.val.lVal = int32_t(p->num); break;
            case CEVT_UI4: v.val.ulVal = uint32_t(p->num); break;
            case CEVT_BOOL: v.val.boolVal = BOOL(p->num); break;
            case CEVT_R8: v.val.dblVal = p->real; break;
            case CEVT_FILETIME: v.val.filetime = timeconv::FromU64(uint64_t(p->num)); break;
            case CEVT_LPWSTR: {
                auto* text = reinterpret_cast<WCHAR*>(data);
                // The text and its terminator go into this property's slot, which the measure
                // above sized from ExtraBytes.
                std::memcpy(text, p->text.data(), p->text.size() * 2);
                text[p->text.size()] = 0;
                v.val.lpwstr = text;
                // wLenData counts bytes including the terminator, capped at 0xFFFF; 4 units give
                // 10.
                v.wLenData = WORD(std::min<size_t>((p->text.size() + 1) * 2, 0xFFFF));
                break;
            }
            case CEVT_BLOB:
                std::copy(p->bytes.begin(), p->bytes.end(), data);  // bytes, not text: no terminator
                v.val.blob.dwCount = DWORD(p->bytes.size());
                v.val.blob.lpb = p->bytes.empty() ? nullptr : data;
                v.wLenData = WORD(std::min<size_t>(p->bytes.size(), 0xFFFF));
                break;
        }
        // Advances by the same rounded size used in measuring, keeping each slot 8-byte aligned
        // and the total equal to need.
        data += (ExtraBytes(*p) + 7) & ~size_t(7);
    }
    assert(size_t(data - *buffer) == need);  // filled exactly what was measured
    *propCount = WORD(out.size());
    const CEOID oid = h->current;
    // Auto-increment moves the handle to the next record after the read, though the oid returned
    // is the one read. Past the last record, the handle has no current record.
    if (h->autoIncrement) {
        DWORD error = ERROR_SUCCESS;
        if (!Step(*fp, *h, 1, &error)) NoRecord(*h, error);  // past the last record, or a failed walk
    }
    return oid;
}

CEOID CeReadRecordProps(HANDLE db, DWORD flags, LPWORD propCount, CEPROPID* propIds, LPBYTE* buffer,
                        LPDWORD bufferSize) {
    return CeReadRecordPropsEx(db, flags, propCount, propIds, buffer, bufferSize, nullptr);
}

CEOID CeWriteRecordProps(HANDLE db, CEOID oid, WORD propCount, CEPROPVAL* props) {
    if ((propCount && !props) || propCount > CEDB_MAXPROPS) return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
    std::vector<std::pair<PropValue, bool>> writes;
    for (WORD i = 0; i < propCount; ++i) {
        PropValue v;
        const bool remove = props[i].wFlags & CEDB_PROPDELETE;
        // Every entry needs a known type. Entries flagged for deletion skip conversion, so only
        // their id is used.
        if (!IsKnownType(TypeFromPropID(props[i].propid)) || (!remove && !FromCaller(props[i], &v)))
            return Fail(ERROR_INVALID_PARAMETER, CEOID(0));
        v.id = props[i].propid;
        writes.emplace_back(std::move(v), remove);
    }
    DWORD err = ERROR_SUCCESS;
    // Merged onto the stored record without replace; an oid of 0 creates a record from these
    // properties alone.
    CEOID out = WriteRecord(db, oid, writes, false, &err);
    return out ? out : Fail(err, CEOID(0));
}

// Deletes, logs and commits in one write; no handle's current position is changed.
BOOL CeDeleteRecord(HANDLE db, CEOID oid) {
    auto h = HandleOf(db);
    if (!h) return FALSE;
    std::lock_guard lock(Lock());
    StoreFile* fp = FileOf(*h);
    if (!fp) return FALSE;
    StoreFile& f = *fp;
    StoreFile::Write w(f);
    if (w.rc() != SQLITE_OK) return Fail(StoreFile::MapError(w.rc(), true), FALSE);
    int rc = SQLITE_OK;
    {
        StoreFile::Stmt st = f.Get(kDeleteRecord, &rc);
        if (!st) return Fail(StoreFile::MapError(rc, true), FALSE);
        st.Int(1, oid);
        st.Int(2, h->db);
        rc = st.Step();
        if (rc != SQLITE_DONE) return Fail(StoreFile::MapError(rc, true), FALSE);
        // No row deleted means the oid is not a record of this database.
        if (sqlite3_changes(f.db()) == 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    rc = f.LogChange(h->db, DB_CEOID_RECORD_DELETED, oid, h->origin);
    if (rc != SQLITE_OK) return Fail(StoreFile::MapError(rc, true), FALSE);
    rc = w.Commit();
    return rc == SQLITE_OK ? TRUE : Fail(StoreFile::MapError(rc, true), FALSE);
}
