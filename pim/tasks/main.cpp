// Agendo: the tasks program.
#include "pim/tasks/program/task_app.h"
#include "platform/display/display.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, agendo::AgendoMain); }
