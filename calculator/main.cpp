// Numora, the scientific calculator.
#include "calculator/program/numora_app.h"
#include "calculator/res/ids.h"
#include "platform/display/display.h"

// Gives the module whose resources hold the frame's icon and dialogs.
HINSTANCE numoraResourceModule();

namespace {

// The program's name, a description, the resource module and the frame's resource id.
const display::About kAbout{
    "Numora",
    "a scientific calculator: bases, units, exchange rates, BASIC programs and graphs",
    nullptr,
    nullptr,
    numoraResourceModule(),
    IDR_MAINFRAME,
};

}  // namespace

// Hands the About record and NumoraMain to display::RunProgram.
int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, NumoraMain); }
