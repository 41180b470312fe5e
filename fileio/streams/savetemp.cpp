#include "fileio/streams/savetemp.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/model/apperror.h"
#include "fileio/streams/stream.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/save_file.h"

namespace {

// Attempts at a free temporary name before the save gives up.
constexpr int kTemporaryNames = 64;
// A temporary's name: the target's, then this, the saving process's id, a
// dot and a number. One left behind by a save that was killed names a process
// that has gone, so the next save of the target can tell it from one that
// another running program is writing.
constexpr char16_t kTemporaryMark[] = u".~";
// The longest suffix a temporary's name takes after the target's: the mark,
// a process id of ten digits, a dot and a number below kTemporaryNames.
constexpr size_t kTemporarySuffixBytes = 2 + 10 + 1 + 2;

size_t FolderEnd(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

bool AllDigits(std::u16string_view text) {
    if (text.empty()) return false;
    for (char16_t c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Whether the temporary suffix (after the mark) was left by a save that
// cannot finish any more: "<pid>.<n>" of a process that has gone, or "<n>"
// as earlier versions named them.
bool StaleSuffix(std::u16string_view suffix) {
    if (AllDigits(suffix)) return true;
    const size_t dot = suffix.find(u'.');
    if (dot == std::u16string_view::npos || !AllDigits(suffix.substr(0, dot)) || !AllDigits(suffix.substr(dot + 1)) ||
        dot > 10)
        return false;
    const unsigned long long pid = std::stoull(Utf16ToUtf8(suffix.substr(0, dot)));
    if (pid == GetCurrentProcessId()) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (process) {
        CloseHandle(process);
        return false;
    }
    // Access denied: a process of the host has the number now; keep the file.
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

// The target's path as its temporaries begin: a name near the host's limit
// is cut so that theirs still fit.
std::u16string TemporaryStem(const std::u16string& path) { return files::TemporaryStem(path, kTemporarySuffixBytes); }

// Deletes the temporaries of `target` that earlier saves left behind;
// folders and the temporaries of running programs stay.
void RemoveStaleTemporaries(const std::u16string& target) {
    const std::u16string path = TemporaryStem(target);
    const std::u16string folder = path.substr(0, FolderEnd(path));
    const std::u16string prefix = path.substr(folder.size()) + kTemporaryMark;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((path + kTemporaryMark + u"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::u16string name(found.cFileName);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (name.size() <= prefix.size() || _wcsnicmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
        if (StaleSuffix(std::u16string_view(name).substr(prefix.size()))) DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Makes a new, empty temporary file beside path and closes it; its name in
// `temporary`. With makeFolder a missing folder is created (one level).
bool CreateTemporary(const std::u16string& path, bool makeFolder, std::u16string& temporary) {
    bool folderMade = !makeFolder;
    RemoveStaleTemporaries(path);
    const std::u16string stem = TemporaryStem(path);
    for (int n = 0; n < kTemporaryNames;) {
        temporary = stem + kTemporaryMark + FormatW(u"%u.%d", unsigned(GetCurrentProcessId()), n);
        HANDLE h =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        DWORD e = GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) {
            ++n;
            continue;
        }
        size_t end = FolderEnd(path);
        if (e != ERROR_PATH_NOT_FOUND || folderMade || end < 2) break;
        folderMade = true;
        CreateDirectoryW(path.substr(0, end - 1).c_str(), nullptr);
    }
    return false;
}

// The file a save of `path` writes: a symbolic link inside the device is
// saved through to its target, as opening reads through it.
std::u16string SaveTarget(const WCHAR* path) {
    device::ResolvedPath resolved;
    if (!device::ResolvePath(path, &resolved) || !resolved.exists) return path;
    const std::u16string target = device::HandheldPath(resolved.host);
    return target.empty() ? std::u16string(path) : target;
}

// Gives the temporary the permissions of the file it replaces: a save keeps a
// private workbook private. By the folders' descriptors, never by a host path
// that could lead elsewhere by the time it is used.
void KeepPermissions(const std::u16string& temporary, const std::u16string& target) {
    files::CopyPermissions(target, temporary);
}

}  // namespace

void SaveThroughTemporary(const WCHAR* givenPath, int cannotCreate, bool makeFolder,
                          const std::function<void(const WCHAR* temporary)>& write) {
    if (!givenPath || !*givenPath) {
        SetAppError(cannotCreate);
        return;
    }
    const std::u16string target = SaveTarget(givenPath);
    const WCHAR* path = target.c_str();
    // A target that cannot be replaced is refused before anything is written.
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        // A file the user may not change is said to be read-only, not to be one that cannot be made.
        SetAppError(attributes & FILE_ATTRIBUTE_DIRECTORY ? cannotCreate : kErrReadOnly);
        return;
    }
    std::u16string temporary;
    if (!CreateTemporary(path, makeFolder, temporary)) {
        SetAppError(cannotCreate);
        return;
    }
    write(temporary.c_str());
    if (AppErrorPending()) {
        DeleteFileW(temporary.c_str());
        return;
    }
    KeepPermissions(temporary, target);
    if (!MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD now = GetFileAttributesW(path);
        DeleteFileW(temporary.c_str());
        const bool readOnly = now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_READONLY);
        SetAppError(readOnly ? kErrReadOnly : cannotCreate);
    }
}

void SaveFileReplacing(const WCHAR* path, const std::function<void(FileStream&)>& write) {
    SaveThroughTemporary(path, kErrFileCreate, true, [&](const WCHAR* temporary) {
        HANDLE h = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            SetAppError(kErrFileCreate);
            return;
        }
        {
            FileStream stream(h);
            write(stream);
        }
        if (!AppErrorPending() && !FlushFileBuffers(h)) SetFileWriteError();
        CloseHandle(h);
    });
}
