// Test support: an X server of its own (Xvfb) for tests of the SDL2 window.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace display::testing {

// Starts Xvfb on a free display; returns its pid, or 0 when it cannot.
inline pid_t StartXvfb(int* displayNumber) {
    const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string xvfb;
    for (const char* c : candidates)
        if (access(c, X_OK) == 0) xvfb = c;
    if (xvfb.empty()) return 0;
    for (int n = 90 + getpid() % 50; n < 400; ++n) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) continue;
        pid_t pid = fork();
        if (pid == 0) {
            std::string display = ":" + std::to_string(n);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(xvfb.c_str(), "Xvfb", display.c_str(), "-screen", "0", "640x800x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        for (int i = 0; i < 100; ++i) {
            if (access(socket.c_str(), F_OK) == 0) {
                *displayNumber = n;
                return pid;
            }
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) break;  // it gave up (display taken)
            usleep(50 * 1000);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return 0;
}

// Ends the server StartXvfb started.
inline void StopXvfb(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

constexpr int kNoXvfb = -2;
constexpr int kChildDidNotEnd = -1;

// Runs body in a child process on a fresh Xvfb with SDL on X11 (the desktop
// libraries SDL loads keep memory for the life of a process, which the leak
// checker would blame on the test). Returns body's result, kChildDidNotEnd
// when the child ran past 30 seconds or did not exit, kNoXvfb without Xvfb.
inline int RunUnderXvfb(int (*body)()) {
    int number = 0;
    pid_t xvfb = StartXvfb(&number);
    if (!xvfb) return kNoXvfb;
    const std::string display = ":" + std::to_string(number);
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        _exit(body());
    }
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(50 * 1000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    StopXvfb(xvfb);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : kChildDidNotEnd;
}

}  // namespace display::testing
