/*
 * Starts the bundle's programs as child processes through posix_spawn with an argument vector, or,
 * while a test hook is set, hands each launch to the hook instead. Every start gets one ChildState
 * that its process handle, its thread handle and a detached reaper thread share; the reaper
 * records the exit code, and GetExitCodeProcess and TerminateProcess read and change it under the
 * state's mutex. OpenProcess wraps a process we did not start, whose end is only noticed by
 * polling. The file also keeps the program's argument words and rebuilds a command line from argv.
 */
#include "platform/kernel/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/toolhelp.h"

// This process's environment, handed unchanged to every spawned child.
extern char** environ;

namespace process {
namespace {

// Guards g_hook; callers take a copy through CurrentHook and call it after the lock is released.
std::mutex g_mutex;
std::function<bool(const Launch&)> g_hook;

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

// The life of one child, shared by its handles and the thread that reaps it.
struct ChildState {
    pid_t pid = 0;
    // False for handles from OpenProcess: no reaper waits on such a pid, so its end is only seen
    // by GetExitCodeProcess.
    bool child = true;  // started by us and reaped by our thread
    std::mutex mutex;
    std::condition_variable exitedSignal;
    // exited and exitCode change only under `mutex`; exitCode stays STILL_ACTIVE until exited is
    // set.
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
};

// CreateProcessW makes two of these for one child, so both handles report the same exit.
class ProcessObject : public kernel::Object {
public:
    explicit ProcessObject(std::shared_ptr<ChildState> s)
        : kernel::Object(kernel::ObjectKind::Process), state(std::move(s)) {}
    const std::shared_ptr<ChildState> state;
};

void Reap(const std::shared_ptr<ChildState>& state) {
    // Waits without collecting the child: until it is collected below, under
    // the lock, its pid cannot go to another process, so a TerminateProcess
    // that finds it not yet exited never signals a stranger.
    siginfo_t info{};
    int r;
    do {
        r = ::waitid(P_PID, id_t(state->pid), &info, WEXITED | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    std::lock_guard lock(state->mutex);
    if (!state->exited) {  // TerminateProcess has set the code already
        // A normal exit reports its status; a death by signal reports 128 plus the signal
        // (SIGKILL, 9, gives 137); a failed wait reports 0.
        if (r < 0) state->exitCode = 0;
        else if (info.si_code == CLD_EXITED) state->exitCode = DWORD(info.si_status);
        else state->exitCode = DWORD(128 + info.si_status);
    }
    state->exited = true;
    // Only a successful waitid left a child to collect; notify_all comes after exited is set, so a
    // waiter woken here sees the end.
    if (r == 0) {
        int status = 0;
        while (::waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {}
    }
    state->exitedSignal.notify_all();
}

// Returns the first executable, non-folder entry named `name` in ProgramFolders' order; empty when
// none has it.
std::filesystem::path FindBinary(const std::string& name) {
    std::error_code ec;
    for (const auto& dir : ProgramFolders()) {
        std::filesystem::path candidate = dir / name;
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    return {};
}

// Where the desktop's address opener may live.
const char* const kOpenerPaths[] = {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open", "/bin/xdg-open"};

// Starts binary with args (args[0] its own name) and the standard streams
// only: whatever else this process has open (databases, sockets) stays here.
// 0 or the errno of the failure.
int Spawn(const std::filesystem::path& binary, std::vector<std::string>& args, pid_t* pid) {
    // argv points into the strings of `args`, so `args` must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask, so the child does not inherit signals blocked in the calling thread.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    int rc = ::posix_spawn(pid, binary.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

// A copy, so the hook runs without g_mutex held and may itself call SetLaunchHook without
// deadlocking.
std::function<bool(const Launch&)> CurrentHook() {
    std::lock_guard lock(g_mutex);
    return g_hook;
}

}  // namespace

bool OpenAddress(std::u16string_view address) {
    if (address.empty()) return false;
    if (auto hook = CurrentHook()) return hook(Launch{kAddressOpener, std::u16string(address), "xdg-open"});
    // Only the first opener that is executable is tried: if it fails to start, the later paths are
    // not.
    for (const char* path : kOpenerPaths) {
        if (::access(path, X_OK) != 0) continue;
        std::vector<std::string> args{"xdg-open", Utf16ToUtf8(address)};
        auto state = std::make_shared<ChildState>();
        if (Spawn(path, args, &state->pid) != 0) return false;
        // Reaped when it ends, so no zombie stays behind.
        std::thread(Reap, state).detach();
        return true;
    }
    return false;
}

namespace {

std::mutex g_argumentsMutex;
std::vector<std::u16string> g_arguments;

}  // namespace

void SetArguments(std::vector<std::u16string> words) {
    std::lock_guard lock(g_argumentsMutex);
    g_arguments = std::move(words);
}

// Returns a copy, so the caller's vector is unaffected by a later SetArguments.
std::vector<std::u16string> Arguments() {
    std::lock_guard lock(g_argumentsMutex);
    return g_arguments;
}

// Only the first "--" counts, and everything after it is kept as is. {"prog", "--device", "/r",
// "--launched", "--", "a b"} gives "a b"; {"prog", "x", "y"} gives "x y".
std::u16string CommandLineFromArguments(int argc, char** argv) {
    int first = 1;
    for (int i = 1; i < argc && argv[i]; ++i)
        if (std::strcmp(argv[i], "--") == 0) {
            first = i + 1;
            break;
        }
    std::u16string line;
    for (int i = first; i < argc && argv[i]; ++i) {
        if (i > first) line += u' ';
        line += Utf8ToUtf16(argv[i]);
    }
    return line;
}

void SetLaunchHook(std::function<bool(const Launch&)> hook) {
    std::lock_guard lock(g_mutex);
    g_hook = std::move(hook);
}

struct LaunchRecorder::State {
    mutable std::mutex mutex;
    std::vector<Launch> launches;
};

LaunchRecorder::LaunchRecorder() : state_(std::make_shared<State>()) {
    // The lambda holds its own reference to the state; it answers true only when the launch names
    // an installed program.
    SetLaunchHook([state = state_](const Launch& launch) {
        std::lock_guard lock(state->mutex);
        state->launches.push_back(launch);
        return !launch.binary.empty();
    });
}

// Removes whichever hook is set at the time, even one set after this recorder.
LaunchRecorder::~LaunchRecorder() { SetLaunchHook(nullptr); }

std::vector<Launch> LaunchRecorder::launches() const {
    std::lock_guard lock(state_->mutex);
    return state_->launches;
}

}  // namespace process

using process::ChildState;
using process::ProcessObject;

BOOL CreateProcessW(LPCWSTR application, LPCWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                    LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION info) {
    process::Launch launch;
    if (application) {
        launch.application = application;
        if (commandLine) launch.commandLine = commandLine;
    } else if (commandLine) {
        // Splits off the program. "  \"\\Windows\\Lumo.exe\"  doc.lu" gives "\Windows\Lumo.exe"
        // and "doc.lu"; "tasks.exe a b" gives "tasks.exe" and "a b"; an unclosed quote takes the
        // rest of the line as the program.
        std::u16string_view line(commandLine);
        size_t i = 0;
        while (i < line.size() && process::Blank(line[i])) ++i;
        size_t start = i, end;
        if (i < line.size() && line[i] == u'"') {
            start = ++i;
            while (i < line.size() && line[i] != u'"') ++i;
            end = i;
            if (i < line.size()) ++i;
        } else {
            while (i < line.size() && !process::Blank(line[i])) ++i;
            end = i;
        }
        while (i < line.size() && process::Blank(line[i])) ++i;
        launch.application = line.substr(start, end - start);
        launch.commandLine = line.substr(i);
    }
    // Cleared first, so every failure below leaves null handles and id 0.
    if (info) *info = {};
    if (launch.application.empty()) {
        // Both arguments null is a bad call; a given line with no program in it is a missing file.
        SetLastError(application || commandLine ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Empty for a program not in the table; a hook still sees such a launch.
    launch.binary = process::FindInstalledProgram(launch.application);

    std::function<bool(const process::Launch&)> hook = process::CurrentHook();
    auto state = std::make_shared<ChildState>();
    if (hook) {
        if (!hook(launch)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        // Ids counted upward and never a real spawn's; the state is born exited with code 0, so no
        // reaper is needed.
        static std::atomic<DWORD> fakeIds{0x40000000};
        state->pid = pid_t(fakeIds++);
        state->exited = true;
        state->exitCode = 0;
    } else {
        std::filesystem::path binary =
            launch.binary.empty() ? std::filesystem::path() : process::FindBinary(launch.binary);
        if (binary.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        // The command line goes as one argument after "--", so nothing in it is read as an option.
        std::vector<std::string> args{binary.string(), "--device", device::Root().string(), process::kLaunchedOption,
                                      "--"};
        if (!launch.commandLine.empty()) args.push_back(Utf16ToUtf8(launch.commandLine));
        pid_t pid;
        // Taken before the spawn.
        const long long startOrder = process::StartOrderNow();
        int rc = process::Spawn(binary, args, &pid);
        if (rc != 0) {
            // ENOENT maps to ERROR_FILE_NOT_FOUND; any other errno maps through ErrorFromErrno.
            SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : device::ErrorFromErrno(rc));
            return FALSE;
        }
        state->pid = pid;
        // Before the reaper can collect it, so its id is still its own.
        process::RegisterChild(DWORD(pid), launch.application, startOrder);
        std::thread(process::Reap, state).detach();
    }
    if (info) {
        info->hProcess = kernel::InsertObject(std::make_shared<ProcessObject>(state));
        // The thread handle shares the process's state, and dwThreadId equals the process id.
        info->hThread = kernel::InsertObject(std::make_shared<ProcessObject>(state));
        info->dwProcessId = info->dwThreadId = DWORD(state->pid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    auto p = kernel::Lookup<ProcessObject>(process, kernel::ObjectKind::Process);
    if (!p) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(p->state->mutex);
    // A process not ours cannot be waited on: once IsRunning says it is gone, it counts as exited
    // with code 0.
    if (!p->state->exited && !p->state->child && !process::IsRunning(DWORD(p->state->pid))) {
        p->state->exited = true;  // not ours to reap, so its status is unknown
        p->state->exitCode = 0;
    }
    *exitCode = p->state->exited ? p->state->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    auto p = kernel::Lookup<ProcessObject>(process, kernel::ObjectKind::Process);
    if (!p) return FALSE;
    std::lock_guard lock(p->state->mutex);
    // A child already ended, or already terminated, is not signalled again.
    if (p->state->exited) return TRUE;
    if (::kill(p->state->pid, SIGKILL) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The reaper records the signal; the caller's code is what the platform reports.
    p->state->exited = true;
    p->state->exitCode = exitCode;
    return TRUE;
}

DWORD GetCurrentProcessId() { return DWORD(::getpid()); }

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    pid_t pid = pid_t(processId);
    // Refuses ids that do not survive the round trip through pid_t, and zero.
    if (pid <= 0 || DWORD(pid) != processId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Our own process skips the checks on others.
    if (pid != ::getpid()) {
        if (!process::IsRunning(processId)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (!process::RunsSuiteBinary(processId) || !process::SameUser(processId) ||
            !(process::IsRegistered(processId) || process::UsesDevice(processId))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    auto state = std::make_shared<ChildState>();
    state->pid = pid;
    // No reaper is started, so this state's end is found only by GetExitCodeProcess.
    state->child = false;
    return kernel::InsertObject(std::make_shared<ProcessObject>(state));
}
