// A record's properties as this layer holds them, their byte image in a store
// file, and the keys that order records by a sort order.
//
// Byte image of a record (little-endian), the `props` column of a store file.
// Records are written in the compact form; the classic form, which earlier
// stores hold, is read as well.
//
// Compact form:
//   u16 0xFFC1 (no classic image begins so: its count is at most 1024)
//   varint count of properties (LEB128, at most CEDB_MAXPROPS)
//   per property, in the order written:
//     u32 property id (its low word the type)
//     I2, UI2:        u16
//     I4, UI4, BOOL:  u32
//     R8, FILETIME:   u64 (the double's bits; the FILETIME low word first)
//     LPWSTR:         varint (units << 1 | wide), then the units: one byte
//                     each when none is above 0xFF, else two (u16)
//     BLOB:           varint count of bytes, then the bytes
// Classic form:
//   u16 count of properties (at most CEDB_MAXPROPS)
//   per property, as above but for:
//     LPWSTR:         u32 count of UTF-16 units, then the units (no terminator)
//     BLOB:           u32 count of bytes, then the bytes
// A property id occurs at most once; a text holds no zero unit. A record's
// size, as callers are told it and as the limits count it, is that of its
// classic image whichever form holds it: at most CEDB_MAXRECORDSIZE bytes,
// a text or blob at most CEDB_MAXPROPDATASIZE bytes (a text with its
// terminator), so any record read fits a caller's 16-bit counts.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/dbapi.h"

namespace stores {

struct PropValue {
    CEPROPID id = 0;
    int64_t num = 0;      // I2, UI2, I4, UI4, BOOL; FILETIME as its 64 bits
    double real = 0;      // R8
    std::u16string text;  // LPWSTR
    std::string bytes;    // BLOB

    bool operator==(const PropValue&) const = default;
};

using Record = std::vector<PropValue>;

// True for the nine property types.
bool IsKnownType(WORD type);

// A caller's property as a PropValue; false (ERROR_INVALID_PARAMETER) for an
// unknown type or a text or blob over the limits.
bool FromCaller(const CEPROPVAL& in, PropValue* out);

// The byte image (compact) and, in *size, the record's size (its classic
// image's); empty optional when it would exceed the record limit.
std::optional<std::string> Encode(const Record& record, size_t* size = nullptr);
// The classic image, as earlier stores hold it.
std::optional<std::string> EncodeClassic(const Record& record);
// Reads an image of either form, checking every count against what is there
// and the limits; nullopt for a damaged or foreign image.
std::optional<Record> Decode(const void* data, size_t size);

// Applies a write: each property replaces the one of the same id, or is
// removed when flagged CEDB_PROPDELETE; new ones go at the end.
void Merge(Record* record, const std::vector<std::pair<PropValue, bool>>& writes);

const PropValue* Find(const Record& record, CEPROPID id);

// The key that orders records by one sort order under memcmp: present values
// in order (descending inverted), missing ones last or first as the flags say.
// Empty when the sort property's type cannot be sorted (BLOB).
std::string SortKey(const PropValue* value, const SORTORDERSPEC& order);

// Bytes a property takes in a caller's read buffer beyond its CEPROPVAL.
size_t ExtraBytes(const PropValue& p);

}  // namespace stores
