// Vaultra, the PIM backup tool.
#include "pim/companions/vaultra/vaultra_app.h"
#include "platform/display/display.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, VaultraMain); }
