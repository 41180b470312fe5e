// The package of an .xlsx file: a zip archive held in memory, its entries
// looked up by part name and unpacked block by block through a budget on the
// bytes they really yield. Entry names are only ever looked up, never made
// into paths; what the parts hold is the part handlers' business.
#pragma once
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The most a package's parts may unpack to: the lesser of kXlsxUnpackedMax
// and kXlsxRatioMax times the file's size, but at least kXlsxUnpackedMin.
constexpr uint64_t kXlsxUnpackedMax = uint64_t(1) << 30;
constexpr uint64_t kXlsxUnpackedMin = uint64_t(64) << 20;
constexpr uint64_t kXlsxRatioMax = 200;
// The most entries a package may hold.
constexpr int64_t kXlsxEntriesMax = 20000;

namespace xlsx {

class PartMemory;

// A part name as the package's index keeps it: no leading "/", "/" between
// folders, lower case (part names are compared ignoring case).
std::string PartKey(std::string_view name);

class Package {
public:
    Package() = default;
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    ~Package();

    // False, with the error recorded, for what is no readable zip.
    bool Open(const uint8_t* data, size_t size);

    bool Has(const std::string& name) const { return parts_.count(PartKey(name)) != 0; }

    // Unpacks the part through `sink`, block by block, counting what it
    // yields against the package's budget. False with the error recorded
    // when the part is missing, damaged or too large, or the sink said stop.
    bool Read(const std::string& name, const std::function<bool(const char*, size_t)>& sink);

private:
    // Parts up to this size are unpacked whole (libdeflate needs the whole
    // stream and room for all it unpacks to, and is some times faster than
    // unpacking block by block), larger ones block by block. The text of a
    // whole sheet of formulas fits; it is let go as it is read, so it is not
    // held whole beside the cells it makes.
    static constexpr uint64_t kWholePartMax = uint64_t(384) << 20;

    // Parts from this size on are unpacked on a second thread ahead of the
    // sink (ReadAhead) where the process may run on two processors; on one,
    // the thread would only take turns with the sink, and unpacking whole
    // is cheaper.
    static constexpr uint64_t kAheadFrom = uint64_t(1) << 20;

    // Read's common case: the part's packed bytes read raw and inflated at
    // once, checked against the sizes and CRC the package declares (which
    // the stat has and the budget admitted), then handed to the sink.
    bool ReadWhole(zip_int64_t index, const zip_stat_t& stat, const std::function<bool(const char*, size_t)>& sink);
    // The same for a large part, unpacked on a second thread and handed to
    // the sink as it comes; the same checks, with the same errors, made
    // when the stream ends. False when no thread could be started, with no
    // error recorded and nothing handed to the sink.
    bool ReadAhead(zip_int64_t index, const zip_stat_t& stat, const std::function<bool(const char*, size_t)>& sink,
                   bool& started);
    // The packed bytes of a part read whole: where the archive holds them,
    // or else copied into `copy`. Null with the error recorded.
    const uint8_t* PackedOrCopied(zip_int64_t index, const zip_stat_t& stat, std::unique_ptr<PartMemory>& copy);

    // Where the entry's packed bytes lie in the archive, found through its
    // central directory record and local header, both checked against what
    // libzip read; null when they do not agree (the bytes are then copied).
    const uint8_t* PackedBytes(zip_int64_t index, const zip_stat_t& stat);
    // Finds the central directory's records once, for every entry.
    void IndexCentralDirectory();

    zip_t* zip_ = nullptr;
    const uint8_t* archive_ = nullptr;  // the caller's, alive while the package is
    std::vector<uint32_t> central_;     // each entry's central directory record, by libzip's index
    bool indexed_ = false;
    std::unordered_map<std::string, zip_int64_t> parts_;
    uint64_t budget_ = 0;
    size_t archiveSize_ = 0;
};

}  // namespace xlsx
