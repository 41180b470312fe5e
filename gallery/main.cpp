// Ovira, the picture gallery.
#include "gallery/program/ovira_app.h"
#include "platform/display/display.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, OviraMain); }
