// Agendo, the tasks program.
#include "pim/tasks/program/task_app.h"
#include "pim/tasks/res/ids.h"
#include "platform/display/display.h"

HINSTANCE agendoResourceModule();

namespace {

const display::About kAbout{
    "Agendo",
    "the task list: tasks with priorities, categories, reminders and recurrence",
    "[COMMAND]",
    "COMMAND moves tasks in or out as a file, with no window, for scripts:\n"
    "  \"--import PATH\"  adds the tasks and appointments of a .ics or .vcs file\n"
    "  \"--export PATH\"  writes every task to a .ics file (vCalendar 1.0 for a .vcs)\n"
    "PATH is a path of the device. Example: Agendo -- \"--export \\My Documents\\tasks.ics\"\n",
    agendoResourceModule(),
    IDR_MAINFRAME,
};

}  // namespace

int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, agendo::AgendoMain); }
