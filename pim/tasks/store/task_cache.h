// The frame's copy of every stored task: its object id and its values (the
// notes are not cached). The cache owns its items; the visible list points
// into it.
#pragma once
#include <memory>
#include <vector>

#include "pim/tasks/store/task_record.h"
#include "platform/stores/dbapi.h"

namespace agendo {

struct CTaskCacheItem {
    CEOID oid = 0;
    CTaskRecord record;
};

using TaskCache = std::vector<std::unique_ptr<CTaskCacheItem>>;
using VisibleList = std::vector<CTaskCacheItem*>;

}  // namespace agendo
