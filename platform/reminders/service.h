// The device's reminders in one program. Started beside the program's
// windows (by display::RunProgram through hook.cpp, or by a test), the
// service keeps the schedule of the task store's reminders and, when one's
// time comes, claims it for the whole device (reminder_record.h): the one
// process that wins shows it, as the bell in the notification area (which
// every program's taskbar shows) and the reminder box, plays its sound, and
// tells the desktop. Snooze and Dismiss in the box, or a change to the task
// (completed, deleted, reminder cleared or moved), end what shows.
//
// Its work stays off the program's start: the first look over the store
// runs at the service's first timer, once the program has painted its
// screen; after that it follows the store's change notices and sleeps until
// the next reminder is due. It does not run in the program's tests, which do
// not link it, unless they start it.
#pragma once
#include "platform/user/user.h"

namespace reminders {

void StartService();
void StopService();

// The hidden window the service keeps its timers and notices on; null while
// it does not run (tests).
HWND ServiceWindow();

}  // namespace reminders
