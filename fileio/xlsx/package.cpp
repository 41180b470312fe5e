// The package: libzip over the file's bytes in memory (libzip itself is
// opened with the first archive, zip_ondemand.cpp).
#include "fileio/xlsx/package.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/model/apperror.h"
#include "fileio/xlsx/deflate.h"
#include "platform/base/endian.h"

namespace xlsx {

namespace {

constexpr size_t kBlock = 1 << 16;

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool Refuse(int32_t code) {
    SetAppError(code);
    return false;
}

// Memory for a part unpacked whole: a mapping of its own, on huge pages from
// 2 MB on, so that a sheet's megabytes of text cost a few page faults
// rather than one every 4 KB; freed whole.
class PartMemory {
public:
    explicit PartMemory(size_t size) {
        constexpr size_t kHuge = size_t(2) << 20;
        if (size < kHuge) {
            small_.reset(new (std::nothrow) char[std::max<size_t>(size, 1)]);
            data_ = small_.get();
            return;
        }
        // A huge page only lies on a 2 MB boundary: the mapping is as much
        // longer, and starts from the first boundary in it.
        mapped_ = (size + kHuge - 1) / kHuge * kHuge + kHuge;
        void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            mapped_ = 0;
            return;
        }
        map_ = static_cast<char*>(p);
        data_ = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(map_) + kHuge - 1) & ~uintptr_t(kHuge - 1));
        madvise(data_, mapped_ - size_t(data_ - map_), MADV_HUGEPAGE);
    }
    ~PartMemory() {
        if (map_) munmap(map_, mapped_);
    }
    PartMemory(const PartMemory&) = delete;
    PartMemory& operator=(const PartMemory&) = delete;
    // Null when there was no memory.
    char* data() const { return data_; }
    // Gives back the whole huge pages below `end` (an offset from data()),
    // which will not be read again; the mapping stays.
    void Release(size_t end) {
        constexpr size_t kHuge = size_t(2) << 20;
        const size_t upTo = end / kHuge * kHuge;
        if (!map_ || upTo <= released_) return;
        madvise(data_ + released_, upTo - released_, MADV_DONTNEED);
        released_ = upTo;
    }

private:
    std::unique_ptr<char[]> small_;
    char* map_ = nullptr;
    size_t mapped_ = 0;
    char* data_ = nullptr;
    size_t released_ = 0;
};

}  // namespace

std::string PartKey(std::string_view name) {
    std::string key = LowerAscii(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    while (!key.empty() && key[0] == '/') key.erase(0, 1);
    return key;
}

Package::~Package() {
    if (zip_) zip_discard(zip_);
}

bool Package::Open(const uint8_t* data, size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source) {
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip_) zip_source_free(source);
    }
    zip_error_fini(&error);
    if (!zip_) return Refuse(kErrNotXlsxFile);
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    if (count < 0 || count > kXlsxEntriesMax) return Refuse(kErrNotXlsxFile);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name) return Refuse(kErrNotXlsxFile);
        // Two entries of one name: which is the part is anybody's guess.
        if (!parts_.emplace(PartKey(name), i).second) return Refuse(kErrNotXlsxFile);
    }
    budget_ = std::clamp<uint64_t>(uint64_t(size) * kXlsxRatioMax, kXlsxUnpackedMin, kXlsxUnpackedMax);
    archive_ = data;
    archiveSize_ = size;
    return true;
}

bool Package::Read(const std::string& name, const std::function<bool(const char*, size_t)>& sink) {
    auto it = parts_.find(PartKey(name));
    if (it == parts_.end()) return Refuse(kErrNotXlsxFile);
    // The size the package declares is only checked against what the
    // data really unpack to, never used to size anything.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, zip_uint64_t(it->second), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return Refuse(kErrNotXlsxFile);
    if (stat.size > budget_) return Refuse(kErrXlsxTooLarge);
    constexpr zip_uint64_t kWholeStat =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & kWholeStat) == kWholeStat && stat.comp_method == ZIP_CM_DEFLATE &&
        stat.encryption_method == ZIP_EM_NONE && stat.size <= kWholePartMax && stat.comp_size <= archiveSize_ &&
        deflate::Available())
        return ReadWhole(it->second, stat, sink);
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(it->second), 0);
    if (!file) return Refuse(kErrNotXlsxFile);
    std::vector<char> block(kBlock);
    bool ok = true;
    uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, block.data(), block.size());
        if (n < 0) {
            ok = Refuse(kErrNotXlsxFile);
            break;
        }
        if (n == 0) break;
        if (uint64_t(n) > budget_) {
            ok = Refuse(kErrXlsxTooLarge);
            break;
        }
        budget_ -= uint64_t(n);
        total += uint64_t(n);
        if (total > stat.size) {
            ok = Refuse(kErrNotXlsxFile);
            break;
        }
        if (!sink(block.data(), size_t(n))) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    if (ok && total != stat.size) return Refuse(kErrNotXlsxFile);
    return ok;
}

void Package::IndexCentralDirectory() {
    indexed_ = true;
    constexpr size_t kEnd = 22, kCentral = 46;
    const uint8_t* const a = archive_;
    const size_t size = archiveSize_;
    if (!a || size < kEnd + kCentral) return;
    // The end record, behind at most a comment's 65,535 bytes.
    size_t end = size - kEnd;
    const size_t lowest = size - kEnd > 0xFFFF ? size - kEnd - 0xFFFF : 0;
    while (le::ReadU32(a + end) != 0x06054b50) {
        if (end == lowest) return;
        --end;
    }
    // The records in order, as libzip numbers the entries; a zip64
    // directory is left to the copy.
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    size_t at = le::ReadU32(a + end + 16);
    std::vector<uint32_t> records;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (at > size - kCentral || le::ReadU32(a + at) != 0x02014b50) return;
        records.push_back(uint32_t(at));
        at += kCentral + le::ReadU16(a + at + 28) + le::ReadU16(a + at + 30) + le::ReadU16(a + at + 32);
    }
    central_ = std::move(records);
}

const uint8_t* Package::PackedBytes(zip_int64_t index, const zip_stat_t& stat) {
    constexpr size_t kCentral = 46, kLocal = 30;
    if (!indexed_) IndexCentralDirectory();
    if (index < 0 || size_t(index) >= central_.size()) return nullptr;
    const uint8_t* const a = archive_;
    const size_t size = archiveSize_;
    const size_t at = central_[size_t(index)];
    const char* name = zip_get_name(zip_, zip_uint64_t(index), ZIP_FL_ENC_RAW);
    const size_t nameSize = le::ReadU16(a + at + 28);
    if (!name || std::strlen(name) != nameSize || at + kCentral + nameSize > size ||
        std::memcmp(a + at + kCentral, name, nameSize) != 0 || le::ReadU32(a + at + 16) != stat.crc ||
        le::ReadU32(a + at + 20) != stat.comp_size)
        return nullptr;
    const size_t local = le::ReadU32(a + at + 42);
    if (size < kLocal || local > size - kLocal || le::ReadU32(a + local) != 0x04034b50 ||
        le::ReadU16(a + local + 8) != ZIP_CM_DEFLATE)
        return nullptr;
    const size_t data = local + kLocal + le::ReadU16(a + local + 26) + le::ReadU16(a + local + 28);
    if (data > size || size - data < stat.comp_size) return nullptr;
    return a + data;
}

bool Package::ReadWhole(zip_int64_t index, const zip_stat_t& stat,
                        const std::function<bool(const char*, size_t)>& sink) {
    // The packed bytes where the archive holds them, or else a copy.
    const uint8_t* packedBytes = PackedBytes(index, stat);
    std::unique_ptr<PartMemory> packed;
    if (!packedBytes) {
        zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), ZIP_FL_COMPRESSED);
        if (!file) return Refuse(kErrNotXlsxFile);
        // The packed size is the archive's to check: libzip reads no more
        // than the entry holds, and a short entry is damaged.
        packed = std::make_unique<PartMemory>(size_t(stat.comp_size));
        zip_int64_t got = 0;
        if (packed->data()) {
            while (zip_uint64_t(got) < stat.comp_size) {
                const zip_int64_t n = zip_fread(file, packed->data() + got, stat.comp_size - zip_uint64_t(got));
                if (n <= 0) break;
                got += n;
            }
        }
        zip_fclose(file);
        if (!packed->data()) return Refuse(kErrOutOfMemory);
        if (zip_uint64_t(got) != stat.comp_size) return Refuse(kErrNotXlsxFile);
        packedBytes = reinterpret_cast<const uint8_t*>(packed->data());
    }
    PartMemory memory(size_t(stat.size));
    char* const text = memory.data();
    if (!text) return Refuse(kErrOutOfMemory);
    if (!deflate::Inflate(packedBytes, stat.comp_size, reinterpret_cast<uint8_t*>(text), stat.size) ||
        deflate::Crc32(0, text, stat.size) != stat.crc)
        return Refuse(kErrNotXlsxFile);
    packed.reset();
    budget_ -= stat.size;
    // In blocks, as the stream would come: the sinks keep what they have not
    // scanned yet, no more, so what they were handed is let go.
    for (zip_uint64_t at = 0; at < stat.size; at += kBlock) {
        if (!sink(text + at, size_t(std::min<zip_uint64_t>(kBlock, stat.size - at)))) return false;
        memory.Release(size_t(at));
    }
    return true;
}

}  // namespace xlsx
