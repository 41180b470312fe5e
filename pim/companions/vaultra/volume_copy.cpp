#include "pim/companions/vaultra/volume_copy.h"

#include <sodium.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "pim/companions/vaultra/vaultra_ids.h"
#include "platform/base/endian.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/resource.h"
#include "platform/stores/batch.h"
#include "platform/stores/record.h"
#include "platform/user/user.h"

HINSTANCE vaultraResourceModule();

namespace vaultra {

std::u16string Text(UINT id) { return LoadStringText(vaultraResourceModule(), id); }

namespace {

CEGUID g_volume{};      // the mounted volume; all zero while none is
const CEGUID kStore{};  // the object store

void Say(UINT text) { MessageBoxW(nullptr, Text(text).c_str(), Text(IDS_CAPTION).c_str(), MB_OK); }

// A database as the store or volume describes it.
struct Found {
    CEOID oid = 0;
    CEDBASEINFO info{};
};

// Every database of the store or volume `guid`, in its order; false when the
// walk over them failed (what it found before stays in *out).
bool Databases(CEGUID guid, std::vector<Found>* out) {
    out->clear();
    HANDLE e = CeFindFirstDatabaseEx(&guid, 0);
    if (e == INVALID_HANDLE_VALUE) return false;
    CEOID oid;
    while ((oid = CeFindNextDatabaseEx(e, &guid)) != 0) {
        CEOIDINFO info{};
        if (!CeOidGetInfoEx(&guid, oid, &info) || info.wObjType != OBJTYPE_DATABASE) continue;
        out->push_back({oid, info.infDatabase});
    }
    const bool whole = GetLastError() == ERROR_NO_MORE_ITEMS;
    CloseHandle(e);
    return whole;
}

DatabaseEntry EntryOf(const Found& db) { return {db.info.szDbaseName, db.info.wNumRecords}; }

// The first database named exactly `name` (case counts).
std::optional<Found> FindDatabase(CEGUID guid, const std::u16string& name) {
    std::vector<Found> all;
    Databases(guid, &all);
    for (const Found& db : all)
        if (db.info.szDbaseName == name) return db;
    return std::nullopt;
}

HANDLE OpenDatabase(CEGUID guid, const std::optional<Found>& db) {
    if (!db) return INVALID_HANDLE_VALUE;
    CEOID oid = db->oid;
    return CeOpenDatabaseEx(&guid, &oid, nullptr, 0, CEDB_AUTOINCREMENT, nullptr);
}

void Close(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

// Mounts the volume file at `path`. A mount that reports success without
// giving a volume counts as failed: its all-zero id would name the object
// store, whose databases the next step would list or delete.
bool Mount(const std::u16string& path, DWORD disposition) {
    UnmountVolume();
    CEGUID guid{};
    if (!CeMountDBVol(&guid, path.c_str(), disposition)) return false;
    if (CHECK_SYSTEMGUID(&guid)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    g_volume = guid;
    return true;
}

// One record with all its properties, in the buffer the store allocated.
struct LocalFreer {
    void operator()(BYTE* p) const { LocalFree(p); }
};
struct RecordCopy {
    std::unique_ptr<BYTE, LocalFreer> props;
    WORD count = 0;
};

// Reads the records of `db` from its first, at most `limit` of them. A
// database that ends sooner is read whole (records may go while it is read);
// a record that cannot be read fails the whole read, so a copy is never cut
// short where the store could not read on.
bool ReadRecords(HANDLE db, DWORD limit, std::vector<RecordCopy>* out) {
    out->clear();
    if (!CeSeekDatabase(db, CEDB_SEEK_BEGINNING, 0, nullptr)) return GetLastError() == ERROR_NO_MORE_ITEMS;
    out->reserve(std::min<DWORD>(limit, 65536));
    while (out->size() < limit) {
        LPBYTE buffer = nullptr;
        DWORD size = 0;
        WORD count = 0;
        const CEOID read = CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size, nullptr);
        const DWORD error = GetLastError();
        RecordCopy record{std::unique_ptr<BYTE, LocalFreer>(buffer), count};
        if (!read) return error == ERROR_NO_MORE_ITEMS;
        out->push_back(std::move(record));
    }
    return true;
}

// Writes each record into `to` as a new one; a write that fails ends the
// copy, said once.
bool WriteRecords(HANDLE to, const std::vector<RecordCopy>& records) {
    for (const RecordCopy& r : records) {
        if (!CeWriteRecordProps(to, 0, r.count, reinterpret_cast<CEPROPVAL*>(r.props.get()))) {
            Say(IDS_WRITE_RECORD_FAIL);
            return false;
        }
    }
    return true;
}

// ---- The seal of a volume's copies ----
// A damaged byte inside a text or a number leaves the volume a sound file,
// so the copies are sealed: the volume's database kSealName holds a record
// per copy, its name (kSealCopy) and the digest of its records as they were
// written (kSealDigest). The digest is BLAKE2b-256 (unkeyed) over
//   u32 record count, then per record in order: u32 size, the record's byte
//   image as the store keeps it (platform/stores/record.h)
// (little-endian). A volume without the seal database was written before
// copies were sealed: its copies restore as they read. Once it has one,
// every backup seals every copy in it, those written before too, so a copy
// the seal does not name is a damaged one.
constexpr char16_t kSealName[] = u"\\Vaultra seal";
constexpr DWORD kSealType = kBackupType + 1;
constexpr CEPROPID kSealCopy = (CEPROPID(1) << 16) | CEVT_LPWSTR;
constexpr CEPROPID kSealDigest = (CEPROPID(2) << 16) | CEVT_BLOB;
constexpr size_t kDigestSize = crypto_generichash_BYTES;  // 32
static_assert(kDigestSize == 32 && kDigestSize >= crypto_generichash_BYTES_MIN &&
              kDigestSize <= crypto_generichash_BYTES_MAX);  // the seals already written hold 32 bytes

using Digest = std::string;

std::optional<Digest> DigestOf(const std::vector<RecordCopy>& records) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, kDigestSize);
    uint8_t size[4];
    le::WriteU32(size, uint32_t(records.size()));
    crypto_generichash_update(&state, size, sizeof size);
    for (const RecordCopy& r : records) {
        const auto* props = reinterpret_cast<const CEPROPVAL*>(r.props.get());
        stores::Record record(r.count);
        for (WORD i = 0; i < r.count; ++i)
            if (!stores::FromCaller(props[i], &record[i])) return std::nullopt;
        const std::optional<std::string> image = stores::Encode(record);
        if (!image) return std::nullopt;
        le::WriteU32(size, uint32_t(image->size()));
        crypto_generichash_update(&state, size, sizeof size);
        crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(image->data()), image->size());
    }
    Digest out(kDigestSize, '\0');
    crypto_generichash_final(&state, reinterpret_cast<uint8_t*>(out.data()), kDigestSize);
    return out;
}

// Every record of the database `db` of the mounted volume, as many as it
// says it holds; false when any of them cannot be read.
bool ReadWhole(const Found& db, std::vector<RecordCopy>* out) {
    HANDLE h = OpenDatabase(g_volume, db);
    const bool whole =
        h != INVALID_HANDLE_VALUE && ReadRecords(h, db.info.wNumRecords, out) && out->size() == db.info.wNumRecords;
    Close(h);
    return whole;
}

struct Seal {
    bool present = false;                      // the volume has a seal database
    std::map<std::u16string, Digest> digests;  // by copy; what of it could be read
};

// The seal of the mounted volume. A record of it that cannot be read seals nothing.
Seal ReadSeal() {
    Seal seal;
    const std::optional<Found> db = FindDatabase(g_volume, kSealName);
    if (!db) return seal;
    seal.present = true;
    std::vector<RecordCopy> records;
    ReadWhole(*db, &records);
    for (const RecordCopy& r : records) {
        const auto* props = reinterpret_cast<const CEPROPVAL*>(r.props.get());
        const CEPROPVAL *name = nullptr, *digest = nullptr;
        for (WORD i = 0; i < r.count; ++i) {
            if (props[i].propid == kSealCopy) name = &props[i];
            if (props[i].propid == kSealDigest) digest = &props[i];
        }
        if (name && name->val.lpwstr && digest && digest->val.blob.dwCount == kDigestSize)
            seal.digests[name->val.lpwstr] = Digest(reinterpret_cast<const char*>(digest->val.blob.lpb), kDigestSize);
    }
    return seal;
}

// Whether the copy `name` of the mounted volume, read as `records`, is what
// its seal says was written; a volume from before seals vouches for nothing
// and refuses nothing.
bool SealHolds(const std::u16string& name, const std::vector<RecordCopy>& records) {
    const Seal seal = ReadSeal();
    if (!seal.present) return true;
    const auto sealed = seal.digests.find(name);
    return sealed != seal.digests.end() && DigestOf(records) == sealed->second;
}

// Seals the copies of the mounted volume anew: `written`, just written, with
// `digest`; each other copy with its seal, or, in a volume from before seals,
// with what it reads now. A copy that a sealed volume does not name stays
// unsealed (and refused).
bool WriteSeal(const std::u16string& written, const Digest& digest) {
    const Seal old = ReadSeal();
    std::vector<Found> copies;
    if (!Databases(g_volume, &copies)) return false;
    std::map<std::u16string, Digest> digests;
    for (const Found& copy : copies) {
        const std::u16string name = copy.info.szDbaseName;
        if (name == kSealName) continue;
        if (name == written) {
            digests[name] = digest;
        } else if (const auto kept = old.digests.find(name); kept != old.digests.end()) {
            digests[name] = kept->second;
        } else if (std::vector<RecordCopy> records; !old.present && ReadWhole(copy, &records)) {
            if (std::optional<Digest> now = DigestOf(records)) digests[name] = *now;
        }
    }
    if (const std::optional<Found> was = FindDatabase(g_volume, kSealName))
        if (!CeDeleteDatabaseEx(&g_volume, was->oid)) return false;
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    std::u16string_view(kSealName).copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    info.dwDbaseType = kSealType;
    if (!CeCreateDatabaseEx(&g_volume, &info)) return false;
    HANDLE seal = OpenDatabase(g_volume, FindDatabase(g_volume, kSealName));
    bool ok = seal != INVALID_HANDLE_VALUE;
    for (const auto& [name, sealed] : digests) {
        if (!ok) break;
        std::u16string text = name;
        CEPROPVAL props[2]{};
        props[0].propid = kSealCopy;
        props[0].val.lpwstr = text.data();
        props[1].propid = kSealDigest;
        props[1].val.blob = CEBLOB{DWORD(sealed.size()), reinterpret_cast<LPBYTE>(const_cast<char*>(sealed.data()))};
        ok = CeWriteRecordProps(seal, 0, 2, props) != 0;
    }
    Close(seal);
    return ok;
}

// A database of the object store named `name`, made as its copy describes
// it: the copy's sort orders, and no type (the copy's type marks a backup,
// not what the live database was, which the store's own databases leave 0).
CEOID CreateLike(const std::u16string& name, const CEDBASEINFO& copy) {
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    name.copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    info.wNumSortOrder = std::min<WORD>(copy.wNumSortOrder, CEDB_MAXSORTORDER);
    std::copy_n(copy.rgSortSpecs, info.wNumSortOrder, info.rgSortSpecs);
    CEGUID store = kStore;
    return CeCreateDatabaseEx(&store, &info);
}

// Replaces the records of the live database `name` with `records`, creating
// the database when the store lacks it (as after a hard reset). The creation,
// the emptying and the copy are one batch of the object store: all are kept,
// or none is.
bool ReplaceRecords(const std::u16string& name, const CEDBASEINFO& copy, const std::vector<RecordCopy>& records) {
    stores::ObjectStoreBatch batch;
    if (!batch.ok()) {
        Say(IDS_MAIN_STORE_OPEN_FAIL);
        return false;
    }
    std::optional<Found> live = FindDatabase(kStore, name);
    if (!live) {
        const CEOID made = CreateLike(name, copy);
        if (!made) {
            Say(IDS_DB_CREATE_FAIL);
            return false;
        }
        live = Found{made, {}};
    }
    HANDLE to = OpenDatabase(kStore, live);
    bool ok = to != INVALID_HANDLE_VALUE;
    for (CEOID oid; ok && (oid = CeSeekDatabase(to, CEDB_SEEK_BEGINNING, 0, nullptr)) != 0;)
        ok = CeDeleteRecord(to, oid);
    ok = ok && GetLastError() == ERROR_NO_MORE_ITEMS && WriteRecords(to, records);
    Close(to);
    return ok && batch.Commit();
}

}  // namespace

std::u16string BackupPath(const std::u16string& card) { return u"\\" + card + u"\\" + kVolumeName; }

void UnmountVolume() {
    if (!CHECK_SYSTEMGUID(&g_volume)) CeUnmountDBVol(&g_volume);
    CREATE_SYSTEMGUID(&g_volume);
}

std::vector<DatabaseEntry> StoreDatabases() {
    UnmountVolume();
    std::vector<Found> all;
    Databases(kStore, &all);
    std::vector<DatabaseEntry> out;
    for (const Found& db : all)
        if (db.info.szDbaseName[0] != u'\\') out.push_back(EntryOf(db));
    return out;
}

bool VolumeDatabases(const std::u16string& path, std::vector<DatabaseEntry>* out) {
    out->clear();
    if (!Mount(path, OPEN_EXISTING)) {
        // No backup yet is no news; a file there that is no volume is.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Say(IDS_DAMAGED);
        return false;
    }
    std::vector<Found> all;
    const bool whole = Databases(g_volume, &all);
    UnmountVolume();
    if (!whole) {
        Say(IDS_DAMAGED);
        return false;
    }
    // The seal, like the store's own hidden databases, is no copy to offer.
    for (const Found& db : all)
        if (db.info.szDbaseName[0] != u'\\') out->push_back(EntryOf(db));
    return true;
}

bool BackupDatabase(const std::u16string& source, const std::u16string& path, const std::u16string& target) {
    const std::optional<Found> found = FindDatabase(kStore, source);
    HANDLE from = OpenDatabase(kStore, found);
    if (from == INVALID_HANDLE_VALUE) {
        // Nothing to copy: the copy in the volume stays as it was.
        Say(IDS_SOURCE_OPEN_FAIL);
        return false;
    }
    // Read whole before the volume is touched: a live record that cannot be
    // read leaves the previous copy as it was.
    std::vector<RecordCopy> records;
    const bool read = ReadRecords(from, found->info.wNumRecords, &records);
    Close(from);
    if (!read) {
        Say(IDS_READ_RECORD_FAIL);
        return false;
    }
    if (Mount(path, OPEN_EXISTING)) {
        if (const std::optional<Found> old = FindDatabase(g_volume, target)) CeDeleteDatabaseEx(&g_volume, old->oid);
    } else if (!Mount(path, CREATE_ALWAYS)) {
        // A missing file, or one that is not a volume, is made anew; when that
        // fails too no volume is mounted, and the failure goes unsaid.
        return false;
    }
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    target.copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    info.dwDbaseType = kBackupType;
    if (!CeCreateDatabaseEx(&g_volume, &info)) {
        Say(IDS_BACKUP_DB_CREATE_FAIL);
        UnmountVolume();
        return false;
    }
    HANDLE to = OpenDatabase(g_volume, FindDatabase(g_volume, target));
    bool ok = to != INVALID_HANDLE_VALUE && WriteRecords(to, records);
    Close(to);
    if (ok) {
        const std::optional<Digest> digest = DigestOf(records);
        ok = digest && WriteSeal(target, *digest);
        if (!ok) Say(IDS_BACKUP_SEAL_FAIL);
    }
    UnmountVolume();
    return ok;
}

bool RestoreDatabase(const std::u16string& name, const std::u16string& path, const std::u16string& source) {
    if (!Mount(path, OPEN_EXISTING)) {
        const DWORD error = GetLastError();
        Say(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? IDS_BACKUP_NOT_FOUND : IDS_INVALID_BACKUP);
        return false;
    }
    const std::optional<Found> copy = FindDatabase(g_volume, source);
    HANDLE from = OpenDatabase(g_volume, copy);
    if (from == INVALID_HANDLE_VALUE) {
        Say(IDS_DB_OPEN_FAIL);
        UnmountVolume();
        return false;
    }
    // The whole copy is read before the live database is touched; a record
    // that cannot be read, or fewer records than the copy holds, is a damaged
    // backup, and the live database stays as it was.
    std::vector<RecordCopy> records;
    const bool read = ReadRecords(from, copy->info.wNumRecords, &records) && records.size() == copy->info.wNumRecords &&
                      SealHolds(source, records);
    Close(from);
    UnmountVolume();
    if (!read) {
        Say(IDS_DAMAGED);
        return false;
    }
    return ReplaceRecords(name, copy->info, records);
}

}  // namespace vaultra
