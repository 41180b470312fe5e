// One store file: the object store or a database volume, each an SQLite file
// of the layout below, shared by every process of the device.
//
// Schema (PRAGMA application_id kApplicationId, user_version kSchemaVersion):
//   counters(name, value)  "oid": the next object id to hand out. Databases
//                          and records share one oid space and an oid is
//                          never handed out twice, even after a delete.
//   dbs(oid, name, folded, type, flags, sorts, modified)
//                          name as UTF-16LE bytes, folded its lower-cased form
//                          (unique: names compare ignoring case); sorts the
//                          sort orders as u32 pairs (propid, flags).
//   recs(oid, db, props, size, k0..k3)
//                          props the record image (record.h), k0..k3 its key
//                          under each of the database's sort orders (null
//                          for orders the database does not have).
//   changes(seq, db, kind, oid, origin)
//                          every change, written in the transaction that
//                          makes it, so seq order is commit order; origin is
//                          the handle that changed it (this pid << 32 | serial).
//                          Old rows are pruned; watchers read what is newer
//                          than they have seen.
//
// Every statement is parameterised. Writes take the file at once (BEGIN
// IMMEDIATE) and wait for other writers through the kernel's bounded busy
// wait. The object store commits every call: a write is durable when the call
// returns. A volume keeps one transaction open from its first write to the
// next flush or unmount, so a process killed in between leaves the volume as
// it was at its last flush.
//
// A volume may come from anywhere (a card): opening one checks that it is an
// SQLite file, carries our application id and schema version, holds exactly
// our tables and indexes (no trigger or view), and passes a quick check; the
// connection runs in defensive mode and trusts no schema.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/kernel/sqlite_statements.h"
#include "platform/kernel/sqlite_wait.h"
#include "platform/stores/dbapi.h"

namespace stores {

class StoreFile {
public:
    enum class Kind { ObjectStore, Volume };

    // Opens (creating when `create`) and checks a store file. Returns
    // ERROR_SUCCESS or the error for the caller's last error.
    static DWORD Open(const std::filesystem::path& host, Kind kind, bool create, std::unique_ptr<StoreFile>* out);
    ~StoreFile();

    Kind kind() const { return kind_; }
    const std::filesystem::path& path() const { return path_; }
    sqlite3* db() const { return db_; }

    using Stmt = sqlite_statements::Stmt;
    // *rc gets the preparation error when there is no statement.
    Stmt Get(const char* sql, int* rc);

    // A write: BEGIN IMMEDIATE for the object store, a savepoint inside a
    // volume's open transaction; rolled back unless committed. Inside the
    // object store's batch a write that is not committed spoils the batch.
    class Write {
    public:
        explicit Write(StoreFile& f);
        ~Write();
        int rc() const { return rc_; }
        // SQLite code of the commit.
        int Commit();

    private:
        StoreFile& f_;
        int rc_;
        bool savepoint_ = false;
        bool inBatch_ = false;  // inside the object store's batch: no savepoint
        bool done_ = false;
    };

    // The object store's batch (batch.h): one transaction, taken at once,
    // around the writes until it ends, committed (durable, watchers told)
    // or rolled back. SQLite codes; SQLITE_ABORT for a commit of a batch
    // that a failed write spoiled (rolled back).
    int BeginBatch();
    int EndBatch(bool commit);
    bool inBatch() const { return batch_; }

    // A fresh oid inside a write; 0 (ERROR_DISK_FULL) when they are used up.
    CEOID NextOid(DWORD* error);
    // Logs a change inside a write.
    int LogChange(CEOID db, UINT kind, CEOID oid, int64_t origin);

    // Volumes: commits the open transaction (durable), if any.
    int Flush();
    // Tells watching processes that something was committed.
    void Touch();
    // The file whose changes wake watchers of this store.
    std::filesystem::path StampPath() const;

    // The last error for a failed SQLite call.
    static DWORD MapError(int rc, bool writing);

private:
    StoreFile() = default;
    DWORD Prepare();
    DWORD Check();
    int Exec(const char* sql);
    // Runs a cached statement that returns no rows; SQLITE_OK when done.
    int Run(const char* sql);

    Kind kind_ = Kind::ObjectStore;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite_wait::BusyState busy_;
    sqlite_statements::Cache stmts_;
    bool volumeOpen_ = false;    // a volume's transaction is open
    bool batch_ = false;         // the object store's batch is open
    bool batchSpoiled_ = false;  // a write inside it failed: it keeps nothing
    int64_t writes_ = 0;
};

// Decodes a UTF-16LE name column.
std::u16string NameFromBytes(const std::string& bytes);
std::string NameToBytes(std::u16string_view name);

}  // namespace stores
