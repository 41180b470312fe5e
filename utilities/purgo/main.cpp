// Purgo, the power-on file queue: no window, the exit code says how it went.
#include <cstdio>
#include <string>

#include "platform/cmdline/cmdline.h"
#include "utilities/purgo/purgo.h"

namespace {

// The usage text printed for --help names the queue key, the launch list, the --card folder and
// the two exit codes.
const cmdline::Program kProgram{
    "Purgo",
    "carries out the device's queue of file operations, as at power-on",
    "",
    {},
    true,
    0,
    0,
    "Works through the device's boot-time file queue (HKEY_LOCAL_MACHINE\n"
    "\"Software\\Quillon\\Purgo\\queue\", numbered entries that delete, move or copy\n"
    "a file), deleting each entry as it goes, then takes itself off the launch\n"
    "list (HKEY_LOCAL_MACHINE \"Init\"). The device starts it at power-on; with\n"
    "--card, entries on \"\\Storage Card\" act on that folder. It has no window.\n",
    "0 done (a failed entry is consumed like the others)\n"
    "2 a malformed command line, or a device folder that cannot be used",
};

}  // namespace

int main(int argc, char** argv) {
    cmdline::Parsed parsed;
    // Parse hands back an exit code when the run ends here, as for --help or a malformed line, so
    // the queue never runs then.
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    std::string error;
    // A device folder that cannot be used ends the run with 2 before any registry or file work.
    if (!cmdline::StartDevice(parsed, &error)) {
        std::fprintf(stderr, "Purgo: %s\n", error.c_str());
        return 2;
    }
    // Otherwise the exit code is PurgoMain's, which returns 0 whatever the entries did.
    return purgo::PurgoMain();
}
