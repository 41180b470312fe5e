// Native files taken apart into records and put together again, so that
// tests can damage or rewrite one record of a real file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/endian.h"

// On disk a record is a 4-byte header, a 16-bit type then a 16-bit payload length, both
// little-endian, followed by the payload.
struct FileRecord {
    uint16_t type = 0;
    std::string data;
};

// Walks header by header. It stops once fewer than 4 bytes remain, so 1 to 3 trailing bytes are
// dropped. A length running past the end gives a short payload from substr, and the loop then
// ends.
inline std::vector<FileRecord> SplitRecords(const std::string& bytes) {
    std::vector<FileRecord> out;
    size_t p = 0;
    while (p + 4 <= bytes.size()) {
        FileRecord r;
        r.type = le::ReadU16(bytes.data() + p);
        size_t length = le::ReadU16(bytes.data() + p + 2);
        r.data = bytes.substr(p + 4, length);
        out.push_back(r);
        p += 4 + length;
    }
    return out;
}

// The inverse of SplitRecords. A payload over 65535 bytes has its length cut to 16 bits in the
// header.
inline std::string JoinRecords(const std::vector<FileRecord>& records) {
    std::string out;
    for (const FileRecord& r : records) {
        char header[4];
        le::WriteU16(header, r.type);
        le::WriteU16(header + 2, uint16_t(r.data.size()));
        out.append(header, 4);
        out += r.data;
    }
    return out;
}

inline int CountRecords(const std::vector<FileRecord>& records, uint16_t type) {
    int n = 0;
    for (const FileRecord& r : records) n += r.type == type;
    return n;
}

// Searches from index from onward and returns std::string::npos when no record of that type is
// found.
inline size_t FindRecord(const std::vector<FileRecord>& records, uint16_t type, size_t from = 0) {
    for (size_t i = from; i < records.size(); ++i)
        if (records[i].type == type) return i;
    return std::string::npos;
}

// U16Bytes and U32Bytes give little-endian bytes for splicing into a record payload.
inline std::string U16Bytes(uint16_t v) {
    char b[2];
    le::WriteU16(b, v);
    return std::string(b, 2);
}
inline std::string U32Bytes(uint32_t v) {
    char b[4];
    le::WriteU32(b, v);
    return std::string(b, 4);
}
