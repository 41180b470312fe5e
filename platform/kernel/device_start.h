// What a program does with the device when it starts: it takes `--device`
// from its command line, checks the device folder and registers itself in
// the device's process list; and whether it was only asked for its usage.
#pragma once
#include <string>

namespace device {

// Takes `--device DIR` (or `--device=DIR`) out of argv and applies it; an
// argument after `--` is never taken; a folder that holds other files and
// no device is refused before anything is written into it. Then checks the
// device folder (CheckRoot): false, with the message in *error, when it
// cannot be used; otherwise, on the default device, puts "\My Documents" in
// the user's documents folder (MapUserDocuments, documents.h) and registers
// the program in the device's process list (see toolhelp.h).
// Returns false, with a message in *error, when the option is malformed.
bool ApplyCommandLine(int& argc, char** argv, std::string* error);

// True when `--help` or `-h` comes before any `--`. A program asked for its
// usage prints it and does nothing else, so it looks here before
// ApplyCommandLine makes a device folder or registers the process there.
bool AsksForHelp(int argc, char** argv);

}  // namespace device
