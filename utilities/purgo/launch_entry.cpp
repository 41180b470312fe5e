/*
 * Removes Purgo's own launch entry by reading Launch1 to Launch999 under the Init key as bounded
 * paths and deleting the first value whose text equals kOwnLaunchEntry.
 */
#include "utilities/purgo/launch_entry.h"

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/launch_list.h"
#include "platform/kernel/registry.h"
#include "utilities/purgo/path_value.h"

namespace purgo {

bool RemoveOwnLaunchEntry() {
    registry::Key init;
    if (init.Create(HKEY_LOCAL_MACHINE, device::kInitKey) != ERROR_SUCCESS) return false;
    for (unsigned n = 1; n <= kLastLaunchNumber; ++n) {
        const std::u16string name = device::kLaunchPrefix + Utf8ToUtf16(std::to_string(n));
        // A value over kMaxPathBytes reads as nothing and is passed by, so a 600-character path is
        // skipped without matching.
        const std::optional<std::u16string> path = ReadPath(init.get(), name);
        // Only the first match is deleted; a later duplicate stays.
        if (path && *path == kOwnLaunchEntry) return RegDeleteValueW(init.get(), name.c_str()) == ERROR_SUCCESS;
    }
    return false;
}

}  // namespace purgo
