// What the task store holds of reminders: which tasks have one that is due to
// show, at what time, and what a reminder shows of its task. Read through
// the stores' record access, never through the object model, so a look over
// every task costs one statement.
//
// A task has a reminder when ReminderSet is true, it is not complete, and its
// ReminderTime is a real date (years 1900 to 3000, as the tasks program
// counts dates; the store's no-date 4501-01-01 is none). Times are local
// FILETIME instants, as the task's automation dates are local.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/stores/access.h"

namespace reminders {

// The desktop entry of the tasks program, whose reminders these are.
constexpr char kTasksDesktopEntry[] = "handheld-suite-agendo";

struct TaskReminder {
    CEOID oid = 0;
    uint64_t time = 0;  // local FILETIME
    bool operator==(const TaskReminder&) const = default;
};

// The reminder a task record holds, if any.
std::optional<uint64_t> ReminderOf(const stores::Record& task);

// Opens the tasks database of the object store, with `request` (may be null)
// telling its window of other handles' changes; null when it does not exist
// (yet) or cannot be opened. Never creates it.
HANDLE OpenTaskDatabase(CENOTIFYREQUEST* request);

// Every task with a reminder, in oid order; false when the database cannot
// be read.
bool ReadAll(HANDLE db, std::vector<TaskReminder>* out);
// One task's reminder after a change: nullopt when the task is gone or has
// none now.
std::optional<uint64_t> ReadOne(HANDLE db, CEOID oid);

// What a reminder shows: the task's subject and due date (nullopt: none).
struct Shown {
    std::u16string subject;
    std::optional<SYSTEMTIME> due;
    std::u16string sound;  // the sound file to play, empty for none
};
std::optional<Shown> ReadShown(HANDLE db, CEOID oid);

// Local FILETIME instants and the calendar; nullopt outside 1900 to 3000.
std::optional<uint64_t> InstantOf(const SYSTEMTIME& local);
SYSTEMTIME CalendarOf(uint64_t local);
// The device clock's local time now.
uint64_t LocalNow();

}  // namespace reminders
