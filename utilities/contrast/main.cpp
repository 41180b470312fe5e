// Contrast, the display contrast slider.
#include "platform/display/display.h"
#include "utilities/contrast/contrast_app.h"
#include "utilities/contrast/contrast_ids.h"

HINSTANCE contrastResourceModule();

namespace {

// A record handed to RunProgram: the name, a one-line purpose, two null fields, and the resource
// module with its icon id.
const display::About kAbout{
    "Contrast", "sets the contrast of the device's display", nullptr, nullptr, contrastResourceModule(), IDI_CONTRAST,
};

}  // namespace

int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, ContrastMain); }
