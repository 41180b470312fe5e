// Buttons, the hardware-button assignment.
#include "platform/display/display.h"
#include "utilities/buttons/buttons_app.h"
#include "utilities/buttons/buttons_ids.h"

HINSTANCE buttonsResourceModule();

namespace {

// The program's description: its name, its summary, its resource module and IDI_BUTTONS as its
// icon.
const display::About kAbout{
    "Buttons",
    "assigns a program or shortcut to each of the device's hardware buttons",
    nullptr,
    nullptr,
    buttonsResourceModule(),
    IDI_BUTTONS,
};

}  // namespace

// ButtonsMain receives the command line and returns the exit status through RunProgram.
int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, ButtonsMain); }
