// Purgo: carries out, once at power-on, the queue of file operations that
// other programs left in the registry, then takes itself off the launch
// list. It has no window and reports through its exit code (always 0: a
// failed operation is consumed like any other).
#pragma once
#include <optional>
#include <string>

#include "platform/base/types.h"

namespace purgo {

// HKEY_LOCAL_MACHINE: the queue, with numbered subkeys "0", "1", ... (the
// walk stops at the first missing number).
constexpr char16_t kQueueKey[] = u"Software\\Quillon\\Purgo\\queue";
constexpr char16_t kOperationValue[] = u"Operation";
constexpr char16_t kFlagsValue[] = u"Flags";
constexpr char16_t kSourceValue[] = u"Source";
constexpr char16_t kDestinationValue[] = u"Destination";

// The launch entry Purgo runs from, in HKEY_LOCAL_MACHINE "Init".
constexpr char16_t kOwnLaunchEntry[] = u"\\Windows\\purgo.exe";

// Operations.
constexpr DWORD kOpDelete = 1;
constexpr DWORD kOpMove = 2;
constexpr DWORD kOpCopy = 3;
// Flags: the operation needs no destination; for a move, no copy when the
// move fails; for a copy, fail when the destination exists.
constexpr DWORD kFlagNoDestination = 0x1;
constexpr DWORD kFlagKeepDestination = 0x2;

// Paths longer than this many bytes (UTF-16, terminator included) are not
// read: the entry is consumed without action.
constexpr size_t kMaxPathBytes = 1040;
// The last "Launch<n>" looked at for Purgo's own entry.
constexpr unsigned kLastLaunchNumber = 999;

// One queue entry as read; a value that could not be read is empty.
struct QueueEntry {
    std::optional<DWORD> operation;
    std::optional<DWORD> flags;
    std::optional<std::u16string> source;
    std::optional<std::u16string> destination;
};

// Carries out one entry when it is complete (operation, flags and source,
// and a destination unless kFlagNoDestination); true when it was carried
// out and its file call succeeded.
bool RunEntry(const QueueEntry& entry);

// Works through the queue, deleting each entry. False when there is no
// queue key (nothing is done then).
bool RunQueue();

// Deletes the first "Launch<n>" of HKEY_LOCAL_MACHINE "Init", n = 1 to
// kLastLaunchNumber, whose text is kOwnLaunchEntry. True when one was found.
bool RemoveOwnLaunchEntry();

// The program: the queue, then (when there was one) the launch entry.
int PurgoMain();

}  // namespace purgo
