// Starting programs by handheld path.
//
// Only the bundle's own programs can be started: a table maps their handheld
// paths ("\Windows\Lumo.exe") to our binaries, which are found in
// $SUITE_BIN_DIR or else beside the running executable. Any other path fails
// as a missing file would (ERROR_FILE_NOT_FOUND). A bare name ("tasks.exe")
// is also looked up in "\Windows\", and ".exe" is added to a name without an
// extension.
//
// The child is started with an argument vector, never through a shell:
//   <binary> --device <root> --launched -- [<command line>]
// The command line is passed as one argument, exactly as given, because the
// programs read their command line as one string; the child's `--device`
// keeps it on the same device root. After `--` nothing is an option, so a
// command line that came with a document ("--device=/elsewhere",
// "--screenshot=/file") is only ever a document name; `--launched` tells the
// child that it was started by another program, which refuses the test
// options (scripts, screenshots) a person gives by hand.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/files.h"
#include "platform/kernel/installed_programs.h"

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program. `application` null: the program is the first word (or
// quoted text) of `commandLine` and the rest its command line. The other
// settings are accepted and ignored. `info` (may be null) receives a process
// handle and a thread handle (both closed with CloseHandle; the thread handle
// stands for the whole child) and the child's process id.
BOOL CreateProcessW(LPCWSTR application, LPCWSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                    LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCWSTR currentDirectory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info);
// STILL_ACTIVE while the child runs, then its exit status.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetCurrentProcessId();
// A handle to a running process of the bundle (one of our binaries, or this
// process) of this user and this device (registered here, or holding a file
// of the device's own folder open); other processes of the host, of another
// user or of another device are refused (ERROR_ACCESS_DENIED), a missing one
// fails with ERROR_INVALID_PARAMETER. The access is not enforced.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);

namespace process {

// The option that marks a program started through CreateProcessW.
constexpr char kLaunchedOption[] = "--launched";

// The command line a started program was given: its arguments after the
// program name (and after device::ApplyCommandLine has taken `--device` out),
// joined by single spaces; after a `--` only what follows it. The reverse of
// what CreateProcessW passes.
std::u16string CommandLineFromArguments(int argc, char** argv);

// The program's own arguments, one word each, as a C runtime hands them to a
// program beside its command line: the words the desktop shell split, or the
// one command line a program started by another was given. Set once at
// start (display::RunProgram); the class library reads its document from
// them, never by splitting the command line again at its blanks.
void SetArguments(std::vector<std::u16string> words);
std::vector<std::u16string> Arguments();

// A program start, as a test hook sees it.
struct Launch {
    std::u16string application;  // the program's handheld path as given
    std::u16string commandLine;  // its command line (without the program)
    std::string binary;          // our binary's name; empty when not an installed program
};

// While a hook is set, CreateProcessW starts nothing: it hands the launch to
// the hook and succeeds when the hook returns true (with handles that report
// an exit code of 0), else fails with ERROR_FILE_NOT_FOUND. An empty function
// removes the hook.
void SetLaunchHook(std::function<bool(const Launch&)> hook);

// The desktop's opener of web and mail addresses, as a launch hook sees it.
constexpr char16_t kAddressOpener[] = u"xdg-open";

// Opens an address with the desktop's opener: `xdg-open`, looked for in the
// system's program folders (not through PATH) and started with the address
// as its one argument, never through a shell. While a launch hook is set it
// gets Launch{kAddressOpener, the address, "xdg-open"} instead and answers.
// False when no opener is there or it could not start. Which addresses may
// be opened is the caller's decision.
bool OpenAddress(std::u16string_view address);

// Records launches for the lifetime of the object; installed programs
// "start", others fail as they would for real.
class LaunchRecorder {
public:
    LaunchRecorder();
    ~LaunchRecorder();
    LaunchRecorder(const LaunchRecorder&) = delete;
    LaunchRecorder& operator=(const LaunchRecorder&) = delete;
    std::vector<Launch> launches() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace process
