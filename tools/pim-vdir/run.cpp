// The command line of pim-vdir.
#include <cstdio>

#include "platform/cmdline/cmdline.h"
#include "tools/pim-vdir/exchange.h"

namespace vdir {

// Parses the options, needs at least one folder, opens the device, then runs one Exchange round
// and reports it; exits 0 done, 1 failed, 2 bad usage.
int Main(int argc, char** argv) {
    // The option names here are the keys that parsed.Value and parsed.Has look up below, so
    // renaming one means changing both places.
    static const cmdline::Program kProgram{
        "pim-vdir",
        "exchanges the device's contacts, tasks and appointments with vdir folders, one round",
        "",
        {
            {"contacts", "DIR", "the folder of .vcf files, one contact each"},
            {"calendar", "DIR", "the folder of .ics files, one task or appointment each"},
            {"allow-empty", nullptr,
             "takes a folder found empty as every item deleted\n"
             "(refused otherwise when it held more than one)"},
            {"quiet", nullptr, "prints nothing but warnings and the failure"},
        },
        true,
        0,
        0,
        "One round: what changed on the device since the last round is written to\n"
        "the folders, and what changed in the folders is read into the device.\n"
        "Deletions go both ways; where both sides changed an item the newer change\n"
        "wins and the other is kept as a copy. Run it beside a tool that keeps the\n"
        "folders in step with a CalDAV/CardDAV server, before and after it.\n"
        "Files it cannot read are left alone and named on standard error.\n",
        "0 done\n"
        "1 the round failed (the message says why); the device is as it was\n"
        "2 bad usage",
    };
    cmdline::Parsed parsed;
    // A code here means parsing ended the run, and it becomes the exit code as it is.
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    Folders folders;
    // An option not given leaves its path empty, which Exchange takes as that kind not exchanged.
    if (const std::string* v = parsed.Value("contacts")) folders.contacts = *v;
    if (const std::string* v = parsed.Value("calendar")) folders.calendar = *v;
    folders.allowEmpty = parsed.Has("allow-empty");
    // With neither folder there is nothing to exchange, so this counts as bad usage (2).
    if (folders.contacts.empty() && folders.calendar.empty()) {
        std::fprintf(stderr, "pim-vdir: give --contacts DIR, --calendar DIR or both\n");
        return 2;
    }
    std::string error;
    // Exchange works on the current device's object store, so the device must be started first; if
    // it fails, no round runs.
    if (!cmdline::StartDevice(parsed, &error)) {
        std::fprintf(stderr, "pim-vdir: %s\n", error.c_str());
        return 1;
    }
    Outcome out;
    const bool ok = Exchange(folders, &out);
    // Warnings are printed whether or not the round succeeded, and even with --quiet.
    for (const std::string& w : out.warnings) std::fprintf(stderr, "pim-vdir: left alone: %s\n", w.c_str());
    if (!ok) {
        std::fprintf(stderr, "pim-vdir: %s\n", out.error.c_str());
        return 1;
    }
    // --quiet leaves out only this summary line.
    if (!parsed.Has("quiet"))
        std::printf(
            "%d written, %d deleted in the folders; %d taken, %d deleted on the device; %d conflicts kept as copies\n",
            out.filesWritten, out.filesDeleted, out.itemsTaken, out.itemsDeleted, out.conflicts);
    return 0;
}

}  // namespace vdir
