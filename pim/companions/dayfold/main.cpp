// Dayfold, the today screen.
#include "pim/companions/dayfold/dayfold_ids.h"
#include "pim/companions/dayfold/today_app.h"
#include "platform/display/display.h"

// Called while kAbout is built, so the resource module is looked up during static initialisation.
HINSTANCE dayfoldResourceModule();

namespace {

const display::About kAbout{
    "Dayfold",
    "the today screen: the date, the owner, today's appointments, messages and tasks",
    nullptr,
    nullptr,
    dayfoldResourceModule(),
    IDR_MAINFRAME,
};

}  // namespace

// RunProgram takes the about data and hands control to DayfoldMain.
int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, DayfoldMain); }
