/*
 * Opens the object store under the shared lock and starts one file transaction unless a batch is
 * already running. The destructor rolls that transaction back unless Commit has already ended it,
 * and Commit drops the store so the destructor then does nothing.
 */
#include "platform/stores/batch.h"

#include "platform/stores/state.h"

namespace stores {

ObjectStoreBatch::ObjectStoreBatch() {
    std::lock_guard lock(Lock());
    const CEGUID objectStore{};
    DWORD error = 0;
    std::shared_ptr<Store> store = StoreFor(&objectStore, &error);
    if (!store || store->file->inBatch() || store->file->BeginBatch() != SQLITE_OK) return;
    store_ = std::move(store);
}

ObjectStoreBatch::~ObjectStoreBatch() {
    if (!store_) return;
    std::lock_guard lock(Lock());
    store_->file->EndBatch(false);
}

bool ObjectStoreBatch::Commit() {
    if (!store_) return true;
    std::lock_guard lock(Lock());
    const bool kept = store_->file->EndBatch(true) == SQLITE_OK;
    store_.reset();
    return kept;
}

}  // namespace stores
