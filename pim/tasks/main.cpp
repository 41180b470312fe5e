// Agendo, the tasks program.
#include "pim/tasks/program/task_app.h"
#include "pim/tasks/res/ids.h"
#include "platform/display/display.h"

HINSTANCE agendoResourceModule();

namespace {

const display::About kAbout{
    "Agendo",
    "the task list: tasks with priorities, categories, reminders and recurrence",
    nullptr,
    nullptr,
    agendoResourceModule(),
    IDR_MAINFRAME,
};

}  // namespace

int main(int argc, char** argv) { return display::RunProgram(kAbout, argc, argv, agendo::AgendoMain); }
