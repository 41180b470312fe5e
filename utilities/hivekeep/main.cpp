// hivekeep, the registry backup.
#include "platform/display/display.h"
#include "utilities/hivekeep/hivekeep.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, hivekeep::HivekeepMain); }
