// Beamery, the OBEX exchange tool.
#include "obex/beamery.h"
#include "platform/display/display.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, beamery::BeameryMain); }
