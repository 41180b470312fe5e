/*
 * Checks Read, HelpText, ToNumber and DesktopEntryId against a Sample program that works on a
 * device and has three options whose names share prefixes. Read is called directly, so nothing is
 * printed and no process exits. Each table case compares the outcome's kind and the start of its
 * text, and, for runs only, the arguments, --scale's value and the `--` flag.
 */
#include "platform/cmdline/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cmdline::Outcome;

// --scale and --script both begin with "sc", which makes "--s" ambiguous while "--sca" is unique;
// device adds --device, --card and the hidden --launched. The two-line exitStatus checks the
// help's indentation of each line.
cmdline::Program Sample(int maxArguments = 1) {
    cmdline::Program p{"Sample", "a program for the parser's tests", "[FILE]"};
    p.options = {{"scale", "N", "the scale"}, {"headless", nullptr, "no window"}, {"script", "FILE", "a script"}};
    p.device = true;
    p.maxArguments = maxArguments;
    p.exitStatus = "0 done\n2 bad usage";
    return p;
}

// text is compared as a prefix: the version text ends with the build's version, so only its start
// is fixed.
struct Case {
    std::vector<std::string> args;  // after the program's name
    Outcome::Kind kind;
    std::string text;  // the message or text begins with this
    std::vector<std::string> arguments;
    std::string scale;  // --scale's value, "" when not given
    bool afterDashDash = false;
};

// The cases cover '=' or a separate word for a value, unique prefixes, options after an argument,
// `--` ending the options, `--` consumed as a value, and a lone "-" as an argument. "-dash.lu"
// without `--` is read as short options and refused.
TEST(CommandLine, ReadsOptionsAndArgumentsAsGnuProgramsDo) {
    const Case cases[] = {
        {{}, Outcome::kRun, "", {}, ""},
        {{"--bogus"}, Outcome::kError, "unknown option '--bogus'", {}, ""},
        {{"-x"}, Outcome::kError, "unknown option '-x'", {}, ""},
        {{"book.lu", "--bogus=1"}, Outcome::kError, "unknown option '--bogus=1'", {}, ""},
        {{"--version"}, Outcome::kVersion, "Sample (handheld suite) ", {}, ""},
        {{"--help", "--bogus"}, Outcome::kHelp, "Usage: Sample [OPTION]... [FILE]\n", {}, ""},
        {{"-h"}, Outcome::kHelp, "Usage: Sample", {}, ""},
        {{"--scale=3"}, Outcome::kRun, "", {}, "3"},
        {{"--scale", "3"}, Outcome::kRun, "", {}, "3"},
        {{"--sca", "4", "a.lu"}, Outcome::kRun, "", {"a.lu"}, "4"},  // a unique prefix
        {{"--s", "4"}, Outcome::kError, "ambiguous option '--s' (--scale, --script)", {}, ""},
        {{"--scale"}, Outcome::kError, "option '--scale' needs a value (N)", {}, ""},
        {{"--scale="}, Outcome::kError, "option '--scale' needs a value (N)", {}, ""},
        {{"--headless=yes"}, Outcome::kError, "option '--headless' takes no value", {}, ""},
        {{"a.lu", "--scale=2"}, Outcome::kRun, "", {"a.lu"}, "2"},  // options after an argument
        {{"--", "-dash.lu"}, Outcome::kRun, "", {"-dash.lu"}, "", true},
        {{"--scale=2", "--", "--scale=5"}, Outcome::kRun, "", {"--scale=5"}, "2", true},
        {{"--", "--version"}, Outcome::kRun, "", {"--version"}, "", true},
        {{"--script", "--", "a.lu"}, Outcome::kRun, "", {"a.lu"}, "", false},  // "--" taken as a value
        {{"-"}, Outcome::kRun, "", {"-"}, ""},
        {{"a.lu", "b.lu"}, Outcome::kError, "one argument too many: 'b.lu'", {}, ""},
        {{"-dash.lu"}, Outcome::kError, "unknown option '-d'", {}, ""},
        // A program started by another gets its command line as it was given.
        {{"--launched", "--", "a b", "c"}, Outcome::kRun, "", {"a b", "c"}, "", true},
    };
    for (const Case& c : cases) {
        // Read expects args[0] to be the program's name, as in argv.
        std::vector<std::string> args{"Sample"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = cmdline::Read(Sample(), args);
        const std::string what = testing::PrintToString(c.args);
        ASSERT_EQ(o.kind, c.kind) << what << ": " << o.text;
        // substr clips to the text's length, so a text shorter than the expected prefix fails the
        // comparison.
        EXPECT_EQ(o.text.substr(0, c.text.size()), c.text) << what;
        // A refused, help or version outcome has no parsed part worth checking.
        if (o.kind != Outcome::kRun) continue;
        EXPECT_EQ(o.parsed.arguments, c.arguments) << what;
        // An absent --scale is compared as "".
        EXPECT_EQ(o.parsed.Value("scale") ? *o.parsed.Value("scale") : "", c.scale) << what;
        EXPECT_EQ(o.parsed.afterDashDash, c.afterDashDash) << what;
    }
}

TEST(CommandLine, TheLastValueOfARepeatedOptionCounts) {
    // A flag between the two values must not break the later value's win.
    const Outcome o = cmdline::Read(Sample(), {"Sample", "--scale=2", "--headless", "--scale", "5"});
    ASSERT_EQ(o.kind, Outcome::kRun) << o.text;
    EXPECT_EQ(*o.parsed.Value("scale"), "5");
    EXPECT_TRUE(o.parsed.Has("headless"));
    EXPECT_FALSE(o.parsed.Has("script"));
}

TEST(CommandLine, ArgumentCountsAreChecked) {
    cmdline::Program none = Sample(0);
    // With no arguments allowed, the message names the first one given.
    EXPECT_EQ(cmdline::Read(none, {"Sample", "x"}).text, "takes no arguments, not 'x'");
    cmdline::Program needs = Sample(1);
    // With one argument required and none given, the message is "missing " plus the usage text of
    // the arguments.
    needs.minArguments = 1;
    EXPECT_EQ(cmdline::Read(needs, {"Sample"}).text, "missing [FILE]");
    // A maximum of -1 lifts the limit, so three arguments pass.
    EXPECT_EQ(cmdline::Read(Sample(-1), {"Sample", "a", "b", "c"}).parsed.arguments.size(), 3u);
}

// --help: what the program is, only its options (the hidden mark left out), its exit codes.
TEST(CommandLine, HelpSaysWhatTheProgramIsAndListsOnlyItsOptions) {
    const std::string help = cmdline::HelpText(Sample());
    EXPECT_NE(help.find("Sample: a program for the parser's tests\n"), std::string::npos) << help;
    // Options without a letter start with six spaces, lining their names up with "--help" after "
    // -h, ".
    for (const char* line : {"      --device=DIR", "      --card=DIR", "      --scale=N", "      --headless",
                             "  -h, --help", "      --version", "Exit status:\n  0 done\n  2 bad usage\n"})
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
    EXPECT_EQ(help.find("launched"), std::string::npos) << help;
    // A program without a device gets neither --device nor --card, in its help or in Read, which
    // refuses them as unknown.
    cmdline::Program tool{"tool", "a tool", ""};
    const std::string toolHelp = cmdline::HelpText(tool);
    EXPECT_EQ(toolHelp.find("--device"), std::string::npos) << toolHelp;
    EXPECT_EQ(toolHelp.find("--card"), std::string::npos) << toolHelp;
    EXPECT_EQ(cmdline::Read(tool, {"tool", "--device=x"}).text, "unknown option '--device=x'");
}

TEST(CommandLine, NumbersAreWholeAndInRange) {
    long long v = 0;
    EXPECT_TRUE(cmdline::ToNumber("8", 1, 8, &v));
    EXPECT_EQ(v, 8);
    // The bad inputs are an empty text, values above and below the range, trailing text, a leading
    // space, a plus sign, a decimal and an overflow.
    for (const char* bad : {"", "9", "0", "1x", " 3", "+3", "3.0", "99999999999999999999"})
        EXPECT_FALSE(cmdline::ToNumber(bad, 1, 8, &v)) << bad;
}

TEST(CommandLine, DesktopEntryIdsAreTheProgramsNamesInLowerCase) {
    // Only the letters' case changes; the prefix is added as is.
    EXPECT_EQ(cmdline::DesktopEntryId("Lumo"), "handheld-suite-lumo");
    EXPECT_EQ(cmdline::DesktopEntryId("jobwatch"), "handheld-suite-jobwatch");
}

}  // namespace
