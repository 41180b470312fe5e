#include "platform/stores/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "platform/base/endian.h"
#include "platform/base/heap.h"
#include "platform/kernel/device.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/sqlite_errors.h"

namespace stores {
namespace {

// Version 2: a sort order's index holds only the records that have a key
// under it (those of databases with the order), where version 1 held every
// record. A version-1 file is taken up in place at its first open.
constexpr int kSchemaVersion = 2;
constexpr int kOldestSchemaVersion = 1;
constexpr int kApplicationId = 0x51565354;  // marks a store file among SQLite files

// The schema exactly as created; a volume whose schema differs in any
// statement is not ours.
constexpr const char* kSchema[] = {
    "CREATE TABLE counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
    "CREATE TABLE dbs(oid INTEGER PRIMARY KEY, name BLOB NOT NULL, folded BLOB NOT NULL UNIQUE,"
    " type INTEGER NOT NULL, flags INTEGER NOT NULL, sorts BLOB NOT NULL, modified INTEGER NOT NULL)",
    "CREATE TABLE recs(oid INTEGER PRIMARY KEY, db INTEGER NOT NULL, props BLOB NOT NULL,"
    " size INTEGER NOT NULL, k0 BLOB, k1 BLOB, k2 BLOB, k3 BLOB)",
    "CREATE INDEX recs_db ON recs(db, oid)",
    "CREATE INDEX recs_k0 ON recs(db, k0, oid) WHERE k0 IS NOT NULL",
    "CREATE INDEX recs_k1 ON recs(db, k1, oid) WHERE k1 IS NOT NULL",
    "CREATE INDEX recs_k2 ON recs(db, k2, oid) WHERE k2 IS NOT NULL",
    "CREATE INDEX recs_k3 ON recs(db, k3, oid) WHERE k3 IS NOT NULL",
    "CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT, db INTEGER NOT NULL,"
    " kind INTEGER NOT NULL, oid INTEGER NOT NULL, origin INTEGER NOT NULL)",
};
// The sort orders' indexes as version 1 made them, in the order of kSchema's.
constexpr const char* kVersion1KeyIndexes[] = {
    "CREATE INDEX recs_k0 ON recs(db, k0, oid)",
    "CREATE INDEX recs_k1 ON recs(db, k1, oid)",
    "CREATE INDEX recs_k2 ON recs(db, k2, oid)",
    "CREATE INDEX recs_k3 ON recs(db, k3, oid)",
};
constexpr size_t kFirstKeyIndex = 4;  // kSchema's recs_k0
static_assert(std::string_view(kSchema[kFirstKeyIndex]).starts_with("CREATE INDEX recs_k0 "));
// Version 1 to 2: its key indexes made again. The records are the same:
// both versions leave the key of an order a database lacks null.
constexpr const char kToVersion2[] =
    "DROP INDEX recs_k0; DROP INDEX recs_k1; DROP INDEX recs_k2; DROP INDEX recs_k3;"
    " CREATE INDEX recs_k0 ON recs(db, k0, oid) WHERE k0 IS NOT NULL;"
    " CREATE INDEX recs_k1 ON recs(db, k1, oid) WHERE k1 IS NOT NULL;"
    " CREATE INDEX recs_k2 ON recs(db, k2, oid) WHERE k2 IS NOT NULL;"
    " CREATE INDEX recs_k3 ON recs(db, k3, oid) WHERE k3 IS NOT NULL;"
    " PRAGMA user_version=2";
// What SQLite adds for the above (AUTOINCREMENT's table, the unique
// constraints' automatic indexes have no sql).
constexpr const char* kSequenceTable = "CREATE TABLE sqlite_sequence(name,seq)";

constexpr int64_t kFirstOid = 1;
constexpr int64_t kLastOid = 0xFFFFFFFEll;  // 0xFFFFFFFF stays free: some callers use it as "none"
// An oid is a CEOID (32 bits) and never 0, the callers' "no object".
static_assert(kFirstOid > 0 && kLastOid < 0xFFFFFFFFll && sizeof(CEOID) == 4);
constexpr int64_t kChangesKept = 4096;

constexpr const char kNextOid[] = "UPDATE counters SET value=value+1 WHERE name='oid' RETURNING value-1";
constexpr const char kReadOid[] = "SELECT value FROM counters WHERE name='oid'";
constexpr const char kStoreOid[] = "UPDATE counters SET value=?1 WHERE name='oid'";
constexpr const char kLog[] = "INSERT INTO changes(db, kind, oid, origin) VALUES(?1, ?2, ?3, ?4)";
constexpr const char kPrune[] = "DELETE FROM changes WHERE seq <= ?1";
// Transaction control, prepared once like every other statement: a write
// inside a batch or a volume's open transaction runs two of them.
constexpr const char kBegin[] = "BEGIN IMMEDIATE";
constexpr const char kCommit[] = "COMMIT";
constexpr const char kRollback[] = "ROLLBACK";
constexpr const char kSavepoint[] = "SAVEPOINT write";
constexpr const char kReleaseSavepoint[] = "RELEASE write";
constexpr const char kRollbackToSavepoint[] = "ROLLBACK TO write";

// Creates a missing file owner-only before SQLite opens it; SQLite gives its
// -wal and -shm files the same permissions.
bool CreateOwnerOnly(const std::filesystem::path& host) {
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    ::close(fd);
    return true;
}

bool LooksLikeSqlite(const std::filesystem::path& host) {
    int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    char head[16] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // An empty file is a new one that SQLite will lay out.
    return n == 0 || (n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0);
}

// SQLite opens the files beside a store by their names, which anyone who
// can write the folder (a card's, a mapped folder's) may have planted: a link
// there would have SQLite write its log, or lay out its shared memory, in
// the file it leads to. Such a name refuses the store; a file of its own
// (one name, not a link) is SQLite's to use.
bool CompanionFilesAreOwn(const std::filesystem::path& host) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path companion = host;
        companion += suffix;
        struct stat st {};
        if (::lstat(companion.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;
            return false;
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    }
    return true;
}

}  // namespace

DWORD StoreFile::MapError(int rc, bool writing) {
    return sqlite_errors::ToSystemError(rc, writing, {ERROR_BAD_FORMAT, ERROR_ACCESS_DENIED});
}

DWORD StoreFile::Open(const std::filesystem::path& host, Kind kind, bool create, std::unique_ptr<StoreFile>* out) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(host, ec));
    if (!existed && !create) return ERROR_FILE_NOT_FOUND;
    if (existed && !std::filesystem::is_regular_file(std::filesystem::symlink_status(host, ec)))
        return ERROR_BAD_FORMAT;
    if (!existed && !CreateOwnerOnly(host)) return ERROR_ACCESS_DENIED;
    if (!LooksLikeSqlite(host)) return ERROR_BAD_FORMAT;
    if (!CompanionFilesAreOwn(host)) return ERROR_ACCESS_DENIED;
    std::unique_ptr<StoreFile> f(new StoreFile);
    f->kind_ = kind;
    f->path_ = host;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(host.c_str(), &f->db_, flags, nullptr);
    if (rc != SQLITE_OK) return MapError(rc, false);
    sqlite3_extended_result_codes(f->db_, 0);
    // The file's schema is not trusted: no functions with side effects from
    // it, no writes to the schema by statements, no triggers or views run.
    sqlite3_db_config(f->db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(f->db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(f->db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(f->db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(f->db_, SQLITE_LIMIT_LENGTH, int(CEDB_MAXRECORDSIZE) * 4);
    sqlite_wait::Install(f->db_, &f->busy_, unsigned(::getpid()));
    DWORD err = f->Prepare();
    if (err != ERROR_SUCCESS) return err;
    // A program that opens a large store soon holds its records in memory:
    // about twice the file's size in small blocks.
    if (auto size = std::filesystem::file_size(host, ec); !ec) heap::Reserve(2 * size_t(size));
    *out = std::move(f);
    return ERROR_SUCCESS;
}

StoreFile::~StoreFile() {
    if (volumeOpen_) Flush();
    stmts_.Finalize();
    // The last connection to close checkpoints the log into the file and
    // removes it: the stamp follows when the files were as stamped.
    const bool stamped = db_ && StampMatches(Observe());
    if (db_) sqlite3_close_v2(db_);
    if (stamped) WriteStamp();
}

int StoreFile::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

int StoreFile::Run(const char* sql) {
    int rc = SQLITE_OK;
    Stmt st = Get(sql, &rc);
    if (!st) return rc;
    rc = st.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

DWORD StoreFile::Prepare() {
    // Before anything else reads the file: a foreign file must not be changed.
    // One statement reads the header's two marks and counts the objects, so
    // all three come from one snapshot: read one by one, they could straddle
    // another process's laying out of a new file (no version yet, but its
    // tables already there) and a sound store was refused as foreign.
    int version = -1, app = -1, objects = -1;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_,
                               "SELECT (SELECT user_version FROM pragma_user_version), "
                               "(SELECT application_id FROM pragma_application_id), "
                               "(SELECT count(*) FROM sqlite_schema)",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            version = sqlite3_column_int(st, 0);
            app = sqlite3_column_int(st, 1);
            objects = sqlite3_column_int(st, 2);
        }
        sqlite3_finalize(st);
    }
    if (version < 0) return ERROR_BAD_FORMAT;
    // Only a file with nothing in it is laid out as a new store.
    const bool empty = version == 0 && app == 0 && objects == 0;
    if (objects < 0 ||
        (!empty && (version < kOldestSchemaVersion || version > kSchemaVersion || app != kApplicationId)))
        return ERROR_BAD_FORMAT;
    if (!empty) {
        DWORD err = CheckSchema(version);
        if (err != ERROR_SUCCESS) return err;
        // The header read above has opened the log: the files stand as the
        // stamp would record them.
        if (!StampMatches(Observe())) {
            err = CheckPages();
            if (err != ERROR_SUCCESS) return err;
            WriteStamp();
        }
    }
    int rc = sqlite_wait::EnableWal(db_, &busy_);
    if (rc != SQLITE_OK) return MapError(rc, false);
    Exec("PRAGMA synchronous=FULL");
    // Each write inside a batch or a volume's open transaction is a savepoint,
    // whose journal of the pages it changes is emptied when the write ends:
    // kept in memory, not in a temporary file written for every record.
    Exec("PRAGMA temp_store=MEMORY");
    if (!empty) return version == kSchemaVersion ? ERROR_SUCCESS : Upgrade();
    // A new file (or one another process is laying out right now).
    rc = Exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return MapError(rc, true);
    sqlite3_stmt* st = nullptr;
    int again = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        again = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (again == kSchemaVersion) {
        Exec("COMMIT");
        DWORD err = CheckSchema(kSchemaVersion);
        if (err == ERROR_SUCCESS) err = CheckPages();
        if (err == ERROR_SUCCESS) WriteStamp();
        return err;
    }
    if (again != 0) {
        Exec("ROLLBACK");
        return ERROR_BAD_FORMAT;
    }
    for (const char* sql : kSchema) {
        if (Exec(sql) != SQLITE_OK) {
            Exec("ROLLBACK");
            return ERROR_BAD_FORMAT;  // a foreign file with such tables
        }
    }
    std::string seed = "INSERT INTO counters(name, value) VALUES('oid', " + std::to_string(kFirstOid) + ")";
    std::string pragmas = "PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                          "; PRAGMA application_id=" + std::to_string(kApplicationId);
    if (Exec(seed.c_str()) != SQLITE_OK || Exec(pragmas.c_str()) != SQLITE_OK) {
        Exec("ROLLBACK");
        return ERROR_CANTWRITE;
    }
    rc = Exec("COMMIT");
    if (rc != SQLITE_OK) {
        Exec("ROLLBACK");
        return MapError(rc, true);
    }
    WriteStamp();
    return ERROR_SUCCESS;
}

DWORD StoreFile::Upgrade() {
    // Another process may be taking the file up as well: the version is read
    // again inside the write.
    int rc = Exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return MapError(rc, true);
    sqlite3_stmt* st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (version == kSchemaVersion) {
        Exec("COMMIT");
        return CheckSchema(kSchemaVersion);
    }
    if (version != 1 || Exec(kToVersion2) != SQLITE_OK) {
        Exec("ROLLBACK");
        return version != 1 ? ERROR_BAD_FORMAT : ERROR_CANTWRITE;
    }
    rc = Exec("COMMIT");
    if (rc != SQLITE_OK) {
        Exec("ROLLBACK");
        return MapError(rc, true);
    }
    // The old indexes' pages, freed (and zeroed) by the drop, went through
    // the log: copied into the file now, not left beside it.
    CheckpointLargeLog();
    // The files were found sound just before (checked or as stamped), and
    // only this commit changed them since.
    WriteStamp();
    return ERROR_SUCCESS;
}

DWORD StoreFile::CheckSchema(int version) {
    std::set<std::string> expected(std::begin(kSchema), std::end(kSchema));
    if (version == 1) {
        for (size_t i = 0; i < std::size(kVersion1KeyIndexes); ++i) {
            expected.erase(kSchema[kFirstKeyIndex + i]);
            expected.insert(kVersion1KeyIndexes[i]);
        }
    }
    expected.insert(kSequenceTable);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type, sql FROM sqlite_schema", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return ERROR_BAD_FORMAT;
    }
    size_t seen = 0;
    bool ok = true;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (!type || (std::strcmp(type, "table") != 0 && std::strcmp(type, "index") != 0)) {
            ok = false;
            break;
        }
        if (!sql) {
            // Automatic indexes of UNIQUE and PRIMARY KEY constraints.
            if (std::strcmp(type, "index") != 0) ok = false;
            continue;
        }
        if (!expected.count(sql)) {
            ok = false;
            break;
        }
        ++seen;
    }
    sqlite3_finalize(st);
    if (!ok || (rc != SQLITE_ROW && rc != SQLITE_DONE)) return ok ? MapError(rc, false) : ERROR_BAD_FORMAT;
    return seen == expected.size() ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
}

DWORD StoreFile::CheckPages() {
    sqlite3_stmt* st = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        result = t ? t : "";
    }
    sqlite3_finalize(st);
    return result == "ok" ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
}

StoreFile::Stmt StoreFile::Get(const char* sql, int* rc) { return stmts_.Get(db_, sql, rc); }

StoreFile::Write::Write(StoreFile& f) : f_(f) {
    if (fault::Hit("write")) {
        rc_ = SQLITE_IOERR;
        return;
    }
    if (f_.kind_ == Kind::ObjectStore && !f_.batch_) {
        rc_ = f_.Begin();
        return;
    }
    if (f_.kind_ == Kind::ObjectStore) {
        // Inside the batch a write takes no savepoint of its own (one per
        // record costs more than the record); a write that fails spoils the
        // batch instead, which then keeps nothing.
        inBatch_ = true;
        rc_ = f_.batchSpoiled_ ? SQLITE_ABORT : SQLITE_OK;
        return;
    }
    if (f_.kind_ == Kind::Volume && !f_.volumeOpen_) {
        rc_ = f_.Begin();
        if (rc_ != SQLITE_OK) return;
        f_.volumeOpen_ = true;
    }
    savepoint_ = true;
    coalescedBefore_ = f_.coalescedLog_.size();
    rc_ = f_.Run(kSavepoint);
}

StoreFile::Write::~Write() {
    if (rc_ != SQLITE_OK || done_) return;
    f_.ForgetDatabases();  // what it undoes may be what was found
    if (inBatch_) {
        f_.batchSpoiled_ = true;
    } else if (!savepoint_) {
        f_.Run(kRollback);
    } else {
        f_.Run(kRollbackToSavepoint);
        f_.Run(kReleaseSavepoint);
        // The change standing for the rest went with the savepoint: the next
        // change logs it again.
        for (size_t i = coalescedBefore_; i < f_.coalescedLog_.size(); ++i)
            f_.coalescing_[f_.coalescedLog_[i]].logged = false;
        f_.coalescedLog_.resize(std::min(coalescedBefore_, f_.coalescedLog_.size()));
    }
}

int StoreFile::Write::Commit() {
    done_ = true;
    if (inBatch_) return SQLITE_OK;
    if (savepoint_) return f_.Run(kReleaseSavepoint);
    int rc = f_.CommitAndStamp();
    if (rc != SQLITE_OK) {
        f_.Run(kRollback);
        return rc;
    }
    f_.Touch();
    return rc;
}

int StoreFile::BeginBatch() {
    assert(kind_ == Kind::ObjectStore && !batch_);
    const int rc = Begin();
    batch_ = rc == SQLITE_OK;
    // A batch may write a great many pages: room for them in memory, so that
    // the pages it comes back to are not written out and read in again.
    if (batch_) Exec("PRAGMA cache_size=-32768");
    return rc;
}

int StoreFile::EndBatch(bool commit) {
    if (!batch_) return SQLITE_OK;
    batch_ = false;
    ForgetDatabases();
    Exec("PRAGMA cache_size=-2000");  // SQLite's own
    const bool spoiled = std::exchange(batchSpoiled_, false);
    if (!commit || spoiled) {
        const int rc = Run(kRollback);
        return commit ? SQLITE_ABORT : rc;
    }
    const int rc = CommitAndStamp();
    if (rc != SQLITE_OK) {
        Run(kRollback);
        return rc;
    }
    Touch();
    return rc;
}

CEOID StoreFile::NextOid(DWORD* error) {
    int rc = SQLITE_OK;
    if (Spanning()) {
        // Handed out from memory; the commit stores the counter (one write
        // for the transaction, not one per record).
        if (nextOid_ == 0) {
            Stmt st = Get(kReadOid, &rc);
            if (!st) {
                *error = MapError(rc, true);
                return 0;
            }
            rc = st.Step();
            if (rc != SQLITE_ROW) {
                *error = rc == SQLITE_DONE ? ERROR_INVALID_DATA : MapError(rc, true);
                return 0;
            }
            nextOid_ = st.ColInt(0);
        }
        if (nextOid_ < kFirstOid || nextOid_ > kLastOid) {
            *error = ERROR_DISK_FULL;
            return 0;
        }
        oidsTaken_ = true;
        return CEOID(nextOid_++);
    }
    Stmt st = Get(kNextOid, &rc);
    if (!st) {
        *error = MapError(rc, true);
        return 0;
    }
    rc = st.Step();
    if (rc != SQLITE_ROW) {
        *error = MapError(rc, true);
        return 0;
    }
    int64_t oid = st.ColInt(0);
    if (oid < kFirstOid || oid > kLastOid) {
        *error = ERROR_DISK_FULL;
        return 0;
    }
    return CEOID(oid);
}

int StoreFile::LogChange(CEOID db, UINT kind, CEOID oid, int64_t origin) {
    int rc = SQLITE_OK;
    if (Spanning() && kind != DB_CEOID_DATABASE_DELETED) {
        const std::pair<CEOID, int64_t> group{db, origin};
        Coalescing& c = coalescing_[group];
        if (++c.count > kChangesOneByOne) {
            if (c.logged) return SQLITE_OK;  // the database's change stands for this one
            c.logged = true;
            coalescedLog_.push_back(group);
            kind = DB_CEOID_CHANGED;
            oid = db;
        }
    }
    {
        Stmt st = Get(kLog, &rc);
        if (!st) return rc;
        st.Int(1, db);
        st.Int(2, kind);
        st.Int(3, oid);
        st.Int(4, origin);
        rc = st.Step();
        if (rc != SQLITE_DONE) return rc;
    }
    const int64_t seq = sqlite3_last_insert_rowid(db_);
    if (seq % 256 == 0 && seq > kChangesKept) {
        Stmt st = Get(kPrune, &rc);
        if (!st) return rc;
        st.Int(1, seq - kChangesKept);
        rc = st.Step();
        if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_OK;
}

int StoreFile::Flush() {
    if (!volumeOpen_) return SQLITE_OK;
    int rc = CommitAndStamp();
    if (rc != SQLITE_OK) return rc;
    volumeOpen_ = false;
    Touch();
    return SQLITE_OK;
}

std::filesystem::path StoreFile::SidePath(const char* extension) const {
    if (kind_ == Kind::ObjectStore) return path_.parent_path() / (std::string("objectstore") + extension);
    // Volumes anywhere under the root: one file per volume in the device's
    // own folder, named by a hash of its path.
    uint64_t h = 1469598103934665603ull;
    for (char c : path_.string()) h = (h ^ uint8_t(c)) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    std::error_code ec;
    std::filesystem::create_directories(device::SystemDir() / "stores", ec);
    return device::SystemDir() / "stores" / (name + std::string(extension));
}

std::filesystem::path StoreFile::StampPath() const { return SidePath(".notify"); }
std::filesystem::path StoreFile::CheckedPath() const { return SidePath(".checked"); }

StoreFile::Files StoreFile::Observe() const {
    Files f;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0) {
        f.dev = uint64_t(st.st_dev);
        f.ino = uint64_t(st.st_ino);
        f.size = uint64_t(st.st_size);
        f.changed = uint64_t(st.st_ctim.tv_sec) * 1000000000u + uint64_t(st.st_ctim.tv_nsec);
    }
    std::filesystem::path log = path_;
    log += "-wal";
    // SQLite makes an empty log on a first read: the same as none. Run as
    // root it gives the log its file's owner at every open, which moves the
    // log's change time: the log is known by the time of its last write.
    if (::lstat(log.c_str(), &st) == 0 && st.st_size > 0) {
        f.logIno = uint64_t(st.st_ino);
        f.logSize = uint64_t(st.st_size);
        f.logChanged = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
    }
    return f;
}

// The stamp's bytes: kStampMark, then Files' seven fields, each u64 LE.
constexpr uint64_t kStampMark = 0x31504D5453484343ull;  // "CCHSTMP1"
constexpr size_t kStampSize = size_t{8} * 8;

bool StoreFile::StampMatches(const Files& now) const {
    int fd = ::open(CheckedPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    BYTE b[kStampSize];
    const ssize_t n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    if (n != ssize_t(sizeof b) || le::ReadU64(b) != kStampMark) return false;
    const Files stamped{le::ReadU64(b + 8),  le::ReadU64(b + 16), le::ReadU64(b + 24), le::ReadU64(b + 32),
                        le::ReadU64(b + 40), le::ReadU64(b + 48), le::ReadU64(b + 56)};
    return stamped == now;
}

void StoreFile::WriteStamp() {
    const Files f = Observe();
    BYTE b[kStampSize];
    le::WriteU64(b, kStampMark);
    const uint64_t fields[] = {f.dev, f.ino, f.size, f.changed, f.logIno, f.logSize, f.logChanged};
    for (size_t i = 0; i < std::size(fields); ++i) le::WriteU64(b + 8 + 8 * i, fields[i]);
    // A write cut short leaves a stamp that matches nothing: the next open
    // checks in full.
    int fd = ::open(CheckedPath().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] ssize_t n = ::pwrite(fd, b, sizeof b, 0);
    ::close(fd);
}

int StoreFile::Begin() {
    const int rc = Run(kBegin);
    ForgetDatabases();
    stampedAtBegin_.reset();
    nextOid_ = 0;
    oidsTaken_ = false;
    coalescing_.clear();
    coalescedLog_.clear();
    if (rc == SQLITE_OK) {
        const Files now = Observe();
        if (StampMatches(now)) stampedAtBegin_ = now;
    }
    return rc;
}

int StoreFile::CommitAndStamp() {
    // Inside our transaction only our own log grows; a main file changed
    // meanwhile was written by something else (or another process's
    // checkpoint): no renewal, the next open checks in full.
    const Files now = Observe();
    const bool renew = stampedAtBegin_ && now.dev == stampedAtBegin_->dev && now.ino == stampedAtBegin_->ino &&
                       now.size == stampedAtBegin_->size && now.changed == stampedAtBegin_->changed;
    stampedAtBegin_.reset();
    if (oidsTaken_) {
        int rc = SQLITE_OK;
        Stmt st = Get(kStoreOid, &rc);
        if (!st) return rc;
        st.Int(1, nextOid_);
        rc = st.Step();
        if (rc != SQLITE_DONE) return rc;
    }
    ForgetDatabases();
    const int rc = Run(kCommit);
    if (rc != SQLITE_OK) return rc;
    nextOid_ = 0;
    oidsTaken_ = false;
    coalescing_.clear();
    coalescedLog_.clear();
    CheckpointLargeLog();
    if (renew) WriteStamp();
    return rc;
}

void StoreFile::CheckpointLargeLog() {
    std::filesystem::path log = path_;
    log += "-wal";
    struct stat st {};
    if (::lstat(log.c_str(), &st) != 0 || uint64_t(st.st_size) <= kLogKeptBytes) return;
    // Before the watchers are told of the commit, so none of them reads the
    // log meanwhile; a reader of another process's own keeps it as it is
    // (no wait: the next large commit, or the last close, takes it then).
    sqlite3_busy_handler(db_, nullptr, nullptr);
    sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_handler(db_, sqlite_wait::OnBusy, &busy_);
}

void StoreFile::Touch() {
    // Any write to the stamp wakes the processes that watch it (inotify).
    int fd = ::open(StampPath().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    BYTE b[8];
    le::WriteU64(b, uint64_t(++writes_));
    [[maybe_unused]] ssize_t n = ::pwrite(fd, b, sizeof b, 0);
    ::close(fd);
}

std::u16string NameFromBytes(const std::string& bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = le::ReadU16(bytes.data() + i * 2);
    return out;
}

std::string NameToBytes(std::u16string_view name) {
    std::string out(name.size() * 2, '\0');
    for (size_t i = 0; i < name.size(); ++i) le::WriteU16(&out[i * 2], name[i]);
    return out;
}

}  // namespace stores
