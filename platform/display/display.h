// The screen's back ends and the options every program takes.
//   --device DIR        the device root
//   --headless          no desktop window
//   --scale N           desktop window scale, 1..8 (default 2)
//   --script FILE       drive the program headless from a script of commands
//   --screenshot F.png  save the screen when the program ends
//   --help              the options, on standard output
//   --                  what follows is the program's own (a document), never an option
// A program started by another program of the bundle (process::CreateProcessW)
// is given process::kLaunchedOption and its command line after `--`: it keeps the device
// but refuses the test options, so that a command line from a document cannot
// write screenshots or run scripts.
// A program's main is one call: display::RunProgram(argc, argv, body).
#pragma once
#include <functional>
#include <string>

#include "platform/base/types.h"

namespace display {

struct Options {
    bool headless = false;
    int scale = 0;  // 0: the largest that fits the desktop
    std::string script;
    std::string screenshot;
    bool help = false;
    bool documentOnly = false;  // the program's arguments came after `--`
    bool launched = false;  // started by another program of the bundle
};


// Takes the options above (also as --name=value) out of argv, leaving the
// program's own arguments. False with a message on a malformed option.
bool ParseOptions(int& argc, char** argv, Options* out, std::string* error);

// Parses the options (`--help` prints them and returns 0), chooses the back
// end (without --headless or --script a desktop window, and without a display
// an error that says how to run headless), runs body with the remaining
// arguments as one UTF-16 command line (the program's WinMain: one argument
// is taken as it is, several are joined with blanks, quoting those with
// blanks inside) and as process::Arguments (one word each), and saves
// the screenshot. Returns the body's exit code; 2 after an option or script
// error, which is reported on stderr.
int RunProgram(int argc, char** argv, const std::function<int(const std::u16string& commandLine)>& body);

// The options of the running program.
const Options& Current();

// A service of the device that runs beside every program's windows (the
// reminders): the library that provides it sets it once, from a static
// initialiser; RunProgram starts it just before the program's body and stops
// it after.
struct DeviceService {
    void (*start)() = nullptr;
    void (*stop)() = nullptr;
};
void SetDeviceService(const DeviceService& service);

}  // namespace display
