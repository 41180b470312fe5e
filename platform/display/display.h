// The screen's back ends and the options every program with a window takes
// (beside --device, --card, --help and --version, which platform/cmdline
// gives every program of the device):
//   --headless          no desktop window
//   --scale N           desktop window scale, 1..8, fractions too (default: the largest whole one that fits)
//   --screen WxH        the screen's size (default 240x320, or in a desktop window
//                       the size it had when the program last ended there)
//   --script FILE       drive the program headless from a script of commands
//   --screenshot F.png  save the screen when the program ends
//   --                  what follows is the program's own (a document), never an option
// A program started by another program of the bundle (process::CreateProcessW)
// is given process::kLaunchedOption and its command line after `--`: it keeps the device
// but refuses the test options, so that a command line from a document cannot
// write screenshots or run scripts.
// A program's main is one call: display::RunProgram(about, argc, argv, body).
#pragma once
#include <functional>
#include <string>

#include "platform/base/types.h"
#include "platform/cmdline/cmdline.h"
#include "platform/kernel/resource_templates.h"

namespace display {

struct Options {
    bool headless = false;
    double scale = 0;     // 0: the largest whole scale that fits the desktop
    int screenWidth = 0;  // --screen; 0: not given
    int screenHeight = 0;
    std::string script;
    std::string screenshot;
    bool help = false;
    bool documentOnly = false;  // the program's arguments came after `--`
    bool launched = false;      // started by another program of the bundle
};

// What a program with a window is, for its --help, its window's title and icon.
struct About {
    const char* name;                // as installed: "Lumo"; the window's title
    const char* summary;             // one line: what the program is
    const char* document = nullptr;  // what it takes on its command line ("FILE"), or nullptr for nothing
    const char* details = nullptr;   // more of --help: what the document or the commands are
    HINSTANCE resources = nullptr;   // the program's resources, which hold ...
    int iconId = 0;                  // ... the desktop window's icon (0: none)
    bool iconIsBitmap = false;       // ... as a BITMAP resource rather than an ICON
    // The name of the document it shows, for the desktop window's title
    // (MainWindowText where the main window's text is that name, as Lumo's
    // is); null, or an empty name: the program's name alone.
    std::u16string (*documentName)() = nullptr;
    bool hostDocument = false;  // its document may be a host file, whose folder is mapped for the run
};

// The command line of a program with a window: the options above and the
// device's, and its document.
cmdline::Program WindowProgram(const About& about);

// Takes the options above (also as --name=value) out of argv, leaving the
// program's own arguments, and applies --device and --card (unless --help
// was asked). False with a message on a malformed option.
bool ParseOptions(int& argc, char** argv, Options* out, std::string* error);

// Reads the command line (cmdline::Parse: --help and --version answer and
// return 0, a malformed one returns 2 before any device folder is made),
// starts the device, chooses the back end (without --headless or --script a
// desktop window, and without a display an error that says how to run
// headless), runs body with the arguments as one UTF-16 command line (the
// program's WinMain: one argument is taken as it is, several are joined with
// blanks, quoting those with blanks inside) and as process::Arguments (one
// word each), and saves the screenshot. Returns the body's exit code; 2
// after an option or script error, which is reported on stderr.
int RunProgram(const About& about, int argc, char** argv,
               const std::function<int(const std::u16string& commandLine)>& body);
// The same for the test programs: named after argv[0], any arguments.
int RunProgram(int argc, char** argv, const std::function<int(const std::u16string& commandLine)>& body);

// What the running program is (RunProgram's About).
const About& CurrentProgram();

// The desktop window's title: the program's name, after the name of the
// document it shows ("book.lu - Lumo") where it names one (About::documentName).
std::string DesktopTitle();
// The text of the main window: the front top-level window that no other owns.
std::u16string MainWindowText();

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
