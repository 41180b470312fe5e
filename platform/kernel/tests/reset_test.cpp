#include "platform/kernel/reset.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/base/error.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace {

// A child of this test binary that holds a file open in a device's own
// folder and waits; it ends when its pipe is written to (asked to close)
// or when it is killed.
struct Program {
    pid_t pid = -1;
    int askFd = -1;

    explicit Program(const std::filesystem::path& systemDir) {
        registry::CloseForTesting();
        int ask[2];
        EXPECT_EQ(::pipe(ask), 0);
        const int held = ::open((systemDir / "held").c_str(), O_CREAT | O_RDWR, 0600);
        pid = ::fork();
        if (pid == 0) {
            ::close(ask[1]);
            char c;
            while (::read(ask[0], &c, 1) < 0) {}
            ::_exit(0);
        }
        ::close(held);
        ::close(ask[0]);
        askFd = ask[1];
    }
    ~Program() {
        if (askFd >= 0) ::close(askFd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    void Ask() const { EXPECT_EQ(::write(askFd, "x", 1), 1); }
    // The exit status once it ended (reaped here), -1 when killed.
    int Status() {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

bool Listed(pid_t pid) {
    const auto pids = device::DeviceProcesses();
    return std::find(pids.begin(), pids.end(), DWORD(pid)) != pids.end();
}

// This test binary counts as one of the bundle's programs.
process::ScopedProgram InstallSelf() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return {u"\\Windows\\resettest.exe", self.filename().string()};
}

TEST(SoftReset, OnlyTheBundlesProgramsOfThisDeviceAreFound) {
    device::ScopedTempDevice other;
    Program elsewhere(device::SystemDir());
    device::ScopedTempDevice dev;
    Program here(device::SystemDir());
    EXPECT_FALSE(Listed(here.pid));  // not one of the bundle's binaries yet
    const process::ScopedProgram installed = InstallSelf();
    EXPECT_TRUE(Listed(here.pid));
    EXPECT_FALSE(Listed(elsewhere.pid));  // another device's
    EXPECT_FALSE(Listed(::getpid()));     // never the process that resets
}

TEST(SoftReset, ProgramsAskedToCloseEndThemselves) {
    device::ScopedTempDevice dev;
    const process::ScopedProgram installed = InstallSelf();
    Program a(device::SystemDir()), b(device::SystemDir());
    int asked = 0;
    device::SoftResetOptions options;
    options.askToClose = [&] {
        ++asked;
        a.Ask();
        b.Ask();
    };
    options.grace = std::chrono::minutes(5);  // they close long before
    device::SoftResetReport report;
    ASSERT_EQ(device::SoftReset(options, &report), ERROR_SUCCESS);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(report.programs, 2);
    EXPECT_EQ(report.ended, 0);
    EXPECT_EQ(a.Status(), 0);
    EXPECT_EQ(b.Status(), 0);
}

TEST(SoftReset, ProgramsStillRunningAfterTheGraceTimeAreEnded) {
    device::ScopedTempDevice dev;
    const process::ScopedProgram installed = InstallSelf();
    Program stubborn(device::SystemDir());
    device::SoftResetOptions options;
    options.askToClose = [] {};
    options.grace = std::chrono::milliseconds(0);
    device::SoftResetReport report;
    ASSERT_EQ(device::SoftReset(options, &report), ERROR_SUCCESS);
    EXPECT_EQ(report.programs, 1);
    EXPECT_EQ(report.ended, 1);
    EXPECT_EQ(stubborn.Status(), -1);
}

}  // namespace
