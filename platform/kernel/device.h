// The device root: one host folder that stands for the handheld's file system,
// object store and registry. Programs started with the same root behave like
// one handheld.
#pragma once
#include <filesystem>
#include <string>

namespace device {

// The host folder of the current device root. Chosen, in order, by
// SetRoot / a `--device DIR` argument, the DEVICE_ROOT environment variable,
// and $XDG_DATA_HOME/handheld-suite/device (~/.local/share/... without it).
const std::filesystem::path& Root();

// Points the process at another device root (tests, `--device`). The folder is
// created and laid out as a fresh device when it is new.
void SetRoot(const std::filesystem::path& dir);

// Takes `--device DIR` (or `--device=DIR`) out of argv and applies it.
// Returns false, with a message in *error, when the option is malformed.
bool ApplyCommandLine(int& argc, char** argv, std::string* error);

// Creates the folders of a fresh device ("\Windows", "\My Documents",
// "\Program Files", "\Flash Disk") where they are missing. A device that
// had no "\Windows" also gets the shortcuts to the bundle's programs in
// "\Windows\Programs\Applications", "...\Orvo" and "...\Utility", and
// the factory button shortcuts in "\Windows\Ventra\All".
void EnsureLayout(const std::filesystem::path& dir);

}  // namespace device
