// The handheld's shortcut files (".lnk"): one line, the length of the target
// in characters, "#", then the target, a program or document path (quoted
// when it holds blanks) and, for a program, its arguments:
//   22#"\Windows\Lumo.exe" -n
// Stored as UTF-8 here.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace shortcut {

// Shortcut files larger than this are not read (a target is a path and a
// short command line).
constexpr size_t kMaxFileBytes = 2048;

// The target of a shortcut's text; nullopt when it is not one (no length, no
// "#"). A length larger than the text takes the whole text; the line ends
// at a line break.
std::optional<std::u16string> ParseTarget(std::string_view text);
// The target of a shortcut file of the device; nullopt when the file is
// missing, too large or no shortcut.
std::optional<std::u16string> ReadTarget(std::u16string_view path);
// The file's bytes for a shortcut to `target` as it stands.
std::string Contents(std::u16string_view target);
// The same for a program or document path, quoted ("\Windows\Ovira.exe"
// gives 20#"\Windows\Ovira.exe"): what the shell and a fresh device write.
std::string QuotedContents(std::u16string_view path);
// Writes a shortcut to `target` (replacing the file); false on failure.
bool Write(std::u16string_view path, std::u16string_view target);

}  // namespace shortcut
