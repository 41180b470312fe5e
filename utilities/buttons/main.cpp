// Buttons, the hardware-button assignment.
#include "platform/display/display.h"
#include "utilities/buttons/buttons_app.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, ButtonsMain); }
