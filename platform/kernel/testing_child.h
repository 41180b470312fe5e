// Test support: runs a built program as a child with an argument vector (no
// shell), collects its standard output, and kills it when it overruns its
// time, so a regression that loops cannot hold up the test run.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace device {

struct ChildResult {
    int status = -1;  // exit code; -1 when it could not start, was killed or timed out
    std::string out;
};

// The folder the suite's programs are built into.
inline std::string SuiteBinDir() {
    const char* bin = std::getenv("SUITE_BIN_DIR");
    return bin ? bin : "build/dev/bin";
}

// Runs argv[0] with argv; standard input comes from `stdinPath` (empty: the
// test's own), standard error goes to `stderrPath` (empty: the test's own).
inline ChildResult RunChild(const std::vector<std::string>& argv, const std::string& stdinPath = "",
                            std::chrono::seconds timeout = std::chrono::seconds(60),
                            const std::string& stderrPath = "") {
    ChildResult r;
    if (argv.empty()) return r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return r;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (!stdinPath.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return r;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto msLeft = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    };
    bool timedOut = false;
    char buf[4096];
    for (;;) {
        const auto left = msLeft();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);

    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, timedOut ? 0 : WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return r;
        if (!timedOut && msLeft() <= 0) {
            ::kill(pid, SIGKILL);
            timedOut = true;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!timedOut && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

}  // namespace device
