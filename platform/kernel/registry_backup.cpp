// The registry backup file.
//
// All numbers little-endian; names are UTF-16LE without a terminator.
//
//   offset  size  field
//   0       8     magic "HHREGBAK"
//   8       4     u32 format version, 1
//   12      4     u32 key count N (at least 3)
//   16      ...   N key records
//   end-64  64    BLAKE2b-512 digest (unkeyed) of every byte before it
//
// Key record:
//   u32 parent        index of an earlier key record; 0xFFFFFFFF for a root
//   u16 name length   in UTF-16 units (1..16383), then the name
//   u32 value count, then that many value records
// Value record:
//   u16 name length   (0..16383; 0 is the key's default value), then the name
//   u32 type          kept as it is
//   u32 data length   (0..16 MiB), then the data
//
// At most 1,000,000 records (keys and values together) and 64 MiB in all.
// The first three key records are the roots HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, named so, and no other record is
// a root. Every other key's parent comes before it; key names are never empty
// and hold no '\'; sibling keys, and the values of one key, have names that
// differ ignoring case. Records follow each other without gaps and the last
// ends where the digest starts. The digest guards against damage, not
// against a forger: whoever can write the file can compute it too, which is
// why every record is still checked.
#include "platform/kernel/registry_backup.h"

#include <sodium.h>

#include <fstream>
#include <unordered_set>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/save_file.h"

namespace registry {
namespace {

constexpr BYTE kMagic[8] = {'H', 'H', 'R', 'E', 'G', 'B', 'A', 'K'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kDigestSize = crypto_generichash_BYTES_MAX;  // 64
constexpr size_t kMinKeyRecord = 4 + 2 + 2 + 4;               // a one-character name, no values
constexpr const char16_t* kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE"};
static_assert(std::size(kRootNames) == kImageRootCount);

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void Digest(const BYTE* data, size_t size, BYTE* out) { crypto_generichash(out, kDigestSize, data, size, nullptr, 0); }

class Writer {
public:
    explicit Writer(std::vector<BYTE>* out) : out_(*out) {}
    void U16(uint16_t v) { le::WriteU16(Grow(2), v); }
    void U32(uint32_t v) { le::WriteU32(Grow(4), v); }
    void Bytes(const BYTE* p, size_t n) {
        if (n) std::copy(p, p + n, Grow(n));
    }
    void Name(const std::u16string& s) {
        U16(uint16_t(s.size()));
        BYTE* p = Grow(s.size() * 2);
        for (char16_t c : s) {
            le::WriteU16(p, c);
            p += 2;
        }
    }

private:
    BYTE* Grow(size_t n) {
        out_.resize(out_.size() + n);
        return out_.data() + out_.size() - n;
    }
    std::vector<BYTE>& out_;
};

// Reads fields within [pos, end); every read fails once anything ran past it.
class Reader {
public:
    Reader(const BYTE* data, size_t end) : data_(data), end_(end) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    uint16_t U16() { return Take(2) ? le::ReadU16(data_ + pos_ - 2) : 0; }
    uint32_t U32() { return Take(4) ? le::ReadU32(data_ + pos_ - 4) : 0; }
    bool Name(size_t maxLength, std::u16string* out) {
        const size_t n = U16();
        if (!ok_ || n > maxLength || !Take(n * 2)) return ok_ = false;
        out->resize(n);
        for (size_t i = 0; i < n; ++i) (*out)[i] = le::ReadU16(data_ + pos_ - n * 2 + i * 2);
        return true;
    }
    void Skip(size_t n) { Take(n); }
    bool Bytes(size_t n, std::vector<BYTE>* out) {
        if (!Take(n)) return false;
        out->assign(data_ + pos_ - n, data_ + pos_);
        return true;
    }

private:
    bool Take(size_t n) {
        if (!ok_ || n > end_ - pos_) return ok_ = false;
        pos_ += n;
        return true;
    }
    const BYTE* data_;
    size_t end_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool ValidKeyName(std::u16string_view name) {
    return !name.empty() && name.size() <= kBackupMaxName && name.find(u'\\') == std::u16string_view::npos;
}

// Values of one key must differ ignoring case, as the registry keeps them.
bool DistinctValueNames(const std::vector<ImageValue>& values) {
    std::unordered_set<std::u16string> seen;
    for (const auto& v : values)
        if (!seen.insert(ToLower(v.name)).second) return false;
    return true;
}

// The whole of a file named by a handheld path, read through the platform's
// calls so that the path rules hold; bounded by the format's size.
DWORD ReadWholeFile(LPCWSTR path, std::vector<BYTE>* out) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(file, &high);
    const uint64_t size = (uint64_t(high) << 32) | low;
    DWORD err = low == INVALID_FILE_SIZE ? GetLastError() : ERROR_SUCCESS;
    if (err == ERROR_SUCCESS && size > kBackupMaxFile) err = ERROR_BADDB;
    if (err == ERROR_SUCCESS) {
        out->resize(size_t(size));
        size_t done = 0;
        while (done < out->size()) {
            DWORD read = 0;
            const DWORD chunk = DWORD(std::min<size_t>(out->size() - done, 1u << 20));
            if (!ReadFile(file, out->data() + done, chunk, &read, nullptr)) {
                err = GetLastError();
                break;
            }
            if (read == 0) break;  // shorter than it said: the checks below refuse it
            done += read;
        }
        out->resize(done);
    }
    CloseHandle(file);
    return err;
}

// The staged copy lives in the layer's own folder, out of programs' reach.
bool WriteStaging(const std::vector<BYTE>& bytes) {
    return files::WriteHostFileReplacing(StagedRestorePath(),
                                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

LONG EncodeBackup(const std::vector<ImageKey>& keys, std::vector<BYTE>* out) {
    out->clear();
    if (keys.size() < kImageRootCount || keys.size() > 0xFFFFFFFEu || !SodiumReady()) return ERROR_INVALID_DATA;
    size_t records = keys.size();
    for (const ImageKey& key : keys) records += key.values.size();
    if (records > kBackupMaxRecords) return ERROR_INVALID_DATA;
    Writer w(out);
    w.Bytes(kMagic, sizeof kMagic);
    w.U32(kVersion);
    w.U32(uint32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        const ImageKey& key = keys[i];
        const bool root = i < kImageRootCount;
        if (root ? key.parent != kImageNoParent : key.parent >= i) return ERROR_INVALID_DATA;
        if (!ValidKeyName(key.name) || key.values.size() > 0xFFFFFFFFu) return ERROR_INVALID_DATA;
        w.U32(key.parent);
        w.Name(key.name);
        w.U32(uint32_t(key.values.size()));
        for (const ImageValue& v : key.values) {
            if (v.name.size() > kBackupMaxName || v.data.size() > kBackupMaxValue) return ERROR_INVALID_DATA;
            w.Name(v.name);
            w.U32(v.type);
            w.U32(uint32_t(v.data.size()));
            w.Bytes(v.data.data(), v.data.size());
        }
        if (out->size() + kDigestSize > kBackupMaxFile) return ERROR_INVALID_DATA;
    }
    const size_t body = out->size();
    out->resize(body + kDigestSize);
    Digest(out->data(), body, out->data() + body);
    return ERROR_SUCCESS;
}

LONG DecodeBackup(std::span<const BYTE> bytes, std::vector<ImageKey>* keys) {
    keys->clear();
    if (!SodiumReady()) return ERROR_BADDB;
    if (bytes.size() < kHeaderSize + kDigestSize || bytes.size() > kBackupMaxFile) return ERROR_BADDB;
    const size_t body = bytes.size() - kDigestSize;
    BYTE digest[kDigestSize];
    Digest(bytes.data(), body, digest);
    if (sodium_memcmp(digest, bytes.data() + body, kDigestSize) != 0) return ERROR_BADDB;
    if (!std::equal(kMagic, kMagic + sizeof kMagic, bytes.data())) return ERROR_BADDB;

    Reader r(bytes.data(), body);
    r.Skip(sizeof kMagic);
    const uint32_t version = r.U32();
    const uint32_t count = r.U32();
    // Every record takes room, so the count cannot ask for more than the file holds.
    if (version != kVersion || count < kImageRootCount || count > (body - kHeaderSize) / kMinKeyRecord ||
        count > kBackupMaxRecords)
        return ERROR_BADDB;
    size_t records = count;
    std::vector<ImageKey> decoded;  // handed out only when all of it is sound
    decoded.reserve(count);
    // Folded sibling names, by parent index, to refuse duplicates.
    std::unordered_set<std::u16string> siblings;
    siblings.reserve(count);  // grown once: a backup of many keys is no rehash after rehash
    for (uint32_t i = 0; i < count; ++i) {
        ImageKey key;
        key.parent = r.U32();
        if (!r.Name(kBackupMaxName, &key.name)) return ERROR_BADDB;
        if (i < kImageRootCount) {
            if (key.parent != kImageNoParent || key.name != kRootNames[i]) return ERROR_BADDB;
        } else {
            if (key.parent >= i || !ValidKeyName(key.name)) return ERROR_BADDB;
            std::u16string folded = ToLower(key.name);
            folded.insert(0, 1, char16_t(key.parent >> 16)).insert(1, 1, char16_t(key.parent & 0xFFFF));
            if (!siblings.insert(std::move(folded)).second) return ERROR_BADDB;
        }
        const uint32_t values = r.U32();
        records += values;
        if (!r.ok() || records > kBackupMaxRecords) return ERROR_BADDB;
        for (uint32_t j = 0; j < values; ++j) {
            ImageValue v;
            if (!r.Name(kBackupMaxName, &v.name)) return ERROR_BADDB;
            v.type = r.U32();
            const uint32_t size = r.U32();
            if (!r.ok() || size > kBackupMaxValue || !r.Bytes(size, &v.data)) return ERROR_BADDB;
            key.values.push_back(std::move(v));
        }
        if (!DistinctValueNames(key.values)) return ERROR_BADDB;
        decoded.push_back(std::move(key));
    }
    if (r.pos() != body) return ERROR_BADDB;
    *keys = std::move(decoded);
    return ERROR_SUCCESS;
}

std::filesystem::path StagedRestorePath() { return device::SystemDir() / "registry-restore"; }

bool RestoreStaged() {
    std::error_code ec;
    return std::filesystem::is_regular_file(StagedRestorePath(), ec);
}

LONG ApplyStagedRestore(bool* applied) {
    if (applied) *applied = false;
    const std::filesystem::path file = StagedRestorePath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return ERROR_SUCCESS;
    std::vector<BYTE> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        const uintmax_t size = std::filesystem::file_size(file, ec);
        if (ec || size > kBackupMaxFile) {
            std::filesystem::remove(file, ec);
            return ERROR_BADDB;
        }
        bytes.resize(size_t(size));
        if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return ERROR_CANTREAD;
    }
    // Checked again: the staging was sound when written, but it is a file.
    std::vector<ImageKey> keys;
    if (LONG err = DecodeBackup(bytes, &keys); err != ERROR_SUCCESS) {
        std::filesystem::remove(file, ec);
        return err;
    }
    if (LONG err = ReplaceWithImage(keys); err != ERROR_SUCCESS) return err;
    std::filesystem::remove(file, ec);
    if (applied) *applied = true;
    return ERROR_SUCCESS;
}

}  // namespace registry

BOOL RegCopyFile(LPCWSTR file) {
    if (!file || !*file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<registry::ImageKey> keys;
    LONG err = registry::ReadImage(&keys);
    std::vector<BYTE> bytes;
    if (err == ERROR_SUCCESS) err = registry::EncodeBackup(keys, &bytes);
    if (err == ERROR_SUCCESS) err = LONG(files::WriteFileReplacing(file, bytes));
    SetLastError(DWORD(err));
    return err == ERROR_SUCCESS;
}

BOOL RegRestoreFile(LPCWSTR file) {
    if (!file || !*file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> bytes;
    DWORD err = registry::ReadWholeFile(file, &bytes);
    std::vector<registry::ImageKey> keys;
    if (err == ERROR_SUCCESS) err = DWORD(registry::DecodeBackup(bytes, &keys));
    if (err == ERROR_SUCCESS && !registry::WriteStaging(bytes)) err = ERROR_CANTWRITE;
    SetLastError(err);
    return err == ERROR_SUCCESS;
}
