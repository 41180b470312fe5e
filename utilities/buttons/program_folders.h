// The programs Buttons offers: shortcuts and programs found in the device's
// program folders, each under the shell's display name of its path.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace buttons {

struct Program {
    std::u16string name;  // the shell's display name
    std::u16string path;
};

// The programs of every searched folder, in search order: "\Windows\Programs\"
// for "*.lnk" then "*.exe", then "*.lnk" in its "Utility", "Orvo" and
// "Applications" folders. A name found twice is there twice.
std::vector<Program> CollectPrograms();

// The shell's display name of a path; empty when the shell gives none (no
// such file).
std::u16string DisplayName(std::u16string_view path);

}  // namespace buttons
