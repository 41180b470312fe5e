// A zip archive written whole in memory, its entries deflated through
// libdeflate (deflate.h): the container an .xlsx package needs and nothing
// more. One disk, no zip64 (the caller keeps archives under 4 GB), no
// encryption, no extra fields; entries as libzip writes them (made on Unix,
// mode 0666), the names in UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ZipWriter {
public:
    // What every entry's sizes and offsets, and the archive, stay below.
    static constexpr uint64_t kLimit = 0xFFFFFFFFu;
    // Parts from kLargeFrom on are packed at libdeflate's level 5 (a sheet
    // of numbers and formulas some 2 % larger than at its default, 6, in
    // half the time), from kFastFrom on at its fastest level, the others at
    // its default one.
    static constexpr size_t kLargeFrom = size_t(1) << 20;
    static constexpr size_t kFastFrom = size_t(16) << 20;

    // Appends an entry; false (the archive then unusable) without memory,
    // without the library or past kLimit. The text is let go once it is
    // packed, before the packed bytes join the archive: a large sheet's
    // text is not held beside both.
    bool Add(std::string_view name, std::string data);
    // The archive: the entries, then the central directory.
    bool Finish(std::vector<uint8_t>& out);

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint32_t packed = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        uint16_t flags = 0;
    };
    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
    uint16_t time_ = 0;  // the MS-DOS time and date every entry is stamped with
    uint16_t date_ = 0;
    bool stamped_ = false;
};
