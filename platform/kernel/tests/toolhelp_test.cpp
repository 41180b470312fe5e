/*
 * Tests the process snapshot on a temporary device. Each test forks children of this binary,
 * registers them the way the launcher does, and compares what CreateToolhelp32Snapshot and
 * Process32FirstW/NextW list. Waiter supplies a child that blocks until it is killed. InstallSelf
 * maps a handheld path to this binary's file name. Snapshot collects every row of one snapshot.
 * The tests cover start order and paths, dropping an ended but uncollected child, hiding host
 * processes and other devices, and refusing other snapshot kinds and short entries.
 */
#include "platform/kernel/toolhelp.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"

namespace {

// A child of this test binary that waits until it is ended.
struct Waiter {
    // Holds -1 once the child has been ended and collected. In the child, fork returns 0, and the
    // child never leaves the pause branch.
    pid_t pid = -1;
    Waiter() {
        registry::CloseForTesting();
        // The child pauses until a signal ends it. _exit skips the destructors and atexit handlers
        // of the test process, which the forked copy shares.
        pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~Waiter() { End(); }
    void End() {
        // A failed fork also leaves -1 here. Without this check, kill(-1) would signal every
        // process the user may signal.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// This test binary counts as one of the bundle's programs.
process::ScopedProgram InstallSelf() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The handheld path listed for this binary, paired with its file name as read from
    // /proc/self/exe.
    return {u"\\Windows\\toolhelptest.exe", self.filename().string()};
}

struct Row {
    DWORD pid;
    std::u16string path;
    bool operator==(const Row&) const = default;
};

// Walks a whole snapshot with First and then Next. It then checks that the walk ended on
// ERROR_NO_MORE_FILES rather than on another error, and that the handle closes.
std::vector<Row> Snapshot() {
    std::vector<Row> rows;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snap, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    // Fill rejects a dwSize below the full structure size.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry))
        rows.push_back({entry.th32ProcessID, entry.szExeFile});
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(CloseToolhelp32Snapshot(snap));
    return rows;
}

TEST(Toolhelp, ProcessesInStartOrderWithThePathTheyWereStartedBy) {
    device::ScopedTempDevice dev;
    const process::ScopedProgram installed = InstallSelf();
    Waiter a, b;
    // Orders first+1 and first+2 are passed in reverse of the registration calls, so the rows must
    // follow the order values: a comes before b.
    const long long first = process::StartOrderNow();
    process::RegisterChild(DWORD(b.pid), u"\\Windows\\tasks.exe", first + 2);
    process::RegisterChild(DWORD(a.pid), u"\\Windows\\Agendo.exe", first + 1);
    process::RegisterSelf();  // started later than both, with its table path
    const DWORD self = GetCurrentProcessId();
    EXPECT_EQ(Snapshot(), (std::vector<Row>{{DWORD(a.pid), u"\\Windows\\Agendo.exe"},
                                            {DWORD(b.pid), u"\\Windows\\tasks.exe"},
                                            {self, u"\\Windows\\toolhelptest.exe"}}));
    // Registering itself never overrides what the launcher wrote.
    a.End();
    // Reading a's registration finds the process gone and deletes its file, so a drops out of the
    // list and the file check below holds.
    EXPECT_EQ(Snapshot(),
              (std::vector<Row>{{DWORD(b.pid), u"\\Windows\\tasks.exe"}, {self, u"\\Windows\\toolhelptest.exe"}}));
    EXPECT_FALSE(std::filesystem::exists(device::RuntimeDir() / "processes" / std::to_string(a.pid)));  // ended: gone
}

// A program that has ended is gone at once, though its parent has not yet
// collected it: no snapshot lists it, it opens no more, and a handle taken
// while it ran is signalled.
TEST(Toolhelp, AnEndedProcessIsGoneBeforeItsParentCollectsIt) {
    device::ScopedTempDevice dev;
    const process::ScopedProgram installed = InstallSelf();
    int go[2];
    // The child blocks reading this pipe. Closing the write end later makes read return 0, and the
    // child exits.
    ASSERT_EQ(::pipe(go), 0);
    registry::CloseForTesting();
    const pid_t child = ::fork();
    if (child == 0) {
        char c;
        ::close(go[1]);
        // Retries only while read fails; end of file, which comes when the parent closes its write
        // end, lets the child exit.
        while (::read(go[0], &c, 1) < 0) {}
        ::_exit(0);
    }
    ::close(go[0]);
    process::RegisterChild(DWORD(child), u"\\Windows\\Agendo.exe", process::StartOrderNow());
    HANDLE running = OpenProcess(SYNCHRONIZE, FALSE, DWORD(child));
    ASSERT_NE(running, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(running, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Only the child is registered; this test process never calls RegisterSelf here.
    EXPECT_EQ(Snapshot().size(), 1u);

    ::close(go[1]);  // the child ends, and stays uncollected
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child uncollected as a zombie, so the checks below
    // see an ended process whose id still exists.
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(Snapshot().empty());
    // Opening by id now fails, while the handle taken before the exit still answers and is
    // signalled.
    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, DWORD(child)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(GetExitCodeProcess(running, &code));
    EXPECT_NE(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(running, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(process::IsRunning(DWORD(child)));
    EXPECT_TRUE(process::IsRunning(GetCurrentProcessId()));
    CloseHandle(running);
    ::waitpid(child, nullptr, 0);
}

TEST(Toolhelp, HostProcessesAndOtherDevicesNeverAppearNorOpen) {
    device::ScopedTempDevice other;
    const process::ScopedProgram installed = InstallSelf();
    Waiter elsewhere;
    process::RegisterChild(DWORD(elsewhere.pid), u"\\Windows\\Agendo.exe", process::StartOrderNow());
    // A second temporary device. The run-time folder used from here on is this device's, so
    // elsewhere, registered under other, belongs to another device.
    device::ScopedTempDevice dev;
    // A registration forged for the host's init (another user, not our binary).
    std::filesystem::create_directories(device::RuntimeDir() / "processes");
    std::string stat, field;
    std::getline(std::ifstream("/proc/1/stat"), stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    // Leaves field 22, the start time, in field. Counting starts at 3 because fields are read from
    // just after the command name's closing parenthesis.
    for (int i = 3; i <= 22; ++i) fields >> field;  // its real start time, so only the user and binary refuse it
    // Uses the format WriteRegistration produces: the start time, a start order of 0, a newline,
    // then the path.
    std::ofstream(device::RuntimeDir() / "processes" / "1") << field << " 0\n\\Windows\\Lumo.exe";
    EXPECT_TRUE(Snapshot().empty());
    // The start time matches and init is alive, so reading the registration kept the file; only
    // the user and binary checks hide it.
    EXPECT_TRUE(std::filesystem::exists(device::RuntimeDir() / "processes" / "1"));  // alive, but not ours
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(elsewhere.pid)), nullptr);  // another device's
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    Waiter here;
    process::RegisterChild(DWORD(here.pid), u"\\Windows\\Agendo.exe", process::StartOrderNow());
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(here.pid));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(TerminateProcess(h, 0));
    CloseHandle(h);
    int status = 0;
    ASSERT_EQ(::waitpid(here.pid, &status, 0), here.pid);
    // The child is collected here, so the destructor must not kill or wait for it again.
    here.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(Toolhelp, OnlyProcessSnapshotsAndWholeEntries) {
    device::ScopedTempDevice dev;
    // 0x8 lacks the TH32CS_SNAPPROCESS bit, the only kind accepted.
    EXPECT_EQ(CreateToolhelp32Snapshot(0x8 /* modules */, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Extra flag bits beside TH32CS_SNAPPROCESS are accepted.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    ASSERT_NE(snap, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    // Four bytes short of the full size, which Fill rejects before moving its cursor.
    entry.dwSize = sizeof entry - 4;
    EXPECT_FALSE(Process32FirstW(snap, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseToolhelp32Snapshot(snap));
    // The first close removed the handle, so the second finds nothing.
    EXPECT_FALSE(CloseToolhelp32Snapshot(snap));
}

}  // namespace
