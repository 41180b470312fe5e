// Lexshift, the language switch: no window, the exit code says how it went.
#include <cstdio>
#include <string>

#include "platform/cmdline/cmdline.h"
#include "utilities/lexshift/lexshift.h"

namespace {

// Describes the command line: the name, a summary, an empty field, the single --language option
// with its help, three further values, the long description and the exit-code table.
const cmdline::Program kProgram{
    "Lexshift",
    "switches the device's programs, shortcuts and texts between English and Russian",
    "",
    {{"language", "en|ru|desktop",
      "switch to English or Russian and keep it at every start, or follow the\n"
      "desktop's language again (LC_ALL, LC_MESSAGES, LANG) from now on"}},
    true,
    0,
    0,
    "Brings the device's registry texts, shortcuts, folders, programs and help\n"
    "pages into line with the interface language (HKEY_CURRENT_USER \"MUI\"\n"
    "\"CurLang\": 1033 English, 1049 Russian) when it differs from the language\n"
    "of the last switch (HKEY_LOCAL_MACHINE \"SOFTWARE\\Quillon\\Lexshift\"\n"
    "\"LastMUILang\"); the files only when \"DoFileOps\" is there too. It has no window.\n"
    "The default device speaks the desktop's language at each start, switching as\n"
    "Lexshift does, until a language is chosen here with --language.\n",
    "0 nothing to do, or everything done\n"
    "1 something failed, or there is no current language\n"
    "2 a malformed command line, or a device folder that cannot be used",
};

}  // namespace

int main(int argc, char** argv) {
    cmdline::Parsed parsed;
    // A returned code ends the program at once; for example --help returns 0 after printing the
    // usage, with no switch run.
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    const std::string* choice = parsed.Value("language");
    // The word is checked before StartDevice, so "--language fr" returns 2 without creating any
    // device folder.
    if (choice && *choice != "en" && *choice != "ru" && *choice != "desktop") {
        std::fprintf(stderr, "Lexshift: --language takes en, ru or desktop\n");
        return 2;
    }
    std::string error;
    // A device that cannot be started ends with 2 before any language is touched; for example a
    // --card naming a missing folder does this.
    if (!cmdline::StartDevice(parsed, &error)) {
        std::fprintf(stderr, "Lexshift: %s\n", error.c_str());
        return 2;
    }
    // Runs after StartDevice because it writes the device's registry, and before LexshiftMain so
    // the switch reads the chosen CurLang. The word was already checked, so its false result
    // cannot occur here.
    if (choice) lexshift::ChooseLanguage(*choice);
    return lexshift::LexshiftMain();
}
