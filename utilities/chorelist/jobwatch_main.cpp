// jobwatch, the process manager.
#include "platform/display/display.h"
#include "utilities/chorelist/switcher.h"
#include "utilities/chorelist/switcher_ids.h"

// Starts jobwatch. The display platform runs it with kAbout's name, description, resource module
// and icon, and the program's body ignores the text it is passed and runs the switcher dialog in
// its jobwatch flavor.
HINSTANCE jobwatchResourceModule();

namespace {

const display::About kAbout{
    "jobwatch",
    "lists the device's running programs and ends them; hides in the notification area",
    nullptr,
    nullptr,
    jobwatchResourceModule(),
    IDI_SWITCHER,
};

}  // namespace

int main(int argc, char** argv) {
    return display::RunProgram(kAbout, argc, argv, [](const std::u16string&) {
        return chorelist::RunSwitcher(chorelist::kJobwatch, jobwatchResourceModule());
    });
}
