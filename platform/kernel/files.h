// Files under the device root, with the platform's calls and error codes.
//
// Paths are handheld paths (see paths.h). Sharing modes hold between all
// processes on the same device root: each open handle carries advisory
// open-file-description locks that record its access and the sharing it
// denies, so a conflicting open, or deleting or renaming an open file, fails
// with ERROR_SHARING_VIOLATION.
//
// Attributes: folders report FILE_ATTRIBUTE_DIRECTORY (with
// FILE_ATTRIBUTE_TEMPORARY on a storage card's folder), files
// FILE_ATTRIBUTE_ARCHIVE plus FILE_ATTRIBUTE_READONLY when this process may
// not write them: no write bit is set, or the kernel says so for its
// effective ids (a file of another user's, whatever the folder allows, or
// one on a read-only mount). Such a file is neither opened for writing,
// replaced nor deleted. Only the read-only attribute can be set; the others are
// accepted and not kept.
#pragma once
#include <functional>

#include "platform/base/types.h"

#include "platform/kernel/timeconv.h"  // FILETIME

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x800;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;

// Accepted by CreateFileW and otherwise without effect.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// Tagged so that headers passing only pointers can declare `struct _SECURITY_ATTRIBUTES;`.
struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using SECURITY_ATTRIBUTES = _SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Overlapped I/O is not offered: a non-null OVERLAPPED fails with ERROR_INVALID_PARAMETER.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;  // object-store id; always 0 here
    WCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
    DWORD dwOID;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;

// Opens or creates a file. CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with the last error ERROR_ALREADY_EXISTS (ERROR_SUCCESS otherwise).
// CREATE_NEW makes a new file only where no entry is, a symbolic link
// included (ERROR_FILE_EXISTS), so it never creates or opens a link's target.
// Failures: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (the folder is
// missing), ERROR_FILE_EXISTS (CREATE_NEW), ERROR_ACCESS_DENIED (a folder, a
// read-only file opened for writing, a refused path), ERROR_SHARING_VIOLATION.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to `count` bytes; TRUE with *read = 0 at the end of the file.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
// Writes all `count` bytes or fails (ERROR_DISK_FULL when the disk is full),
// with *written = the bytes that did reach the file.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
// Moves the file pointer; `high` (when given) holds the upper 32 bits of the
// distance in and of the new position out. Returns the low 32 bits, or
// INVALID_SET_FILE_POINTER with a last error other than NO_ERROR.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD high);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// The creation time is not kept; a null time leaves that time unchanged.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);

BOOL DeleteFileW(LPCWSTR path);
// Renames a file or folder; fails with ERROR_ALREADY_EXISTS when the target
// exists (a change of case only is allowed). A link is moved itself, and only
// one that may be followed where it lies (paths.h); else ERROR_ACCESS_DENIED.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// With MOVEFILE_REPLACE_EXISTING an existing target file is replaced in one
// step (readers see the old file or the new one, never a mix), and a target
// that is a symbolic link is replaced itself, never its target; a target that
// is open anywhere fails with ERROR_SHARING_VIOLATION, a read-only target or
// a folder with ERROR_ACCESS_DENIED. Without it, as MoveFileW.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
// Copies a file with its read-only attribute and last write time. With
// failIfExists an existing target fails with ERROR_FILE_EXISTS; otherwise it
// is replaced, only once the copy is complete.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR path);
DWORD GetFileAttributesW(LPCWSTR path);
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);

// Lists the entries of a folder matching a pattern ("\My Documents\*.lu"): '*'
// and '?' wildcards, case-insensitive, "*.*" matching names without a dot.
// The entries are sorted by name ignoring case. Not listed: "." and "..",
// links leading out of the root, and links to folders (so that a walk of the
// tree always ends).
// No match: ERROR_FILE_NOT_FOUND; a missing folder: ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);  // FALSE, ERROR_NO_MORE_FILES, at the end
BOOL FindClose(HANDLE find);

// Free and total bytes of the volume that holds `folder` (the root when null).
BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);

namespace files {

// Test support: while a hook is set, every WriteFile on a valid handle first
// hands it the byte count; a non-zero answer fails that call with that error
// code and nothing is written. CopyFileW hands it each block it copies, with
// a null handle, and a non-zero answer fails the copy (the target is left as
// it was). An empty function removes the hook.
void SetWriteHook(std::function<DWORD(HANDLE file, DWORD count)> hook);

}  // namespace files
