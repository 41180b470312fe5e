// The process's side of the stores: the object store's connection, the
// mounted volumes, and the handles on databases. One lock guards all of it
// (connections are used by one thread at a time under it).
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/stores/store_file.h"

namespace stores {

// A store file as this process uses it: the object store, or a volume
// mounted under `guid`. `detached` once unmounted: handles still holding it
// then fail.
struct Store {
    CEGUID guid{};
    std::shared_ptr<StoreFile> file;
    int mounts = 0;
    bool detached = false;
};

// What a database handle knows.
class DbHandle : public kernel::Object {
public:
    DbHandle() : kernel::Object(kernel::ObjectKind::Database) {}

    std::shared_ptr<Store> store;
    CEOID db = 0;
    std::vector<SORTORDERSPEC> sorts;  // the database's sort orders
    int sort = -1;                     // the one records are ordered by (-1: oid order)
    bool autoIncrement = false;
    // The current record: its oid (0: none) and key under `sort`.
    CEOID current = 0;
    std::string currentKey;
    // Why there is no current record when it is not the end of the records:
    // a walk that failed (a damaged or unreadable file). The next read says
    // so instead of "no more records"; a seek that lands clears it.
    DWORD walkError = ERROR_SUCCESS;
    // Notifications.
    std::optional<CENOTIFYREQUEST> request;
    int64_t origin = 0;   // this handle among all handles of the device
    int64_t seenSeq = 0;  // changes up to here are delivered
};

class DbFind : public kernel::Object {
public:
    DbFind() : kernel::Object(kernel::ObjectKind::DatabaseFind) {}
    std::shared_ptr<Store> store;
    DWORD type = 0;
    CEOID last = 0;
};

std::mutex& Lock();

// The store a guid names (the object store for the zero guid), opened on
// first use; null with *error set. Call under Lock().
std::shared_ptr<Store> StoreFor(const CEGUID* guid, DWORD* error);

// Volumes (volumes.cpp).
std::vector<std::shared_ptr<Store>>& Mounts();
// Forgets the object store and the volumes when the device root changed.
void FollowRoot();

// The database's oid by name (ignoring case); 0 with ERROR_FILE_NOT_FOUND
// (databases.cpp).
CEOID FindDatabaseByName(StoreFile& f, std::u16string_view name, DWORD* error);

// A handle's file, or null (ERROR_INVALID_HANDLE) when its volume went.
StoreFile* FileOf(const DbHandle& h);

// Starts watching a handle's database for other handles' changes (notify.cpp).
// Call under Lock().
void Watch(const std::shared_ptr<DbHandle>& handle);

// A new origin for a handle: this pid in the high half.
int64_t NewOrigin();

// Sets the last error and returns the failure value given.
template <class T>
T Fail(DWORD error, T value) {
    SetLastError(error);
    return value;
}

}  // namespace stores
