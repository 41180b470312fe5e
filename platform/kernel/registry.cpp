/*
 * Provides the Win32-style registry calls and the registry:: helpers, backed by one SQLite file
 * under the device root. A single Registry object owns the connection, a cache of prepared
 * statements, and a table mapping handles to key ids. Keys are rows in keys, linked by parent,
 * with the three roots at ids 1 to 3. Values are rows in vals. Every call goes through REG_BEGIN,
 * which takes the mutex, opens or reopens the file via Ensure, then turns the HKEY into a key id
 * via Resolve. Multi-step writes run inside Txn, an immediate transaction. Enumeration keeps a
 * per-handle Cursor so that walking indexes in sequence costs one seek each.
 */
#include "platform/kernel/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/registry_image.h"
#include "platform/kernel/sqlite_statements.h"
#include "platform/kernel/sqlite_errors.h"
#include "platform/kernel/sqlite_wait.h"

namespace {

// Names are kept as UTF-16LE bytes, so any spelling round-trips exactly;
// `folded` is the lower-cased form every lookup goes through. Ids of keys are
// never reused, so a handle on a deleted key cannot reach a newer one.
constexpr int kSchemaVersion = 1;
// UNIQUE on the folded name makes sibling keys, and values within a key, unique regardless of
// case. The order indexes serve lookups and enumeration by parent or by key.
constexpr const char* kSchema[] = {
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER,"
    " name BLOB NOT NULL,"
    " folded BLOB NOT NULL,"
    " UNIQUE(parent, folded))",
    "CREATE INDEX keys_order ON keys(parent)",
    "CREATE TABLE vals("
    " key INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " folded BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, folded))",
    "CREATE INDEX vals_order ON vals(key)",
};

// The three roots, by the low bits of their predefined handles.
constexpr uintptr_t kRootBase = 0x80000000u;
constexpr const char16_t* kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE"};
// Handle kRootBase+i maps to key id i+1, and Prepare inserts that row with kRootNames[i].
constexpr int64_t kRootCount = 3;

// Statements, cached by address.
constexpr const char kFindChild[] = "SELECT id FROM keys WHERE parent=?1 AND folded=?2";
constexpr const char kKeyExists[] = "SELECT 1 FROM keys WHERE id=?1";
constexpr const char kInsertKey[] = "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)";
// Roots are inserted with explicit ids and no parent, which is how the rest of the file recognises
// them: an id of kRootCount or less.
constexpr const char kInsertRoot[] = "INSERT INTO keys(id, parent, name, folded) VALUES(?1, NULL, ?2, ?3)";
constexpr const char kGetValue[] = "SELECT type, data FROM vals WHERE key=?1 AND folded=?2";
// The key's existence is part of the same statement, so a value is never
// written under a key another process has just deleted.
constexpr const char kSetValue[] =
    "INSERT INTO vals(key, name, folded, type, data) SELECT ?1, ?2, ?3, ?4, ?5"
    " WHERE EXISTS(SELECT 1 FROM keys WHERE id=?1)"
    " ON CONFLICT(key, folded) DO UPDATE SET type=excluded.type, data=excluded.data";
constexpr const char kDeleteValue[] = "DELETE FROM vals WHERE key=?1 AND folded=?2";
// Collects the key and all its descendants by following parent links down, then removes their
// values. kDeleteTreeKeys then removes the keys, so values go first.
constexpr const char kDeleteTreeValues[] =
    "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent=t.id)"
    " DELETE FROM vals WHERE key IN t";
constexpr const char kDeleteTreeKeys[] =
    "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent=t.id)"
    " DELETE FROM keys WHERE id IN t";
// Enumeration order is id order, which is creation order. The "At" form skips OFFSET rows; the
// "After" form seeks past the last row returned.
constexpr const char kKeyAt[] = "SELECT id, name FROM keys WHERE parent=?1 ORDER BY id LIMIT 1 OFFSET ?2";
constexpr const char kKeyAfter[] = "SELECT id, name FROM keys WHERE parent=?1 AND id>?2 ORDER BY id LIMIT 1";
constexpr const char kValueAt[] =
    "SELECT rowid, name, type, data FROM vals WHERE key=?1 ORDER BY rowid LIMIT 1 OFFSET ?2";
constexpr const char kValueAfter[] =
    "SELECT rowid, name, type, data FROM vals WHERE key=?1 AND rowid>?2 ORDER BY rowid LIMIT 1";
// IMMEDIATE takes the write lock at BEGIN, so a transaction never has to upgrade from read to
// write partway through.
constexpr const char kBegin[] = "BEGIN IMMEDIATE";
constexpr const char kCommit[] = "COMMIT";
constexpr const char kRollback[] = "ROLLBACK";
constexpr const char kDataVersion[] = "PRAGMA data_version";

// Where the last enumeration of a key stopped, so walking index 0, 1, 2, ...
// is one seek per step instead of a scan. Valid only while nothing changed.
struct Cursor {
    // A cursor is reused only when the next index is exactly index+1 and neither counter has
    // moved; any other request falls back to an OFFSET query.
    bool valid = false;
    DWORD index = 0;
    int64_t row = 0;
    int64_t dataVersion = 0;
    int64_t ownChanges = 0;
};

struct OpenKey {
    int64_t id = 0;
    Cursor keys, values;
};

LONG MapError(int rc, bool writing) {
    return LONG(sqlite_errors::ToSystemError(rc, writing, {ERROR_BADDB, ERROR_CANTOPEN}));
}

// A null name becomes an empty view. For key paths this means the key itself (Walk, Create); for
// values it means the value whose name is empty.
std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

std::string ToBytes(std::u16string_view s) {
    std::string out(s.size() * 2, '\0');
    for (size_t i = 0; i < s.size(); ++i) le::WriteU16(&out[i * 2], s[i]);
    return out;
}

// A negative size is treated as zero, and an odd trailing byte is dropped because the count is
// n/2.
std::u16string FromBytes(const void* p, int n) {
    std::u16string out(size_t(n > 0 ? n : 0) / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = le::ReadU16(static_cast<const BYTE*>(p) + i * 2);
    return out;
}

// Key paths split at '\'; empty parts are skipped.
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// One process-wide instance guarded by mu. Callers must hold mu around Ensure and every method
// after it.
class Registry {
public:
    std::mutex mu;

    // Opens the registry of the current device root, reopening after a change
    // of root or in a forked child.
    LONG Ensure() {
        const std::filesystem::path& root = device::Root();
        // After fork the child reopens the file. The parent's connection is kept in abandoned_,
        // neither closed nor used, and the statement cache forgets its statements without
        // finalizing them.
        if (db_ && pid_ != ::getpid()) {
            // The parent's connection must not be used or closed here.
            abandoned_.push_back(db_);
            db_ = nullptr;
            stmts_.Abandon();
        }
        // A new device root drops every non-root handle, so handles from the old file resolve to
        // ERROR_INVALID_HANDLE.
        if (root != root_) {
            // Handles belong to the registry they were opened in.
            Close();
            handles_.clear();
            root_ = root;
        }
        if (db_) return ERROR_SUCCESS;
        std::error_code ec;
        // A failure here is ignored; the open that follows reports whether the file is usable.
        std::filesystem::create_directories(root / ".system", ec);
        const std::filesystem::path file = root / ".system" / "registry.sqlite3";
        // Made private before SQLite opens it (its journals take its mode); a
        // registry another user could have written is not opened at all.
        if (int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); fd >= 0)
            ::close(fd);
        if (!device::CheckRoot(nullptr)) return ERROR_CANTOPEN;
        // A link in place of the file is refused rather than followed.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
        int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            Close();
            return ERROR_CANTOPEN;
        }
        // The pid is recorded only after a successful open, so a fork is judged against the
        // process that opened this connection.
        pid_ = ::getpid();
        sqlite_wait::Install(db_, &busy_, unsigned(pid_));
        // Extended result codes are turned off, so rc values seen in this file are the primary
        // SQLite codes.
        sqlite3_extended_result_codes(db_, 0);
        LONG err = Prepare();
        if (err != ERROR_SUCCESS) {
            Close();
            // A file that is there but cannot be read is not "cannot open".
            return err;
        }
        return ERROR_SUCCESS;
    }

    void Close() {
        stmts_.Finalize();
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    sqlite3* db() const { return db_; }

    using Stmt = sqlite_statements::Stmt;

    // *rc gets the preparation error when there is no statement.
    Stmt Get(const char* sql, int* rc) { return stmts_.Get(db_, sql, rc); }

    // Runs a statement without results.
    int Exec(const char* sql) {
        // SQLITE_ROW also counts as success, so a statement that returns a row can be run through
        // Exec too.
        int rc = SQLITE_OK;
        Stmt st = Get(sql, &rc);
        if (!st) return rc;
        rc = st.Step();
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

    // A write transaction: taken at once, so it waits for other writers
    // instead of failing halfway.
    class Txn {
    public:
        // When BEGIN fails, rc_ carries the error, and the destructor leaves the transaction alone
        // because none was started.
        explicit Txn(Registry& r) : r_(r) { rc_ = r_.Exec(kBegin); }
        ~Txn() {
            if (rc_ == SQLITE_OK && !done_) r_.Exec(kRollback);
        }
        int rc() const { return rc_; }
        // After a failed COMMIT the transaction is rolled back here; done_ then keeps the
        // destructor from rolling back a second time.
        int Commit() {
            done_ = true;
            int rc = r_.Exec(kCommit);
            if (rc != SQLITE_OK) r_.Exec(kRollback);
            return rc;
        }

    private:
        Registry& r_;
        int rc_;
        bool done_ = false;
    };

    // The key id behind a handle.
    LONG Resolve(HKEY h, OpenKey** open, int64_t* id) {
        // Root handles need no entry in handles_ and no open-key state, so open comes back null
        // and enumeration on them runs without a cursor.
        auto v = reinterpret_cast<uintptr_t>(h);
        if (v >= kRootBase && v < kRootBase + kRootCount) {
            *id = int64_t(v - kRootBase) + 1;
            if (open) *open = nullptr;
            return ERROR_SUCCESS;
        }
        auto it = handles_.find(v);
        if (it == handles_.end()) return ERROR_INVALID_HANDLE;
        *id = it->second.id;
        if (open) *open = &it->second;
        return ERROR_SUCCESS;
    }

    void Restored() { ++restores_; }

    HKEY AddHandle(int64_t id) {
        // Handle values start at 0x10000 and step by 0x10. They jump over the 0x100 values
        // starting at kRootBase, so a handed-out handle never equals a root handle.
        if (next_ >= kRootBase && next_ < kRootBase + 0x100) next_ = kRootBase + 0x100;
        uintptr_t v = next_;
        next_ += 0x10;
        handles_[v].id = id;
        return reinterpret_cast<HKEY>(v);
    }

    LONG RemoveHandle(HKEY h) {
        auto v = reinterpret_cast<uintptr_t>(h);
        // Closing a root handle is a no-op that succeeds; closing an unknown or already closed
        // handle gives ERROR_INVALID_HANDLE.
        if (v >= kRootBase && v < kRootBase + kRootCount) return ERROR_SUCCESS;
        return handles_.erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    // ERROR_SUCCESS when the key is there, ERROR_KEY_DELETED when it is gone.
    LONG Exists(int64_t id) {
        int rc = SQLITE_OK;
        Stmt st = Get(kKeyExists, &rc);
        if (!st) return MapError(rc, false);
        st.Int(1, id);
        rc = st.Step();
        if (rc == SQLITE_ROW) return ERROR_SUCCESS;
        if (rc == SQLITE_DONE) return ERROR_KEY_DELETED;
        return MapError(rc, false);
    }

    // Child `name` of `parent`: ERROR_SUCCESS with *child, or ERROR_FILE_NOT_FOUND.
    LONG FindChild(int64_t parent, std::u16string_view name, int64_t* child) {
        int rc = SQLITE_OK;
        Stmt st = Get(kFindChild, &rc);
        if (!st) return MapError(rc, false);
        st.Int(1, parent);
        // Lookups bind the lower-cased bytes, so "Software" finds a key stored as "SOFTWARE".
        std::string folded = ToBytes(ToLower(name));
        st.Bytes(2, folded);
        rc = st.Step();
        if (rc == SQLITE_ROW) {
            *child = sqlite3_column_int64(st.get(), 0);
            return ERROR_SUCCESS;
        }
        if (rc == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
        return MapError(rc, false);
    }

    // An empty path resolves to the key itself but still checks that it exists. A missing first
    // part on a key that was itself deleted reports ERROR_KEY_DELETED rather than
    // ERROR_FILE_NOT_FOUND.
    LONG Walk(int64_t from, std::u16string_view path, int64_t* id) {
        auto parts = SplitPath(path);
        if (parts.empty()) {
            *id = from;
            return Exists(from);
        }
        int64_t cur = from;
        for (auto part : parts) {
            LONG err = FindChild(cur, part, &cur);
            // FindChild leaves cur untouched on a miss, so cur == from holds only when the first
            // part failed.
            if (err == ERROR_FILE_NOT_FOUND && cur == from && Exists(from) == ERROR_KEY_DELETED)
                return ERROR_KEY_DELETED;
            if (err != ERROR_SUCCESS) return err;
        }
        *id = cur;
        return ERROR_SUCCESS;
    }

    // The whole path is made inside one transaction, so another process never sees half of it.
    // *created reflects the last part only. Example: with A present, "A\B" sets it true when B is
    // new and false when B exists. An empty path gives `from` itself, with *created false.
    LONG Create(int64_t from, std::u16string_view path, int64_t* id, bool* created) {
        Txn txn(*this);
        if (txn.rc() != SQLITE_OK) return MapError(txn.rc(), true);
        // Checked inside the transaction, so a key deleted by another process just before this
        // call is not given children.
        LONG err = Exists(from);
        if (err != ERROR_SUCCESS) return err;
        int64_t cur = from;
        *created = false;
        for (auto part : SplitPath(path)) {
            int64_t next = 0;
            err = FindChild(cur, part, &next);
            if (err == ERROR_FILE_NOT_FOUND) {
                int rc = SQLITE_OK;
                Stmt st = Get(kInsertKey, &rc);
                if (!st) return MapError(rc, true);
                st.Int(1, cur);
                std::string name = ToBytes(part), folded = ToBytes(ToLower(part));
                st.Bytes(2, name);
                st.Bytes(3, folded);
                rc = st.Step();
                if (rc != SQLITE_DONE) return MapError(rc, true);
                // The new key's id becomes the parent for the next part.
                next = sqlite3_last_insert_rowid(db_);
                *created = true;
            } else if (err != ERROR_SUCCESS) {
                return err;
            } else {
                *created = false;
            }
            cur = next;
        }
        int rc = txn.Commit();
        if (rc != SQLITE_OK) return MapError(rc, true);
        *id = cur;
        return ERROR_SUCCESS;
    }

    // The walk happens inside the transaction, so the key found is the one deleted. An empty path
    // deletes `from` itself.
    LONG DeleteTree(int64_t from, std::u16string_view path) {
        Txn txn(*this);
        if (txn.rc() != SQLITE_OK) return MapError(txn.rc(), true);
        int64_t id = 0;
        LONG err = Walk(from, path, &id);
        if (err != ERROR_SUCCESS) return err;
        // Ids 1 to 3 are the roots, which are never deleted.
        if (id <= kRootCount) return ERROR_ACCESS_DENIED;
        for (const char* sql : {kDeleteTreeValues, kDeleteTreeKeys}) {
            int rc = SQLITE_OK;
            Stmt st = Get(sql, &rc);
            if (!st) return MapError(rc, true);
            st.Int(1, id);
            rc = st.Step();
            if (rc != SQLITE_DONE) return MapError(rc, true);
        }
        int rc = txn.Commit();
        return MapError(rc, true);
    }

    // Calls sink(type, bytes, size) while the value's row is at hand.
    template <class Sink>
    LONG QueryValue(int64_t id, std::u16string_view name, Sink&& sink) {
        int rc = SQLITE_OK;
        Stmt st = Get(kGetValue, &rc);
        if (!st) return MapError(rc, false);
        st.Int(1, id);
        std::string folded = ToBytes(ToLower(name));
        st.Bytes(2, folded);
        rc = st.Step();
        if (rc == SQLITE_ROW) {
            DWORD type = DWORD(sqlite3_column_int64(st.get(), 0));
            const void* data = sqlite3_column_blob(st.get(), 1);
            int size = sqlite3_column_bytes(st.get(), 1);
            return sink(type, data, size_t(size > 0 ? size : 0));
        }
        if (rc != SQLITE_DONE) return MapError(rc, false);
        // When no row matches, a second check tells apart a missing value (ERROR_FILE_NOT_FOUND)
        // and a key that is gone (ERROR_KEY_DELETED).
        LONG err = Exists(id);
        return err == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : err;
    }

    LONG SetValue(int64_t id, std::u16string_view name, DWORD type, const void* data, size_t size) {
        int rc = SQLITE_OK;
        Stmt st = Get(kSetValue, &rc);
        if (!st) return MapError(rc, true);
        // The name is stored as spelled and matched folded. Rewriting "Foo" as "FOO" updates the
        // same row; the DO UPDATE clause sets only type and data, so the first spelling stays.
        std::string spelled = ToBytes(name), folded = ToBytes(ToLower(name));
        st.Int(1, id);
        st.Bytes(2, spelled);
        st.Bytes(3, folded);
        st.Int(4, type);
        st.Blob(5, data, size);
        rc = st.Step();
        if (rc != SQLITE_DONE) return MapError(rc, true);
        // No change means the EXISTS guard found no key, so the key was deleted.
        return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    }

    LONG DeleteValue(int64_t id, std::u16string_view name) {
        int rc = SQLITE_OK;
        Stmt st = Get(kDeleteValue, &rc);
        if (!st) return MapError(rc, true);
        st.Int(1, id);
        std::string folded = ToBytes(ToLower(name));
        st.Bytes(2, folded);
        rc = st.Step();
        if (rc != SQLITE_DONE) return MapError(rc, true);
        if (sqlite3_changes(db_) > 0) return ERROR_SUCCESS;
        LONG err = Exists(id);
        return err == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : err;
    }

    // The index-th subkey or value (sink gets the row), or ERROR_NO_MORE_ITEMS.
    template <class Sink>
    LONG Enumerate(int64_t id, OpenKey* open, bool values, DWORD index, Sink&& sink) {
        int64_t version = 0;
        {
            int rc = SQLITE_OK;
            Stmt st = Get(kDataVersion, &rc);
            if (!st) return MapError(rc, false);
            rc = st.Step();
            if (rc != SQLITE_ROW) return MapError(rc, false);
            version = sqlite3_column_int64(st.get(), 0);
        }
        // data_version moves when other connections commit. total_changes counts this connection's
        // own writes, and restores_ covers ReplaceWithImage. A cursor is trusted only while all of
        // them stay the same.
        const int64_t own = sqlite3_total_changes64(db_) + restores_;
        Cursor* cur = open ? (values ? &open->values : &open->keys) : nullptr;
        const bool seek =
            cur && cur->valid && index == cur->index + 1 && cur->dataVersion == version && cur->ownChanges == own;
        int rc = SQLITE_OK;
        Stmt st = Get(values ? (seek ? kValueAfter : kValueAt) : (seek ? kKeyAfter : kKeyAt), &rc);
        if (!st) return MapError(rc, false);
        st.Int(1, id);
        st.Int(2, seek ? cur->row : int64_t(index));
        rc = st.Step();
        if (rc == SQLITE_ROW) {
            if (cur) *cur = Cursor{true, index, sqlite3_column_int64(st.get(), 0), version, own};
            return sink(st.get());
        }
        // Any miss or error invalidates the cursor, so the next call starts over with OFFSET.
        if (cur) cur->valid = false;
        if (rc != SQLITE_DONE) return MapError(rc, false);
        LONG err = Exists(id);
        return err == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : err;
    }

private:
    // Sets the file up on first use and checks that it is ours.
    LONG Prepare() {
        int rc = sqlite_wait::EnableWal(db_, &busy_);
        if (rc != SQLITE_OK) return MapError(rc, false);
        // Its result is ignored; the default synchronous setting serves as well.
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        int version = 0;
        rc = UserVersion(&version);
        if (rc != SQLITE_OK) return MapError(rc, false);
        if (version == kSchemaVersion) return ERROR_SUCCESS;
        if (version != 0) return ERROR_BADDB;
        // The version is read again under the write lock, so two processes opening a new file
        // never both create the schema.
        Txn txn(*this);
        if (txn.rc() != SQLITE_OK) return MapError(txn.rc(), true);
        rc = UserVersion(&version);  // another process may have been first
        if (rc != SQLITE_OK) return MapError(rc, false);
        if (version == kSchemaVersion) return ERROR_SUCCESS;
        if (version != 0) return ERROR_BADDB;
        for (const char* sql : kSchema) {
            rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
            // A foreign database that already has such tables is not ours.
            if (rc != SQLITE_OK) return ERROR_BADDB;
        }
        for (int64_t i = 0; i < kRootCount; ++i) {
            Stmt st = Get(kInsertRoot, &rc);
            if (!st) return MapError(rc, true);
            std::u16string_view name = kRootNames[i];
            std::string spelled = ToBytes(name), folded = ToBytes(ToLower(name));
            st.Int(1, i + 1);
            st.Bytes(2, spelled);
            st.Bytes(3, folded);
            rc = st.Step();
            if (rc != SQLITE_DONE) return MapError(rc, true);
        }
        std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        rc = sqlite3_exec(db_, set.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return MapError(rc, true);
        return MapError(txn.Commit(), true);
    }

    int UserVersion(int* version) {
        sqlite3_stmt* st = nullptr;
        // When preparation fails, st stays null, and finalizing a null statement is a no-op in
        // SQLite.
        int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                *version = sqlite3_column_int(st, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        return rc;
    }

    sqlite3* db_ = nullptr;
    pid_t pid_ = 0;
    std::filesystem::path root_;
    sqlite_wait::BusyState busy_;
    sqlite_statements::Cache stmts_;
    std::unordered_map<uintptr_t, OpenKey> handles_;
    uintptr_t next_ = 0x10000;
    // Added to the change count that Enumerate compares, so cursors taken before a restore are not
    // reused after it.
    int64_t restores_ = 0;  // a restore changes everything without counting as changes
    std::vector<sqlite3*> abandoned_;
};

// Never destroyed: programs may touch the registry from static destructors.
Registry& R() {
    // Allocated and never freed, so the object outlives every static destructor.
    static Registry* r = new Registry;
    return *r;
}

// Locks, opens and resolves a handle: the common start of every call.
#define REG_BEGIN(hkey, openp, idvar)                        \
    Registry& reg = R();                                     \
    std::lock_guard lock(reg.mu);                            \
    if (LONG e = reg.Ensure(); e != ERROR_SUCCESS) return e; \
    int64_t idvar = 0;                                       \
    if (LONG e = reg.Resolve(hkey, openp, &(idvar)); e != ERROR_SUCCESS) return e

// Copies a name into a caller's buffer of *cch characters (terminator
// included); *cch becomes the name's length.
LONG PutName(const std::u16string& name, LPWSTR out, LPDWORD cch) {
    // *cch is set to the length without terminator even when the buffer is too small. Example:
    // "Run" with *cch 3 gives ERROR_MORE_DATA and *cch 3; with *cch 4 it copies "Run\0".
    if (!out || !cch) return ERROR_INVALID_PARAMETER;
    const DWORD room = *cch;
    *cch = DWORD(name.size());
    if (name.size() + 1 > room) return ERROR_MORE_DATA;
    std::memcpy(out, name.data(), name.size() * sizeof(char16_t));
    out[name.size()] = u'\0';
    return ERROR_SUCCESS;
}

// Type, data and size into a caller's buffers, with the usual rules.
LONG PutData(DWORD type, const void* data, size_t size, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    // Sizes are reported in a DWORD, so larger data cannot be described.
    if (size > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
    if (lpType) *lpType = type;
    // With no size pointer only the type can be returned; a data buffer without a size is an
    // error.
    if (!lpcbData) return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD room = *lpcbData;
    *lpcbData = DWORD(size);
    // A null data buffer is a size query; a short buffer gets the full size and ERROR_MORE_DATA.
    // Example: 8 bytes into room 4 gives *lpcbData 8.
    if (!lpData) return ERROR_SUCCESS;
    if (size > room) return ERROR_MORE_DATA;
    if (size) std::memcpy(lpData, data, size);
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    REG_BEGIN(hKey, nullptr, from);
    int64_t id = 0;
    LONG err = reg.Walk(from, View(lpSubKey), &id);
    if (err != ERROR_SUCCESS) return err;
    *phkResult = reg.AddHandle(id);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, _SECURITY_ATTRIBUTES*, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    REG_BEGIN(hKey, nullptr, from);
    int64_t id = 0;
    bool created = false;
    LONG err = reg.Create(from, View(lpSubKey), &id, &created);
    if (err != ERROR_SUCCESS) return err;
    *phkResult = reg.AddHandle(id);
    // The disposition describes only the last part of the path, following Create's *created.
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    // Closing needs no database, so it skips Ensure. A handle can be closed even when the file
    // cannot be opened.
    Registry& reg = R();
    std::lock_guard lock(reg.mu);
    return reg.RemoveHandle(hKey);
}

LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    // Checked before anything else so that the same call also fails this way when the file or
    // handle is bad.
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    REG_BEGIN(hKey, nullptr, id);
    return reg.QueryValue(id, View(lpValueName), [&](DWORD type, const void* data, size_t size) -> LONG {
        return PutData(type, data, size, lpType, lpData, lpcbData);
    });
}

namespace {
std::function<LONG(std::u16string_view)> g_valueWriteHook;
}  // namespace

LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    REG_BEGIN(hKey, nullptr, id);
    // The hook runs with the registry mutex held, after the handle resolves. A non-zero result is
    // returned as the error and nothing is written.
    if (g_valueWriteHook)
        if (LONG error = g_valueWriteHook(View(lpValueName))) return error;
    return reg.SetValue(id, View(lpValueName), dwType, lpData, cbData);
}

LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    REG_BEGIN(hKey, nullptr, id);
    return reg.DeleteValue(id, View(lpValueName));
}

LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    REG_BEGIN(hKey, nullptr, id);
    // Deletes the whole subtree, values included, and never a root.
    return reg.DeleteTree(id, View(lpSubKey));
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcName, LPDWORD, LPWSTR lpClass, LPDWORD lpcClass,
                   _FILETIME*) {
    if (!lpName || !lpcName) return ERROR_INVALID_PARAMETER;
    OpenKey* open = nullptr;
    REG_BEGIN(hKey, &open, id);
    return reg.Enumerate(id, open, false, dwIndex, [&](sqlite3_stmt* st) -> LONG {
        LONG err = PutName(FromBytes(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1)), lpName, lpcName);
        if (err != ERROR_SUCCESS) return err;
        if (lpcClass) {
            // Class names are not stored; an empty class is reported whenever the caller asks for
            // one.
            if (lpClass && *lpcClass) lpClass[0] = u'\0';
            *lpcClass = 0;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
    // Unlike RegQueryValueExW, both the name buffer and its size are required.
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    OpenKey* open = nullptr;
    REG_BEGIN(hKey, &open, id);
    return reg.Enumerate(id, open, true, dwIndex, [&](sqlite3_stmt* st) -> LONG {
        LONG err =
            PutName(FromBytes(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1)), lpValueName, lpcchValueName);
        if (err != ERROR_SUCCESS) return err;
        const void* data = sqlite3_column_blob(st, 3);
        int size = sqlite3_column_bytes(st, 3);
        return PutData(DWORD(sqlite3_column_int64(st, 2)), data, size_t(size > 0 ? size : 0), lpType, lpData, lpcbData);
    });
}

LONG RegFlushKey(HKEY hKey) {
    REG_BEGIN(hKey, nullptr, id);
    LONG err = reg.Exists(id);
    if (err != ERROR_SUCCESS) return err;
    // Passive: copies what it can without waiting for readers.
    int rc = sqlite3_wal_checkpoint_v2(reg.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return rc == SQLITE_BUSY ? ERROR_SUCCESS : MapError(rc, true);
}

namespace registry {
namespace {

// Walks indexes from 0 until Enumerate returns anything other than success, using the handle's
// cursor so that each step is a seek. An error simply ends the list; a bad handle or an unopenable
// file gives an empty list.
std::vector<std::u16string> Names(HKEY key, bool values) {
    std::vector<std::u16string> names;
    Registry& reg = R();
    std::lock_guard lock(reg.mu);
    OpenKey* open = nullptr;
    int64_t id = 0;
    if (reg.Ensure() != ERROR_SUCCESS || reg.Resolve(key, &open, &id) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        LONG err = reg.Enumerate(id, open, values, i, [&](sqlite3_stmt* st) -> LONG {
            names.push_back(FromBytes(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1)));
            return ERROR_SUCCESS;
        });
        if (err != ERROR_SUCCESS) break;
    }
    return names;
}

}  // namespace

Key& Key::operator=(Key&& o) noexcept {
    // Guarding against self-move keeps the handle from being closed and then copied from itself.
    if (this != &o) {
        Close();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

LONG Key::Open(HKEY root, std::u16string_view path) {
    Close();
    // Copied so the string passed down has a terminator.
    std::u16string p(path);
    return RegOpenKeyExW(root, p.c_str(), 0, KEY_ALL_ACCESS, &h_);
}

LONG Key::Create(HKEY root, std::u16string_view path, DWORD* disposition) {
    Close();
    std::u16string p(path);
    return RegCreateKeyExW(root, p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h_,
                           disposition);
}

void Key::Close() {
    if (h_) RegCloseKey(h_);
    h_ = nullptr;
}

// The value is copied inside the sink because the row's bytes are gone once QueryValue returns.
// *error is set even on success.
std::optional<Value> Read(HKEY key, std::u16string_view name, LONG* error) {
    Value v;
    LONG err;
    {
        Registry& reg = R();
        std::lock_guard lock(reg.mu);
        err = reg.Ensure();
        int64_t id = 0;
        if (err == ERROR_SUCCESS) err = reg.Resolve(key, nullptr, &id);
        if (err == ERROR_SUCCESS)
            err = reg.QueryValue(id, name, [&](DWORD type, const void* data, size_t size) -> LONG {
                v.type = type;
                const BYTE* b = static_cast<const BYTE*>(data);
                v.bytes.assign(b, b + size);
                return ERROR_SUCCESS;
            });
    }
    if (error) *error = err;
    if (err != ERROR_SUCCESS) return std::nullopt;
    return v;
}

LONG Write(HKEY key, std::u16string_view name, DWORD type, const void* data, size_t size) {
    // RegSetValueExW takes a DWORD size, so anything larger is refused here rather than truncated.
    if (size > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
    std::u16string n(name);
    return RegSetValueExW(key, n.c_str(), 0, type, static_cast<const BYTE*>(data), DWORD(size));
}

// The reads, the change and the writes share one immediate transaction, so no other writer can
// interleave. change runs with the registry mutex held, so it must not call functions here that
// take it again. Names that are missing come in as nullopt. A false return from change writes
// nothing, the rollback happens when txn is destroyed, and the call still succeeds. Entries left
// as nullopt are skipped, not deleted.
LONG Update(HKEY key, const std::vector<std::u16string>& names,
            const std::function<bool(std::vector<std::optional<Value>>& values)>& change) {
    REG_BEGIN(key, nullptr, id);
    Registry::Txn txn(reg);
    if (txn.rc() != SQLITE_OK) return MapError(txn.rc(), true);
    std::vector<std::optional<Value>> values(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const LONG err = reg.QueryValue(id, names[i], [&](DWORD type, const void* data, size_t size) -> LONG {
            const BYTE* bytes = static_cast<const BYTE*>(data);
            values[i] = Value{type, std::vector<BYTE>(bytes, bytes + size)};
            return ERROR_SUCCESS;
        });
        // A missing value is acceptable; a deleted key or database error ends the update.
        if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) return err;
    }
    if (!change(values)) return ERROR_SUCCESS;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!values[i]) continue;
        const LONG err = reg.SetValue(id, names[i], values[i]->type, values[i]->bytes.data(), values[i]->bytes.size());
        if (err != ERROR_SUCCESS) return err;
    }
    return MapError(txn.Commit(), true);
}

std::optional<Value> ReadValue(HKEY root, std::u16string_view path, std::u16string_view name, LONG* error) {
    Key key;
    LONG err = key.Open(root, path);
    if (err != ERROR_SUCCESS) {
        if (error) *error = err;
        return std::nullopt;
    }
    return Read(key.get(), name, error);
}

LONG WriteValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type, const void* data,
                size_t size) {
    Key key;
    // Creates the key path when it is missing, so writing a value never fails for want of its key.
    LONG err = key.Create(root, path);
    if (err != ERROR_SUCCESS) return err;
    return Write(key.get(), name, type, data, size);
}

std::optional<DWORD> ReadDword(HKEY root, std::u16string_view path, std::u16string_view name) {
    auto v = ReadValue(root, path, name);
    // Any type is accepted as long as it holds exactly 4 bytes, which are read little-endian.
    if (!v || v->bytes.size() != 4) return std::nullopt;
    return le::ReadU32(v->bytes.data());
}

LONG WriteDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value) {
    BYTE b[4];
    le::WriteU32(b, value);
    return WriteValue(root, path, name, REG_DWORD, b, sizeof b);
}

std::optional<std::u16string> ReadString(HKEY root, std::u16string_view path, std::u16string_view name) {
    auto v = ReadValue(root, path, name);
    if (!v) return std::nullopt;
    return Text(*v);
}

// Decodes UTF-16LE and stops at the first zero unit. Example: bytes 'A',0,0,0 give "A". An odd
// final byte is dropped.
std::u16string Text(const Value& value) {
    std::u16string s = FromBytes(value.bytes.data(), int(std::min<size_t>(value.bytes.size(), INT_MAX)));
    if (size_t z = s.find(u'\0'); z != std::u16string::npos) s.resize(z);
    return s;
}

LONG WriteString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text) {
    std::string bytes = ToBytes(text);
    // Two zero bytes add the terminator: "ab" is stored as 6 bytes.
    bytes.append(2, '\0');
    return WriteValue(root, path, name, REG_SZ, bytes.data(), bytes.size());
}

std::vector<std::u16string> SubkeyNames(HKEY key) { return Names(key, false); }
std::vector<std::u16string> ValueNames(HKEY key) { return Names(key, true); }

std::filesystem::path DatabasePath() { return device::Root() / ".system" / "registry.sqlite3"; }

// Flattens the whole registry into keys listed parent-first, each with its values, all read from
// one snapshot. Any inconsistency clears the list and returns ERROR_BADDB.
LONG ReadImage(std::vector<ImageKey>* keys) {
    keys->clear();
    Registry& reg = R();
    std::lock_guard lock(reg.mu);
    if (LONG e = reg.Ensure(); e != ERROR_SUCCESS) return e;
    // A read transaction: one snapshot while other processes go on writing.
    if (int rc = sqlite3_exec(reg.db(), "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return MapError(rc, false);
    // Commit ends the read transaction whether the read worked or not.
    auto finish = [&](LONG err) {
        sqlite3_exec(reg.db(), "COMMIT", nullptr, nullptr, nullptr);
        if (err != ERROR_SUCCESS) keys->clear();
        return err;
    };
    // Ids only grow, so a parent's id is below its children's and id order
    // is both parents-first and each key's enumeration order.
    std::unordered_map<int64_t, uint32_t> index;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(reg.db(), "SELECT id, parent, name FROM keys ORDER BY id", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(st, 0);
        ImageKey key;
        if (sqlite3_column_type(st, 1) == SQLITE_NULL) {
            // Roots must come first and in order, with ids 1, 2, 3 at positions 0, 1, 2; anything
            // else breaks out with rc left at SQLITE_ROW.
            if (id < 1 || id > kRootCount || keys->size() != size_t(id - 1)) break;
            key.parent = kImageNoParent;
        } else {
            auto parent = index.find(sqlite3_column_int64(st, 1));
            // A parent must already have been read, which id order guarantees for a consistent
            // file.
            if (parent == index.end() || keys->size() < kImageRootCount) break;
            key.parent = parent->second;
        }
        key.name = FromBytes(sqlite3_column_blob(st, 2), sqlite3_column_bytes(st, 2));
        index[id] = uint32_t(keys->size());
        keys->push_back(std::move(key));
        // Resetting rc keeps the loop condition true, so it steps again; a break leaves
        // SQLITE_ROW, which becomes ERROR_BADDB below.
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return finish(rc == SQLITE_ROW || rc == SQLITE_OK ? ERROR_BADDB : MapError(rc, false));
    if (keys->size() < kImageRootCount) return finish(ERROR_BADDB);
    rc = sqlite3_prepare_v2(reg.db(), "SELECT key, name, type, data FROM vals ORDER BY rowid", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto owner = index.find(sqlite3_column_int64(st, 0));
        // A value whose key is not in the image means the file is inconsistent.
        if (owner == index.end()) break;
        ImageValue v;
        v.name = FromBytes(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1));
        v.type = DWORD(sqlite3_column_int64(st, 2));
        const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(st, 3));
        const int size = sqlite3_column_bytes(st, 3);
        // An empty blob can come back as a null pointer, so only data that is present is copied.
        if (data && size > 0) v.data.assign(data, data + size);
        (*keys)[owner->second].values.push_back(std::move(v));
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return finish(rc == SQLITE_ROW || rc == SQLITE_OK ? ERROR_BADDB : MapError(rc, false));
    return finish(ERROR_SUCCESS);
}

// Replaces all contents with the image in one transaction. The first kImageRootCount entries map
// onto the existing root ids; each other entry must name an earlier entry as parent, so the
// parent's new id is already known. Non-root handles opened before the restore point to ids that
// no longer exist, and resolve to ERROR_KEY_DELETED.
LONG ReplaceWithImage(const std::vector<ImageKey>& keys) {
    if (keys.size() < kImageRootCount) return ERROR_INVALID_PARAMETER;
    Registry& reg = R();
    std::lock_guard lock(reg.mu);
    if (LONG e = reg.Ensure(); e != ERROR_SUCCESS) return e;
    Registry::Txn txn(reg);
    if (txn.rc() != SQLITE_OK) return MapError(txn.rc(), true);
    // Roots stay, so their ids, which root handles map to, are unchanged.
    for (const char* sql : {"DELETE FROM vals", "DELETE FROM keys WHERE id>3"}) {
        int rc = sqlite3_exec(reg.db(), sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return MapError(rc, true);
    }
    std::vector<int64_t> ids(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const ImageKey& key = keys[i];
        int rc = SQLITE_OK;
        if (i < kImageRootCount) {
            ids[i] = int64_t(i) + 1;
        } else {
            // A parent at or after its own index would mean an id not yet assigned.
            if (key.parent >= i) return ERROR_INVALID_PARAMETER;
            Registry::Stmt st = reg.Get(kInsertKey, &rc);
            if (!st) return MapError(rc, true);
            st.Int(1, ids[key.parent]);
            std::string name = ToBytes(key.name), folded = ToBytes(ToLower(key.name));
            st.Bytes(2, name);
            st.Bytes(3, folded);
            rc = st.Step();
            // A clash of sibling names is a malformed image, not a full disk.
            if (rc != SQLITE_DONE)
                return (rc & 0xFF) == SQLITE_CONSTRAINT ? ERROR_INVALID_PARAMETER : MapError(rc, true);
            ids[i] = sqlite3_last_insert_rowid(reg.db());
        }
        for (const ImageValue& v : key.values) {
            LONG err = reg.SetValue(ids[i], v.name, v.type, v.data.data(), v.data.size());
            if (err != ERROR_SUCCESS) return err;
        }
    }
    int rc = txn.Commit();
    if (rc != SQLITE_OK) return MapError(rc, true);
    // Counted only after a successful commit, so a failed restore leaves cursors valid.
    reg.Restored();
    return ERROR_SUCCESS;
}

void SetBusyTimeout(std::chrono::milliseconds timeout) {
    Registry& reg = R();
    std::lock_guard lock(reg.mu);
    // Held under the registry mutex so the timeout does not change while a call is waiting.
    sqlite_wait::SetTimeout(timeout);
}

// Stored without taking the registry mutex.
void SetValueWriteHook(std::function<LONG(std::u16string_view valueName)> hook) { g_valueWriteHook = std::move(hook); }

void CloseForTesting() {
    Registry& reg = R();
    std::lock_guard lock(reg.mu);
    // Closing drops the connection and its statements; Ensure reopens on the next call because db_
    // is null and the root is unchanged.
    reg.Close();  // handles stay: the next call reopens the same registry
}

}  // namespace registry
