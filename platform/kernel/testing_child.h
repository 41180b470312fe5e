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
#include <optional>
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

// Where a child's standard error goes.
enum class ChildStderr {
    Test,     // the test's own, where a failing child's complaints show
    Output,   // into the collected output, for tests that check the messages
    Discard,  // nowhere (a chatty server)
};

// A change to the environment a child starts with: `name` set to `value`, or
// taken out without one.
struct EnvSetting {
    std::string name;
    std::optional<std::string> value;
};

// The test's environment with `changes` made, as posix_spawn takes it.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::vector<EnvSetting>& changes) {
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool changed = false;
            for (const EnvSetting& c : changes) changed = changed || c.name == name;
            if (!changed) entries_.push_back(entry);
        }
        for (const EnvSetting& c : changes)
            if (c.value) entries_.push_back(c.name + "=" + *c.value);
        for (std::string& entry : entries_) pointers_.push_back(entry.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// A running child: argv[0] started with argv (a bare name is looked up in
// PATH); standard input comes from `stdinPath` (empty: the test's own), and
// its environment is the test's with `env` made.
// A test can wait for a line of its output while it runs (a peer announcing
// that it is ready), then Finish collects all of it and its exit. A child still
// running when the object goes is killed.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, const std::string& stdinPath = "",
                   ChildStderr stderrTo = ChildStderr::Test, const std::vector<EnvSetting>& env = {}) {
        if (argv.empty()) return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (stderrTo == ChildStderr::Output) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        if (stderrTo == ChildStderr::Discard)
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (!stdinPath.empty())
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ChildEnvironment environment(env);
        const int spawned = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environment.get());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            pid_ = -1;
            return;
        }
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap(0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits until the output holds the line `line` (a peer saying it is
    // ready); what was read stays for Finish. False when the output ends or
    // the line does not come within `timeout`.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (pending_.rfind(line + "\n", 0) == 0 || pending_.find("\n" + line + "\n") != std::string::npos)
                return true;
            if (!ReadSome(deadline)) return false;
        }
    }

    // The next line of output, without its newline, taken from what Finish
    // will return; false when the output ends or no whole line comes within
    // `timeout`.
    bool ReadLine(std::string* line, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (size_t nl = pending_.find('\n'); nl != std::string::npos) {
                *line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return true;
            }
            if (!ReadSome(deadline)) return false;
        }
    }

    // Collects the rest of the output and waits for the child to end; kills
    // it when it overruns `timeout`.
    ChildResult Finish(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        ChildResult r;
        if (pid_ <= 0) return r;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (ReadSome(deadline)) {}
        r.out = std::move(pending_);
        pending_.clear();
        const bool timedOut = std::chrono::steady_clock::now() >= deadline;
        if (timedOut) ::kill(pid_, SIGKILL);
        r.status = Reap(timedOut ? 0 : MsLeft(deadline));
        if (timedOut) r.status = -1;
        return r;
    }

    // Ends the child with `signal` and collects its exit: SIGKILL at once, as
    // a crash would; SIGTERM lets a server clean up, within ten seconds.
    void Kill(int signal = SIGKILL) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        Reap(signal == SIGKILL ? 0 : 10000);
    }

private:
    static long MsLeft(std::chrono::steady_clock::time_point deadline) {
        return long(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    }

    // Appends what arrives before the deadline; false at the end of the output
    // or the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        if (out_ < 0) return false;
        for (;;) {
            const long left = MsLeft(deadline);
            if (left <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) {
                ::close(out_);
                out_ = -1;
                return false;
            }
            pending_.append(buf, size_t(n));
            return true;
        }
    }

    // Waits up to msLeft for the exit (killing the child after that) and
    // returns its exit code, -1 when it did not exit normally.
    int Reap(long msLeft) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLeft);
        int status = 0;
        bool killed = false;
        for (;;) {
            const pid_t done = ::waitpid(pid_, &status, killed ? 0 : WNOHANG);
            if (done == pid_) break;
            if (done < 0 && errno != EINTR) {
                pid_ = -1;
                return -1;
            }
            if (!killed && MsLeft(deadline) <= 0) {
                ::kill(pid_, SIGKILL);
                killed = true;
                continue;
            }
            // The output has ended, so the child is on its way out.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

// Runs argv[0] with argv to its end, as Child starts it.
inline ChildResult RunChild(const std::vector<std::string>& argv, const std::string& stdinPath = "",
                            std::chrono::seconds timeout = std::chrono::seconds(60),
                            ChildStderr stderrTo = ChildStderr::Test) {
    return Child(argv, stdinPath, stderrTo).Finish(timeout);
}

}  // namespace device
