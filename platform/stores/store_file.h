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
//                          props the record image (record.h), size its size
//                          as callers count it, k0..k3 its key
//                          under each of the database's sort orders (null
//                          for orders the database does not have). Each kN
//                          has an index of the records whose kN is not null
//                          (a database without sort orders, as the PIM
//                          kinds', costs no index entries); every walk of
//                          an order asks for kN not null, which it is for
//                          every record of a database with the order.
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
// A transaction of many writes (the object store's batch, a volume's open
// transaction) hands out oids from memory and stores the counter once at its
// commit, and logs the changes of a database by one handle one by one only
// up to kChangesOneByOne: past that it logs one DB_CEOID_CHANGED whose oid is
// the database's own ("the database changed: read it again") and no more of
// that handle's changes to it. A commit that leaves a large log checkpoints
// it into the file and truncates it, so an import does not leave the store
// twice its size on disk.
//
// A volume may come from anywhere (a card): opening one checks that it is an
// SQLite file, carries our application id and schema version, holds exactly
// our tables and indexes (no trigger or view), and passes a quick check; the
// connection runs in defensive mode and trusts no schema.
//
// The quick check reads every page, which for a large store costs more than
// the rest of a program's start. It is skipped where it cannot find anything
// new: a check stamp in the device's own folder (CheckedPath) records the
// identity, size and time of the file and its log as a full check found them
// sound, renewed by each of our commits that began on the files as
// stamped and found the main file untouched by others at its end (the main
// file is written only by checkpoints after commits), and on close. Any other
// change (a copy, a restore, a truncation, a tool's write, a kill in between)
// leaves the stamp behind the files, and the next open checks them in full.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
        size_t coalescedBefore_ = 0;  // the savepoint's start in coalescedLog_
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
    // Changes of one database by one handle logged one by one in a
    // transaction of many writes; the rest go as one (above).
    static constexpr int kChangesOneByOne = 64;
    // A log this large after a commit is checkpointed and truncated.
    static constexpr uint64_t kLogKeptBytes = uint64_t{4} << 20;

    // The database a write of the open transaction of many writes found
    // last: it stays until that transaction ends, or a write is undone, or a
    // database is deleted (ForgetDatabases), so a run of writes to one
    // database looks it up once. Never known outside such a transaction.
    bool KnownDatabase(CEOID db) const { return Spanning() && knownDb_ == db; }
    void NoteDatabase(CEOID db) { knownDb_ = Spanning() ? db : 0; }
    void ForgetDatabases() { knownDb_ = 0; }

    // Volumes: commits the open transaction (durable), if any.
    int Flush();
    // Tells watching processes that something was committed.
    void Touch();
    // The file whose changes wake watchers of this store.
    std::filesystem::path StampPath() const;
    // The file that records the store's files as last found sound (above).
    std::filesystem::path CheckedPath() const;

    // The last error for a failed SQLite call.
    static DWORD MapError(int rc, bool writing);

    // The identity, size and change time of the file, and the identity, size
    // and modification time of its log (all 0 for a log that is missing or
    // empty): what the check stamp records.
    struct Files {
        uint64_t dev = 0, ino = 0, size = 0, changed = 0;
        uint64_t logIno = 0, logSize = 0, logChanged = 0;
        bool operator==(const Files&) const = default;
    };

private:
    StoreFile() = default;
    DWORD Prepare();
    // Only our tables and indexes, exactly as the schema's version created them.
    DWORD CheckSchema(int version);
    // A file of an older version taken up to the current one.
    DWORD Upgrade();
    // Every page read and found sound (SQLite's quick check).
    DWORD CheckPages();
    int Exec(const char* sql);
    // Runs a cached statement that returns no rows; SQLITE_OK when done.
    int Run(const char* sql);
    // BEGIN IMMEDIATE and COMMIT, keeping the check stamp in step (above).
    int Begin();
    int CommitAndStamp();
    // A transaction of many writes is open (above).
    bool Spanning() const { return batch_ || volumeOpen_; }
    // The log copied into the file and cut to nothing, when it grew large.
    void CheckpointLargeLog();
    std::filesystem::path SidePath(const char* extension) const;
    Files Observe() const;
    bool StampMatches(const Files& now) const;
    void WriteStamp();

    Kind kind_ = Kind::ObjectStore;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite_wait::BusyState busy_;
    sqlite_statements::Cache stmts_;
    bool volumeOpen_ = false;    // a volume's transaction is open
    bool batch_ = false;         // the object store's batch is open
    bool batchSpoiled_ = false;  // a write inside it failed: it keeps nothing
    int64_t writes_ = 0;
    // The main file as the open transaction found it when the files were as
    // stamped; empty when they were not (its commit renews no stamp).
    std::optional<Files> stampedAtBegin_;
    // A spanning transaction's next oid (0: the counter not read yet), stored
    // by its commit.
    int64_t nextOid_ = 0;
    bool oidsTaken_ = false;
    CEOID knownDb_ = 0;  // KnownDatabase's
    // A spanning transaction's changes by database and handle: how many, and
    // whether the one change standing for the rest is logged (undone with
    // the savepoint that logged it).
    struct Coalescing {
        int count = 0;
        bool logged = false;
    };
    std::map<std::pair<CEOID, int64_t>, Coalescing> coalescing_;
    std::vector<std::pair<CEOID, int64_t>> coalescedLog_;  // in the order logged
};

// Decodes a UTF-16LE name column.
std::u16string NameFromBytes(const std::string& bytes);
std::string NameToBytes(std::u16string_view name);

}  // namespace stores
