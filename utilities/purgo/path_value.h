// The paths Purgo reads from the registry, bounded in length.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/registry.h"

namespace purgo {

// Paths longer than this many bytes (UTF-16, terminator included) are not
// read: a queue entry is consumed without action, a launch entry passed by.
constexpr size_t kMaxPathBytes = 1040;

// A path of at most kMaxPathBytes, up to its first zero; nothing when the
// value is missing or longer.
std::optional<std::u16string> ReadPath(HKEY key, std::u16string_view name);

}  // namespace purgo
