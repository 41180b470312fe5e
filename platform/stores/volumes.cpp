// The object store and mounted database volumes of this process.
#include <unistd.h>

#include <atomic>

#include "platform/kernel/device.h"
#include "platform/kernel/fault.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/stores/state.h"

namespace stores {
namespace {

// Holds the object store and the mounted database volumes for this process, and serves the volume
// calls over them. The Ce* calls take Lock() and then call FollowRoot before any lookup; StoreFor
// also calls FollowRoot. When device::Root() changes, every open Store is detached and dropped,
// and FileOf then refuses handles that still point at one. The object store opens on first use.
// Volumes are found by GUID and counted, so mounting one file twice shares a single Store until it
// has been unmounted as many times.
struct Process {
    std::filesystem::path root;
    std::shared_ptr<Store> objectStore;
    std::vector<std::shared_ptr<Store>> mounts;
    DWORD serial = 0;
};

// The Process is never deleted, so it stays reachable even while static objects are being
// destroyed.
Process& P() {
    static Process* p = new Process;
    return *p;
}

bool SameGuid(const CEGUID& a, const CEGUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && a.Data4 == b.Data4;
}

std::shared_ptr<Store> MountedAs(const CEGUID* guid) {
    for (auto& s : P().mounts)
        if (SameGuid(s->guid, *guid)) return s;
    return nullptr;
}

// Flushing comes before the detached mark, so the last writes reach the file before FileOf starts
// refusing handles to this Store.
void Detach(Store& s) {
    if (s.file) s.file->Flush();
    s.detached = true;
}

}  // namespace

std::mutex& Lock() {
    static std::mutex* mu = new std::mutex;
    return *mu;
}

std::vector<std::shared_ptr<Store>>& Mounts() { return P().mounts; }

// The first call only records the root, because nothing is open yet; later calls drop everything
// opened under the old root.
void FollowRoot() {
    Process& p = P();
    const std::filesystem::path& root = device::Root();
    if (root == p.root) return;
    for (auto& s : p.mounts) Detach(*s);
    p.mounts.clear();
    if (p.objectStore) p.objectStore->detached = true;
    p.objectStore.reset();
    p.root = root;
}

std::shared_ptr<Store> StoreFor(const CEGUID* guid, DWORD* error) {
    FollowRoot();
    Process& p = P();
    // A null or system GUID means the object store; it is opened, and created if missing, the
    // first time it is asked for.
    if (!guid || CHECK_SYSTEMGUID(guid)) {
        if (!p.objectStore) {
            std::unique_ptr<StoreFile> f;
            *error =
                StoreFile::Open(device::SystemDir() / "objectstore.sqlite3", StoreFile::Kind::ObjectStore, true, &f);
            if (*error != ERROR_SUCCESS) return nullptr;
            auto s = std::make_shared<Store>();
            s->file = std::move(f);
            p.objectStore = s;
        }
        return p.objectStore;
    }
    if (auto s = MountedAs(guid)) return s;
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
}

StoreFile* FileOf(const DbHandle& h) {
    // A handle fails when its Store is gone, was detached by an unmount or a change of root, or
    // has no file.
    if (!h.store || h.store->detached || !h.store->file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h.store->file.get();
}

// The pid goes in the high 32 bits and a per-process counter in the low 32, so pid 1234 on its
// third call gives (1234 << 32) | 3.
int64_t NewOrigin() {
    static std::atomic<int64_t> serial{0};
    return (int64_t(::getpid()) << 32) | (++serial & 0xFFFFFFFF);
}

}  // namespace stores

using namespace stores;

BOOL CeMountDBVol(PCEGUID guid, LPCWSTR path, DWORD flags) {
    if (!guid || !path) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    CREATE_SYSTEMGUID(guid);  // what a failed mount leaves
    if (fault::Hit("mount")) return Fail(ERROR_CANTOPEN, FALSE);
    if (flags < CREATE_NEW || flags > OPEN_ALWAYS) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    device::ResolvedPath rp;
    if (!device::ResolvePath(path, &rp)) return FALSE;  // last error set
    if (rp.isRoot || !rp.parentExists) return Fail(rp.isRoot ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND, FALSE);
    std::lock_guard lock(Lock());
    FollowRoot();
    for (auto& s : Mounts()) {
        // A file that is already mounted is shared: its count rises and its GUID is returned. The
        // creating flags refuse it instead, since they would replace a file that is in use.
        if (s->file->path() == rp.host) {
            if (flags == CREATE_NEW || flags == CREATE_ALWAYS) return Fail(ERROR_SHARING_VIOLATION, FALSE);
            ++s->mounts;
            *guid = s->guid;
            return TRUE;
        }
    }
    if (flags == CREATE_NEW && rp.exists) return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (flags == CREATE_ALWAYS && rp.exists) {
        std::error_code ec;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(rp.host, ec)))
            return Fail(ERROR_ACCESS_DENIED, FALSE);
        // The database and its -wal and -shm side files are removed so the new store starts empty;
        // removal errors are ignored through ec.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(rp.host.string() + suffix, ec);
    }
    const bool create = flags != OPEN_EXISTING;
    std::unique_ptr<StoreFile> f;
    DWORD err = StoreFile::Open(rp.host, StoreFile::Kind::Volume, create, &f);
    if (err != ERROR_SUCCESS) return Fail(err, FALSE);
    auto s = std::make_shared<Store>();
    s->file = std::move(f);
    s->mounts = 1;
    DWORD& serial = P().serial;
    // The serial keeps each new mount of this process distinct. The pid and the hash of the host
    // path fill the other words.
    s->guid = CEGUID{++serial, DWORD(::getpid()), 0x564F4C55u, DWORD(std::hash<std::string>{}(rp.host.string()))};
    Mounts().push_back(s);
    *guid = s->guid;
    return TRUE;
}

BOOL CeUnmountDBVol(PCEGUID guid) {
    if (!guid || CHECK_SYSTEMGUID(guid)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard lock(Lock());
    FollowRoot();
    auto& mounts = Mounts();
    for (size_t i = 0; i < mounts.size(); ++i) {
        if (!SameGuid(mounts[i]->guid, *guid)) continue;
        Store& s = *mounts[i];
        // Durable at unmount, whatever the count says.
        int rc = s.file->Flush();
        // Only the last unmount detaches the Store and removes it; earlier unmounts only lower the
        // count. A flush failure is reported in either case.
        if (--s.mounts == 0) {
            Detach(s);
            mounts.erase(mounts.begin() + ptrdiff_t(i));
        }
        return rc == SQLITE_OK ? TRUE : Fail(StoreFile::MapError(rc, true), FALSE);
    }
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
}

BOOL CeFlushDBVol(PCEGUID guid) {
    if (!guid) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard lock(Lock());
    FollowRoot();
    if (CHECK_SYSTEMGUID(guid)) return TRUE;  // the object store commits every call
    auto s = MountedAs(guid);
    if (!s) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    int rc = s->file->Flush();
    return rc == SQLITE_OK ? TRUE : Fail(StoreFile::MapError(rc, true), FALSE);
}

BOOL CeEnumDBVolumes(PCEGUID guid, LPWSTR path, DWORD cchPath) {
    if (!guid || !path || cchPath == 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::lock_guard lock(Lock());
    FollowRoot();
    auto& mounts = Mounts();
    size_t next = 0;
    // An invalid GUID starts at the first mount; any other GUID must name a mounted volume, and
    // the next one is returned. With mounts A and B, A gives B, and B gives ERROR_NO_MORE_ITEMS.
    if (!CHECK_INVALIDGUID(guid)) {
        while (next < mounts.size() && !SameGuid(mounts[next]->guid, *guid)) ++next;
        if (next == mounts.size()) return Fail(ERROR_INVALID_PARAMETER, FALSE);
        ++next;
    }
    if (next >= mounts.size()) return Fail(ERROR_NO_MORE_ITEMS, FALSE);
    const std::u16string name = device::HandheldPath(mounts[next]->file->path());
    // cchPath counts the terminating null, so a 10-character name needs 11.
    if (name.size() + 1 > cchPath) return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    std::copy(name.begin(), name.end(), path);
    path[name.size()] = u'\0';
    *guid = mounts[next]->guid;
    return TRUE;
}
