// The package: libzip over the file's bytes in memory (libzip itself is
// opened with the first archive, zip_ondemand.cpp).
#include "fileio/xlsx/package.h"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/model/apperror.h"
#include "fileio/xlsx/deflate.h"
#include "fileio/xlsx/inflatestream.h"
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

// Whether this process may run on two processors or more.
bool TwoProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

// A part's deflate stream unpacked on a second thread into a ring of chunks,
// which the reading thread takes in order and hands back. The second thread
// checks what the stream unpacks to against the size and CRC the package
// declares; it touches nothing else (the pending error is the reading
// thread's).
class AheadInflate {
public:
    AheadInflate(const uint8_t* packed, size_t packedSize, uint64_t size, uint32_t crc)
        : in_(packed), inSize_(packedSize), size_(size), crc_(crc) {}
    ~AheadInflate() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    AheadInflate(const AheadInflate&) = delete;
    AheadInflate& operator=(const AheadInflate&) = delete;

    // False without zlib, memory or a thread.
    bool Start() {
        if (!inflater_.Ready()) return false;
        for (auto& chunk : ring_) {
            chunk.bytes.reset(new (std::nothrow) uint8_t[kChunk]);
            if (!chunk.bytes) return false;
        }
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    // The next chunk unpacked, once it is; null at the part's end. Each is
    // handed back (Done) before the next is asked for.
    std::pair<const char*, size_t> Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return taken_ < filled_ || finished_; });
        if (taken_ == filled_) return {nullptr, 0};
        const Chunk& chunk = ring_[taken_ % kChunks];
        return {reinterpret_cast<const char*>(chunk.bytes.get()), chunk.size};
    }
    void Done() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++taken_;
        }
        changed_.notify_all();
    }
    // Once Next said the part ended: whether the stream ended where the
    // package says the part does, and with its CRC.
    bool Intact() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return intact_;
    }

private:
    static constexpr size_t kChunk = size_t(256) << 10;
    static constexpr size_t kChunks = 8;
    struct Chunk {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
    };

    // The second thread: unpacks chunk by chunk while there is room in the
    // ring, and stops early when the reading thread no longer waits.
    void Run() {
        using Step = InflateStream::Step;
        uint64_t left = size_;
        uint32_t crc = 0;
        for (bool end = false; !end;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || filled_ - taken_ < kChunks; });
                if (stop_) return;
            }
            // Only this thread writes a chunk the ring does not hold.
            Chunk& chunk = ring_[filled_ % kChunks];
            size_t made = 0;
            Step step = Step::kMore;
            if (left > 0)
                step = inflater_.Run(in_, inSize_, chunk.bytes.get(), size_t(std::min<uint64_t>(left, kChunk)), made);
            left -= made;
            crc = deflate::Crc32(crc, chunk.bytes.get(), made);
            bool intact = false;
            if (step == Step::kEnd) {
                end = true;
                intact = left == 0;
            } else if (step == Step::kDamaged) {
                end = true;
            } else if (left == 0) {
                // The declared size is reached: the stream must end here,
                // with nothing more to unpack.
                uint8_t beyond = 0;
                size_t more = 0;
                end = true;
                intact = inflater_.Run(in_, inSize_, &beyond, 1, more) == Step::kEnd && more == 0;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                chunk.size = made;
                if (made > 0) ++filled_;
                if (end) {
                    finished_ = true;
                    intact_ = intact && crc == crc_;
                }
            }
            changed_.notify_all();
        }
    }

    InflateStream inflater_;  // the second thread's alone, once started
    const uint8_t* in_;
    size_t inSize_;
    const uint64_t size_;
    const uint32_t crc_;
    Chunk ring_[kChunks];
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_:
    uint64_t filled_ = 0;  // chunks unpacked
    uint64_t taken_ = 0;   // chunks handed back
    bool finished_ = false;
    bool intact_ = false;
    bool stop_ = false;
};

}  // namespace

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
        deflate::Available()) {
        if (stat.size >= kAheadFrom && TwoProcessors() && InflateStream::Available()) {
            bool started = false;
            const bool ok = ReadAhead(it->second, stat, sink, started);
            if (started) return ok;
            if (AppErrorPending()) return false;
        }
        return ReadWhole(it->second, stat, sink);
    }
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

const uint8_t* Package::PackedOrCopied(zip_int64_t index, const zip_stat_t& stat, std::unique_ptr<PartMemory>& copy) {
    if (const uint8_t* packed = PackedBytes(index, stat)) return packed;
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), ZIP_FL_COMPRESSED);
    if (!file) {
        Refuse(kErrNotXlsxFile);
        return nullptr;
    }
    // The packed size is the archive's to check: libzip reads no more
    // than the entry holds, and a short entry is damaged.
    copy = std::make_unique<PartMemory>(size_t(stat.comp_size));
    zip_int64_t got = 0;
    if (copy->data()) {
        while (zip_uint64_t(got) < stat.comp_size) {
            const zip_int64_t n = zip_fread(file, copy->data() + got, stat.comp_size - zip_uint64_t(got));
            if (n <= 0) break;
            got += n;
        }
    }
    zip_fclose(file);
    if (!copy->data() || zip_uint64_t(got) != stat.comp_size) {
        Refuse(copy->data() ? kErrNotXlsxFile : kErrOutOfMemory);
        return nullptr;
    }
    return reinterpret_cast<const uint8_t*>(copy->data());
}

bool Package::ReadAhead(zip_int64_t index, const zip_stat_t& stat, const std::function<bool(const char*, size_t)>& sink,
                        bool& started) {
    std::unique_ptr<PartMemory> copy;
    const uint8_t* packed = PackedOrCopied(index, stat, copy);
    if (!packed) return false;
    AheadInflate ahead(packed, size_t(stat.comp_size), stat.size, stat.crc);
    started = ahead.Start();
    if (!started) return false;
    budget_ -= stat.size;
    // Every chunk is taken, also after the sink said stop, so that a part
    // whose stream or CRC is wrong gets the error it gets unpacked whole,
    // whatever the sink made of the bytes before.
    bool stopped = false;
    for (;;) {
        const auto [data, size] = ahead.Next();
        if (!data) break;
        for (size_t at = 0; at < size && !stopped; at += kBlock)
            stopped = !sink(data + at, std::min(kBlock, size - at));
        ahead.Done();
    }
    if (!ahead.Intact()) {
        // What the sink recorded about bytes that were not the part's.
        ClearAppError();
        return Refuse(kErrNotXlsxFile);
    }
    return !stopped;
}

bool Package::ReadWhole(zip_int64_t index, const zip_stat_t& stat,
                        const std::function<bool(const char*, size_t)>& sink) {
    std::unique_ptr<PartMemory> packed;
    const uint8_t* packedBytes = PackedOrCopied(index, stat, packed);
    if (!packedBytes) return false;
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
