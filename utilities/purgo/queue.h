// Purgo's queue: the file operations other programs leave in the registry,
// each carried out once and deleted.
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

// Operations.
constexpr DWORD kOpDelete = 1;
constexpr DWORD kOpMove = 2;
constexpr DWORD kOpCopy = 3;
// Flags: the operation needs no destination; for a move, no copy when the
// move fails; for a copy, fail when the destination exists.
constexpr DWORD kFlagNoDestination = 0x1;
constexpr DWORD kFlagKeepDestination = 0x2;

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

}  // namespace purgo
