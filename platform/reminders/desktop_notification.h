// A reminder on the desktop: when the program runs in a desktop session, the
// desktop's notification daemon shows it too, through libnotify.
//
// libnotify (and the GLib it brings) is opened at the first notification, on
// a thread of its own, so a program pays nothing for it at start and never
// waits for the desktop: a process without a session bus skips it without
// loading anything, and one whose daemon hangs keeps running.
#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace reminders::desktop {

struct Note {
    std::u16string title;
    std::u16string body;
    bool operator==(const Note&) const = default;
};

// True when the process has a session bus to reach a daemon through: its
// address is set, or the user's bus socket is there. Without one GLib would
// try to start a bus of its own, which a reminder must never do.
bool HasSessionBus();

// Hands the note to the sending thread and returns at once.
void Send(const Note& note);

// Waits, at most `limit`, for the notes handed over to be sent; false when
// some are still on their way (the thread is then left to the process's end).
bool Drain(std::chrono::milliseconds limit);

// Tests: notes go to `sink` instead of the desktop (on the caller's thread);
// an empty function restores the desktop.
void SetSinkForTests(std::function<void(const Note&)> sink);

}  // namespace reminders::desktop
