#include "pim/companions/vaultra/volume_copy.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/kernel/memory.h"
#include "platform/stores/batch.h"
#include "platform/user/user.h"

namespace vaultra {
namespace {

constexpr char16_t kCaption[] = u"Vaultra";
constexpr char16_t kDamaged[] = u"Backup File Damaged!";
CEGUID g_volume{};      // the mounted volume; all zero while none is
const CEGUID kStore{};  // the object store

void Say(const char16_t* text) { MessageBoxW(nullptr, text, kCaption, MB_OK); }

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
            Say(u"Write Record fail");
            return false;
        }
    }
    return true;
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
        Say(u"Main Store Open Fail!");
        return false;
    }
    std::optional<Found> live = FindDatabase(kStore, name);
    if (!live) {
        const CEOID made = CreateLike(name, copy);
        if (!made) {
            Say(u"DB Create Fail!");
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
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Say(kDamaged);
        return false;
    }
    std::vector<Found> all;
    const bool whole = Databases(g_volume, &all);
    UnmountVolume();
    if (!whole) {
        Say(kDamaged);
        return false;
    }
    for (const Found& db : all) out->push_back(EntryOf(db));
    return true;
}

bool BackupDatabase(const std::u16string& source, const std::u16string& path, const std::u16string& target) {
    const std::optional<Found> found = FindDatabase(kStore, source);
    HANDLE from = OpenDatabase(kStore, found);
    if (from == INVALID_HANDLE_VALUE) {
        // Nothing to copy: the copy in the volume stays as it was.
        Say(u"scr handle open fail");
        return false;
    }
    // Read whole before the volume is touched: a live record that cannot be
    // read leaves the previous copy as it was.
    std::vector<RecordCopy> records;
    const bool read = ReadRecords(from, found->info.wNumRecords, &records);
    Close(from);
    if (!read) {
        Say(u"Read Record fail");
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
        Say(u"Backup DB Create Fail!");
        UnmountVolume();
        return false;
    }
    HANDLE to = OpenDatabase(g_volume, FindDatabase(g_volume, target));
    const bool ok = to != INVALID_HANDLE_VALUE && WriteRecords(to, records);
    Close(to);
    UnmountVolume();
    return ok;
}

bool RestoreDatabase(const std::u16string& name, const std::u16string& path, const std::u16string& source) {
    if (!Mount(path, OPEN_EXISTING)) {
        const DWORD error = GetLastError();
        Say(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? u"Backup File Not Find!"
                                                                             : u"Invalid Backup File!");
        return false;
    }
    const std::optional<Found> copy = FindDatabase(g_volume, source);
    HANDLE from = OpenDatabase(g_volume, copy);
    if (from == INVALID_HANDLE_VALUE) {
        Say(u"DB Open Fail!");
        UnmountVolume();
        return false;
    }
    // The whole copy is read before the live database is touched; a record
    // that cannot be read, or fewer records than the copy holds, is a damaged
    // backup, and the live database stays as it was.
    std::vector<RecordCopy> records;
    const bool read = ReadRecords(from, copy->info.wNumRecords, &records) && records.size() == copy->info.wNumRecords;
    Close(from);
    UnmountVolume();
    if (!read) {
        Say(kDamaged);
        return false;
    }
    return ReplaceRecords(name, copy->info, records);
}

}  // namespace vaultra
