// device-reset [--device DIR] [--grace MS]: soft-resets a device. Its
// programs are asked to close (WM_CLOSE to each top-level window), those
// still running after the grace time (3000 ms) are ended, and a registry
// restore staged by RegRestoreFile takes effect, and the launch list (HKLM
// "Init" "Launch<n>") is started as at power-on. Prints what it did; exit
// status 0, or 1 when the restore could not be applied. The started programs
// keep this tool's standard output, so a reader of it sees its end only once
// they have ended too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/device_start.h"
#include "platform/kernel/reset.h"
#include "platform/user/remote.h"
#include "platform/user/user.h"

namespace {

constexpr char kUsage[] = "usage: device-reset [--device DIR] [--grace MS]\n";

constexpr char kHelp[] =
    "\n"
    "Soft-resets the device: its programs are asked to close, those still running\n"
    "after the grace time (3000 ms by default) are ended, a registry restore\n"
    "staged by RegRestoreFile takes effect, and the launch list (HKEY_LOCAL_MACHINE\n"
    "\"Init\" \"Launch<n>\") is started as at power-on. Prints what it did.\n"
    "  --device DIR   the device folder\n"
    "  --grace MS     how long the programs have to close, 0 to 600000\n"
    "  -h, --help     this text; nothing else is done\n"
    "Exit status: 0, 1 when the restore could not be applied, 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
    if (device::AsksForHelp(argc, argv)) {
        std::printf("%s%s", kUsage, kHelp);
        return 0;
    }
    std::string error;
    if (!device::ApplyCommandLine(argc, argv, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    device::SoftResetOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grace") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long ms = std::strtol(argv[++i], &end, 10);
            if (*end || ms < 0 || ms > 600000) {
                std::fprintf(stderr, "--grace takes milliseconds, 0 to 600000\n");
                return 2;
            }
            options.grace = std::chrono::milliseconds(ms);
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    options.askToClose = [] {
        for (HWND window : user::remote::AllOtherTopLevel()) PostMessageW(window, WM_CLOSE, 0, 0);
    };
    device::SoftResetReport report;
    const LONG err = device::SoftReset(options, &report);
    std::printf("programs running: %d, ended after the grace time: %d\n", report.programs, report.ended);
    for (const device::LaunchStart& start : report.launched) {
        const std::string program = Utf16ToUtf8(start.entry.program);
        if (start.started)
            std::printf("Launch%u: started %s\n", start.entry.number, program.c_str());
        else
            std::printf("Launch%u: %s could not start (error %lu)\n", start.entry.number, program.c_str(),
                        static_cast<unsigned long>(start.error));
    }
    if (err != ERROR_SUCCESS) {
        std::printf("registry restore failed (error %ld); the registry is as it was\n", long(err));
        return 1;
    }
    std::printf(report.restored ? "registry restored\n" : "no registry restore was staged\n");
    return 0;
}
