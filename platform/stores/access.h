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

// Writes a record (oid 0: a new one) and returns its oid; 0 with *error.
// Each write replaces or (flagged true) removes a property; with `replace`
// the record holds exactly the written properties.
CEOID WriteRecord(HANDLE db, CEOID oid, const std::vector<std::pair<PropValue, bool>>& writes, bool replace,
                  DWORD* error);

// A value that changes whenever the handle's file may have changed, by this
// process or another: a cached walk position is good while it stays.
uint64_t ChangeStamp(HANDLE db);

// The number of records of the handle's database; -1 on an error.
int64_t RecordCount(HANDLE db);

}  // namespace stores
