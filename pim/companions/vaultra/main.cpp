// Vaultra, the PIM backup tool.
#include "pim/companions/vaultra/vaultra_app.h"
#include "pim/companions/vaultra/vaultra_ids.h"
#include "platform/display/display.h"

// Called while kAbout is statically initialized, so the module handle is fixed before main runs.
HINSTANCE vaultraResourceModule();

namespace {

const display::About kAbout{
    "Vaultra",
    "backs up the personal-information databases to the storage card and restores them",
    nullptr,
    nullptr,
    vaultraResourceModule(),
    IDI_VAULTRA,
};

}  // namespace

// RunProgram receives the about data, the arguments and VaultraMain; whatever it returns becomes
// the process exit code.
int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, VaultraMain); }
