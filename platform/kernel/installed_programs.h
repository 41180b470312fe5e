// The table of installed programs: the handheld paths the bundle's programs
// are started by ("\Windows\Lumo.exe"), each with our binary's file name, and
// the host folders those binaries are found in. Starting one is process.h's.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace process {

// One row of the table of installed programs.
struct InstalledProgram {
    std::u16string path;  // handheld path, compared ignoring case
    std::string binary;   // file name of our binary
};

// True when `pid` runs one of the bundle's binaries from our program
// folders (this process always counts).
bool RunsSuiteBinary(DWORD pid);

// The installed programs, the bundle's own first.
std::vector<InstalledProgram> InstalledPrograms();
// Adds a row (or replaces the binary of an existing path); tests use it.
void InstallProgram(std::u16string_view path, std::string_view binary);
// Removes the row of a path; tests undo their InstallProgram with it.
void UninstallProgram(std::u16string_view path);
// The binary name for a handheld program path, or empty when none is installed there.
std::string FindInstalledProgram(std::u16string_view path);
// The host folders our binaries are looked for in: $SUITE_BIN_DIR (when set),
// then the running executable's folder.
std::vector<std::filesystem::path> ProgramFolders();

}  // namespace process
