// Moving a database handle over its records in the handle's order: by the
// chosen sort order's key, then oid; or by oid alone.
#pragma once
#include "platform/stores/state.h"

namespace stores {

// Places the handle on its first record (none when the database is empty).
void SeekFirst(StoreFile& f, DbHandle& h);
// Moves to the record `n` steps after (n > 0) or before (n < 0) the current
// one; false, position kept, when there is none or on an error (*error set).
bool Step(StoreFile& f, DbHandle& h, int64_t n, DWORD* error);

}  // namespace stores
