/*
 * Turns a program's option table into glibc getopt_long tables, runs them over a copy of the
 * command line, and collects the options given, the arguments and whether a `--` separated them
 * into an Outcome. Read does all the parsing and builds every refusal text without printing
 * anything; Parse wraps it for main, printing help, version or an error and choosing the exit
 * code. AllOptions is the single list behind both the getopt tables and HelpText, so an option's
 * position there is the code getopt_long returns for it, less kFirstIndex. StartDevice acts on an
 * accepted Parsed result.
 */
#include "platform/cmdline/cmdline.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/device_start.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"

namespace cmdline {
namespace {

// getopt_long hands back an option as its index past this, so no letter is mistaken for one.
constexpr int kFirstIndex = 1000;

const Option kHelpOption{"help", nullptr, "show this help and exit", 'h'};
const Option kVersionOption{"version", nullptr, "show the version and exit"};
// process::kLaunchedOption without its dashes.
const Option kLaunched{process::kLaunchedOption + 2, nullptr, "started by another program of the bundle", 0, true};

// The order is --device and --card for device programs, then the program's own options, the hidden
// launch mark, and --help and --version last. Read maps getopt's codes back by position in this
// list, so the same program must always yield the same order.
std::vector<Option> AllOptions(const Program& program) {
    std::vector<Option> all;
    if (program.device) {
        all.push_back({"device", "DIR",
                       "the device folder: a new or empty one, or a device's\n"
                       "(default: DEVICE_ROOT, or\n"
                       "$XDG_DATA_HOME/handheld-suite/device)"});
        all.push_back({"card", "DIR",
                       "a host folder, such as a removable drive, as the\n"
                       "device's storage card \"\\Storage Card\""});
    }
    all.insert(all.end(), program.options.begin(), program.options.end());
    if (program.device) all.push_back(kLaunched);
    all.push_back(kHelpOption);
    all.push_back(kVersionOption);
    return all;
}

std::string Dashed(const Option& o) { return std::string("--") + o.name; }

// The long options that begin with `typed` (without its dashes and value).
std::vector<std::string> Candidates(const std::vector<Option>& all, const std::string& typed) {
    // Strips the two dashes and any "=value": "--sc=1" gives "sc", and every visible option whose
    // name starts with "sc" becomes a candidate. Hidden options are skipped, so the launch mark is
    // never suggested.
    std::string name = typed.substr(2, typed.find('=') == std::string::npos ? std::string::npos : typed.find('=') - 2);
    std::vector<std::string> found;
    for (const Option& o : all)
        if (!o.hidden && std::strncmp(o.name, name.c_str(), name.size()) == 0) found.push_back(Dashed(o));
    return found;
}

Outcome Refuse(std::string message) {
    Outcome out;
    out.kind = Outcome::kError;
    out.text = std::move(message);
    return out;
}

}  // namespace

bool Parsed::Has(const char* name) const { return Value(name) != nullptr; }

// Searches from the back, so the last occurrence of a repeated option wins: "--scale=2 --scale 5"
// gives "5". A flag's entry holds an empty value, so Has is still true for it.
const std::string* Parsed::Value(const char* name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->name == name) return &it->value;
    return nullptr;
}

Outcome Read(const Program& program, const std::vector<std::string>& args) {
    const std::vector<Option> all = AllOptions(program);
    std::vector<option> longs;
    std::string letters = ":";  // a missing value is told apart from an unknown option
    for (size_t i = 0; i < all.size(); ++i) {
        // Each long option returns kFirstIndex plus its position, so the third entry returns 1002;
        // an option with a value gets required_argument, which accepts both --scale=3 and --scale
        // 3.
        longs.push_back({all[i].name, all[i].value ? required_argument : no_argument, nullptr, kFirstIndex + int(i)});
        // Only options with a letter get a short form, followed by ':' when they take a value.
        if (all[i].letter) {
            letters += all[i].letter;
            if (all[i].value) letters += ':';
        }
    }
    // getopt_long needs an all-zero entry to end its table.
    longs.push_back({nullptr, 0, nullptr, 0});

    // getopt_long reorders the pointers (arguments move behind the options), never the strings.
    std::vector<std::string> copies = args;
    // Even an empty command line needs an argv[0] for getopt_long to skip.
    if (copies.empty()) copies.push_back(program.name);
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = int(copies.size());

    Outcome out;
    std::vector<const char*> values;  // the words taken as values, so a value "--" is no separator
    optind = 0;                       // glibc: start afresh, whatever an earlier parse left
    // Keeps getopt from printing its own messages; every refusal is built below instead.
    opterr = 0;
    for (;;) {
        int index = -1;
        const int c = getopt_long(argc, argv.data(), letters.c_str(), longs.data(), &index);
        if (c == -1) break;
        if (c == ':' || c == '?') {
            // For a long option's error glibc puts that option's code in optopt, so `which` finds
            // it in `all`; for an unknown or ambiguous long option optopt is 0, and for a short
            // option it is the letter.
            const int which = optopt >= kFirstIndex ? optopt - kFirstIndex : -1;
            // The word getopt stopped at, quoted whole in the message: "--bogus=1", not "--bogus".
            std::string typed = optind > 0 && optind <= argc ? argv[optind - 1] : "";
            // A letter that has an entry can only have failed for lacking its value, since letters
            // without an entry are reported as unknown below.
            for (size_t i = 0; which < 0 && optopt > 0 && i < all.size(); ++i)
                if (all[i].letter == optopt)
                    return Refuse(std::string("option '-") + char(optopt) + "' needs a value (" + all[i].value + ")");
            if (which >= 0 && c == ':')
                return Refuse("option '" + Dashed(all[which]) + "' needs a value (" + all[which].value + ")");
            // A '?' for a known long option means a flag was given a value, such as
            // --headless=yes.
            if (which >= 0) return Refuse("option '" + Dashed(all[which]) + "' takes no value");
            // "-dash.lu" is read as clustered letters, so the first unknown one is reported: "-d".
            if (optopt > 0) return Refuse(std::string("unknown option '-") + char(optopt) + "'");
            // Ambiguity is checked only for long options: "--s" lists "(--scale, --script)"; with
            // one or no candidate the word is simply unknown.
            if (typed.rfind("--", 0) == 0) {
                const std::vector<std::string> candidates = Candidates(all, typed);
                if (candidates.size() > 1) {
                    std::string message = "ambiguous option '" + typed + "' (";
                    for (size_t i = 0; i < candidates.size(); ++i) message += (i ? ", " : "") + candidates[i];
                    return Refuse(message + ")");
                }
            }
            return Refuse("unknown option '" + typed + "'");
        }
        // Long options come back as kFirstIndex plus their index, short ones as their letter,
        // which is looked up in `all`.
        const int at = c >= kFirstIndex ? c - kFirstIndex : -1;
        const Option* o = nullptr;
        if (at >= 0) o = &all[size_t(at)];
        for (size_t i = 0; !o && i < all.size(); ++i)
            if (all[i].letter == c) o = &all[i];
        if (!o) return Refuse("unknown option");
        // The name pointers are compared: the entry in `all` is a copy of kHelpOption and carries
        // the same pointer. Returning at once ignores everything later, so "--help --bogus" still
        // shows help.
        if (o->name == kHelpOption.name) {
            out.kind = Outcome::kHelp;
            out.text = HelpText(program);
            return out;
        }
        if (o->name == kVersionOption.name) {
            out.kind = Outcome::kVersion;
            out.text = VersionText(program);
            return out;
        }
        std::string value;
        if (o->value) {
            // The argv pointer itself is recorded, not its text, so the `--` check below can tell
            // this very word apart.
            values.push_back(optarg);
            value = optarg ? optarg : "";
            // No option of ours means anything by an empty value.
            if (value.empty()) return Refuse("option '" + Dashed(*o) + "' needs a value (" + o->value + ")");
        }
        // A flag is stored with an empty value.
        out.parsed.options.push_back({o->name, value});
    }
    // getopt_long has moved options ahead of arguments; a `--` counts only when it is not the
    // exact word taken as an option's value, so "--script -- a.lu" leaves afterDashDash false.
    for (int i = 1; i < optind && i < argc; ++i)
        if (std::strcmp(argv[size_t(i)], "--") == 0 &&
            std::find(values.begin(), values.end(), argv[size_t(i)]) == values.end())
            out.parsed.afterDashDash = true;
    // Everything from optind on is an argument, including words after `--` that look like options.
    for (int i = optind; i < argc; ++i) out.parsed.arguments.push_back(argv[size_t(i)]);

    // A program started by another is handed its command line as it was given.
    const bool launched = program.device && out.parsed.Has(kLaunched.name);
    const int count = int(out.parsed.arguments.size());
    // The usage text of the arguments names what is missing: "missing [FILE]".
    if (!launched && count < program.minArguments) return Refuse(std::string("missing ") + program.arguments);
    if (!launched && program.maxArguments >= 0 && count > program.maxArguments) {
        // The first argument past the limit is quoted: with a maximum of 1, "a.lu b.lu" names
        // "b.lu".
        const std::string& extra = out.parsed.arguments[size_t(program.maxArguments)];
        return Refuse(program.maxArguments == 0 ? "takes no arguments, not '" + extra + "'"
                                                : "one argument too many: '" + extra + "'");
    }
    return out;
}

std::optional<int> Parse(const Program& program, int argc, char** argv, Parsed* out) {
    std::vector<std::string> args;
    // Stops at argc or at a null entry, whichever comes first.
    for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
    // Read then sees the program's name as args[0], whatever path started it.
    if (!args.empty()) args[0] = program.name;
    Outcome o = Read(program, args);
    switch (o.kind) {
        case Outcome::kHelp:
        case Outcome::kVersion:
            // Help and version go to stdout and end with 0; a refusal goes to stderr with a
            // pointer to --help and ends with 2.
            std::fputs(o.text.c_str(), stdout);
            std::fflush(stdout);
            return 0;
        case Outcome::kError:
            std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name, o.text.c_str(),
                         program.name);
            return 2;
        case Outcome::kRun: break;
    }
    *out = std::move(o.parsed);
    return std::nullopt;
}

bool StartDevice(const Parsed& parsed, std::string* error) {
    // The kernel's own reading of --device, so a folder it would refuse is refused here too.
    std::string dir = parsed.Value("device") ? *parsed.Value("device") : "";
    std::vector<std::string> words{"program"};
    if (!dir.empty()) words.insert(words.end(), {"--device", dir});
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = int(words.size());
    if (!device::ApplyCommandLine(argc, argv.data(), error)) return false;
    // The card is mapped only after the device was applied, and its failure reason is left in
    // *error.
    if (const std::string* card = parsed.Value("card")) return device::MapCard(*card, error);
    return true;
}

bool ToNumber(const std::string& text, long long min, long long max, long long* out) {
    // The first character must be a digit or a minus, because strtoll would otherwise accept " 3"
    // and "+3".
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // errno catches overflow ("99999999999999999999") and *end catches trailing text ("1x",
    // "3.0"); a lone "-" parses nothing, leaving end on the '-', so it fails too.
    if (errno || !end || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

std::string HelpText(const Program& program) {
    constexpr size_t kColumn = 24;  // where the options' texts begin
    std::string text = std::string("Usage: ") + program.name + " [OPTION]...";
    // The usage line names the arguments only when their text is non-empty.
    if (*program.arguments) text += std::string(" ") + program.arguments;
    text += "\n";
    text += std::string(program.name) + ": " + program.summary + "\n\nOptions:\n";
    for (const Option& o : AllOptions(program)) {
        // Hidden options such as the launch mark are left out here, though Read accepts them.
        if (o.hidden) continue;
        std::string left = o.letter ? std::string("  -") + o.letter + ", " : "      ";
        left += Dashed(o);
        if (o.value) left += std::string("=") + o.value;
        // The left part keeps at least two spaces before column 24: "  -h, --help" is 12
        // characters and gets 12 spaces, while one of 23 or more takes a line of its own and its
        // help starts on the next line at column 24.
        left += left.size() + 2 > kColumn ? "\n" + std::string(kColumn, ' ') : std::string(kColumn - left.size(), ' ');
        text += left;
        // Each "\n" in an option's help is followed by 24 spaces, so continuation lines line up
        // under the first.
        for (const char* p = o.help; *p; ++p) {
            text += *p;
            if (*p == '\n') text += std::string(kColumn, ' ');
        }
        text += "\n";
    }
    if (program.details) text += std::string("\n") + program.details;
    text += "\nExit status:\n  ";
    // Each line of the exit status is indented by two spaces.
    for (const char* p = program.exitStatus; *p; ++p) text += *p == '\n' ? std::string("\n  ") : std::string(1, *p);
    text += "\n";
    return text;
}

std::string VersionText(const Program& program) {
    return std::string(program.name) + " (handheld suite) " + Version() + "\n";
}

const char* Version() { return SUITE_VERSION; }

std::string DesktopEntryId(const char* programName) {
    std::string id = "handheld-suite-";
    // The unsigned char cast keeps tolower defined for bytes above 127.
    for (const char* p = programName; *p; ++p) id += char(std::tolower(static_cast<unsigned char>(*p)));
    return id;
}

}  // namespace cmdline
