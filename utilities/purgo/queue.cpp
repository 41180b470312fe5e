#include "utilities/purgo/queue.h"

#include <string>

#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/registry.h"
#include "utilities/purgo/path_value.h"

namespace purgo {
namespace {

// A value of exactly four bytes.
std::optional<DWORD> ReadNumber(HKEY key, std::u16string_view name) {
    const auto value = registry::Read(key, name);
    if (!value || value->bytes.size() != sizeof(DWORD)) return std::nullopt;
    return DWORD(le::ReadU32(value->bytes.data()));
}

// Every path goes through the file layer, which keeps it inside the device
// folder and away from the layer's own state.
QueueEntry ReadEntry(HKEY key) {
    return {ReadNumber(key, kOperationValue), ReadNumber(key, kFlagsValue), ReadPath(key, kSourceValue),
            ReadPath(key, kDestinationValue)};
}

// The destination is empty for an operation that needs none.
bool Delete(const std::u16string& source, const std::u16string&, DWORD) { return DeleteFileW(source.c_str()); }

bool Move(const std::u16string& source, const std::u16string& destination, DWORD flags) {
    if (MoveFileW(source.c_str(), destination.c_str())) return true;
    if (flags & kFlagKeepDestination) return false;
    // The copy replaces the destination only once it is complete, so a copy
    // that fails leaves the destination as it was; the source stays.
    return CopyFileW(source.c_str(), destination.c_str(), FALSE);
}

bool Copy(const std::u16string& source, const std::u16string& destination, DWORD flags) {
    return CopyFileW(source.c_str(), destination.c_str(), (flags & kFlagKeepDestination) ? TRUE : FALSE);
}

struct Operation {
    DWORD code;
    bool (*run)(const std::u16string& source, const std::u16string& destination, DWORD flags);
};

constexpr Operation kOperations[] = {
    {kOpDelete, Delete},
    {kOpMove, Move},
    {kOpCopy, Copy},
};

}  // namespace

bool RunEntry(const QueueEntry& entry) {
    if (!entry.operation || !entry.flags || !entry.source) return false;
    if (!(*entry.flags & kFlagNoDestination) && !entry.destination) return false;
    const std::u16string destination = entry.destination.value_or(u"");
    for (const Operation& op : kOperations)
        if (op.code == *entry.operation) return op.run(*entry.source, destination, *entry.flags);
    return false;  // an unknown operation does nothing
}

bool RunQueue() {
    registry::Key queue;
    if (queue.Open(HKEY_LOCAL_MACHINE, kQueueKey) != ERROR_SUCCESS) return false;
    // Every entry is deleted once seen, so the walk ends with the registry.
    for (unsigned n = 0;; ++n) {
        const std::u16string name = Utf8ToUtf16(std::to_string(n));
        QueueEntry entry;
        {
            registry::Key item;
            if (item.Open(queue.get(), name) != ERROR_SUCCESS) break;
            entry = ReadEntry(item.get());
        }
        RunEntry(entry);  // failures are consumed like successes
        RegDeleteKeyW(queue.get(), name.c_str());
    }
    return true;
}

}  // namespace purgo
