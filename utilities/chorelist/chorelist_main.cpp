// Chorelist, the task switcher.
#include "platform/display/display.h"
#include "utilities/chorelist/switcher.h"
#include "utilities/chorelist/switcher_ids.h"

HINSTANCE chorelistResourceModule();

namespace {

// The switcher's description: its name, its summary, its resource module and IDI_SWITCHER as its
// icon.
const display::About kAbout{
    "Chorelist",
    "switches to or closes the device's running programs; hides in the notification area",
    nullptr,
    nullptr,
    chorelistResourceModule(),
    IDI_SWITCHER,
};

}  // namespace

int main(int argc, char** argv) {
    // The command line is ignored. The switcher runs as kChorelist with this program's resource
    // module, and its result is the exit status.
    return display::RunProgram(kAbout, argc, argv, [](const std::u16string&) {
        return chorelist::RunSwitcher(chorelist::kChorelist, chorelistResourceModule());
    });
}
