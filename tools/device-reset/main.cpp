// device-reset [--device DIR] [--grace MS]: soft-resets a device. Its
// programs are asked to close (WM_CLOSE to each top-level window), those
// still running after the grace time (3000 ms) are ended, and a registry
// restore staged by RegRestoreFile takes effect, and the launch list (HKLM
// "Init" "Launch<n>") is started as at power-on. Prints what it did; exit
// status 0, or 1 when the restore could not be applied. The started programs
// keep this tool's standard output, so a reader of it sees its end only once
// they have ended too.
#include <cstdio>
#include <string>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/cmdline/cmdline.h"
#include "platform/kernel/device.h"
#include "platform/kernel/reset.h"
#include "platform/user/remote.h"
#include "platform/user/user.h"

namespace {

const cmdline::Program kProgram{
    "device-reset",
    "soft-resets the device: its programs close, a staged registry restore applies",
    "",
    {{"grace", "MS", "how long the programs have to close, 0 to 600000\n(default 3000)"}},
    true,
    0,
    0,
    "Soft-resets the device: its programs are asked to close, those still running\n"
    "after the grace time are ended, a registry restore staged by RegRestoreFile\n"
    "takes effect, and the launch list (HKEY_LOCAL_MACHINE \"Init\" \"Launch<n>\")\n"
    "is started as at power-on. Prints what it did.\n",
    "0 done\n"
    "1 the registry restore could not be applied\n"
    "2 a malformed command line, or a device folder that cannot be used",
};

}  // namespace

int main(int argc, char** argv) {
    cmdline::Parsed parsed;
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    device::SoftResetOptions options;
    if (const std::string* grace = parsed.Value("grace")) {
        long long ms = 0;
        if (!cmdline::ToNumber(*grace, 0, 600000, &ms)) {
            std::fprintf(stderr, "device-reset: --grace takes milliseconds, 0 to 600000\n");
            return 2;
        }
        options.grace = std::chrono::milliseconds(ms);
    }
    std::string error;
    if (!cmdline::StartDevice(parsed, &error)) {
        std::fprintf(stderr, "device-reset: %s\n", error.c_str());
        return 2;
    }
    options.askToClose = [] {
        for (HWND window : user::remote::AllOtherTopLevel()) PostMessageW(window, WM_CLOSE, 0, 0);
    };
    device::SoftResetReport report;
    const LONG err = device::SoftReset(options, &report);
    std::printf("programs running: %d, ended after the grace time: %d\n", report.programs, report.ended);
    for (const device::LaunchStart& start : report.launched) {
        const std::string program = Utf16ToUtf8(start.entry.program);
        if (start.started) std::printf("Launch%u: started %s\n", start.entry.number, program.c_str());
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
