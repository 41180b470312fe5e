// Test support: an X server of its own (Xvfb) for tests of the SDL2 window,
// a child process that runs a test body on it, and the desktop's clipboard
// read and written through xclip, as another desktop program uses it.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/testing_child.h"

namespace display::testing {

// Starts Xvfb on a display it finds free itself; null when Xvfb is not
// installed or does not come up. Xvfb writes the display's number once it
// takes connections.
inline std::unique_ptr<device::Child> StartXvfb(int* displayNumber, const std::string& screen = "640x800") {
    const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string xvfb;
    for (const char* c : candidates)
        if (access(c, X_OK) == 0) xvfb = c;
    if (xvfb.empty()) return nullptr;
    auto server = std::make_unique<device::Child>(
        std::vector<std::string>{xvfb, "-displayfd", "1", "-screen", "0", screen + "x24", "-nolisten", "tcp"}, "",
        device::ChildStderr::Discard);
    std::string line;
    if (!server->ReadLine(&line, std::chrono::seconds(60)) || line.empty() ||
        line.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    *displayNumber = std::stoi(line);
    return server;
}

constexpr int kNoXvfb = -2;
constexpr int kChildDidNotEnd = -1;

// Runs body in a child process on a fresh Xvfb (a screen of that size) with SDL on X11 (the desktop
// libraries SDL loads keep memory for the life of a process, which the leak
// checker would blame on the test). Returns body's result, kChildDidNotEnd
// when the child did not exit within its time, kNoXvfb without Xvfb.
inline int RunUnderXvfb(int (*body)(), const std::string& screen = "640x800") {
    int number = 0;
    std::unique_ptr<device::Child> xvfb = StartXvfb(&number, screen);
    if (!xvfb) return kNoXvfb;
    const std::string display = ":" + std::to_string(number);
    pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        _exit(body());
    }
    // Seconds alone, but much longer on a loaded machine: the limit only
    // keeps a hung desktop from outliving the test.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 4800 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(50 * 1000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    xvfb->Kill(SIGTERM);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : kChildDidNotEnd;
}

constexpr const char* kXclip = "/usr/bin/xclip";

inline bool HasXclip() { return access(kXclip, X_OK) == 0; }

// The desktop clipboard's text as xclip prints it. The window that owns the
// clipboard answers xclip from its event loop, so `serve` runs it until xclip
// is done; nullopt when xclip does not end.
inline std::optional<std::string> DesktopClipboard(const std::function<void()>& serve) {
    constexpr const char* kDone = "xclip-done";
    device::Child xclip({"/bin/sh", "-c", std::string(kXclip) + " -o -selection clipboard; echo; echo " + kDone}, "",
                        device::ChildStderr::Discard);
    bool done = false;
    for (int i = 0; i < 1500 && !done; ++i) {
        serve();
        done = xclip.WaitForLine(kDone, std::chrono::milliseconds(20));
    }
    if (!done) return std::nullopt;
    std::string out = xclip.Finish(std::chrono::seconds(10)).out;
    const std::string tail = std::string("\n") + kDone + "\n";
    if (out.size() < tail.size() || out.compare(out.size() - tail.size(), tail.size(), tail) != 0) return std::nullopt;
    return out.substr(0, out.size() - tail.size());
}

// Puts `text` on the desktop's clipboard as another program would: xclip
// holds it (in `file`, written here) while the returned child runs. Null when
// the desktop does not show it. `serve` as for DesktopClipboard: the window
// that owned the clipboard answers until xclip takes it.
inline std::unique_ptr<device::Child> OfferOnDesktop(
    const std::string& text, const std::filesystem::path& file, const std::function<void()>& serve = [] {}) {
    std::ofstream(file, std::ios::binary) << text;
    auto xclip = std::make_unique<device::Child>(
        std::vector<std::string>{kXclip, "-i", "-quiet", "-selection", "clipboard", file.string()}, "",
        device::ChildStderr::Discard);
    // xclip owns the clipboard once it has read the file: until then a
    // reader finds the one before.
    for (int i = 0; i < 100; ++i) {
        const std::optional<std::string> now = DesktopClipboard(serve);
        if (now == text) return xclip;
        usleep(50 * 1000);
    }
    return nullptr;
}

}  // namespace display::testing
