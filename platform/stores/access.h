// Record access for the layer's own components (the object model, the
// message store): the same work as the database calls, with records as
// PropValue lists instead of caller buffers.
#pragma once
#include <utility>
#include <vector>

#include "platform/stores/record.h"

namespace stores {

// The record `oid` of the handle's database (0: the current record). False
// with *error: ERROR_INVALID_PARAMETER when there is none.
bool ReadRecord(HANDLE db, CEOID oid, Record* out, DWORD* error);

// The record `skip` places after the first record past oid `after`, in oid
// (save) order: one index step per call when walking. False with *error
// (ERROR_NO_MORE_ITEMS past the end). *stamp gets a value that changes
// whenever the file may have changed, by this process or another, as of this
// read: a walk position taken at one read is good at the next while it stays.
bool ReadInOidOrder(HANDLE db, CEOID after, int64_t skip, CEOID* oid, Record* out, uint64_t* stamp, DWORD* error);

// Writes a record (oid 0: a new one) and returns its oid; 0 with *error.
// Each write replaces or (flagged true) removes a property; with `replace`
// the record holds exactly the written properties.
CEOID WriteRecord(HANDLE db, CEOID oid, const std::vector<std::pair<PropValue, bool>>& writes, bool replace,
                  DWORD* error);

// The number of records of the handle's database; -1 on an error.
int64_t RecordCount(HANDLE db);

}  // namespace stores
