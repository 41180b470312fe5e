// A batch of the object store's writes made by this process: one
// transaction, taken when the batch begins, around every write until it
// ends. Committed, all of them are kept and watchers hear of them; dropped
// (or the process dies first), none is. A write that fails inside it spoils
// it: later writes fail, and the commit keeps none and returns false. Other processes' writes wait for
// it meanwhile (readers see the store as it was), so a batch is short: a
// program's one operation over many records, such as a restore, which then
// costs one durable commit instead of one per record.
#pragma once
#include <memory>

namespace stores {

struct Store;

class ObjectStoreBatch {
public:
    // ok() is false when the store cannot be opened or taken, or a batch is
    // already open: the writes then commit one by one, as without it.
    ObjectStoreBatch();
    ~ObjectStoreBatch();  // drops what was not committed
    ObjectStoreBatch(const ObjectStoreBatch&) = delete;
    ObjectStoreBatch& operator=(const ObjectStoreBatch&) = delete;

    bool ok() const { return store_ != nullptr; }
    // True when the writes are durably kept (or there was no batch to keep);
    // false, nothing kept, when the commit failed or a write spoiled the batch.
    bool Commit();

private:
    std::shared_ptr<Store> store_;
};

}  // namespace stores
