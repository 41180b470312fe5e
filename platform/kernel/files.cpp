#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files_internal.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"

namespace device::detail {

bool MayWrite(int dir, const char* name, unsigned mode) {
    // A file with no write bit at all is read-only even to the superuser,
    // whom the kernel lets write anything.
    if (!(mode & 0222)) return false;
    // Whoever may write it, by its owner, group and others' bits, a mount
    // that is read-only or an attribute that makes it so: the kernel's
    // answer for this process's effective ids and capabilities.
    const int flags = AT_EACCESS | AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    return ::faccessat(dir, name, W_OK, flags) == 0;
}

namespace {

// What statx told of an entry; `dir` and `name` reach it for the write check.
bool Describe(const struct statx& sx, int dir, const char* name, EntryInfo* info) {
    info->directory = S_ISDIR(sx.stx_mode);
    info->special = !S_ISDIR(sx.stx_mode) && !S_ISREG(sx.stx_mode);
    info->writable = info->directory || MayWrite(dir, name, sx.stx_mode);
    info->size = info->directory ? 0 : sx.stx_size;
    info->device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    info->inode = sx.stx_ino;
    info->links = sx.stx_nlink;
    info->written = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info->accessed = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    info->created = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : info->written;
    return true;
}

}  // namespace

bool StatEntry(int fd, EntryInfo* info) {
    struct statx sx;
    return ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0 && Describe(sx, fd, "", info);
}

bool StatEntryAt(int dir, const std::string& name, EntryInfo* info) {
    struct statx sx;
    if (::statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    if (S_ISLNK(sx.stx_mode)) {
        // The walk followed every link before; one here came since.
        errno = ELOOP;
        return false;
    }
    return Describe(sx, dir, name.c_str(), info);
}

DWORD AttributesOf(const std::filesystem::path& host, const EntryInfo& info) {
    if (info.directory) return FILE_ATTRIBUTE_DIRECTORY | (IsCardFolder(host) ? FILE_ATTRIBUTE_TEMPORARY : 0);
    return FILE_ATTRIBUTE_ARCHIVE | (info.writable ? 0 : FILE_ATTRIBUTE_READONLY);
}

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDelta = 116444736000000000LL;

FILETIME ToFileTime(int64_t seconds, uint32_t nanoseconds) {
    int64_t t = seconds * 10000000LL + nanoseconds / 100 + kEpochDelta;
    if (t < 0) t = 0;
    return FILETIME{DWORD(uint64_t(t) & 0xFFFFFFFFu), DWORD(uint64_t(t) >> 32)};
}

bool FromFileTime(const FILETIME& ft, struct timespec* ts) {
    uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    if (t > uint64_t(INT64_MAX)) return false;
    int64_t rel = int64_t(t) - kEpochDelta;
    int64_t sec = rel / 10000000LL, rem = rel % 10000000LL;
    if (rem < 0) {
        rem += 10000000LL;
        --sec;
    }
    ts->tv_sec = time_t(sec);
    ts->tv_nsec = long(rem * 100);
    return true;
}

DWORD NotFound(const ResolvedPath& r) { return r.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

}  // namespace device::detail

namespace {

using device::PlacedPath;
using device::ResolvedPath;
using device::detail::EntryInfo;

// Sharing locks: one byte each, far beyond any real data, locked shared (so
// that many openers can hold them) by an open file description that has the
// access or denies the sharing. A conflicting opener finds another holder by
// testing the byte for an exclusive lock. The check and the taking happen
// under an exclusive flock, so two openers cannot both pass.
constexpr off_t kLockBase = off_t(1) << 62;
enum LockSlot { kHasRead, kHasWrite, kDeniesRead, kDeniesWrite, kSlotCount };

bool SlotHeld(int fd, int slot) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + slot;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;  // no lock support: no sharing checks
    return fl.l_type != F_UNLCK;
}

void TakeSlot(int fd, int slot) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + slot;
    fl.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

// Holds the per-file gate for the length of a check; bounded so that nothing
// waits forever on a peer that hangs.
class Gate {
public:
    explicit Gate(int fd) : fd_(fd) {
        for (int tries = 0; tries < 2000; ++tries) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                held_ = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;  // no flock support: go on unguarded
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        timedOut_ = true;
    }
    ~Gate() {
        if (held_) ::flock(fd_, LOCK_UN);
    }
    bool timedOut() const { return timedOut_; }

private:
    int fd_;
    bool held_ = false;
    bool timedOut_ = false;
};

bool WantsRead(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL); }
bool WantsWrite(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL); }

// Takes the sharing locks of a new open; false on a conflict.
bool Share(int fd, DWORD access, DWORD share) {
    bool read = WantsRead(access), write = WantsWrite(access);
    if (!read && !write) return true;  // attribute-only opens neither conflict nor deny
    Gate gate(fd);
    if (gate.timedOut()) return false;
    if ((read && SlotHeld(fd, kDeniesRead)) || (write && SlotHeld(fd, kDeniesWrite)) ||
        (!(share & FILE_SHARE_READ) && SlotHeld(fd, kHasRead)) ||
        (!(share & FILE_SHARE_WRITE) && SlotHeld(fd, kHasWrite))) {
        return false;
    }
    if (read) TakeSlot(fd, kHasRead);
    if (write) TakeSlot(fd, kHasWrite);
    if (!(share & FILE_SHARE_READ)) TakeSlot(fd, kDeniesRead);
    if (!(share & FILE_SHARE_WRITE)) TakeSlot(fd, kDeniesWrite);
    return true;
}

// True when some handle, in any process, has the file open.
bool IsOpenAnywhere(int fd) {
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (SlotHeld(fd, slot)) return true;
    return false;
}

// Runs `action` on a file that nobody has open, with the gate held so that no
// open slips in between; ERROR_SHARING_VIOLATION otherwise.
template <class F>
bool WhenNotOpen(const PlacedPath& p, F action) {
    int fd = device::OpenBeneath(p.folder.get(), p.name.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return action();  // unreadable or a link: nobody can hold our locks on it
    bool ok;
    {
        Gate gate(fd);
        if (gate.timedOut() || IsOpenAnywhere(fd)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            ok = false;
        } else {
            ok = action();
        }
    }
    ::close(fd);
    return ok;
}

class FileObject : public kernel::Object {
public:
    FileObject(int fd, DWORD access) : kernel::Object(kernel::ObjectKind::File), fd(fd), access(access) {}
    ~FileObject() override { ::close(fd); }
    const int fd;
    const DWORD access;
};

std::shared_ptr<FileObject> LookupFile(HANDLE h) { return kernel::Lookup<FileObject>(h, kernel::ObjectKind::File); }

bool FailErrno(int err) {
    SetLastError(device::ErrorFromErrno(err));
    return false;
}

// A pipe, socket or device node (a link is named by what it is, not its
// target). Opening a pipe would wait for a writer for ever.
bool IsSpecial(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode); }

// Opens an existing entry without waiting (a pipe swapped in since it was
// looked at would block the open) and keeps it only when it is a file.
int OpenRegular(const PlacedPath& p, int mode) {
    const int fd = device::OpenBeneath(p.folder.get(), p.name.c_str(), mode | O_NONBLOCK);
    if (fd < 0) return fd;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Every call below acts relative to the folder the walk found (paths.h),
// never by the host path again.
bool Place(LPCWSTR path, PlacedPath* p, bool followLink = true) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return device::PlacePath(path, p, followLink);
}

// lstat of a placed entry.
bool LStatAt(const PlacedPath& p, struct stat* st) {
    return ::fstatat(p.folder.get(), p.name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Why an entry that is there cannot be opened as asked; ERROR_SUCCESS when it can.
DWORD RefusalOfExisting(const EntryInfo& info, DWORD disposition, bool writes) {
    if (info.directory || info.special) return ERROR_ACCESS_DENIED;
    if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
    if (!info.writable && writes) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

HANDLE OpenFile(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD attributes) {
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
        (disposition == TRUNCATE_EXISTING && !WantsWrite(access))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    int mode = WantsWrite(access) || truncates ? O_RDWR : O_RDONLY;
    // Another try covers a file made or removed by another process in between.
    DWORD raced = ERROR_FILE_NOT_FOUND;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A new file is made only where nothing is, not even a link: what a
        // link leads to is never created or opened through it.
        PlacedPath p;
        if (!Place(path, &p, disposition != CREATE_NEW)) return INVALID_HANDLE_VALUE;
        const ResolvedPath& r = p.resolved;
        if (r.isLink) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        if (r.isRoot) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        int fd;
        bool existed = r.exists;
        if (existed) {
            EntryInfo info;
            if (!device::detail::StatEntryAt(p.folder.get(), p.name, &info)) {
                if (errno == ENOENT) continue;  // removed meanwhile
                FailErrno(errno);
                return INVALID_HANDLE_VALUE;
            }
            if (const DWORD error = RefusalOfExisting(info, disposition, WantsWrite(access) || truncates)) {
                SetLastError(error);
                return INVALID_HANDLE_VALUE;
            }
            fd = OpenRegular(p, mode);
            if (fd < 0 && errno == ENOENT) continue;
        } else {
            if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING || !r.parentExists) {
                SetLastError(device::detail::NotFound(r));
                return INVALID_HANDLE_VALUE;
            }
            fd = device::OpenBeneath(p.folder.get(), p.name.c_str(), mode | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST && disposition != CREATE_NEW) {
                raced = ERROR_FILE_EXISTS;
                continue;
            }
            if (fd < 0 && errno == EEXIST) {
                SetLastError(ERROR_FILE_EXISTS);
                return INVALID_HANDLE_VALUE;
            }
        }
        if (fd < 0) {
            FailErrno(errno);
            return INVALID_HANDLE_VALUE;
        }
        if (!Share(fd, access, share)) {
            ::close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        // Truncation waits for the sharing check, so a refused open destroys nothing.
        if (existed && truncates && ::ftruncate(fd, 0) != 0) {
            int err = errno;
            ::close(fd);
            FailErrno(err);
            return INVALID_HANDLE_VALUE;
        }
        if (!existed && (attributes & FILE_ATTRIBUTE_READONLY)) {
            struct stat st;
            if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~mode_t(0222));
        }
        HANDLE h = kernel::InsertObject(std::make_shared<FileObject>(fd, access));
        SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                             : ERROR_SUCCESS);
        return h;
    }
    SetLastError(raced);
    return INVALID_HANDLE_VALUE;
}

// A link that may not be followed from where it lies: moved elsewhere (a
// card's link into the device) it could lead where it never could before.
bool LeadsOut(LPCWSTR path, const struct stat& st) {
    PlacedPath followed;
    return S_ISLNK(st.st_mode) && !device::PlacePath(path, &followed, true);
}

// The given spelling of a path's last component.
std::u16string LastComponent(std::u16string_view path) {
    size_t end = path.size();
    while (end > 0 && (path[end - 1] == u'\\' || path[end - 1] == u'/')) --end;
    size_t start = end;
    while (start > 0 && path[start - 1] != u'\\' && path[start - 1] != u'/') --start;
    return std::u16string(path.substr(start, end - start));
}

std::function<DWORD(HANDLE, DWORD)> g_writeHook;

bool CopyContents(int from, int to) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FailErrno(errno);
        if (n == 0) return true;
        if (g_writeHook) {
            if (DWORD error = g_writeHook(nullptr, DWORD(n))) {
                SetLastError(error);
                return false;
            }
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return FailErrno(errno);
            done += w;
        }
    }
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    return OpenFile(path, access, share, disposition, flagsAndAttributes);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read) *read = 0;
    auto f = LookupFile(file);
    if (!f) return FALSE;
    if (overlapped || (!buffer && count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!WantsRead(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (read) *read = done;
            return FailErrno(errno);
        }
        if (n == 0) break;
        done += DWORD(n);
    }
    if (read) *read = done;
    return TRUE;
}

void files::SetWriteHook(std::function<DWORD(HANDLE file, DWORD count)> hook) { g_writeHook = std::move(hook); }

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    if (written) *written = 0;
    auto f = LookupFile(file);
    if (!f) return FALSE;
    if (g_writeHook) {
        if (DWORD error = g_writeHook(file, count)) {
            SetLastError(error);
            return FALSE;
        }
    }
    if (overlapped || (!buffer && count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!WantsWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (written) *written = done;
            return FailErrno(n < 0 ? errno : ENOSPC);
        }
        done += DWORD(n);
    }
    if (written) *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method) {
    auto f = LookupFile(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    int64_t move = high ? int64_t((uint64_t(uint32_t(*high)) << 32) | uint32_t(distance)) : int64_t(distance);
    int64_t base;
    if (method == FILE_BEGIN) {
        base = 0;
    } else if (method == FILE_CURRENT) {
        base = ::lseek(f->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        FailErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target;
    if (__builtin_add_overflow(base, move, &target) || target < 0 || (!high && target > 0xFFFFFFFFLL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(f->fd, off_t(target), SEEK_SET) < 0) {
        FailErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (high) *high = LONG(uint64_t(target) >> 32);
    SetLastError(NO_ERROR);
    return DWORD(uint64_t(target) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, LPDWORD high) {
    auto f = LookupFile(file);
    struct stat st;
    if (!f) return INVALID_FILE_SIZE;
    if (::fstat(f->fd, &st) != 0) {
        FailErrno(errno);
        return INVALID_FILE_SIZE;
    }
    uint64_t size = uint64_t(st.st_size);
    if (high) *high = DWORD(size >> 32);
    SetLastError(NO_ERROR);
    return DWORD(size & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE file) {
    auto f = LookupFile(file);
    if (!f) return FALSE;
    if (!WantsWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->fd, pos) != 0) return FailErrno(errno);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto f = LookupFile(file);
    if (!f) return FALSE;
    if (::fsync(f->fd) != 0 && errno != EINVAL) return FailErrno(errno);
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    auto f = LookupFile(file);
    if (!f) return FALSE;
    EntryInfo info;
    if (!device::detail::StatEntry(f->fd, &info)) return FailErrno(errno);
    if (creation) *creation = info.created;
    if (lastAccess) *lastAccess = info.accessed;
    if (lastWrite) *lastWrite = info.written;
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
    auto f = LookupFile(file);
    if (!f) return FALSE;
    if (!WantsWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct timespec times[2];
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    if ((lastAccess && !device::detail::FromFileTime(*lastAccess, &times[0])) ||
        (lastWrite && !device::detail::FromFileTime(*lastWrite, &times[1]))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (::futimens(f->fd, times) != 0) return FailErrno(errno);
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    auto f = LookupFile(file);
    if (!f) return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EntryInfo e;
    if (!device::detail::StatEntry(f->fd, &e)) return FailErrno(errno);
    *info = {};
    info->dwFileAttributes =
        e.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE | (e.writable ? 0 : FILE_ATTRIBUTE_READONLY);
    info->ftCreationTime = e.created;
    info->ftLastAccessTime = e.accessed;
    info->ftLastWriteTime = e.written;
    info->dwVolumeSerialNumber = DWORD(e.device ^ (e.device >> 32));
    info->nFileSizeHigh = DWORD(e.size >> 32);
    info->nFileSizeLow = DWORD(e.size & 0xFFFFFFFFu);
    info->nNumberOfLinks = e.links;
    info->nFileIndexHigh = DWORD(e.inode >> 32);
    info->nFileIndexLow = DWORD(e.inode & 0xFFFFFFFFu);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    PlacedPath p;
    if (!Place(path, &p, false)) return FALSE;
    const ResolvedPath& r = p.resolved;
    if (!r.exists) {
        SetLastError(device::detail::NotFound(r));
        return FALSE;
    }
    struct stat st;
    if (!LStatAt(p, &st)) return FailErrno(errno);
    if (r.isRoot || S_ISDIR(st.st_mode) || IsSpecial(st.st_mode) ||
        (S_ISREG(st.st_mode) && !device::detail::MayWrite(p.folder.get(), p.name.c_str(), st.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return WhenNotOpen(p, [&] { return ::unlinkat(p.folder.get(), p.name.c_str(), 0) == 0 || FailErrno(errno); });
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    PlacedPath src, dst;
    if (!Place(from, &src, false) || !Place(to, &dst, false)) return FALSE;
    if (!src.resolved.exists) {
        SetLastError(device::detail::NotFound(src.resolved));
        return FALSE;
    }
    struct stat srcStat;
    if (!LStatAt(src, &srcStat)) return FailErrno(errno);
    if (src.resolved.isRoot || dst.resolved.isRoot || src.name == "." || dst.name == "." ||
        IsSpecial(srcStat.st_mode) || LeadsOut(from, srcStat)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string target = dst.name;
    if (dst.resolved.exists) {
        struct stat b;
        const bool same = LStatAt(dst, &b) && srcStat.st_dev == b.st_dev && srcStat.st_ino == b.st_ino;
        if (!same) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // A change of case only: the entry takes the spelling given.
        target = Utf16ToUtf8(LastComponent(to));
        struct stat a, c;
        if (target == src.name && ::fstat(src.folder.get(), &a) == 0 && ::fstat(dst.folder.get(), &c) == 0 &&
            a.st_dev == c.st_dev && a.st_ino == c.st_ino)
            return TRUE;
    } else if (!dst.resolved.parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const int from_ = src.folder.get(), to_ = dst.folder.get();
    return WhenNotOpen(src, [&]() -> bool {
        if (::renameat2(from_, src.name.c_str(), to_, target.c_str(), dst.resolved.exists ? 0 : RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (errno == EINVAL || errno == ENOSYS) {  // a file system without no-replace renames
            struct stat st;
            if (!dst.resolved.exists && ::fstatat(to_, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return false;
            }
            if (::renameat(from_, src.name.c_str(), to_, target.c_str()) == 0) return true;
        }
        return FailErrno(errno);
    });
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (flags & ~MOVEFILE_REPLACE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PlacedPath src, dst;
    if (!Place(from, &src, false) || !Place(to, &dst, false)) return FALSE;
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || !src.resolved.exists || !dst.resolved.exists)
        return MoveFileW(from, to);
    struct stat a, b;
    if (!LStatAt(src, &a) || !LStatAt(dst, &b)) return FailErrno(errno);
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return MoveFileW(from, to);
    if (src.resolved.isRoot || dst.resolved.isRoot || src.name == "." || dst.name == "." || S_ISDIR(a.st_mode) ||
        IsSpecial(a.st_mode) || LeadsOut(from, a) || !(S_ISREG(b.st_mode) || S_ISLNK(b.st_mode)) ||
        (S_ISREG(b.st_mode) && !device::detail::MayWrite(dst.folder.get(), dst.name.c_str(), b.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // rename(2) swaps the directory entry in one step: the old target stays
    // whole until the new file takes its name.
    return WhenNotOpen(src, [&] {
        return WhenNotOpen(dst, [&] {
            return ::renameat(src.folder.get(), src.name.c_str(), dst.folder.get(), dst.name.c_str()) == 0 ||
                   FailErrno(errno);
        });
    });
}

namespace {

// Makes a new file, private until it is complete, under a name of its own
// in the folder `dir`, beside `name`: ".~NAME.XXXXXX". Its descriptor and
// name, or -1 with errno set.
int CreateCopyTemporary(int dir, const std::string& name, std::string* temporary) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t bits = 0;
        if (::getentropy(&bits, sizeof bits) != 0) bits = uint64_t(::getpid()) * 2654435761u + uint64_t(attempt);
        // Named after the target as far as the host's 255 bytes allow: a
        // target whose name is near them still gets a temporary.
        constexpr size_t kAround = 9;  // ".~", "." and six letters
        size_t keep = std::min(name.size(), size_t(255) - kAround);
        if (keep < name.size())
            while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        temporary->assign(".~").append(name, 0, keep).append(".");
        for (int k = 0; k < 6; ++k, bits /= 62) temporary->push_back(kLetters[bits % 62]);
        const int fd = device::OpenBeneath(dir, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    PlacedPath dst;
    if (!Place(to, &dst)) return FALSE;
    HANDLE in = OpenFile(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    if (in == INVALID_HANDLE_VALUE) return FALSE;
    auto src = LookupFile(in);
    CloseHandle(in);  // src keeps the file open while we copy
    EntryInfo srcInfo, dstInfo;
    if (!device::detail::StatEntry(src->fd, &srcInfo)) return FailErrno(errno);
    if (dst.resolved.isRoot || dst.name == ".") {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (dst.resolved.exists) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (!device::detail::StatEntryAt(dst.folder.get(), dst.name, &dstInfo)) return FailErrno(errno);
        if (dstInfo.device == srcInfo.device && dstInfo.inode == srcInfo.inode) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        if (dstInfo.directory || dstInfo.special || !dstInfo.writable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (!WhenNotOpen(dst, [] { return true; })) return FALSE;
    } else if (!dst.resolved.parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The copy is made beside the target and renamed over it when complete,
    // so a failed copy leaves the old target as it was.
    const int dir = dst.folder.get();
    std::string temporary;
    int out = CreateCopyTemporary(dir, dst.name, &temporary);
    if (out < 0) return FailErrno(errno);
    bool ok = ::lseek(src->fd, 0, SEEK_SET) == 0 && CopyContents(src->fd, out);
    if (ok) {
        struct stat st;
        ::fstat(src->fd, &st);
        ::fchmod(out, st.st_mode & 07777);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(out);
    if (ok) {
        const char* name = dst.name.c_str();
        int rc = ::renameat2(dir, temporary.c_str(), dir, name, failIfExists ? RENAME_NOREPLACE : 0);
        if (rc != 0 && failIfExists && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st;
            rc = ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? (errno = EEXIST, -1)
                                                                     : ::renameat(dir, temporary.c_str(), dir, name);
        }
        if (rc != 0) ok = errno == EEXIST ? (SetLastError(ERROR_FILE_EXISTS), false) : FailErrno(errno);
    }
    if (!ok) ::unlinkat(dir, temporary.c_str(), 0);
    return ok ? TRUE : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    PlacedPath p;
    if (!Place(path, &p)) return FALSE;
    if (p.resolved.exists) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!p.resolved.parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdirat(p.folder.get(), p.name.c_str(), 0777) != 0) return FailErrno(errno);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    PlacedPath p;
    if (!Place(path, &p, false)) return FALSE;
    if (!p.resolved.exists) {
        SetLastError(device::detail::NotFound(p.resolved));
        return FALSE;
    }
    if (p.resolved.isRoot || p.name == ".") {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    if (!LStatAt(p, &st)) return FailErrno(errno);
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (::unlinkat(p.folder.get(), p.name.c_str(), AT_REMOVEDIR) != 0)
        return FailErrno(errno == EEXIST ? ENOTEMPTY : errno);
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    PlacedPath p;
    if (!Place(path, &p)) return INVALID_FILE_ATTRIBUTES;
    EntryInfo info;
    if (!p.resolved.exists || !device::detail::StatEntryAt(p.folder.get(), p.name, &info)) {
        SetLastError(device::detail::NotFound(p.resolved));
        return INVALID_FILE_ATTRIBUTES;
    }
    return device::detail::AttributesOf(p.resolved.host, info);
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    PlacedPath p;
    if (!Place(path, &p)) return FALSE;
    struct stat st;
    if (!p.resolved.exists || !LStatAt(p, &st)) {
        SetLastError(device::detail::NotFound(p.resolved));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) return TRUE;  // folders keep no read-only flag
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    // Never through a link: one that came since the walk is refused.
    if (::fchmodat(p.folder.get(), p.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0)
        return FailErrno(errno == EOPNOTSUPP ? EACCES : errno);
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
    PlacedPath p;
    if (!Place(folder ? folder : u"\\", &p)) return FALSE;
    if (!p.resolved.exists) {
        SetLastError(device::detail::NotFound(p.resolved));
        return FALSE;
    }
    device::HostFd entry(device::OpenBeneath(p.folder.get(), p.name.c_str(), O_PATH));
    struct statvfs vfs;
    if (!entry.valid() || ::fstatvfs(entry.get(), &vfs) != 0) return FailErrno(errno);
    if (freeToCaller) freeToCaller->QuadPart = ULONGLONG(vfs.f_bavail) * vfs.f_frsize;
    if (total) total->QuadPart = ULONGLONG(vfs.f_blocks) * vfs.f_frsize;
    if (totalFree) totalFree->QuadPart = ULONGLONG(vfs.f_bfree) * vfs.f_frsize;
    return TRUE;
}
