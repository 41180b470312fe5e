// The screen's back ends and the options every program takes.
//   --device DIR        the device root
//   --headless          no desktop window (also the default without a display)
//   --scale N           desktop window scale, 1..8 (default 2)
//   --script FILE       drive the program headless from a script of commands
//   --screenshot F.png  save the screen when the program ends
// A program's main is one call: display::RunProgram(argc, argv, body).
#pragma once
#include <functional>
#include <string>

#include "platform/base/types.h"

namespace display {

struct Options {
    bool headless = false;
    int scale = 2;
    std::string script;
    std::string screenshot;
};

// Takes the options above (also as --name=value) out of argv, leaving the
// program's own arguments. False with a message on a malformed option.
bool ParseOptions(int& argc, char** argv, Options* out, std::string* error);

// Parses the options, chooses the back end, runs body with the remaining
// arguments as one UTF-16 command line (the program's WinMain: one argument
// is taken as it is, several are joined with blanks, quoting those with
// blanks inside), and saves
// the screenshot. Returns the body's exit code; 2 after an option or script
// error, which is reported on stderr.
int RunProgram(int argc, char** argv, const std::function<int(const std::u16string& commandLine)>& body);

// The options of the running program.
const Options& Current();

}  // namespace display
