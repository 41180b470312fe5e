// The package: libzip over the file's bytes in memory (libzip itself is
// opened with the first archive, zip_ondemand.cpp).
#include "fileio/xlsx/package.h"

#include <algorithm>
#include <vector>

#include "engine/model/apperror.h"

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

}  // namespace xlsx
