#include "pim/companions/vaultra/volume_copy.h"

#include "platform/kernel/memory.h"
#include "platform/stores/batch.h"
#include "platform/user/user.h"

namespace vaultra {
namespace {

constexpr char16_t kCaption[] = u"Vaultra";
CEGUID g_volume{};      // the mounted volume; all zero while none is
const CEGUID kStore{};  // the object store

void Say(const char16_t* text) { MessageBoxW(nullptr, text, kCaption, MB_OK); }

// Every database of the store or volume `guid`, in its order.
std::vector<std::pair<CEOID, DatabaseEntry>> Databases(CEGUID guid) {
    std::vector<std::pair<CEOID, DatabaseEntry>> out;
    HANDLE e = CeFindFirstDatabaseEx(&guid, 0);
    if (e == INVALID_HANDLE_VALUE) return out;
    for (CEOID oid; (oid = CeFindNextDatabaseEx(e, &guid)) != 0;) {
        CEOIDINFO info{};
        if (!CeOidGetInfoEx(&guid, oid, &info) || info.wObjType != OBJTYPE_DATABASE) continue;
        out.push_back({oid, DatabaseEntry{info.infDatabase.szDbaseName, info.infDatabase.wNumRecords}});
    }
    CloseHandle(e);
    return out;
}

// The first database named exactly `name` (case counts); 0 when none.
CEOID FindDatabase(CEGUID guid, const std::u16string& name, DWORD* records) {
    for (const auto& [oid, entry] : Databases(guid))
        if (entry.name == name) {
            if (records) *records = entry.records;
            return oid;
        }
    return 0;
}

HANDLE OpenDatabase(CEGUID guid, CEOID oid) {
    if (!oid) return INVALID_HANDLE_VALUE;
    return CeOpenDatabaseEx(&guid, &oid, nullptr, 0, CEDB_AUTOINCREMENT, nullptr);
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

enum class Copied { kDone, kNoRecord, kWriteFailed };

// Reads the current record of `from` with all its properties (the read
// moves on) and writes them into `to` as a new record.
Copied CopyRecord(HANDLE from, HANDLE to) {
    LPBYTE buffer = nullptr;
    DWORD size = 0;
    WORD count = 0;
    const CEOID read = CeReadRecordPropsEx(from, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size, nullptr);
    Copied result = Copied::kNoRecord;
    if (read) result = CeWriteRecordProps(to, 0, count, reinterpret_cast<CEPROPVAL*>(buffer)) ? Copied::kDone : Copied::kWriteFailed;
    if (buffer) LocalFree(buffer);
    return result;
}

// Copies up to `count` records from the current position of `from`; a write
// that fails ends the copy, said once.
bool CopyRecords(HANDLE from, HANDLE to, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        switch (CopyRecord(from, to)) {
            case Copied::kDone: break;
            case Copied::kNoRecord: return true;
            case Copied::kWriteFailed: Say(u"Write Record fail"); return false;
        }
    }
    return true;
}

void Close(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

}  // namespace

std::u16string BackupPath(const std::u16string& card) { return u"\\" + card + u"\\" + kVolumeName; }

void UnmountVolume() {
    if (!CHECK_SYSTEMGUID(&g_volume)) CeUnmountDBVol(&g_volume);
    CREATE_SYSTEMGUID(&g_volume);
}

std::vector<DatabaseEntry> StoreDatabases() {
    UnmountVolume();
    std::vector<DatabaseEntry> out;
    for (auto& [oid, entry] : Databases(kStore))
        if (!entry.name.starts_with(u"\\")) out.push_back(std::move(entry));
    return out;
}

bool VolumeDatabases(const std::u16string& path, std::vector<DatabaseEntry>* out) {
    out->clear();
    if (!Mount(path, OPEN_EXISTING)) return false;
    for (auto& [oid, entry] : Databases(g_volume)) out->push_back(std::move(entry));
    UnmountVolume();
    return true;
}

bool BackupDatabase(const std::u16string& source, const std::u16string& path, const std::u16string& target) {
    DWORD records = 0;
    HANDLE from = OpenDatabase(kStore, FindDatabase(kStore, source, &records));
    if (from == INVALID_HANDLE_VALUE) {
        // Nothing to copy: the copy in the volume stays as it was.
        Say(u"scr handle open fail");
        return false;
    }
    if (Mount(path, OPEN_EXISTING)) {
        CEOID old = FindDatabase(g_volume, target, nullptr);
        if (old) CeDeleteDatabaseEx(&g_volume, old);
    } else if (!Mount(path, CREATE_ALWAYS)) {
        // A missing file, or one that is not a volume, is made anew; when that
        // fails too no volume is mounted, and the failure goes unsaid.
        Close(from);
        return false;
    }
    CEDBASEINFO info{};
    info.dwFlags = CEDB_VALIDCREATE;
    target.copy(info.szDbaseName, CEDB_MAXDBASENAMELEN);
    info.dwDbaseType = kBackupType;
    if (!CeCreateDatabaseEx(&g_volume, &info)) {
        Say(u"Backup DB Create Fail!");
        Close(from);
        UnmountVolume();
        return false;
    }
    HANDLE to = OpenDatabase(g_volume, FindDatabase(g_volume, target, nullptr));
    bool ok = to != INVALID_HANDLE_VALUE;
    if (ok && CeSeekDatabase(from, CEDB_SEEK_BEGINNING, 0, nullptr)) ok = CopyRecords(from, to, records);
    Close(from);
    Close(to);
    UnmountVolume();
    return ok;
}

bool RestoreDatabase(const std::u16string& name, const std::u16string& path, const std::u16string& source) {
    if (!Mount(path, OPEN_EXISTING)) {
        const DWORD error = GetLastError();
        Say(error == ERROR_BAD_FORMAT ? u"Invalid Backup File!" : u"Backup File Not Find!");
        return false;
    }
    DWORD records = 0;
    HANDLE from = OpenDatabase(g_volume, FindDatabase(g_volume, source, &records));
    if (from == INVALID_HANDLE_VALUE) {
        Say(u"DB Open Fail!");
        UnmountVolume();
        return false;
    }
    HANDLE to = OpenDatabase(kStore, FindDatabase(kStore, name, nullptr));
    bool ok = true;
    if (to != INVALID_HANDLE_VALUE) {
        // Only now, with the copy readable, is the live database emptied; the
        // emptying and the copy are kept together or not at all, so a restore
        // that fails halfway leaves the live database as it was.
        stores::ObjectStoreBatch batch;
        for (CEOID oid; ok && (oid = CeSeekDatabase(to, CEDB_SEEK_BEGINNING, 0, nullptr)) != 0;)
            ok = CeDeleteRecord(to, oid);
        if (ok && CeSeekDatabase(from, CEDB_SEEK_BEGINNING, 0, nullptr)) ok = CopyRecords(from, to, records);
        ok = ok && batch.Commit();
    }
    Close(from);
    Close(to);
    UnmountVolume();
    return ok;
}

}  // namespace vaultra
