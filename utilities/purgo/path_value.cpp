/*
 * Reads a registry value as a path, refusing any value over kMaxPathBytes before converting it.
 */
#include "utilities/purgo/path_value.h"

namespace purgo {

std::optional<std::u16string> ReadPath(HKEY key, std::u16string_view name) {
    const auto value = registry::Read(key, name);
    if (!value || value->bytes.size() > kMaxPathBytes) return std::nullopt;
    return registry::Text(*value);
}

}  // namespace purgo
