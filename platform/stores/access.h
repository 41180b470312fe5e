// Record access for the layer's own components (the object model, the
// message store): the same work as the database calls, with records as
// PropValue lists instead of caller buffers.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/stores/record.h"

namespace stores {

// The record `oid` of the handle's database (0: the current record). False
// with *error: ERROR_INVALID_PARAMETER when there is none.
bool ReadRecord(HANDLE db, CEOID oid, Record* out, DWORD* error);

// The record `oid` of the handle's database as its stored byte image, not
// decoded: what Encode made of the record when it was written. False with
// *error as ReadRecord.
bool ReadImage(HANDLE db, CEOID oid, std::string* out, DWORD* error);

// One record of a database read whole: nullopt for a damaged image.
struct StoredRecord {
    CEOID oid = 0;
    std::optional<Record> record;
};

// Every record of the handle's database in oid (save) order, read by one
// statement, so as of one moment. *stamp gets a value that changes whenever
// the file may have changed, by this process or another, since this read.
bool ReadAllInOidOrder(HANDLE db, std::vector<StoredRecord>* out, uint64_t* stamp, DWORD* error);

// The same rows as their byte images (Decode reads one), for a caller that
// keeps every row but decodes only the one it needs at a time: an image is a
// small fraction of its decoded record.
struct StoredImage {
    CEOID oid = 0;
    std::string bytes;
};
bool ReadAllImagesInOidOrder(HANDLE db, std::vector<StoredImage>* out, uint64_t* stamp, DWORD* error);

// The stamp as ReadAllInOidOrder gives it. With `look`, a fresh read first
// takes in what other processes committed; without, it is free but knows of
// them only as of this process's last read of the file.
bool ReadStamp(HANDLE db, bool look, uint64_t* stamp, DWORD* error);

// Writes a record (oid 0: a new one) and returns its oid; 0 with *error.
// Each write replaces or (flagged true) removes a property; with `replace`
// the record holds exactly the written properties.
CEOID WriteRecord(HANDLE db, CEOID oid, const std::vector<std::pair<PropValue, bool>>& writes, bool replace,
                  DWORD* error);

// Writes a record whole (oid 0: a new one), exactly these properties, each
// id once: WriteRecord with `replace`, without reading the old record first.
// An oid the database does not hold gives ERROR_INVALID_PARAMETER.
CEOID WriteWholeRecord(HANDLE db, CEOID oid, const Record& record, DWORD* error);

// The number of records of the handle's database; -1 on an error.
int64_t RecordCount(HANDLE db);

}  // namespace stores
