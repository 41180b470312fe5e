// The handheld's shortcut files (".lnk"): one line, the length of the target
// in characters, "#", then the target, a program or document path (quoted
// when it holds blanks) and, for a program, its arguments:
//   22#"\Windows\Lumo.exe" -n
// Stored as UTF-8 here. This file knows the text alone; shortcut.h reads and
// writes the files.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace shortcut {

// The target of a shortcut's text; nullopt when it is not one (no length, no
// "#"). A length larger than the text takes the whole text; the line ends
// at a line break.
std::optional<std::u16string> ParseTarget(std::string_view text);
// The file's bytes for a shortcut to `target` as it stands.
std::string Contents(std::u16string_view target);
// The same for a program or document path, quoted ("\Windows\Ovira.exe"
// gives 20#"\Windows\Ovira.exe"): what the shell and a fresh device write.
std::string QuotedContents(std::u16string_view path);

}  // namespace shortcut
