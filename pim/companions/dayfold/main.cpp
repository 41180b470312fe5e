// Dayfold, the today screen.
#include "pim/companions/dayfold/today_app.h"
#include "platform/display/display.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, DayfoldMain); }
