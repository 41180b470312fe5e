// Lumo, the spreadsheet.
#include "platform/display/display.h"
#include "sheetapp/program/startup.h"

int main(int argc, char** argv) { return display::RunProgram(argc, argv, LumoMain); }
