// A reminder on the desktop: when the program runs in a desktop session, the
// desktop's notification daemon shows it too, through libnotify, with the
// reminder's actions as buttons and the desktop entry of the program the
// reminder belongs to.
//
// libnotify (and the GLib it brings) is opened at the first notification, on
// a thread of its own, so a program pays nothing for it at start and never
// waits for the desktop: a process without a session bus skips it without
// loading anything, and one whose daemon hangs keeps running. That thread
// then also hears the daemon say which action the user chose.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace reminders::desktop {

struct Action {
    std::string key;       // told back when it is chosen
    std::u16string label;  // the button's text
    bool operator==(const Action&) const = default;
};

struct Note {
    std::u16string title;
    std::u16string body;
    // Names the note for Withdraw; 0: a note that is never withdrawn.
    uint64_t id = 0;
    // The desktop entry of the program the reminder belongs to, so the
    // desktop shows that program's name and icon; empty: none.
    std::string desktopEntry;
    std::vector<Action> actions;
    // Called with the key of the action chosen on the desktop, on the
    // sending thread (never the program's): it hands the choice on.
    std::function<void(const std::string& key)> chosen;
};

// True when the process has a session bus to reach a daemon through: its
// address is set, or the user's bus socket is there. Without one GLib would
// try to start a bus of its own, which a reminder must never do.
bool HasSessionBus();

// Hands the note to the sending thread and returns at once. A note with
// actions stays on the desktop until one is chosen or it is withdrawn.
void Send(const Note& note);
// Takes the note of that id off the desktop (its reminders ended otherwise).
void Withdraw(uint64_t id);

// Waits, at most `limit`, for the notes handed over to be sent; false when
// some are still on their way (the thread is then left to the process's end).
// The notes still on the desktop stop hearing their actions.
bool Drain(std::chrono::milliseconds limit);

// Tests: notes go to `sink`, and the ids withdrawn to `withdrawn`, instead of
// the desktop (on the caller's thread); empty functions restore the desktop.
void SetSinkForTests(std::function<void(const Note&)> sink, std::function<void(uint64_t id)> withdrawn = {});

}  // namespace reminders::desktop
