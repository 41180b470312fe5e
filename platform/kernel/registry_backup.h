// Saving the whole registry to a file and restoring it at the next soft reset.
//
// The backup is a file of ours (the layout is described in
// registry_backup.cpp): every key of the three roots with its values, exact
// bytes and types, in enumeration order, sealed by a BLAKE2b digest. A backup
// is outside input (any program can write the flash disk), so a restore
// checks all of it before it keeps anything, and keeps only a staged copy
// under <root>/.system: the registry itself changes at the next soft reset
// (device::SoftReset), all at once or not at all.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/registry_image.h"

// Writes the registry to a file (a handheld path), beside the target first
// and then renamed over it, so a failed save keeps the previous backup.
// FALSE with the last error: the file's (ERROR_PATH_NOT_FOUND,
// ERROR_DISK_FULL, ...), the registry's, or ERROR_INVALID_DATA when the
// registry holds a name or value beyond the format's bounds.
BOOL RegCopyFile(LPCWSTR file);
// Reads and checks a backup (a handheld path) and stages it for the next
// soft reset, replacing any restore staged before. FALSE with the last
// error when the file cannot be read or is not a sound backup
// (ERROR_BADDB); nothing is staged then and an earlier staging stays.
BOOL RegRestoreFile(LPCWSTR file);

namespace registry {

// The format's bounds, which a save and a restore share.
// The record count bounds the memory a decoded backup takes (a record is a
// few bytes in the file but a hundred or so once read).
constexpr size_t kBackupMaxName = 16383;        // characters of a key or value name
constexpr size_t kBackupMaxValue = 16u << 20;   // bytes of one value
constexpr size_t kBackupMaxRecords = 1000000;   // keys and values together
constexpr uint64_t kBackupMaxFile = 64u << 20;  // bytes of the whole backup

// The backup bytes of an image; ERROR_INVALID_DATA when it exceeds the bounds.
LONG EncodeBackup(const std::vector<ImageKey>& keys, std::vector<BYTE>* out);
// The image a backup holds, every record checked; ERROR_BADDB when it is
// not a sound backup of this version.
LONG DecodeBackup(std::span<const BYTE> bytes, std::vector<ImageKey>* keys);

// The staged restore's host file.
std::filesystem::path StagedRestorePath();
// True when a restore waits for the next soft reset.
bool RestoreStaged();
// Applies the staged restore, if any, in one transaction, and removes it.
// *applied (optional) tells whether there was one. A staging that is not a
// sound backup is dropped with ERROR_BADDB; a failure to apply (the disk, a
// busy registry) keeps the registry as it was and the staging for the next
// reset.
LONG ApplyStagedRestore(bool* applied = nullptr);

}  // namespace registry
