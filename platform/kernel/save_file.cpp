/*
 * Writes a file through a fresh temporary beside it, which is flushed and then renamed over the
 * target. It does this for handheld paths through the wide-character file calls and for host paths
 * through POSIX calls, and it also copies permission bits between device files. TemporaryStem
 * shortens the name that WriteFileReplacing appends ".tmp" to. The two Create*SaveTemporary calls
 * remove whatever stands at the temporary's name and create the file exclusively. Each replacing
 * writer opens its temporary through them, writes, closes and renames, and deletes the temporary
 * when any step fails.
 */
#include "platform/kernel/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"

namespace files {

std::u16string TemporaryStem(std::u16string_view path, size_t suffixBytes) {
    // start is the offset just after the last forward or back slash, or 0 when there is none; only
    // the name from there on is measured and cut, and the folder part is kept whole.
    const size_t start = path.find_last_of(u"\\/") == std::u16string_view::npos ? 0 : path.find_last_of(u"\\/") + 1;
    // Bytes the name may keep; a suffix of kMaxNameBytes or more leaves no room, and the loop then
    // keeps nothing of the name.
    const size_t room = suffixBytes < kMaxNameBytes ? kMaxNameBytes - suffixBytes : 0;
    size_t end = start, bytes = 0;
    while (end < path.size()) {
        const char16_t c = path[end];
        // A high surrogate followed by a low one is one character of two units and four UTF-8
        // bytes; a lone surrogate is counted like any other unit.
        const bool pair =
            c >= 0xD800 && c <= 0xDBFF && end + 1 < path.size() && path[end + 1] >= 0xDC00 && path[end + 1] <= 0xDFFF;
        // UTF-8 size of one character: 1 byte below 0x80, 2 below 0x800, otherwise 3. With
        // suffixBytes 4, room is 251, so a 300-character ASCII name keeps 251 characters and the
        // temporary's name comes to 255 bytes.
        const size_t units = pair ? 2 : 1, size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // Stops before a character that would overflow, never inside one.
        if (bytes + size > room) break;
        bytes += size;
        end += units;
    }
    return std::u16string(path.substr(0, end));
}

HANDLE CreateSaveTemporary(const std::u16string& temporary, DWORD access) {
    // A name that does not exist cannot be deleted; one that is a folder or
    // open elsewhere stays, and the exclusive create below refuses it.
    DeleteFileW(temporary.c_str());
    return CreateFileW(temporary.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD WriteFileReplacing(const std::u16string& path, std::span<const BYTE> bytes) {
    // Four is the byte length of ".tmp"; a short name passes through TemporaryStem whole.
    const std::u16string tmp = TemporaryStem(path, 4) + u".tmp";
    HANDLE file = CreateSaveTemporary(tmp, GENERIC_WRITE);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD err = ERROR_SUCCESS;
    for (size_t done = 0; done < bytes.size() && err == ERROR_SUCCESS;) {
        // At most 1 MiB per call, so the size always fits the DWORD argument even for a span above
        // 4 GiB.
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) err = GetLastError();
        done += chunk;
    }
    // Flushing before the rename puts the content on disk before the temporary takes the target's
    // name.
    if (err == ERROR_SUCCESS && !FlushFileBuffers(file)) err = GetLastError();
    // Closed before the move because the temporary was opened with no sharing; the close runs on
    // the error path as well.
    CloseHandle(file);
    if (err == ERROR_SUCCESS && !MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        err = GetLastError();
    // Any failed step leaves a temporary behind, so it is removed here; the error returned is that
    // of the first step that failed.
    if (err != ERROR_SUCCESS) DeleteFileW(tmp.c_str());
    return err;
}

bool CopyPermissions(const std::u16string& from, const std::u16string& to) {
    device::PlacedPath source, target;
    if (!device::PlacePath(from, &source) || !device::PlacePath(to, &target, false)) return false;
    struct stat st, was;
    // Both names are examined with AT_SYMLINK_NOFOLLOW relative to their folder descriptors, so a
    // symbolic link at either name is no regular file and the call fails.
    if (!source.resolved.exists || !target.resolved.exists ||
        ::fstatat(source.folder.get(), source.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        ::fstatat(target.folder.get(), target.name.c_str(), &was, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(was.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    if (::fchmodat(target.folder.get(), target.name.c_str(), st.st_mode & 07777, AT_SYMLINK_NOFOLLOW) != 0) {
        // fchmodat with AT_SYMLINK_NOFOLLOW can fail with EOPNOTSUPP; that is reported as access
        // denied.
        SetLastError(device::ErrorFromErrno(errno == EOPNOTSUPP ? EACCES : errno));
        return false;
    }
    return true;
}

bool WriteHostFileReplacing(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    // Mode 0600 makes the temporary readable and writable by its owner alone.
    const int fd = CreateHostSaveTemporary(tmp, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal before writing anything is tried again.
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress; a
        // short write continues from where it stopped.
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // close runs even after a failed write and its result is checked, so a write error that
    // surfaces only at close still fails the save.
    ok = ::close(fd) == 0 && ok;
    // rename replaces the target's entry in one step, so a reader sees either the old file or the
    // whole new one.
    ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

int CreateHostSaveTemporary(const std::filesystem::path& temporary, unsigned mode) {
    // A hard or symbolic link left at the name goes with its name; the
    // exclusive create then makes a file of our own or fails.
    ::unlink(temporary.c_str());
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
}

}  // namespace files
