// Purgo, the power-on file queue: no window, the exit code says how it went.
#include <cstdio>
#include <string>

#include "platform/kernel/device_start.h"
#include "utilities/purgo/purgo.h"

namespace {

constexpr char kUsage[] =
    "usage: Purgo [--device DIR]\n"
    "Carries out the device's boot-time file queue (HKEY_LOCAL_MACHINE\n"
    "\"Software\\Quillon\\Purgo\\queue\", numbered entries that delete, move or copy\n"
    "a file), deleting each entry as it goes, then takes itself off the launch\n"
    "list (HKEY_LOCAL_MACHINE \"Init\"). The device starts it at power-on.\n"
    "  --device DIR   the device folder (default: DEVICE_ROOT, or\n"
    "                 $XDG_DATA_HOME/handheld-suite/device)\n"
    "  -h, --help     this text; nothing else is done\n"
    "Exit status: 0 (a failed entry is consumed like the others), 2 when the\n"
    "device folder cannot be used.\n";

}  // namespace

int main(int argc, char** argv) {
    if (device::AsksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error;
    if (!device::ApplyCommandLine(argc, argv, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    return purgo::PurgoMain();
}
