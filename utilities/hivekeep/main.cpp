// hivekeep, the registry backup.
#include "platform/display/display.h"
#include "utilities/hivekeep/hivekeep.h"
#include "utilities/hivekeep/hivekeep_ids.h"

// Declared here and defined elsewhere; its result goes into the about data as the module that
// holds the IDB_HIVE bitmap.
HINSTANCE hivekeepResourceModule();

namespace {

// Builds the about data from a name, a one-line description, two null fields, the resource module
// and the bitmap id.
display::About About() {
    display::About about{
        "hivekeep",
        "saves the device's registry to the flash disk and restores it at the next reset",
        nullptr,
        nullptr,
        hivekeepResourceModule(),
        IDB_HIVE,
    };
    about.iconIsBitmap = true;  // its picture is its icon
    return about;
}

}  // namespace

// Hands the about data, the raw arguments and hivekeep::HivekeepMain to display::RunProgram, and
// returns its result unchanged.
int main(int argc, char** argv) { return display::RunProgram(About(), argc, argv, hivekeep::HivekeepMain); }
