// Beamery, the OBEX exchange tool.
#include "obex/beamery.h"
#include "obex/beamery_ids.h"
#include "platform/display/display.h"

// Called while kAbout is built, so the resource module is looked up during static initialisation,
// before main runs.
HINSTANCE beameryResourceModule();

namespace {

const display::About kAbout{
    "Beamery",
    "sends files to OBEX peers over TCP and keeps the files they push",
    nullptr,
    nullptr,
    beameryResourceModule(),
    IDI_BEAMERY,
};

}  // namespace

// The exit code is whatever RunProgram returns after running BeameryMain with the About data.
int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, beamery::BeameryMain); }
