// Prepared statements of a shared SQLite file, prepared once per connection
// and kept by the address of their text (every statement is a constant).
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace sqlite_statements {

// A cached statement in use: reset and unbound when it goes.
class Stmt {
public:
    explicit Stmt(sqlite3_stmt* s) : s_(s) {}
    Stmt(const Stmt&) = delete;
    ~Stmt() {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }
    void Int(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
    void Null(int i) { sqlite3_bind_null(s_, i); }
    // Never binds null: empty bytes are an empty blob. The bytes are copied.
    void Blob(int i, const void* p, size_t n) {
        sqlite3_bind_blob64(s_, i, n ? p : "", sqlite3_uint64(n), SQLITE_TRANSIENT);
    }
    void Bytes(int i, const std::string& bytes) { Blob(i, bytes.data(), bytes.size()); }
    int Step() { return sqlite3_step(s_); }
    int64_t ColInt(int i) const { return sqlite3_column_int64(s_, i); }
    std::string ColBlob(int i) const {
        const void* p = sqlite3_column_blob(s_, i);
        int n = sqlite3_column_bytes(s_, i);
        return p && n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
    }

private:
    sqlite3_stmt* s_;
};

class Cache {
public:
    Cache() = default;
    Cache(const Cache&) = delete;
    ~Cache() { Finalize(); }

    // The statement for `sql` on `db`; when it cannot be prepared, an empty
    // Stmt and *rc the error.
    Stmt Get(sqlite3* db, const char* sql, int* rc) {
        auto it = stmts_.find(sql);
        if (it != stmts_.end()) return Stmt(it->second);
        sqlite3_stmt* st = nullptr;
        *rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (*rc != SQLITE_OK || !st) {
            sqlite3_finalize(st);
            if (*rc == SQLITE_OK) *rc = SQLITE_ERROR;
            return Stmt(nullptr);
        }
        stmts_.emplace(sql, st);
        return Stmt(st);
    }
    // Before the connection closes.
    void Finalize() {
        for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
        stmts_.clear();
    }
    // Drops the statements without touching them (a connection inherited
    // through fork must not be used).
    void Abandon() { stmts_.clear(); }

private:
    std::unordered_map<const char*, sqlite3_stmt*> stmts_;
};

}  // namespace sqlite_statements
