// The handheld's shortcut files (".lnk") on the device: reading and writing
// them through the file calls. Their text is shortcut_text.h's.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/shortcut_text.h"

namespace shortcut {

// Shortcut files larger than this are not read (a target is a path and a
// short command line).
constexpr size_t kMaxFileBytes = 2048;

// The target of a shortcut file of the device; nullopt when the file is
// missing, too large or no shortcut.
std::optional<std::u16string> ReadTarget(std::u16string_view path);
// Writes a shortcut to `target` (replacing the file); false on failure.
bool Write(std::u16string_view path, std::u16string_view target);

}  // namespace shortcut
