// Agendo, the tasks program.
#include "pim/tasks/program/task_app.h"
#include "pim/tasks/res/ids.h"
#include "platform/display/display.h"

HINSTANCE agendoResourceModule();

namespace {

// Builds the record that main hands to display::RunProgram: the program's name, its one-line
// description, the argument synopsis, and the longer help on importing a .ics or .vcs file or
// running the windowless --import and --export commands.
display::About About() {
    display::About about{
        "Agendo",
        "the task list: tasks with priorities, categories, reminders and recurrence; imports iCalendar (.ics) and "
        "vCalendar (.vcs) files",
        "[FILE.ics | FILE.vcs | COMMAND]",
        "FILE.ics or FILE.vcs is a calendar file whose tasks and appointments are imported\n"
        "(a file of this computer, ~/tasks.ics, or a path on the device); a box says what came in.\n"
        "COMMAND moves tasks in or out as a file, with no window, for scripts:\n"
        "  \"--import PATH\"  adds the tasks and appointments of a .ics or .vcs file\n"
        "  \"--export PATH\"  writes every task and appointment to a .ics file (vCalendar 1.0 for a .vcs)\n"
        "PATH is a path of the device. Example: Agendo -- \"--export \\My Documents\\tasks.ics\"\n",
        agendoResourceModule(),
        IDR_MAINFRAME,
    };
    about.hostDocument = true;
    return about;
}

}  // namespace

// The exit code is whatever display::RunProgram returns after it is given the About record, the
// raw arguments and agendo::AgendoMain.
int main(int argc, char** argv) { return display::RunProgram(About(), argc, argv, agendo::AgendoMain); }
