// The handheld's shortcut file (".lnk"): one line of text, the length of the
// quoted target, "#", then the target in double quotes, e.g.
// 22#"\Windows\Ovira.exe". The shell writes them; a fresh device is made
// with some.
#pragma once
#include <string>
#include <string_view>

namespace shortcut_file {

// The file's bytes (UTF-8) for a shortcut to `target`.
std::string Contents(std::u16string_view target);

}  // namespace shortcut_file
