// Lexshift, the language switch: no window, the exit code says how it went.
#include <cstdio>
#include <string>

#include "platform/kernel/device_start.h"
#include "utilities/lexshift/lexshift.h"

namespace {

constexpr char kUsage[] =
    "usage: Lexshift [--device DIR]\n"
    "Brings the device's registry texts, shortcuts, folders, programs and help\n"
    "pages into line with the interface language (HKEY_CURRENT_USER \"MUI\"\n"
    "\"CurLang\": 1033 English, 1049 Russian) when it differs from the language\n"
    "of the last switch (HKEY_LOCAL_MACHINE \"SOFTWARE\\Quillon\\Lexshift\"\n"
    "\"LastMUILang\"); the files only when \"DoFileOps\" is there too.\n"
    "  --device DIR   the device folder (default: DEVICE_ROOT, or\n"
    "                 $XDG_DATA_HOME/handheld-suite/device)\n"
    "  -h, --help     this text; nothing else is done\n"
    "Exit status: 0 nothing to do or everything done, 1 something failed (or\n"
    "there is no current language), 2 when the device folder cannot be used.\n";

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
    return lexshift::LexshiftMain();
}
