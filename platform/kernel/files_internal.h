// Shared by the file and find services; not part of the layer's interface.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/base/types.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"

namespace device::detail {

struct EntryInfo {
    bool directory = false;
    // Neither a file nor a folder: a pipe, a socket or a device node. The
    // handheld has none; the layer opens, copies, moves and deletes none.
    bool special = false;
    bool writable = true;
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t links = 1;
    FILETIME created{}, accessed{}, written{};
};

// Whether this process may write the entry `name` of the folder open as
// `dir` (with an empty name, `dir` itself), whose mode is `mode`: what the
// kernel allows its effective ids and capabilities, and never when no write
// bit is set. A file another user owns is read-only to us unless its bits
// say otherwise, however the folder it lies in may be written.
bool MayWrite(int dir, const char* name, unsigned mode);

// The open file `fd`.
bool StatEntry(int fd, EntryInfo* info);
// The entry `name` of the folder open as `dir` ("." the folder itself),
// which is no link: false with errno ELOOP when one stands there now.
bool StatEntryAt(int dir, const std::string& name, EntryInfo* info);

// The attributes the platform reports for an entry (host path for the card test).
DWORD AttributesOf(const std::filesystem::path& host, const EntryInfo& info);

FILETIME ToFileTime(int64_t seconds, uint32_t nanoseconds);
bool FromFileTime(const FILETIME& ft, struct timespec* ts);

// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, by whether the folder exists.
DWORD NotFound(const ResolvedPath& r);

}  // namespace device::detail
