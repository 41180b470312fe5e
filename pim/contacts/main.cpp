// Addrix, the contacts program.
#include "platform/display/display.h"
#include "pim/contacts/program/contacts_app.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, addrix::AddrixMain); }
