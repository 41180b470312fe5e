// The device root: one host folder that stands for the handheld's file system,
// object store and registry. Programs started with the same root behave like
// one handheld.
#pragma once
#include <filesystem>
#include <string>

namespace device {

// The host folder of the current device root. Chosen, in order, by
// SetRoot / a `--device DIR` argument, the DEVICE_ROOT environment variable,
// and $XDG_DATA_HOME/handheld-suite/device (~/.local/share/... without it, the
// home folder coming from HOME or else the user database). Empty when none of
// them gives a folder: never a shared folder, where another user could plant
// state.
const std::filesystem::path& Root();

// The folder chosen when neither SetRoot nor `--device` chose one (see Root);
// empty when there is none.
std::filesystem::path DefaultRoot();

// False, with the reason in *error, when the device folder cannot be used:
// there is none (see Root), it could not be made (a read-only or missing
// home folder: the message says why, and whether HOME was unset), or the
// folder, its ".system" folder or the registry file is another user's, a
// symbolic link (below the root), or writable by other users.
bool CheckRoot(std::string* error);

// True when `dir` holds a device's own folders (".system", "Windows",
// "My Documents", "Program Files" or "Flash Disk"): a device laid out before.
bool LooksLaidOut(const std::filesystem::path& dir);

// Points the process at another device root (tests, `--device`). The folder is
// created and laid out as a fresh device when it is new. At a program's start
// (`atStart`, and for the default device Root) a fresh layout is marked
// unsettled until the start has given it its settings (SettleFreshLayout): a
// start that cannot (a full disk) leaves the mark, and the next start takes
// the device as fresh again.
void SetRoot(const std::filesystem::path& dir, bool atStart = false);

// True once after the root was laid out as a new device, or while an earlier
// start left its fresh layout unsettled, for the start that takes it (see
// device_start.h); false after that.
bool TakeFreshLayout();
// The fresh layout's settings are in: the device is one in use from now on.
void SettleFreshLayout();

// Creates the folders of a fresh device ("\Windows", "\My Documents",
// "\Program Files", "\Flash Disk") where they are missing, and the layer's
// ".system" folder, private to the user (mode 0700). A device that had no
// "\Windows" also gets the shortcuts to the bundle's programs in
// "\Windows\Programs\Applications", "...\Orvo" and "...\Utility", and
// the factory button shortcuts in "\Windows\Ventra\All"; true then.
bool EnsureLayout(const std::filesystem::path& dir, bool atStart = false);

}  // namespace device
