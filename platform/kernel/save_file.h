// Saving a file by replacing it. The new content goes into a temporary file
// beside the target, which takes the target's name in one step once it is
// whole, so a failed save never destroys the previous file.
//
// The temporary is always made new. Whatever stands at its name beforehand
// (the temporary of a save that was killed, or a symbolic or hard link that
// someone planted on a card) is removed, never opened: writing through such
// a name would write into whatever it leads to. The final rename replaces the
// entry at the target's name, so a link there is replaced, not its target.
//
// Every save of the layer and of the programs that writes a temporary file
// under a fixed name goes through here; does not choose the temporary's name
// (each caller keeps its own) nor write the content.
#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace files {

// The host takes names of at most this many bytes (UTF-8).
constexpr size_t kMaxNameBytes = 255;

// `path` with its last name cut, on a character, so that `suffixBytes` more
// bytes still fit the host's limit: a temporary beside a file whose name is
// near the limit is named after the file as far as it can be.
std::u16string TemporaryStem(std::u16string_view path, size_t suffixBytes);

// Makes the handheld path `temporary` a new, empty file and opens it with
// `access` and no sharing. An entry already there that is no folder is
// removed first; a folder, an entry that is open elsewhere, or one that comes
// back before the file is made fails the call (INVALID_HANDLE_VALUE with the
// last error set).
HANDLE CreateSaveTemporary(const std::u16string& temporary, DWORD access);

// Replaces the handheld path `path` with `bytes`, through the temporary
// path + u".tmp" (CreateSaveTemporary, the name cut by TemporaryStem where
// it would not fit), flushed before it takes the name.
// ERROR_SUCCESS or the error of the step that failed; the temporary is gone
// either way.
DWORD WriteFileReplacing(const std::u16string& path, std::span<const BYTE> bytes);

// Gives the file at the handheld path `to` the permission bits of the file
// at `from`, as a save's temporary takes those of the file it replaces (a
// private workbook stays private). Neither is reached through a link, nor by
// a host path that could have changed since it was checked. False, with the
// last error set, when either is missing or no file.
bool CopyPermissions(const std::u16string& from, const std::u16string& to);

// The same for a host file of the layer's own state (<root>/.system): the
// temporary is file + ".tmp". False when any step failed.
bool WriteHostFileReplacing(const std::filesystem::path& file, std::string_view bytes);

// CreateSaveTemporary for a host path the caller has resolved already
// (device::ResolvePath): removes what stands at `temporary` unless it is a
// folder and makes the file new with `mode`, refusing a link. An open
// write-only descriptor (close-on-exec), or -1 with errno set.
int CreateHostSaveTemporary(const std::filesystem::path& temporary, unsigned mode);

}  // namespace files
