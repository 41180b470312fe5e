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
// there is none (see Root), or the folder, its ".system" folder or the
// registry file is another user's, a symbolic link (below the root), or
// writable by other users.
bool CheckRoot(std::string* error);

// Points the process at another device root (tests, `--device`). The folder is
// created and laid out as a fresh device when it is new.
void SetRoot(const std::filesystem::path& dir);

// Takes `--device DIR` (or `--device=DIR`) out of argv and applies it; an
// argument after `--` is never taken. Then checks the device folder
// (CheckRoot): false, with the message in *error, when it cannot be used;
// otherwise registers the program in the device's process list (see
// toolhelp.h).
// Returns false, with a message in *error, when the option is malformed.
bool ApplyCommandLine(int& argc, char** argv, std::string* error);

// True when `--help` or `-h` comes before any `--`. A program asked for its
// usage prints it and does nothing else, so it looks here before
// ApplyCommandLine makes a device folder or registers the process there.
bool AsksForHelp(int argc, char** argv);

// Creates the folders of a fresh device ("\Windows", "\My Documents",
// "\Program Files", "\Flash Disk") where they are missing, and the layer's
// ".system" folder, private to the user (mode 0700). A device that had no
// "\Windows" also gets the shortcuts to the bundle's programs in
// "\Windows\Programs\Applications", "...\Orvo" and "...\Utility", and
// the factory button shortcuts in "\Windows\Ventra\All"; true then.
bool EnsureLayout(const std::filesystem::path& dir);

// The storage card "\Storage Card". A device laid out afresh when a program
// starts on it (ApplyCommandLine) gets the card's folder, as a new handheld
// comes with its card; devices laid out for tests (SetRoot) stand for one
// without a card.
//
// MapCard makes the card stand for a host folder outside the device folder
// (a removable drive) in this process and, through DEVICE_CARD in the
// environment, in the programs it starts; an empty `dir` takes the mapping
// back. False, with the reason in *error, when `dir` is not a folder, or
// holds the device folder or lies inside it (the card could then reach the
// device's own state).
bool MapCard(const std::filesystem::path& dir, std::string* error);
// The host folder the card is mapped to (MapCard, or DEVICE_CARD when it
// names a folder MapCard would take); empty while the card is the device's
// own "Storage Card" folder.
std::filesystem::path CardFolder();

}  // namespace device
