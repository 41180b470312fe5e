/*
 * Builds a zip archive in one growing byte buffer. Each Add deflates a part, appends its local
 * header and packed bytes, and records an Entry. Finish appends one central directory record per
 * entry and then the end record, and hands the buffer over. Every entry shares one MS-DOS time
 * stamp, taken at the first Add. Put16 and Put32 write every multi-byte field in little-endian
 * order.
 */
#include "fileio/xlsx/zipwrite.h"

#include <ctime>

#include "fileio/xlsx/deflate.h"
#include "platform/base/endian.h"

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint16_t kNeeded = 20;                // 2.0: deflate
constexpr uint16_t kMadeBy = 3 << 8 | 63;       // Unix, 6.3
constexpr uint32_t kUnixMode = 0100666u << 16;  // a plain file, rw-rw-rw-
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kUtf8Names = 1 << 11;
constexpr uint16_t kFastDeflate = 1 << 2;  // the method's flags: packed at the fastest level

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    uint8_t x[2];
    le::WriteU16(x, v);
    b.insert(b.end(), x, x + 2);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t x[4];
    le::WriteU32(x, v);
    b.insert(b.end(), x, x + 4);
}
void PutText(std::vector<uint8_t>& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// Names with any byte of 0x80 or above get the UTF-8 names flag; pure ASCII names are left
// unflagged.
bool Ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

bool ZipWriter::Add(std::string_view name, std::string data) {
    if (!stamped_) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // The date field counts years from 1980, so a clock before that, or a failed conversion,
        // falls back to the fixed date with time_ left at 0.
        if (localtime_r(&now, &local) && local.tm_year >= 80) {
            // Seconds are stored halved: 14:37:50 gives 14<<11 | 37<<5 | 25 = 29881.
            time_ = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
            date_ = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
        } else {
            date_ = 1 << 5 | 1;  // 1 January 1980
        }
        stamped_ = true;
    }
    // Checked before packing, so an oversized part or a full archive costs no deflate.
    if (data.size() >= kLimit || bytes_.size() >= kLimit) return false;
    deflate::Packed packed;
    const bool fast = data.size() >= kFastFrom;
    // Level 1 from kFastFrom, 5 from kLargeFrom, else 6: a 2 MB part gets 5, a 20 MB part gets 1.
    if (!deflate::Deflate(data, fast ? 1 : data.size() >= kLargeFrom ? 5 : 6, packed)) return false;
    Entry e;
    e.name = std::string(name);
    // The CRC and size are of the unpacked text, so both are taken before the text is released
    // below.
    e.crc = deflate::Crc32(0, data.data(), data.size());
    e.size = uint32_t(data.size());
    e.offset = uint32_t(bytes_.size());
    e.flags = uint16_t((Ascii(name) ? 0 : kUtf8Names) | (fast ? kFastDeflate : 0));
    std::string().swap(data);
    // Leaves room for the 30-byte local header and the name, so this entry's end, and with it the
    // next entry's offset, stays below kLimit.
    if (packed.size >= kLimit - bytes_.size() - 30 - name.size()) return false;
    e.packed = uint32_t(packed.size);
    Put32(bytes_, kLocalHeader);
    Put16(bytes_, kNeeded);
    Put16(bytes_, e.flags);
    Put16(bytes_, kDeflated);
    Put16(bytes_, time_);
    Put16(bytes_, date_);
    Put32(bytes_, e.crc);
    Put32(bytes_, e.packed);
    Put32(bytes_, e.size);
    Put16(bytes_, uint16_t(name.size()));
    Put16(bytes_, 0);  // no extra field
    PutText(bytes_, name);
    bytes_.insert(bytes_.end(), packed.bytes.get(), packed.bytes.get() + packed.size);
    entries_.push_back(std::move(e));
    return true;
}

bool ZipWriter::Finish(std::vector<uint8_t>& out) {
    // The directory's offset, written into the end record, is where the entries stop.
    const size_t directory = bytes_.size();
    for (const Entry& e : entries_) {
        Put32(bytes_, kCentralHeader);
        Put16(bytes_, kMadeBy);
        Put16(bytes_, kNeeded);
        Put16(bytes_, e.flags);
        Put16(bytes_, kDeflated);
        Put16(bytes_, time_);
        Put16(bytes_, date_);
        Put32(bytes_, e.crc);
        Put32(bytes_, e.packed);
        Put32(bytes_, e.size);
        Put16(bytes_, uint16_t(e.name.size()));
        Put16(bytes_, 0);  // extra field
        Put16(bytes_, 0);  // comment
        Put16(bytes_, 0);  // disk
        Put16(bytes_, 0);  // internal attributes: binary
        Put32(bytes_, kUnixMode);
        Put32(bytes_, e.offset);
        PutText(bytes_, e.name);
    }
    const size_t directorySize = bytes_.size() - directory;
    if (bytes_.size() >= kLimit || entries_.size() > 0xFFFF) return false;
    Put32(bytes_, kEndOfDirectory);
    Put16(bytes_, 0);  // this disk
    Put16(bytes_, 0);  // the directory's disk
    Put16(bytes_, uint16_t(entries_.size()));
    Put16(bytes_, uint16_t(entries_.size()));
    Put32(bytes_, uint32_t(directorySize));
    Put32(bytes_, uint32_t(directory));
    Put16(bytes_, 0);  // no comment
    // The writer is left with no entries but keeps its time stamp; clear makes the moved-from
    // buffer definitely empty.
    out = std::move(bytes_);
    bytes_.clear();
    entries_.clear();
    return true;
}
