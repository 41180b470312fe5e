// jobwatch, the process manager.
#include "platform/display/display.h"
#include "utilities/chorelist/switcher.h"

HINSTANCE jobwatchResourceModule();

int main(int argc, char** argv) {
    return display::RunProgram(argc, argv, [](const std::u16string&) {
        return chorelist::RunSwitcher(chorelist::kJobwatch, jobwatchResourceModule());
    });
}
