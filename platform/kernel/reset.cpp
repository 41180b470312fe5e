#include "platform/kernel/reset.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry_backup.h"
#include "platform/kernel/toolhelp.h"

namespace device {
namespace {

namespace fs = std::filesystem;

// How long ended programs have to go away before the restore goes ahead
// anyway (a killed process cannot hold the registry, so this is generous).
constexpr int kEndWaitMs = 5000;

// A bundle program: OpenProcess refuses everything else.
bool IsSuiteProcess(pid_t pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, DWORD(pid));
    if (!h) return false;
    CloseHandle(h);
    return true;
}

// A descriptor that stands for the process itself, whatever happens to its id.
int OpenPidFd(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

bool Exited(int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Waits until every process has exited or the time is up.
void WaitForExit(const std::vector<int>& pidfds, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::vector<pollfd> running;
        for (int fd : pidfds)
            if (!Exited(fd)) running.push_back({fd, POLLIN, 0});
        if (running.empty()) return;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // Any one ending wakes the wait; the rest are looked at again.
        ::poll(running.data(), running.size(), int(std::min<long long>(left.count(), 1000)));
    }
}

}  // namespace

std::vector<DWORD> DeviceProcesses() {
    std::vector<DWORD> pids;
    const pid_t self = ::getpid();
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().native();
        char* end = nullptr;
        const long pid = std::strtol(name.c_str(), &end, 10);
        if (name.empty() || *end || pid <= 0 || pid == self) continue;
        if (IsSuiteProcess(pid_t(pid)) && process::UsesDevice(DWORD(pid))) pids.push_back(DWORD(pid));
    }
    return pids;
}

LONG SoftReset(const SoftResetOptions& options, SoftResetReport* report) {
    SoftResetReport r;
    // Held by descriptor from here on, so an id given to a newcomer is never signalled.
    std::vector<int> pidfds;
    for (DWORD pid : DeviceProcesses()) {
        const int fd = OpenPidFd(pid_t(pid));
        if (fd < 0) continue;
        // Still the same program once held (its id cannot move on now).
        if (IsSuiteProcess(pid_t(pid)) && process::UsesDevice(DWORD(pid))) pidfds.push_back(fd);
        else ::close(fd);
    }
    r.programs = int(pidfds.size());
    if (!pidfds.empty() && options.askToClose) {
        options.askToClose();
        WaitForExit(pidfds, options.grace);
    }
    std::vector<int> ending;
    for (int fd : pidfds)
        if (!Exited(fd) && ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0) ending.push_back(fd);
    r.ended = int(ending.size());
    WaitForExit(ending, std::chrono::milliseconds(kEndWaitMs));
    for (int fd : pidfds) ::close(fd);

    bool applied = false;
    const LONG err = registry::ApplyStagedRestore(&applied);
    r.restored = applied;
    r.launched = StartLaunchList();
    if (report) *report = r;
    return err;
}

}  // namespace device
