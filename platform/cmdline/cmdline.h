// The command line of every program and tool of the bundle, read one way:
// GNU long options through glibc's getopt_long.
//   --name VALUE and --name=VALUE alike; a unique prefix of a name is the name;
//   options and arguments in any order until `--`, after which everything is
//   an argument (a document whose name begins with a dash stays a document);
//   --help prints what the program is, its options and its exit codes, and
//   --version its name and the bundle's version; both end the run with 0;
//   anything else that begins with a dash, an option without its value or
//   too many or too few arguments: a message on stderr, exit code 2.
// A program that works on the device takes --device DIR and --card DIR too,
// and the mark of a program started by another (process::kLaunchedOption).
// Parsing does nothing else: no device folder is made and nothing
// registered until StartDevice, so a refused command line leaves no trace.
// Does not: choose a screen (display::RunProgram does, from its own options),
// or interpret the arguments (a document, Addrix's commands): the program does.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cmdline {

struct Option {
    const char* name;     // "scale" for --scale
    const char* value;    // what it takes ("N", "DIR"), or nullptr for a flag
    const char* help;     // for --help; "\n" continues on the next line
    char letter = 0;      // a short form (-h), 0 for none
    bool hidden = false;  // left out of --help (the mark of a started program)
};

struct Program {
    const char* name;             // as installed and typed: "Lumo"
    const char* summary;          // one line: what the program is
    const char* arguments = "";   // after the options in the usage line: "[FILE]"
    std::vector<Option> options;  // its own, beside --help and --version
    bool device = false;          // works on a device: --device, --card
    int minArguments = 0;
    int maxArguments = 0;           // -1: any number
    const char* details = nullptr;  // more of --help, after the options (commands, formats)
    const char* exitStatus = "0 done, 2 bad usage";
};

// What a command line asked for.
struct Parsed {
    struct Given {
        std::string name, value;  // value empty for a flag
    };
    std::vector<Given> options;          // in the order given
    std::vector<std::string> arguments;  // in the order given
    bool afterDashDash = false;          // there was a `--`

    bool Has(const char* name) const;
    // The last value given for the option, or nullptr.
    const std::string* Value(const char* name) const;
};

// The outcome of reading a command line, for the table test and Parse.
struct Outcome {
    enum Kind { kRun, kHelp, kVersion, kError } kind = kRun;
    std::string text;  // the help or version text, or the error message
    Parsed parsed;
};
Outcome Read(const Program& program, const std::vector<std::string>& args);

// Reads argv: prints --help or --version on stdout and returns 0, or a
// refusal on stderr ("Lumo: unknown option '--bogus'" and where to look)
// and returns 2; returns nullopt with *out filled when the program is to run.
std::optional<int> Parse(const Program& program, int argc, char** argv, Parsed* out);

// For a program with `device`: applies --device and --card (or the
// environment's choice), checks or lays out the device folder and registers
// the process there. False with the reason when the device cannot be used.
bool StartDevice(const Parsed& parsed, std::string* error);

// A whole number within [min, max] from an option's text; false otherwise.
bool ToNumber(const std::string& text, long long min, long long max, long long* out);

std::string HelpText(const Program& program);
std::string VersionText(const Program& program);

// The bundle's version, from the build (project(VERSION)).
const char* Version();

// The name of the program's desktop entry and icon ("handheld-suite-lumo"):
// what a desktop knows the program by (notifications name it).
std::string DesktopEntryId(const char* programName);

}  // namespace cmdline
